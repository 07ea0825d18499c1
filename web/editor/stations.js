// Riddlehall editor, the stations: the list of station cards with their four buttons, the open
// card's type picker and fields, the gematria box, and the marking of stations that are not ready.
// While the organizer types, only the open card's head is updated in place, so the field keeps its
// focus and caret; the list is rebuilt only when stations are added, moved, removed or retyped.

(function () {
  "use strict";

  const S = ED.st;
  const $ = ED.$;
  const el = ED.el;

  const SECRET_PLACEHOLDER = {
    scramble: "למשל: מכבים",
    atbash: "למשל: פך שמן",
    numbers: "למשל: מודיעין",
    gematria: "למשל: חנוכה",
    grid: "למשל: שמן זית",
    mirror: "למשל: חפשו מתחת למנורה",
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
    const answer = EZ.answerOf(st);
    return row.icon + " " + row.name + (answer ? " · תשובה: " + answer : "");
  }

  function asTrim(v) {
    return v === undefined || v === null ? "" : String(v).trim();
  }

  function markProblem(card, st) {
    const problem = EZ.check(st);
    card.classList.toggle("bad", !!problem);
    card.querySelector(".card-warn").textContent = problem ? "⚠ " + problem : "";
  }

  function gemText(st) {
    return EZ.words(st.secret).length ? String(EZ.gematria(st.secret)) : "—";
  }

  // Refreshes the open card's title, type-and-answer line, warning and gematria box in place.
  function updateHead() {
    const st = S.room && S.room.stations[S.open];
    const card = cardAt(S.open);
    if (!st || !card) return;
    card.querySelector(".card-title").textContent = titleText(st);
    card.querySelector(".card-sub").textContent = subText(st);
    markProblem(card, st);
    const gem = card.querySelector(".gem b");
    if (gem) gem.textContent = gemText(st);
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
    markProblem(card, st);

    if (open) {
      const body = cardBody(st, row);
      body.id = bodyId;
      card.append(body);
    }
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
    input.addEventListener("input", () => {
      target[key] = input.value;
      ED.changed(true);
      updateHead();
      mark();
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

    const max = EZ.LIMITS.station;
    const pair = el("div", "row");
    // Station 1 is not hidden: the players get it at the start with the opening page, and the
    // guide says so ("נותנים בהתחלה"), with what is written here in brackets.
    const hide =
      S.open === 0
        ? field(st, "hide", "איך נותנים את תחנה 1 בהתחלה (למארגן)", max.hide, "למשל: ביד, יחד עם דף הפתיחה", false,
            "את תחנה 1 לא מחביאים: המשתתפים מקבלים אותה בהתחלה, יחד עם דף הפתיחה.")
        : field(st, "hide", "איפה מחביאים את התחנה הזו (למארגן)", max.hide, "למשל: מתחת לשטיח");
    pair.append(field(st, "title", "כותרת התחנה", max.title, "למשל: הפתק בארכיון"), hide);
    body.append(pair);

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
    if (row.label) body.append(field(st, "secret", row.label, max.secret, SECRET_PLACEHOLDER[st.type] || ""));
    if (st.type === "gematria") {
      const gem = el("div", "gem", "הקוד (הגימטריה) מחושב לבד: ");
      gem.append(el("b", "", gemText(st)));
      body.append(gem);
    } else {
      const label = isQuestion ? "התשובה" : "התשובה (אם ריק, התשובה היא " + row.label + ")";
      body.append(field(st, "answer", label, max.answer, isQuestion ? "למשל: 8" : ""));
    }

    if (!Array.isArray(st.hints)) st.hints = ["", ""];
    const hints = el("div", "row");
    hints.append(field(st.hints, 0, "רמז 1 (לא חובה)", max.hint), field(st.hints, 1, "רמז 2 (לא חובה)", max.hint));
    body.append(hints, el("p", "auto-note", "התוכנה מוסיפה לבד עוד רמז מתאים לסוג החידה."));
    return body;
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
    else if (fields.length > 1) parts.push(fields.length + " שדות ארוכים מדי");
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

  Object.assign(ED, { drawStations, updateHead, scrollToOpen, wireStations, statusLine });
})();
