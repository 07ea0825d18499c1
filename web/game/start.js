// Riddlehall game page, the start screen (the story, the team's choice) and the flow from it:
// begin, go on, start over, another team.

(function () {
  "use strict";

  const P = PLAY;
  const S = P.st;
  const { FINAL, G, MINUTES, N, TEAMS, TITLE, actionsOf, art, attrs, bigEmoji, button, card, el, nextId, text } = P;

  function startScreen() {
    P.stopClock();
    const c = card("card--start");
    c.appendChild(art("art-big"));
    c.appendChild(el("h1", "card-title", TITLE));
    c.appendChild(el("p", "meta", "חדר בריחה · " + N + " תחנות · " + MINUTES + " דקות"));
    const story = text(G.story).trim();
    const goal = text(G.goal).trim();
    if (story) c.appendChild(el("p", "story", story));
    if (goal) c.appendChild(el("p", "goal", goal));
    // A game the game master paused stays paused over a reload: the start screen says so.
    if (S.prog.paused && !S.prog.done) {
      const note = attrs(el("p", "start-pause"), { role: "status" });
      note.append(attrs(el("span", "pause-icon", "⏸"), { "aria-hidden": "true" }), el("span", "pause-words", "המשחק בהפסקה: השעון עומד עד שמנהל המשחק ימשיך אותו."));
      c.appendChild(note);
    }
    const actions = el("div", "actions");
    const resume = S.prog.started && !S.prog.done;
    P.drawTeamBadge();
    if (TEAMS && !S.prog.started) {
      // A team game starts by naming the team, which sets its route; a team that has a game
      // kept on this device goes on with it.
      const choose = attrs(el("div", "teams"), { role: "group" });
      const ask = el("h2", "teams-title", "איזו קבוצה אתם?");
      ask.id = nextId("teams");
      choose.setAttribute("aria-labelledby", ask.id);
      const list = el("div", "team-list");
      TEAMS.forEach((t, i) => {
        const kept = P.teamRecord(i);
        const b = button("btn gold team-btn", "", () => begin(i));
        b.append(P.teamChip(i));
        if (kept) b.append(el("span", "team-state", kept.done ? "✓ סיימה" : "באמצע המשחק"));
        list.appendChild(b);
      });
      choose.append(ask, list);
      c.appendChild(choose);
    } else {
      if (TEAMS) {
        const line = el("p", "team-line", "הקבוצה: ");
        line.append(P.teamChip(P.team()));
        c.appendChild(line);
      }
      actions.appendChild(button("btn gold big", resume ? "▶ ממשיכים מאיפה שעצרנו" : "▶ מתחילים!", () => begin()));
    }
    if (S.prog.started) actions.appendChild(button("btn", "↺ התחלה מחדש", () => P.guarded(askRestart)));
    if (TEAMS && S.prog.started) actions.appendChild(button("btn team-other", "👥 קבוצה אחרת", otherTeam));
    if (actions.childNodes.length) c.appendChild(actions);
    P.showScreen("start", c);
  }

  function begin(teamIndex) {
    const kept = TEAMS && !S.prog.started && Number.isInteger(teamIndex) ? P.teamRecord(teamIndex) : null;
    if (kept) {
      S.prog = kept;
      S.drawnLetters = [];
      P.save();
    } else if (!S.prog.started) {
      if (TEAMS) S.prog.team = Number.isInteger(teamIndex) ? teamIndex : 0;
      S.prog.started = Date.now();
      S.prog.letters = FINAL ? FINAL.letters.map(() => null) : [];
      P.save();
    }
    continueGame();
  }

  // Starting over wipes the team's progress, so the page asks first; "no" is the safe default
  // (and from the game master's panel it goes back to the panel).
  function askRestart(back) {
    const yes = button("btn alert", "כן, להתחיל מחדש", () => {
      S.waiting = restart;
      P.closeOverlay();
    });
    const no = button("btn gold", "לא, חוזרים למשחק", () => (typeof back === "function" ? back() : P.closeOverlay()));
    P.openOverlay([
      bigEmoji("🔄"),
      el("h2", "ov-title", "להתחיל מחדש?"),
      el("p", "ov-text", "כל ההתקדמות של הקבוצה תימחק: התחנות שנפתרו, האותיות שנאספו והשעון. אי אפשר לבטל את זה."),
      actionsOf(no, yes),
    ]);
    no.focus();
  }

  function restart() {
    // with teams only this team's game is wiped; the others' stay on the device
    if (TEAMS && Number.isInteger(S.prog.team)) {
      P.setItem(P.teamKey(S.prog.team), null);
      P.setItem(P.NOW_KEY, null);
    }
    S.prog = P.fresh();
    P.save();
    S.drawnLetters = [];
    P.drawSlots();
    startScreen();
    const go = P.screens.start.querySelector(".btn.gold");
    if (go) go.focus();
  }

  // Another team takes the device: this team's game stays kept (its clock goes on, as when the
  // page is closed), and the start screen asks which team plays now.
  function otherTeam() {
    P.save();
    P.setItem(P.NOW_KEY, null);
    P.stopClock();
    S.prog = P.fresh();
    S.drawnLetters = [];
    P.drawSlots();
    P.drawPause();
    startScreen();
    const first = P.screens.start.querySelector(".team-btn");
    if (first) first.focus();
  }

  function continueGame() {
    P.drawTeamBadge();
    if (S.prog.done) return P.victory();
    P.startClock();
    P.drawSlots();
    if (S.prog.at >= N) return FINAL ? P.finalScreen() : P.victory();
    P.stationScreen();
  }

  Object.assign(P, { askRestart, continueGame, otherTeam, restart, startScreen });
})();
