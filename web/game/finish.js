// Riddlehall game page, the final word's screen, the victory screen and the team's result code.

(function () {
  "use strict";

  const P = PLAY;
  const S = P.st;
  const { FINAL, G, GM_CHECK, MESSAGE, TEAMS, answerForm, art, attrs, bigEmoji, button, card, el, messageLine, say, shake, tiles } = P;

  // The team's result as the code its teacher types into the class's board ("" without teams,
  // and in a game file made before result codes).
  function resultCode() {
    if (!TEAMS || !S.prog.started) return "";
    const code = EZ.resultCode(G, { team: P.team(), seconds: Math.round(P.elapsed()), hints: P.hintsUsed(), reveals: S.prog.reveals || 0, skips: S.prog.skips || 0 });
    return code ? code.slice(0, 5) + " " + code.slice(5) : "";
  }

  function finalScreen() {
    const c = card("card--final");
    c.appendChild(art("art-mid"));
    c.appendChild(el("div", "ribbon", "החידה האחרונה"));
    c.appendChild(el("h1", "card-title", "המילה הסודית"));
    c.appendChild(el("p", "how", "אספתם את כל האותיות! סדרו אותן, ותגלו את המילה הסודית."));
    if (FINAL.clue.trim()) c.appendChild(el("p", "final-clue", "רמז: " + FINAL.clue.trim()));
    c.appendChild(tiles(FINAL.letters, "tile tile--word"));
    const msg = messageLine();
    let solved = false;
    const { form, input } = answerForm("המילה הסודית", "המילה הסודית", false, (value) => {
      if (solved || S.prog.paused) return;
      if (EZ.matches(value, FINAL.check)) {
        solved = true;
        S.prog.done = true;
        S.prog.finishedAt = Date.now();
        if (P.remaining() < 0) S.prog.timeout = true;
        P.save();
        return victory();
      }
      P.play("failure");
      say(msg, "עוד לא. נסו לסדר אחרת!");
      shake(c);
      input.select();
    });
    const toolRow = el("div", "tools");
    toolRow.hidden = S.prog.noReveal === true;
    toolRow.appendChild(
      button("btn soft", "🏳️ גלו לנו את המילה (+3 דקות)", () => {
        if (S.prog.noReveal || S.prog.paused) return;
        S.prog.penalty += 3;
        if (TEAMS) S.prog.reveals = (S.prog.reveals || 0) + 1;
        P.save();
        input.value = EZ.unhide(FINAL.reveal);
        say(msg, "זו התשובה. לחצו \"בדיקה\" כדי להמשיך.", true);
        P.drawClock();
      })
    );
    c.append(form, msg, toolRow);
    P.showScreen("final", c);
    P.focusSoon(input, 60);
  }

  function victory() {
    if (!S.prog.done) {
      P.unpause();
      S.prog.done = true;
      S.prog.finishedAt = Date.now();
      if (P.remaining() < 0) S.prog.timeout = true;
      P.save();
    }
    P.stopClock();
    const c = card("card--win");
    c.appendChild(bigEmoji("🏆"));
    c.appendChild(el("h1", "card-title", "ברחתם!"));
    if (TEAMS) {
      const line = el("p", "win-team");
      line.append(el("b", "win-team-name", TEAMS[P.team()].name), " · ", attrs(el("span", "win-team-time", P.mmss(P.elapsed())), { dir: "ltr" }));
      c.appendChild(line);
    }
    const code = resultCode();
    if (code) {
      const box = el("div", "win-code");
      box.append(
        el("p", "win-code-label", "קוד התוצאה של הקבוצה"),
        attrs(el("p", "win-code-value", code), { dir: "ltr" }),
        el("p", "win-code-note", "תנו את הקוד למארגן, שיכניס אותו ל\"תוצאות הכיתה\".")
      );
      c.appendChild(box);
    }
    if (MESSAGE.trim()) c.appendChild(el("p", "story", MESSAGE.trim()));
    if (FINAL) {
      const word = el("div", "final-word");
      attrs(word, { role: "img", "aria-label": EZ.unhide(FINAL.reveal) });
      for (const w of EZ.words(EZ.unhide(FINAL.reveal))) {
        const t = tiles(Array.from(EZ.withFinals(w)), "tile tile--word");
        t.setAttribute("aria-hidden", "true");
        word.appendChild(t);
      }
      c.appendChild(word);
    }
    const late = S.prog.timeout === true || P.remaining() < 0;
    const results = el("div", "results");
    // The time taken and the time left always add up to the room's minutes; the header's clock
    // shows the same time left (or the extra time, with "+").
    const extra = S.prog.penalty > 0 ? (S.prog.penalty === 1 ? ", כולל דקת תוספת" : ", כולל " + S.prog.penalty + " דקות תוספת") : "";
    for (const [value, caption] of [
      [P.mmss(P.elapsed()), "הזמן שלכם" + extra],
      [P.clockText(), late ? "זמן נוסף" : "נשארו בשעון"],
      [String(P.hintsUsed()), "רמזים"],
      [late ? "עם זמן נוסף" : "בזמן!", "מתוך " + P.minutesText(P.limit())],
    ]) {
      const box = el("div", "result");
      box.append(el("div", "result-value", value), el("div", "result-caption", caption));
      results.appendChild(box);
    }
    c.appendChild(results);
    c.appendChild(art("art-big"));
    const actions = el("div", "actions");
    if (TEAMS) {
      // the result stays until the team itself plays again, after a question (and the game
      // master's code, when the room has one)
      actions.appendChild(button("btn gold big team-other", "👥 קבוצה אחרת", P.otherTeam));
      actions.appendChild(button("btn", "↺ לשחק שוב", () => P.guarded(P.askRestart)));
    } else actions.appendChild(button("btn gold big", "↺ לשחק שוב", () => (GM_CHECK && !S.masterIn ? P.guarded(P.askRestart) : P.restart())));
    c.appendChild(actions);
    P.showScreen("win", c);
    P.drawSlots();
    P.play("victory");
    P.confetti(220);
  }

  Object.assign(P, { finalScreen, resultCode, victory });
})();
