// Riddlehall game page, the game master's panel, behind the room's code when it has one.

(function () {
  "use strict";

  const P = PLAY;
  const S = P.st;
  const { FINAL, GM_CHECK, MINUTES, N, STATIONS, TEAMS, actionsOf, attrs, button, el, messageLine, nextId, say } = P;

  function openMaster() {
    guarded(masterPanel);
  }

  // What only the game master may do (the panel, and starting the game over wherever the button
  // is) waits for the code, once a page load, when the room has one.
  function guarded(then) {
    if (!GM_CHECK || S.masterIn) return then();
    const form = el("form", "answer gm-code");
    form.noValidate = true;
    form.setAttribute("autocomplete", "off");
    const id = nextId("gm");
    const lab = el("label", "gm-label", "קוד מנהל המשחק");
    lab.htmlFor = id;
    const input = attrs(el("input", "field"), { id, type: "password", inputmode: "numeric", autocomplete: "off", dir: "ltr", maxlength: "8" });
    const submit = el("button", "btn gold", "כניסה");
    submit.type = "submit";
    const msg = messageLine();
    form.append(lab, input, submit);
    // The check is slow on purpose (a tenth of a second through WebCrypto), so it is waited for.
    let checking = false;
    form.addEventListener("submit", (e) => {
      e.preventDefault();
      if (checking) return;
      if (!input.value.trim()) {
        say(msg, "הקוד שגוי.");
        return input.select();
      }
      checking = true;
      submit.disabled = true;
      EZ.slowMatches(input.value, GM_CHECK).then((right) => {
        checking = false;
        submit.disabled = false;
        if (right) {
          S.masterIn = true;
          return then();
        }
        say(msg, "הקוד שגוי.");
        input.select();
      });
    });
    P.openOverlay([el("h2", "ov-title", "מנהל המשחק"), form, msg]);
    S.masterShown = true;
    input.focus();
  }

  function unpause() {
    if (!S.prog.paused) return;
    S.prog.held = (S.prog.held || 0) + Math.max(0, Date.now() - S.prog.paused);
    delete S.prog.paused;
  }

  function playing() {
    return S.prog.started > 0 && !S.prog.done;
  }

  // The station or final word on screen is drawn again, so it follows what the panel changed.
  function redraw() {
    if (playing() && (!P.screens.station.hidden || !P.screens.final.hidden)) P.continueGame();
  }

  function masterPanel() {
    const status = attrs(el("p", "gm-status"), { "aria-live": "polite" });
    const codeLine = el("p", "gm-result");
    const pauseBtn = button("btn gold gm-pause", "", () => {
      if (!playing()) return;
      if (S.prog.paused) unpause();
      else S.prog.paused = Date.now();
      P.save();
      P.drawPause();
      refresh();
    });

    const minutes = el("div", "gm-row");
    const minutesLabel = el("span", "gm-minutes");
    minutesLabel.id = nextId("gm-minutes");
    const steps = [
      [-5, "−5", "להוריד 5 דקות"],
      [-1, "−1", "להוריד דקה"],
      [1, "+1", "להוסיף דקה"],
      [5, "+5", "להוסיף 5 דקות"],
    ].map(([by, caption, name]) => {
      // The sign shows; the words are what a screen reader says.
      const b = button("btn gm-step", "", () => addMinutes(by));
      b.append(attrs(el("span", "", caption), { "aria-hidden": "true", dir: "ltr" }), el("span", "sr-only", name));
      b.dataset.by = String(by);
      return b;
    });
    const stepRow = attrs(el("div", "gm-steps"), { role: "group", "aria-labelledby": minutesLabel.id, dir: "ltr" });
    stepRow.append(...steps);
    minutes.append(minutesLabel, stepRow);

    const skipBtn = button("btn gm-skip", "⏭ דילוג על התחנה (+3 דקות)", skip);

    const toggles = el("div", "gm-toggles");
    const hintsBox = toggle("רמזים", S.prog.noHints !== true, (on) => setOff("noHints", !on));
    const revealBox = toggle("כפתור גילוי התשובה", S.prog.noReveal !== true, (on) => setOff("noReveal", !on));
    toggles.append(hintsBox, revealBox);

    const restartBtn = button("btn alert gm-restart", "↺ התחלה מחדש", () => P.askRestart(masterPanel));
    const back = button("btn gold", "חזרה למשחק", () => P.closeOverlay());

    function toggle(caption, on, onChange) {
      const label = el("label", "gm-toggle");
      const box = attrs(el("input"), { type: "checkbox" });
      box.checked = on;
      box.addEventListener("change", () => onChange(box.checked));
      label.append(box, el("span", "", caption));
      return label;
    }

    function setOff(member, off) {
      if (off) S.prog[member] = true;
      else delete S.prog[member];
      P.save();
      redraw();
    }

    function addMinutes(by) {
      const next = (S.prog.extra || 0) + by;
      if (MINUTES + next < 1 || Math.abs(next) > P.EXTRA_MAX) return;
      if (next) S.prog.extra = next;
      else delete S.prog.extra;
      // Time given back after the end lets the message come again when it runs out anew.
      if (S.prog.timeout && playing() && P.remaining() >= 0) delete S.prog.timeout;
      P.save();
      P.drawClock();
      refresh();
    }

    function skip() {
      if (!playing()) return;
      S.prog.penalty += 3;
      if (TEAMS) S.prog.skips = (S.prog.skips || 0) + 1;
      if (S.prog.at < N) {
        const st = STATIONS[P.stationAt(S.prog.at)];
        P.collect((Array.isArray(st.piece) ? st.piece : []).map(String));
        S.prog.at += 1;
        P.save();
        P.drawSlots();
        P.continueGame();
      } else {
        P.save();
        P.victory();
      }
      refresh();
    }

    function refresh() {
      const left = P.remaining();
      let where = "המשחק עוד לא התחיל";
      if (S.prog.done) where = "המשחק הסתיים";
      else if (S.prog.started) {
        if (S.prog.at < N) {
          const i = P.stationAt(S.prog.at);
          where = P.ribbonOf(i, STATIONS[i]);
        } else where = "החידה האחרונה";
        where += " · " + (S.prog.paused ? "בהפסקה" : left < 0 ? "זמן נוסף" : "נשארו") + " " + P.clockText();
      }
      if (TEAMS && S.prog.started) where = TEAMS[P.team()].name + " · " + where;
      status.textContent = where;
      const code = P.resultCode();
      codeLine.hidden = !code;
      codeLine.textContent = code ? "קוד התוצאה עד עכשיו: " : "";
      if (code) codeLine.append(attrs(el("b", "gm-code-value", code), { dir: "ltr" }));
      pauseBtn.textContent = S.prog.paused ? "▶ המשך השעון" : "⏸ עצירת השעון";
      pauseBtn.setAttribute("aria-pressed", String(!!S.prog.paused));
      pauseBtn.disabled = skipBtn.disabled = !playing();
      minutesLabel.textContent = "זמן המשחק: " + P.minutesText(P.limit());
      for (const b of steps) {
        const next = (S.prog.extra || 0) + Number(b.dataset.by);
        b.disabled = MINUTES + next < 1 || Math.abs(next) > P.EXTRA_MAX;
      }
      skipBtn.textContent = S.prog.at >= N && FINAL ? "⏭ דילוג על המילה הסודית (+3 דקות)" : "⏭ דילוג על התחנה (+3 דקות)";
    }

    refresh();
    P.openOverlay([el("h2", "ov-title", "מנהל המשחק"), status, codeLine, actionsOf(pauseBtn), minutes, actionsOf(skipBtn), toggles, actionsOf(back, restartBtn)]);
    S.masterShown = true;
  }

  Object.assign(P, { guarded, openMaster, unpause });
})();
