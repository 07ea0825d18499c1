// Riddlehall editor, the room: blank rooms and stations, the room form (fields, theme tiles, level
// choice, teams, the game master's code, next-envelope cards), loading a room into the page, and
// the autosave that follows every change.

(function () {
  "use strict";

  const S = ED.st;
  const $ = ED.$;
  const el = ED.el;

  const FIELDS = ["title", "minutes", "players", "story", "goal", "finalWord", "finalClue", "message"];
  const STATION_TEXTS = ["title", "clue", "secret", "answer", "hide"];
  const MAX_STATIONS = 20;
  const LOCK_KEYS = EZ.LOCKS.map((l) => l.key);

  // A whole number from 0 to 999,999,999, uniformly.
  function newSeed() {
    return Math.floor(Math.random() * 1000000000);
  }

  function isType(type) {
    return typeof type === "string" && EZ.TYPE_ORDER.indexOf(type) >= 0;
  }

  function asText(v) {
    return v === undefined || v === null ? "" : String(v);
  }

  function blankStation(type) {
    return {
      type: isType(type) ? type : "question",
      title: "",
      clue: "",
      secret: "",
      answer: "",
      hints: ["", ""],
      hide: "",
    };
  }

  function blankRoom() {
    return {
      title: "",
      theme: "chanukah",
      level: "medium",
      minutes: 45,
      players: "",
      story: "",
      goal: "",
      finalWord: "",
      finalClue: "",
      message: "",
      seed: newSeed(),
      stations: [blankStation("question")],
    };
  }

  // A room from outside the form (autosave, library, file, sample), rebuilt on a blank room so
  // that an odd file cannot break the form: only the members the editor knows, 20 stations at most.
  function cleanRoom(src) {
    const room = blankRoom();
    const from = src && typeof src === "object" ? src : {};
    FIELDS.concat(["theme", "level", "seed"]).forEach((k) => {
      if (from[k] !== undefined && from[k] !== null) room[k] = from[k];
    });
    const list = Array.isArray(from.stations) ? from.stations.slice(0, MAX_STATIONS) : [];
    room.stations = list.map((s) => {
      const one = s && typeof s === "object" ? s : {};
      const st = blankStation(one.type);
      STATION_TEXTS.forEach((k) => {
        st[k] = asText(one[k]);
      });
      const hints = Array.isArray(one.hints) ? one.hints : [];
      st.hints = [asText(hints[0]), asText(hints[1])];
      cleanAnswerWay(one, st);
      cleanKindChoices(one, st);
      const picture = EZ.pictureOf(one); // a station's own picture, by its reference in the store
      if (picture) st.picture = picture;
      if (Array.isArray(one.hides)) st.hides = one.hides.slice(0, EZ.LIMITS.teams).map(asText);
      // a shift cipher's own number, kept only where the organizer wrote one
      if (st.type === "shift" && one.shift !== undefined && one.shift !== null && asText(one.shift).trim()) st.shift = asText(one.shift);
      return st;
    });
    if (!room.stations.length) room.stations.push(blankStation("question"));
    if (from.gm !== undefined && from.gm !== null && asText(from.gm).trim()) room.gm = asText(from.gm);
    if (Array.isArray(from.teams) && from.teams.length >= 2)
      room.teams = from.teams.slice(0, EZ.LIMITS.teams).map(asText);
    if (from.nextCards === true) room.nextCards = true;
    if (Array.isArray(from.results) && from.results.length)
      room.results = from.results.slice(0, 100).map(asText);
    return room;
  }

  // A station's more answers and lock, copied only when it uses them, so that a station without
  // them is saved exactly as before.
  function cleanAnswerWay(one, st) {
    const lock = LOCK_KEYS.indexOf(one.lock) > 0 ? one.lock : "";
    if (!lock && Array.isArray(one.alts) && one.alts.length)
      st.alts = one.alts.slice(0, EZ.LIMITS.alts).map(asText);
    if (!lock) return;
    st.lock = lock;
    if (lock === "direction" || lock === "color" || lock === "pattern") st.combo = asText(one.combo);
    if (lock === "choice") {
      const list = Array.isArray(one.choices) ? one.choices.slice(0, EZ.LIMITS.choices.max).map(asText) : [];
      while (list.length < EZ.LIMITS.choices.min) list.push("");
      st.choices = list;
      // no right option (or one the list does not have) stays unmarked, for the organizer to mark
      const right = one.right;
      if (Number.isInteger(right) && right >= 0 && right < list.length) st.right = right;
    }
  }

  // The choices of a jigsaw station (its number of pieces and its theme picture), copied only
  // when it has them.
  function cleanKindChoices(one, st) {
    if ([6, 9, 12].indexOf(one.pieces) >= 0) st.pieces = one.pieces;
    if (typeof one.art === "string" && Object.prototype.hasOwnProperty.call(EZ.THEMES, one.art)) st.art = one.art;
  }

  function setRoom(src, id) {
    S.room = cleanRoom(src);
    S.roomId = id === undefined || id === null ? "" : String(id);
    S.open = 0;
    fillForm();
    changed();
  }

  // ---------------------------------------------------------------- autosave

  // A failed autosave says why once, in a message that stays, and is tried again every few seconds
  // (and after every edit) until one goes through, which is said too. Only the latest try counts.
  const RETRY_MS = 5000;
  const REMIND_MS = 30000; // a failure whose message was closed or replaced shows again after this
  let draftTry = 0;
  let draftFailing = false;
  let failShown = 0; // when the failure's message was last shown
  let retryTimer = 0;

  function saveDraft() {
    clearTimeout(S.saveTimer);
    S.saveTimer = 0;
    clearTimeout(retryTimer);
    retryTimer = 0;
    if (!S.room) return;
    const mine = ++draftTry;
    ED.call("/api/draft", { room: S.room, id: S.roomId }).then(
      () => {
        if (mine !== draftTry || !draftFailing) return;
        draftFailing = false;
        ED.toast("השינויים נשמרים שוב: כל מה שכתבתם עד עכשיו שמור.");
      },
      (err) => {
        if (mine !== draftTry) return;
        const message = err && err.message ? String(err.message) : "";
        if (message === ALIVE.message) return; // the program is gone, and its notice says so
        const now = Date.now();
        // A message that stays (the start's word that nothing can be written, or this one) is not
        // covered; any other gives way the first time.
        const staying = !$("toast").hidden && !S.toastTimer;
        if ((!draftFailing && !staying) || ($("toast").hidden && now - failShown > REMIND_MS)) {
          failShown = now;
          ED.toast(
            (message || "השינויים האחרונים לא נשמרו.") + " ננסה לשמור שוב בעצמנו כל כמה שניות, ונודיע כשזה יצליח.",
            true,
            [],
            true
          );
        }
        draftFailing = true;
        retryTimer = setTimeout(saveDraft, RETRY_MS);
      }
    );
  }

  // Every edit ends here: the kit, the preview and the marks at the fields follow, the autosave after
  // a pause (700 ms after a keystroke, 150 ms after any other edit). After a keystroke they follow
  // right after the frame that shows the typed letter, so that the letter is on the screen first,
  // together with `then` (what the field itself shows beside the letter, such as its card's head);
  // keystrokes typed before that frame share one follow-up. While keys keep coming, a follow-up
  // comes at most every FOLLOW_MS, and the keys typed in between share it: in a big room the
  // follow-up and the frame it makes (the card moved by a mark under its field, the preview) cost
  // more than the letter, and fast typing would otherwise spend most of its frames on them. A
  // follow-up always comes after the last key, so the preview, the marks and the autosave end up as
  // the room is (ED.followingUp() says whether one is still to come).
  // After any other edit they follow at once.
  const FOLLOW_MS = 150;
  let following = false; // a keystroke's follow-up waits for its frame
  let settled = -Infinity; // when the last keystroke's follow-up ran (performance.now())
  const alsoThen = new Set();
  function settle() {
    following = false;
    const also = [...alsoThen];
    alsoThen.clear();
    ED.refresh();
    if (ED.prepareGm) ED.prepareGm();
    markForm();
    ED.drawBoard();
    also.forEach((f) => f());
  }
  function followUp() {
    if (!following) return;
    settled = performance.now();
    if (S.room) settle();
    else {
      following = false;
      alsoThen.clear();
    }
  }
  function changed(typing, then) {
    if (!S.room) return;
    if (!typing) {
      settled = -Infinity; // the next keystroke is the first of its own
      settle();
    } else {
      if (then) alsoThen.add(then);
      if (!following) {
        following = true;
        const afterFrame = () => requestAnimationFrame(() => setTimeout(followUp, 0));
        const wait = settled + FOLLOW_MS - performance.now();
        if (wait > 0) setTimeout(afterFrame, wait);
        else afterFrame();
      }
    }
    scheduleSave(typing ? 700 : 150);
  }

  // ---------------------------------------------------------------- limits at the fields

  // The length of a text as the program counts it (trimmed, in characters) when it is over max,
  // else 0.
  function over(v, max) {
    const n = EZ.chars(asText(v).trim());
    return n > max ? n : 0;
  }

  // Marks a field whose text is count units long, over its limit of max (count 0: not over), with
  // a line under it that says so. The text stays whole; the room is not ready until it is shortened.
  function markLength(input, count, max, unit) {
    markWrong(input, count ? "⚠ עד " + max + " " + unit + ", ועכשיו יש " + count + ". צריך לקצר." : "");
  }

  // Marks a field with a line under it that says what is wrong with it ("": nothing, unmarked).
  function markWrong(input, text) {
    const box = input.closest(".fld");
    let line = box.querySelector(":scope > .lim");
    if (!text) {
      if (line) {
        line.remove();
        input.removeAttribute("aria-invalid");
        describe(input, line.id, false);
      }
      return;
    }
    if (!line) {
      line = el("p", "lim");
      line.id = (input.id || "f" + Math.random().toString(36).slice(2, 10)) + "-lim";
      line.setAttribute("aria-live", "polite");
      input.after(line);
      input.setAttribute("aria-invalid", "true");
      describe(input, line.id, true);
    }
    ED.setText(line, text);
  }

  function describe(input, id, on) {
    const ids = (input.getAttribute("aria-describedby") || "").split(/\s+/).filter((x) => x && x !== id);
    if (on) ids.push(id);
    if (ids.length) input.setAttribute("aria-describedby", ids.join(" "));
    else input.removeAttribute("aria-describedby");
  }

  // The room form's own fields against the program's limits, and what the minutes field becomes.
  function markForm() {
    const room = S.room;
    if (!room) return;
    const max = EZ.LIMITS.room;
    ["title", "players", "story", "goal", "message", "finalClue"].forEach((k) => {
      markLength($(k), over(room[k], max[k]), max[k], "תווים");
    });
    const letters = EZ.words(room.finalWord).join("").length;
    markLength($("finalWord"), letters > EZ.LIMITS.finalLetters ? letters : 0, EZ.LIMITS.finalLetters, "אותיות");
    markMinutes();
    const gm = EZ.roomCheck({ gm: room.gm })[0];
    markWrong($("gm"), gm ? "⚠ " + gm.text + "." : "");
    $("teamNames")
      .querySelectorAll("input")
      .forEach((input, i) => {
        markLength(input, over(teamList()[i], EZ.LIMITS.teamName), EZ.LIMITS.teamName, "תווים");
      });
  }

  // ---------------------------------------------------------------- teams

  // The names of the room's teams, [] for a room of one team.
  function teamList() {
    return S.room && Array.isArray(S.room.teams) && S.room.teams.length >= 2 ? S.room.teams : [];
  }

  // The names typed before the room went back to one team, so that going up again brings them back.
  let teamMemory = [];

  function setTeamCount(n) {
    const room = S.room;
    if (!room) return;
    const now = teamList();
    if (now.length) teamMemory = now.slice();
    if (n < 2) {
      delete room.teams;
    } else {
      const names = now.length ? now.slice(0, n) : teamMemory.slice(0, n);
      while (names.length < n) names.push(teamMemory[names.length] || "");
      room.teams = names;
    }
    drawTeams();
    ED.drawStations();
    changed();
  }

  // A name field per team (2 or more), each with the default name as its placeholder.
  function drawTeams() {
    const names = teamList();
    const box = $("teamNames");
    $("teams").value = String(Math.max(1, names.length));
    box.hidden = names.length < 2;
    box.replaceChildren(
      ...names.map((name, i) => {
        const fld = el("div", "fld");
        const id = "team-" + (i + 1);
        const lab = el("label", "", "שם קבוצה " + (i + 1) + " ");
        lab.append(ED.teamChip(i));
        lab.htmlFor = id;
        const input = el("input");
        input.type = "text";
        input.id = id;
        input.autocomplete = "off";
        input.placeholder = EZ.teamName(i);
        input.value = asText(name);
        input.addEventListener("input", () => {
          if (!S.room || !Array.isArray(S.room.teams)) return;
          S.room.teams[i] = input.value;
          changed(true);
          if (ED.drawPrintTeams) ED.drawPrintTeams();
        });
        fld.append(lab, input);
        return fld;
      })
    );
    if (ED.drawPrintTeams) ED.drawPrintTeams();
  }

  // Minutes outside 5..180 (or not whole, or none) are held to what the game will really use; the
  // field says so instead of changing silently.
  function markMinutes() {
    const input = $("minutes");
    const box = input.closest(".fld");
    let line = box.querySelector(":scope > .fix");
    const typed = input.value.trim();
    const used = S.kit ? S.kit.minutes : null;
    const lim = EZ.LIMITS.minutes;
    let text = "";
    if (used !== null && (typed === "" || Number(typed) !== used)) {
      const n = Number(typed);
      if (typed === "" || !n) text = "בלי זמן, המשחק יהיה " + used + " דקות.";
      else if (n > lim.max) text = "אפשר עד " + lim.max + " דקות, ולכן המשחק יהיה " + used + " דקות.";
      else if (n < lim.min) text = "צריך לפחות " + lim.min + " דקות, ולכן המשחק יהיה " + used + " דקות.";
      else text = "המשחק יהיה " + used + " דקות.";
    }
    if (!text) {
      if (line) {
        line.remove();
        describe(input, line.id, false);
      }
      return;
    }
    if (!line) {
      line = el("p", "fix");
      line.id = "minutesFix";
      line.setAttribute("aria-live", "polite");
      input.after(line);
      describe(input, line.id, true);
    }
    ED.setText(line, text);
  }

  function scheduleSave(ms) {
    clearTimeout(S.saveTimer);
    S.saveTimer = setTimeout(saveDraft, ms);
  }

  // A window closed right after an edit still keeps it: the pending autosave goes out at once.
  function flushOnLeave() {
    if (!S.saveTimer || !S.room) return;
    clearTimeout(S.saveTimer);
    S.saveTimer = 0;
    try {
      fetch("/api/draft", {
        method: "POST",
        keepalive: true,
        headers: { "X-Token": TOKEN, "Content-Type": "application/json" },
        body: JSON.stringify({ room: S.room, id: S.roomId }),
      }).catch(() => {});
    } catch (e) {
      // too large for a request that outlives the page; the last autosave stays
    }
  }

  // ---------------------------------------------------------------- the form

  function buildTiles() {
    const box = $("tiles");
    Object.keys(EZ.THEMES).forEach((key) => {
      const theme = EZ.THEMES[key];
      const tile = el("label", "tile");
      tile.style.background = "linear-gradient(180deg, " + theme.a + ", " + theme.b + ")";
      const input = el("input");
      input.type = "radio";
      input.name = "theme";
      input.value = key;
      const art = el("span", "tile-art");
      art.setAttribute("aria-hidden", "true");
      art.innerHTML = artSVG(key); // the theme picture: our own markup, never the organizer's text
      tile.append(input, art, el("span", "tile-name", theme.name));
      box.append(tile);
    });
  }

  function fillForm() {
    const room = S.room;
    FIELDS.forEach((k) => {
      $(k).value = asText(room[k]);
    });
    const theme = room.theme === undefined || room.theme === null ? "chanukah" : String(room.theme);
    document.querySelectorAll("input[name=theme]").forEach((r) => {
      r.checked = r.value === theme;
    });
    const level = room.level === undefined || room.level === null ? "medium" : String(room.level);
    document.querySelectorAll("input[name=level]").forEach((r) => {
      r.checked = r.value === level;
    });
    $("gm").value = asText(room.gm);
    $("nextCards").checked = room.nextCards === true;
    teamMemory = [];
    drawTeams();
    ED.drawStations();
    ED.refresh();
    markForm();
  }

  function wireForm() {
    FIELDS.forEach((k) => {
      $(k).addEventListener("input", (e) => {
        if (!S.room) return;
        const v = e.target.value;
        S.room[k] = k === "minutes" ? (v === "" ? 0 : Number(v)) : v;
        changed(true);
      });
    });
    document.querySelectorAll("input[name=theme], input[name=level]").forEach((r) => {
      r.addEventListener("change", () => {
        if (!S.room || !r.checked) return;
        S.room[r.name] = r.value;
        changed();
      });
    });
    $("gm").addEventListener("input", (e) => {
      if (!S.room) return;
      // a blank code is no code: the member is left out, as in a room that never had one
      if (e.target.value.trim()) S.room.gm = e.target.value;
      else delete S.room.gm;
      changed(true);
    });
    $("teams").addEventListener("change", (e) => setTeamCount(Number(e.target.value) || 1));
    $("nextCards").addEventListener("change", (e) => {
      if (!S.room) return;
      if (e.target.checked) S.room.nextCards = true;
      else delete S.room.nextCards;
      if (ED.drawPrintTeams) ED.drawPrintTeams();
      changed();
    });
    window.addEventListener("pagehide", flushOnLeave);
  }

  // Whether a keystroke's follow-up is still to come (the kit, the preview and the marks are behind).
  function followingUp() {
    return following;
  }

  Object.assign(ED, {
    MAX_STATIONS,
    followingUp,
    newSeed,
    isType,
    blankStation,
    blankRoom,
    cleanRoom,
    setRoom,
    changed,
    over,
    markLength,
    markWrong,
    teamList,
    scheduleSave,
    fillForm,
    buildTiles,
    wireForm,
  });
})();
