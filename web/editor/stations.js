// Riddlehall editor, the stations: the list of station cards with their four buttons, the open
// card's type picker and fields, the gematria box, how players answer (typed, with more accepted
// answers, or a lock: digits, directions, colours, a choice of options), and the marking of
// stations that are not ready.
// While the organizer types, only the open card's head is updated in place, so the field keeps its
// focus and caret; the list is rebuilt only when stations are added, moved, removed or retyped.

(function () {
  "use strict";

  const S = ED.st;
  const $ = ED.$;
  const el = ED.el;
  const setText = ED.setText;

  const SECRET_PLACEHOLDER = {
    scramble: "למשל: מכבים",
    atbash: "למשל: פך שמן",
    numbers: "למשל: מודיעין",
    gematria: "למשל: חנוכה",
    grid: "למשל: שמן זית",
    mirror: "למשל: חפשו מתחת למנורה",
    morse: "למשל: שמן זית",
    braille: "למשל: נס גדול",
    shift: "למשל: פך שמן",
    symbols: "למשל: מכבים",
  };
  const CLUE_PLACEHOLDER = {
    question: "למשל: כמה ימים דלק פך השמן?",
    gematria: "למשל: איך קוראים לחג שלנו?",
  };

  function typeRow(st) {
    return EZ.TYPES[st.type] || EZ.TYPES.question;
  }

  function reduceMotion() {
    return window.matchMedia("(prefers-reduced-motion: reduce)").matches;
  }

  function cardAt(i) {
    return $("stations").querySelector('.card[data-i="' + i + '"]');
  }

  // Brings the open card to the middle of the window, a moment after the list was drawn.
  function scrollToOpen() {
    setTimeout(() => {
      const card = cardAt(S.open);
      if (card) card.scrollIntoView({ behavior: reduceMotion() ? "auto" : "smooth", block: "center" });
    }, 50);
  }

  // ---------------------------------------------------------------- the card head

  function titleText(st) {
    return asTrim(st.title) || typeRow(st).name;
  }

  function subText(st) {
    const row = typeRow(st);
    const answer = answerText(st);
    return row.icon + " " + row.name + (answer ? " · תשובה: " + answer : "");
  }

  function lockOf(st) {
    return EZ.LOCKS.some((l) => l.key === st.lock) ? st.lock : "text";
  }

  function rowOf(rows, key) {
    return rows.find((r) => r.key === key) || null;
  }

  // The answer as people read it: the typed answer, the arrows or colours of a lock, the right option.
  function answerText(st) {
    const lock = lockOf(st);
    if (lock === "direction" || lock === "color") {
      const rows = lock === "direction" ? EZ.ARROWS : EZ.COLORS;
      return Array.from(asTrim(st.combo))
        .map((k) => rowOf(rows, k))
        .filter(Boolean)
        .map((r) => (lock === "direction" ? r.sign : r.name))
        .join(lock === "direction" ? " " : ", ");
    }
    if (lock === "choice") return Array.isArray(st.choices) ? asTrim(st.choices[st.right]) : "";
    if (lock === "pattern") return Array.from(EZ.lockKey("pattern", st.combo)).join("-");
    return EZ.answerOf(st);
  }

  function asTrim(v) {
    return v === undefined || v === null ? "" : String(v).trim();
  }

  // What the engine needs to know of the room to judge station i (0-based): its number and the teams.
  function placeOf(i) {
    return { n: i + 1, teams: Math.max(1, ED.teamList().length) };
  }

  function markProblem(card, st) {
    const at = placeOf(Number(card.dataset.i));
    const problem = EZ.check(st, at);
    // a missing place of station 1 is marked at its field, as a field over its limit is
    const hide = card.querySelector('[data-key="hide"]');
    const missing = problem && !EZ.check(st) ? "⚠ " + problem + "." : "";
    if (hide && missing) ED.markWrong(hide, missing);
    else if (hide) {
      // take off only the mark of a missing place, not a mark of a place over its limit
      const line = hide.closest(".fld").querySelector(":scope > .lim");
      if (line && line.textContent.indexOf("⚠ כתבו") === 0) ED.markWrong(hide, "");
    }
    card.classList.toggle("bad", !!problem);
    setText(card.querySelector(".card-warn"), problem ? "⚠ " + problem : "");
    const way = card.querySelector(".way-warn");
    if (way) {
      const text = wayProblem(st, problem);
      setText(way, text ? "⚠ " + text : "");
    }
  }

  // The station's problem when it lies in how players answer (the lock or the more answers): the
  // problem that goes away when the station is taken as a plain typed answer.
  function wayProblem(st, problem) {
    if (!problem) return "";
    const plain = Object.assign({}, st);
    ["lock", "combo", "choices", "right", "alts"].forEach((k) => delete plain[k]);
    return EZ.check(plain, placeOf(S.open)) === problem ? "" : problem;
  }

  function gemText(st) {
    return EZ.words(st.secret).length ? String(EZ.gematria(st.secret)) : "—";
  }

  // Refreshes the open card's title, type-and-answer line, warning and gematria box in place.
  function updateHead() {
    const st = S.room && S.room.stations[S.open];
    const card = cardAt(S.open);
    if (!st || !card) return;
    setText(card.querySelector(".card-title"), titleText(st));
    setText(card.querySelector(".card-sub"), subText(st));
    markProblem(card, st);
    setText(card.querySelector(".gem b"), gemText(st));
  }

  // ---------------------------------------------------------------- the list

  function drawStations() {
    const list = $("stations");
    if (!S.room) {
      list.replaceChildren();
      return;
    }
    const stations = S.room.stations;
    list.replaceChildren(...stations.map((st, i) => stationCard(st, i, stations.length)));
    $("addBtn").disabled = stations.length >= ED.MAX_STATIONS;
  }

  // Redraws the list and puts the keyboard focus back on the same control of the card at index i.
  function redrawFocus(i, selector) {
    drawStations();
    const card = cardAt(i);
    if (!card) return;
    let target = card.querySelector(selector);
    if (!target || target.disabled) target = card.querySelector(".card-toggle");
    target.focus({ preventScroll: true });
  }

  function stationCard(st, i, count) {
    const open = i === S.open;
    const row = typeRow(st);
    const card = el("article", "card" + (open ? " open" : ""));
    card.dataset.i = String(i);
    const bodyId = "card-body-" + i;

    const head = el("div", "card-head");
    const toggle = el("button", "card-toggle");
    toggle.type = "button";
    toggle.setAttribute("aria-expanded", open ? "true" : "false");
    if (open) toggle.setAttribute("aria-controls", bodyId);
    const disc = el("span", "disc", i + 1);
    disc.setAttribute("aria-hidden", "true");
    const text = el("span", "card-text");
    text.append(
      el("span", "sr-only", "תחנה " + (i + 1) + ": "),
      el("span", "card-title", titleText(st)),
      el("span", "card-sub", subText(st)),
      el("span", "card-warn")
    );
    toggle.append(disc, text);

    const tools = el("div", "card-tools");
    const tool = (mark, label, cls, disabled, run) => {
      const b = el("button", "tool " + cls);
      b.append(ED.icon(mark));
      b.type = "button";
      b.title = label;
      b.setAttribute("aria-label", label + " " + (i + 1));
      b.disabled = disabled;
      b.addEventListener("click", (e) => {
        e.stopPropagation();
        run();
      });
      tools.append(b);
    };
    tool("up", "להזיז למעלה את תחנה", "up", i === 0, () => move(i, -1));
    tool("down", "להזיז למטה את תחנה", "down", i === count - 1, () => move(i, 1));
    tool("copy", "שכפול תחנה", "dup", count >= ED.MAX_STATIONS, () => duplicate(i));
    tool("trash", "מחיקת תחנה", "del", false, () => remove(i));

    head.append(toggle, tools);
    head.addEventListener("click", (e) => {
      if (e.target.closest(".card-tools")) return;
      S.open = S.open === i ? -1 : i;
      redrawFocus(i, ".card-toggle");
      ED.refresh();
    });
    card.append(head);

    if (open) {
      const body = cardBody(st, row);
      body.id = bodyId;
      card.append(body);
    }
    markProblem(card, st);
    return card;
  }

  // ---------------------------------------------------------------- the open card

  // A labelled control bound to target[key]; every keystroke writes the room and refreshes the head.
  // max is the program's limit on the text: the field takes any length (a pasted phrase is never cut)
  // and says so under itself when the text goes over it. note is an optional line under the label.
  function field(target, key, label, max, placeholder, multiline, note) {
    const box = el("div", "fld");
    const id = "f" + Math.random().toString(36).slice(2, 10);
    const lab = el("label", "", label);
    lab.htmlFor = id;
    const input = el(multiline ? "textarea" : "input");
    if (!multiline) {
      input.type = "text";
      input.autocomplete = "off";
    } else {
      input.rows = 3;
    }
    input.id = id;
    input.dataset.key = String(key);
    if (placeholder) input.placeholder = placeholder;
    input.value = target[key] === undefined || target[key] === null ? "" : String(target[key]);
    box.append(lab, input);
    if (note) {
      const p = el("p", "note", note);
      p.id = id + "-note";
      input.setAttribute("aria-describedby", p.id);
      box.append(p);
    }
    const mark = () => ED.markLength(input, ED.over(input.value, max), max, "תווים");
    const follow = () => {
      mark();
      updateHead();
    };
    input.addEventListener("input", () => {
      target[key] = input.value;
      ED.changed(true, follow);
    });
    mark();
    return box;
  }

  function cardBody(st, row) {
    const body = el("div", "card-body");

    const picker = el("div", "types");
    picker.setAttribute("role", "group");
    picker.setAttribute("aria-label", "סוג החידה");
    EZ.TYPE_ORDER.forEach((key) => {
      const t = EZ.TYPES[key];
      const b = el("button", "type", t.icon + " " + t.name);
      b.type = "button";
      b.dataset.type = key;
      b.setAttribute("aria-pressed", key === st.type ? "true" : "false");
      b.addEventListener("click", () => {
        st.type = key;
        redrawFocus(S.open, '.type[data-type="' + key + '"]');
        ED.changed();
      });
      picker.append(b);
    });
    body.append(picker, el("p", "type-desc", row.desc));
    if (KIND_BOX[st.type]) body.append(KIND_BOX[st.type](st));

    const max = EZ.LIMITS.station;
    const pair = el("div", "row");
    const teams = ED.teamList();
    // With one team station 1 is not hidden: the players get it at the start with the opening
    // page, and the guide says so ("נותנים בהתחלה"), with what is written here in brackets. With
    // several, each team gets its own first station at the start and reaches station 1 later on.
    let hide;
    if (S.open === 0 && teams.length < 2)
      hide = field(st, "hide", "איך נותנים את תחנה 1 בהתחלה (למארגן)", max.hide, "למשל: ביד, יחד עם דף הפתיחה", false,
        "את תחנה 1 לא מחביאים: המשתתפים מקבלים אותה בהתחלה, יחד עם דף הפתיחה.");
    else if (S.open === 0)
      hide = field(st, "hide", "איפה מחביאים את תחנה 1 (למארגן)", max.hide, "למשל: מתחת לשטיח", false,
        "כל קבוצה מקבלת בהתחלה את התחנה הראשונה במסלול שלה. שאר הקבוצות מגיעות לתחנה 1 באמצע הדרך, ולכן גם אותה מחביאים.");
    else hide = field(st, "hide", "איפה מחביאים את התחנה הזו (למארגן)", max.hide, "למשל: מתחת לשטיח");
    pair.append(field(st, "title", "כותרת התחנה", max.title, "למשל: הפתק בארכיון"), hide);
    body.append(pair);
    if (teams.length >= 2) body.append(placesBox(st, teams));

    const isQuestion = st.type === "question";
    body.append(
      field(
        st,
        "clue",
        isQuestion ? "השאלה או החידה" : "שאלה או רמז שמופיעים מעל החידה (לא חובה)",
        max.clue,
        CLUE_PLACEHOLDER[st.type] || "",
        true
      )
    );
    body.append(ED.pictureBox(st));
    if (row.label) body.append(field(st, "secret", row.label, max.secret, SECRET_PLACEHOLDER[st.type] || ""));
    if (st.type === "shift") body.append(shiftField(st));
    body.append(lockPicker(st));
    const lock = lockOf(st);
    const typed = lock === "text" || lock === "number" || lock === "word";
    if (typed && st.type === "gematria") {
      const gem = el("div", "gem", "הקוד (הגימטריה) מחושב לבד: ");
      gem.append(el("b", "", gemText(st)));
      body.append(gem);
    } else if (typed) {
      const label = ANSWER_LABEL[st.type] || (isQuestion || !row.label ? "התשובה" : "התשובה (אם ריק, התשובה היא " + row.label + ")");
      const letters = EZ.LIMITS.wordLetters;
      const note =
        lock === "number"
          ? "במנעול ספרות התשובה היא ספרות בלבד: 1 עד " + EZ.LIMITS.digits + " ספרות."
          : lock === "word"
            ? "במנעול מילה התשובה היא מילה אחת של " + letters.min + " עד " + letters.max +
              " אותיות עבריות, גלגל לכל אות. אות סופית היא האות עצמה על הגלגל (ם כמו מ)."
            : "";
      body.append(field(st, "answer", label, max.answer, isQuestion ? "למשל: 8" : "", false, note));
    }
    if (lock === "text") body.append(altsBox(st));
    else if (lock === "direction" || lock === "color") body.append(comboBox(st, lock));
    else if (lock === "choice") body.append(choiceBox(st));
    else if (lock === "pattern") body.append(patternBox(st));
    const way = el("p", "way-warn");
    way.setAttribute("aria-live", "polite");
    body.append(way);

    if (!Array.isArray(st.hints)) st.hints = ["", ""];
    const hints = el("div", "row");
    hints.append(field(st.hints, 0, "רמז 1 (לא חובה)", max.hint), field(st.hints, 1, "רמז 2 (לא חובה)", max.hint));
    body.append(hints, el("p", "auto-note", "התוכנה מוסיפה לבד עוד רמז מתאים לסוג החידה."));
    return body;
  }

  // ---------------------------------------------------------------- the shift cipher's number

  // How many places each letter moves, 1 to 21; empty lets the room's seed pick it.
  function shiftField(st) {
    const box = field(st, "shift", "בכמה מקומות זזה כל אות (1 עד 21)", 2, "ריק: התוכנה בוחרת", false,
      "אם משאירים ריק, התוכנה בוחרת מספר, והוא כתוב ליד ההודעה ובגלגל הפענוח.");
    const input = box.querySelector("input");
    input.inputMode = "numeric";
    return box;
  }

  // ---------------------------------------------------------------- the maze's and the jigsaw's choices

  const ANSWER_LABEL = { maze: "המילה שעל הדרך (התשובה)", jigsaw: "מה שכתוב על התמונה (התשובה)" };

  // A row of buttons of which one is pressed: the choices of a puzzle kind's own.
  function choiceRow(label, items, now, pick) {
    const wrap = el("div", "way kind-choice");
    const lab = el("span", "lbl", label);
    lab.id = "kind-lbl-" + S.open + "-" + Math.random().toString(36).slice(2, 8);
    const row = el("div", "locks");
    row.setAttribute("role", "group");
    row.setAttribute("aria-labelledby", lab.id);
    items.forEach((it) => {
      const b = el("button", "type lock", it.name);
      b.type = "button";
      b.dataset.choice = String(it.key);
      b.setAttribute("aria-pressed", it.key === now ? "true" : "false");
      if (it.disabled) b.disabled = true;
      b.addEventListener("click", () => {
        if (it.key === now) return;
        pick(it.key);
        redrawFocus(S.open, '.kind-choice [data-choice="' + it.key + '"]');
        ED.changed();
      });
      row.append(b);
    });
    wrap.append(lab, row);
    return wrap;
  }

  // The maze spells its answer with the letters on its way, or its turns are a direction lock's
  // combination: the second is the direction lock itself, so the choice moves the station's lock.
  function mazeBox(st) {
    const now = lockOf(st) === "direction" ? "turns" : "letters";
    const box = choiceRow("מה הדרך במבוך מגלה", [
      { key: "letters", name: "אותיות על הדרך" },
      { key: "turns", name: "הפניות: צירוף למנעול כיוונים" },
    ], now, (key) => setLock(st, key === "turns" ? "direction" : "text"));
    box.append(el("p", "lock-desc", now === "turns"
      ? "כל קטע ישר בדרך הוא חץ אחד של הצירוף. כתבו למטה את הצירוף, והמבוך ייבנה לפיו."
      : "אותיות התשובה כתובות לפי הסדר על המשבצות של הדרך, ועל שאר המשבצות יש אותיות מטעות."));
    return box;
  }

  // The jigsaw's pieces and picture: the station's own picture when it has one, or a theme's.
  function jigsawBox(st) {
    const box = el("div", "kind-box");
    const pieces = [6, 9, 12].indexOf(st.pieces) >= 0 ? st.pieces : 9;
    box.append(choiceRow("מספר החלקים", [6, 9, 12].map((n) => ({ key: n, name: n + " חלקים" })), pieces, (n) => {
      st.pieces = n;
    }));
    const own = st.picture && typeof st.picture === "object";
    const art = Object.prototype.hasOwnProperty.call(EZ.THEMES, st.art) ? st.art : own ? "own" : S.room.theme;
    const items = [{ key: "own", name: "התמונה של התחנה", disabled: !own }].concat(
      Object.keys(EZ.THEMES).map((k) => ({ key: k, name: EZ.THEMES[k].icon + " " + EZ.THEMES[k].name }))
    );
    box.append(choiceRow("התמונה של הפאזל", items, art, (key) => {
      if (key === "own") delete st.art;
      else st.art = key;
    }));
    if (!own) box.append(el("p", "lock-desc", "אפשר גם להוסיף לתחנה תמונה משלכם, ולגזור אותה."));
    return box;
  }

  const KIND_BOX = { maze: mazeBox, jigsaw: jigsawBox };

  // ---------------------------------------------------------------- a place for every team

  // A team's name as the room shows it: the typed name, else its number.
  function teamLabel(teams, t) {
    return asTrim(teams[t]) || EZ.teamName(t);
  }

  // The team's colour as a small chip: its mark on its colour, and its name written out.
  function teamChip(t) {
    const c = EZ.teamColor(t);
    const chip = el("span", "team-chip");
    const dot = el("span", "team-dot", c.mark);
    dot.style.setProperty("--team", c.hex);
    dot.setAttribute("aria-hidden", "true");
    chip.append(dot, el("span", "team-color", c.name));
    return chip;
  }

  // "מקום אחר לכל קבוצה": a hiding place per team, each falling back on the station's one place.
  function placesBox(st, teams) {
    const box = el("div", "places");
    const check = el("input");
    check.type = "checkbox";
    check.checked = Array.isArray(st.hides);
    const lab = el("label", "chk places-toggle");
    lab.append(check, "מקום אחר לכל קבוצה");
    box.append(lab);
    check.addEventListener("change", () => {
      if (check.checked) st.hides = teams.map((_, t) => (Array.isArray(st.hides) ? asTrim(st.hides[t]) : ""));
      else delete st.hides;
      redrawFocus(S.open, ".places-toggle input");
      ED.changed();
    });
    if (!Array.isArray(st.hides)) return box;
    while (st.hides.length < teams.length) st.hides.push("");
    const list = el("div", "place-list");
    teams.forEach((_, t) => {
      const one = field(st.hides, t, "המקום של " + teamLabel(teams, t), EZ.LIMITS.station.hide, asTrim(st.hide) || "למשל: מתחת לשטיח");
      one.querySelector("label").prepend(teamChip(t), " ");
      list.append(one);
    });
    box.append(list, el("p", "note", "קבוצה שהמקום שלה ריק מחביאה את המעטפה שלה במקום של התחנה."));
    return box;
  }

  // ---------------------------------------------------------------- how players answer

  // What each lock asks of the organizer, under the chooser.
  const LOCK_DESC = {
    text: "השחקנים מקלידים את התשובה.",
    number: "השחקנים מגלגלים גלגל ספרות לכל ספרה של התשובה, כמו במנעול קוד.",
    direction: "השחקנים לוחצים על חצים לפי הסדר, כמו במנעול כיוונים.",
    color: "השחקנים בוחרים צבעים לפי הסדר, מתוך שישה צבעים.",
    choice: "השחקנים בוחרים את התשובה הנכונה מתוך כמה אפשרויות.",
    pattern: "השחקנים מציירים קו בין תשע נקודות, כמו בנעילת המסך של טלפון.",
    word: "השחקנים מגלגלים גלגל אותיות לכל אות של מילה, כמו במנעול מילים.",
  };

  // Texts and answers kept for this page's life when the organizer moves to another lock and back.
  const kept = new WeakMap();

  function keep(st) {
    if (!kept.has(st)) kept.set(st, {});
    const box = kept.get(st);
    if (typeof st.combo === "string") box[st.lock] = st.combo;
    if (Array.isArray(st.choices)) box.choices = { list: st.choices, right: st.right };
    if (Array.isArray(st.alts)) box.alts = st.alts;
    return box;
  }

  // Moves the station to another lock. Members of the other locks are left out of the room (a
  // typed answer carries none), and come back from what was kept when the organizer returns.
  function setLock(st, kind) {
    const box = keep(st);
    ["lock", "combo", "choices", "right", "alts"].forEach((k) => delete st[k]);
    if (kind === "text") {
      if (box.alts && box.alts.length) st.alts = box.alts;
      return;
    }
    st.lock = kind;
    if (kind === "direction" || kind === "color" || kind === "pattern") st.combo = box[kind] || "";
    if (kind === "choice") {
      // the right option is marked by the organizer; until then the station is not ready
      st.choices = box.choices ? box.choices.list : ["", ""];
      if (box.choices && Number.isInteger(box.choices.right)) st.right = box.choices.right;
    }
  }

  function lockPicker(st) {
    const wrap = el("div", "way");
    const lab = el("span", "lbl", "איך עונים");
    lab.id = "way-lbl-" + S.open;
    const picker = el("div", "locks");
    picker.setAttribute("role", "group");
    picker.setAttribute("aria-labelledby", lab.id);
    const now = lockOf(st);
    EZ.LOCKS.forEach((l) => {
      const b = el("button", "type lock", l.name);
      b.type = "button";
      b.dataset.lock = l.key;
      b.setAttribute("aria-pressed", l.key === now ? "true" : "false");
      b.addEventListener("click", () => {
        if (lockOf(st) === l.key) return;
        setLock(st, l.key);
        redrawFocus(S.open, '.lock[data-lock="' + l.key + '"]');
        ED.changed();
      });
      picker.append(b);
    });
    wrap.append(lab, picker, el("p", "lock-desc", LOCK_DESC[now]));
    return wrap;
  }

  // A small button of the lists below (add, remove, undo).
  function smallButton(text, cls, label, run, plus) {
    const b = el("button", "mini " + cls);
    if (plus) b.append(ED.icon("plus"));
    b.append(text);
    b.type = "button";
    if (label) b.setAttribute("aria-label", label);
    b.addEventListener("click", run);
    return b;
  }

  // Up to 5 more answers that open a typed-answer station too; the room holds them only while
  // there are any.
  function altsBox(st) {
    const box = el("div", "alts");
    const head = el("span", "lbl", "תשובות נוספות (לא חובה)");
    head.id = "alts-lbl-" + S.open;
    box.setAttribute("role", "group");
    box.setAttribute("aria-labelledby", head.id);
    const note = el("p", "note", "עוד תשובות שגם הן פותחות את התחנה, למשל 1948 וגם תש״ח. עד " + EZ.LIMITS.alts + ".");
    box.append(head, note);
    const list = Array.isArray(st.alts) ? st.alts : [];
    list.forEach((v, i) => {
      const line = el("div", "alt-line");
      const fld = field(st.alts, i, "תשובה נוספת " + (i + 1), EZ.LIMITS.station.answer, "");
      fld.classList.add("alt");
      const del = smallButton("", "tool del", "מחיקת תשובה נוספת " + (i + 1), () => {
        st.alts.splice(i, 1);
        if (!st.alts.length) delete st.alts;
        keep(st).alts = st.alts;
        redrawFocus(S.open, st.alts ? '.alt-line:nth-of-type(' + Math.min(i + 1, st.alts.length) + ') input' : ".alt-add");
        ED.changed();
      });
      del.className = "tool del";
      del.title = "מחיקה";
      del.append(ED.icon("trash"));
      line.append(fld, del);
      box.append(line);
    });
    const add = smallButton("תשובה נוספת", "alt-add", "", () => {
      if (!Array.isArray(st.alts)) st.alts = [];
      if (st.alts.length >= EZ.LIMITS.alts) return;
      st.alts.push("");
      redrawFocus(S.open, ".alt-line:last-of-type input");
      ED.changed();
    }, true);
    add.disabled = list.length >= EZ.LIMITS.alts;
    box.append(add);
    return box;
  }

  // The combination of a direction or colour lock, written by pressing the lock's own buttons
  // (on the direction pad the keyboard's arrow keys press them too); the sequence shows beside them.
  function comboBox(st, kind) {
    const direction = kind === "direction";
    const rows = direction ? EZ.ARROWS : EZ.COLORS;
    const lim = direction ? EZ.LIMITS.moves : EZ.LIMITS.colors;
    const box = el("div", "combo " + kind);
    const head = el("span", "lbl", direction ? "הצירוף: לחצו על החצים לפי הסדר" : "הצירוף: לחצו על הצבעים לפי הסדר");
    head.id = "combo-lbl-" + S.open;
    const pad = el("div", direction ? "pad arrows" : "pad colors");
    pad.setAttribute("role", "group");
    pad.setAttribute("aria-labelledby", head.id);
    const seq = el("div", "seq");
    seq.setAttribute("role", "status");
    const undo = smallButton("↶ מחיקת האחרון", "undo", "", () => setCombo(asTrim(st.combo).slice(0, -1)));
    const clear = smallButton("ניקוי", "clear", "ניקוי הצירוף", () => setCombo(""));
    const keysOf = () => Array.from(asTrim(st.combo));

    function drawSeq() {
      const keys = keysOf();
      const items = keys.map((k) => {
        const r = rowOf(rows, k);
        const chip = el("span", "chip", r ? (direction ? r.sign : r.name) : k);
        if (r && !direction) chip.style.setProperty("--dot", r.hex);
        return chip;
      });
      const count = keys.length;
      const said = direction
        ? count + " חצים: " + keys.map((k) => (rowOf(rows, k) || { name: k }).name).join(", ")
        : count + " צבעים: " + keys.map((k) => (rowOf(rows, k) || { name: k }).name).join(", ");
      const sr = el("span", "sr-only", count ? said : "");
      const empty = el("span", "seq-empty", "עוד לא נבחר " + (direction ? "אף חץ" : "אף צבע") + " (" + lim.min + " עד " + lim.max + ")");
      seq.replaceChildren(...(count ? items.concat([sr]) : [empty]));
      items.forEach((c) => c.setAttribute("aria-hidden", "true"));
      const full = count >= lim.max;
      pad.querySelectorAll("button").forEach((b) => {
        b.disabled = full;
      });
      undo.disabled = !count;
      clear.disabled = !count;
    }

    // A button that becomes disabled under the focus (a full pad, an empty sequence's undo)
    // hands the focus to the pad, where the keys still work.
    function setCombo(v) {
      const inside = box.contains(document.activeElement);
      st.combo = v;
      keep(st);
      drawSeq();
      ED.changed();
      updateHead();
      const now = document.activeElement;
      if (inside && (!box.contains(now) || now.disabled)) pad.focus();
    }

    rows.forEach((r) => {
      const b = el("button", direction ? "key arrow" : "key color");
      b.type = "button";
      b.dataset.key = r.key;
      if (direction) {
        b.append(el("span", "sign", r.sign));
        b.setAttribute("aria-label", r.name);
        b.title = r.name;
      } else {
        const dot = el("span", "dot");
        dot.style.background = r.hex;
        dot.setAttribute("aria-hidden", "true");
        b.append(dot, el("span", "", r.name));
      }
      b.addEventListener("click", () => {
        if (keysOf().length >= lim.max) return;
        setCombo(asTrim(st.combo) + r.key);
      });
      pad.append(b);
    });
    // On the pad, Backspace takes back the last one, and on the direction pad the arrow keys press
    // the arrows.
    pad.tabIndex = -1;
    const KEYS = direction ? { ArrowUp: "u", ArrowDown: "d", ArrowRight: "r", ArrowLeft: "l" } : {};
    pad.addEventListener("keydown", (e) => {
      if (e.altKey || e.ctrlKey || e.metaKey) return;
      if (KEYS[e.key]) {
        e.preventDefault();
        if (keysOf().length < lim.max) setCombo(asTrim(st.combo) + KEYS[e.key]);
      } else if (e.key === "Backspace") {
        e.preventDefault();
        setCombo(asTrim(st.combo).slice(0, -1));
      }
    });
    const tools = el("div", "seq-tools");
    tools.append(undo, clear);
    const note = direction
      ? "אפשר גם להקיש על מקשי החצים במקלדת כשאחד החצים נבחר. " + lim.min + " עד " + lim.max + " חצים."
      : "כל צבע כתוב גם בשמו, כדי שאפשר יהיה להדפיס בשחור-לבן. " + lim.min + " עד " + lim.max + " צבעים.";
    box.append(head, pad, seq, tools, el("p", "note", note));
    drawSeq();
    return box;
  }

  // The line of a pattern lock, drawn on the lock's own dots by drag (mouse or finger) or with the
  // keys; the line so far shows beside them as the dots' numbers.
  function patternBox(st) {
    const lim = EZ.LIMITS.dots;
    const box = el("div", "combo pattern");
    const head = el("span", "lbl", "הקו: ציירו אותו על הנקודות");
    head.id = "pattern-lbl-" + S.open;
    const seq = el("div", "seq");
    seq.setAttribute("aria-hidden", "true");
    const pad = EZR.patternPad({
      label: "הנקודות של מנעול התבנית",
      path: asTrim(st.combo),
      onChange: (path) => {
        st.combo = path;
        keep(st);
        drawSeq();
        ED.changed();
        updateHead();
      },
    });
    pad.node.setAttribute("aria-labelledby", head.id);
    const undo = smallButton("↶ מחיקת האחרונה", "undo", "", () => {
      pad.undo();
      pad.focus();
    });
    const clear = smallButton("ניקוי", "clear", "ניקוי הקו", () => {
      pad.clear();
      pad.focus();
    });

    function drawSeq() {
      const dots = Array.from(asTrim(st.combo));
      if (dots.length) seq.replaceChildren(...dots.map((k) => el("span", "chip", k)));
      else seq.replaceChildren(el("span", "seq-empty", "עוד לא צויר קו (" + lim.min + " עד " + lim.max + " נקודות)"));
      undo.disabled = !dots.length;
      clear.disabled = !dots.length;
    }

    const tools = el("div", "seq-tools");
    tools.append(undo, clear);
    const note =
      "מציירים בעכבר או באצבע, או עוברים בין הנקודות בחיצים ובוחרים נקודה במקש Enter. הקו עובר ב-" +
      lim.min + " עד " + lim.max + " נקודות, בכל נקודה פעם אחת; קו שעובר מעל נקודה אוסף אותה בדרך, כמו בטלפון.";
    box.append(head, pad.node, seq, tools, el("p", "note", note));
    drawSeq();
    return box;
  }

  // 2 to 6 options for the players to choose from, the right one marked with its radio button.
  function choiceBox(st) {
    const lim = EZ.LIMITS.choices;
    const box = el("div", "choice-box");
    const head = el("span", "lbl", "האפשרויות (סמנו את הנכונה)");
    head.id = "choice-lbl-" + S.open;
    box.setAttribute("role", "group");
    box.setAttribute("aria-labelledby", head.id);
    box.append(head);
    const name = "right-" + S.open + "-" + Math.random().toString(36).slice(2, 8);
    st.choices.forEach((v, i) => {
      const line = el("div", "alt-line opt-line");
      const radio = el("input", "right");
      radio.type = "radio";
      radio.name = name;
      radio.checked = st.right === i;
      radio.setAttribute("aria-label", "אפשרות " + (i + 1) + " היא הנכונה");
      radio.title = "התשובה הנכונה";
      radio.addEventListener("change", () => {
        if (!radio.checked) return;
        st.right = i;
        keep(st);
        ED.changed();
        updateHead();
      });
      const fld = field(st.choices, i, "אפשרות " + (i + 1), EZ.LIMITS.station.answer, "");
      fld.classList.add("alt");
      const del = smallButton("", "tool del", "מחיקת אפשרות " + (i + 1), () => {
        if (st.choices.length <= lim.min) return;
        st.choices.splice(i, 1);
        if (st.right === i) delete st.right;
        else if (st.right > i) st.right -= 1;
        keep(st);
        redrawFocus(S.open, ".opt-line:nth-of-type(" + Math.min(i + 1, st.choices.length) + ") input[type=text]");
        ED.changed();
      });
      del.className = "tool del";
      del.title = "מחיקה";
      del.append(ED.icon("trash"));
      del.disabled = st.choices.length <= lim.min;
      line.append(radio, fld, del);
      box.append(line);
    });
    const add = smallButton("הוספת אפשרות", "alt-add", "", () => {
      if (st.choices.length >= lim.max) return;
      st.choices.push("");
      keep(st);
      redrawFocus(S.open, ".opt-line:last-of-type input[type=text]");
      ED.changed();
    }, true);
    add.disabled = st.choices.length >= lim.max;
    box.append(add);
    return box;
  }

  // ---------------------------------------------------------------- the four buttons and add

  function move(i, step) {
    const list = S.room.stations;
    const j = i + step;
    if (j < 0 || j >= list.length) return;
    const moved = list[i];
    list[i] = list[j];
    list[j] = moved;
    S.open = j;
    redrawFocus(j, step < 0 ? ".tool.up" : ".tool.down");
    ED.changed();
  }

  function duplicate(i) {
    const list = S.room.stations;
    if (list.length >= ED.MAX_STATIONS) return;
    list.splice(i + 1, 0, JSON.parse(JSON.stringify(list[i])));
    S.open = i + 1;
    redrawFocus(i + 1, ".card-toggle");
    ED.changed();
  }

  function remove(i) {
    const room = S.room;
    ED.ask("מחיקת תחנה", "למחוק את תחנה " + (i + 1) + "?", () => {
      if (S.room !== room || i >= room.stations.length) return;
      room.stations.splice(i, 1);
      if (!room.stations.length) room.stations.push(ED.blankStation("question"));
      S.open = Math.min(S.open, room.stations.length - 1);
      redrawFocus(Math.min(i, room.stations.length - 1), ".card-toggle");
      ED.changed();
    });
  }

  function addStation() {
    if (!S.room || S.room.stations.length >= ED.MAX_STATIONS) return;
    S.room.stations.push(ED.blankStation("question"));
    S.open = S.room.stations.length - 1;
    redrawFocus(S.open, ".card-toggle");
    ED.changed();
    scrollToOpen();
  }

  function wireStations() {
    $("addBtn").addEventListener("click", addStation);
  }

  // ---------------------------------------------------------------- the status line

  // The status line under the preview: what still keeps the room from being made, counted in proper
  // Hebrew (one station, 2 stations), or that it is ready. { bad, text }.
  function statusLine(kit) {
    const fields = S.room ? EZ.roomCheck(S.room) : [];
    const n = kit.problems;
    const parts = [];
    if (n === 1) parts.push("תחנה אחת עוד לא מוכנה");
    else if (n > 1) parts.push(n + " תחנות עוד לא מוכנות");
    if (fields.length === 1) parts.push(fields[0].text);
    else if (fields.length > 1 && fields.every((f) => / ארו[כך]/.test(f.text))) parts.push(fields.length + " שדות ארוכים מדי");
    else if (fields.length > 1) parts.push(fields.length + " שדות עוד לא תקינים");
    if (parts.length) return { bad: true, text: "⚠ " + parts.join(" · ") };
    const count = kit.stations.length;
    return {
      bad: false,
      text:
        "✓ " +
        (count === 1 ? "תחנה אחת מוכנה" : count + " תחנות מוכנות") +
        " · " +
        kit.minutes +
        " דקות" +
        (kit.final ? " · מילה סודית: " + kit.final.word : ""),
    };
  }

  Object.assign(ED, { drawStations, updateHead, scrollToOpen, wireStations, statusLine, teamChip });
})();
