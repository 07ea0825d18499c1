// Riddlehall game page, the page's frame: the header (title, team, letter slots, clock, buttons),
// the progress bars, the screens and the signature.

(function () {
  "use strict";

  const P = PLAY;
  const S = P.st;
  const { FINAL, KEY_KINDS, N, TEAMS, TITLE, attrs, button, el } = P;

  const MAKER = "https://orvalim.com"; // the maker web address, as in the print credit line

  const app = el("div", "app");
  const header = el("header", "bar");
  const headTitle = el("div", "bar-title", TITLE);
  const slots = attrs(el("div", "slots"), { role: "group", "aria-label": "האותיות שאספתם" });
  // The clock says what it shows: the time left, or the extra time once it has run out.
  const clockLabel = el("span", "clock-label", "נשארו");
  const clockTime = el("span", "clock-time", "00:00");
  const clock = attrs(el("div", "clock"), { role: "timer" });
  clock.append(clockLabel, clockTime);
  const keysBtn = button("btn hbtn keys", "", openKeys);
  keysBtn.append(attrs(el("span", "keys-icon", "🗝️"), { "aria-hidden": "true" }), el("span", "keys-word", "מפתחות"));
  attrs(keysBtn, { "aria-haspopup": "dialog", "aria-label": "מפתחות", title: "מפתחות" });
  keysBtn.hidden = KEY_KINDS.length === 0;
  // The header's icons are drawn (icon.css masks), so every platform shows them.
  const soundBtn = button("btn hbtn icon", "", toggleSound);
  soundBtn.append(attrs(el("span", "ico ico-sound"), { "aria-hidden": "true" }));
  attrs(soundBtn, { title: "צלילים", "aria-label": "צלילים", "aria-pressed": "true" });
  const fullBtn = button("btn hbtn icon", "", toggleFull);
  fullBtn.append(attrs(el("span", "ico ico-full"), { "aria-hidden": "true" }));
  attrs(fullBtn, { title: "מסך מלא", "aria-label": "מסך מלא" });
  fullBtn.hidden = document.fullscreenEnabled === false; // e.g. a phone's browser that has no full screen
  // The game master's panel: a quiet button at the end of the row, for the adult in the room.
  const masterBtn = button("btn hbtn icon master", "", () => P.openMaster());
  masterBtn.append(attrs(el("span", "ico ico-master"), { "aria-hidden": "true" }));
  attrs(masterBtn, { title: "מנהל המשחק", "aria-label": "מנהל המשחק", "aria-haspopup": "dialog" });
  const tools = el("div", "bar-tools");
  tools.append(clock, keysBtn, soundBtn, fullBtn, masterBtn);
  // The team playing now, in its colour with its mark and the colour's name, as on its envelopes.
  const teamBadge = el("div", "bar-team");
  teamBadge.hidden = true;
  header.append(headTitle, teamBadge, slots, tools);

  // A team's chip: its mark on its colour, then the colour's name and the team's name.
  function teamChip(t, cls) {
    const c = TEAMS[t].color;
    const chip = el("span", "team-chip" + (cls ? " " + cls : ""));
    const dot = attrs(el("span", "team-dot", c.mark), { "aria-hidden": "true" });
    dot.style.setProperty("--team", c.hex);
    chip.append(dot, el("span", "team-name", TEAMS[t].name), " ", el("span", "team-color", c.name));
    return chip;
  }

  function drawTeamBadge() {
    const on = !!TEAMS && Number.isInteger(S.prog.team);
    teamBadge.hidden = !on;
    teamBadge.replaceChildren(...(on ? [teamChip(S.prog.team)] : []));
  }

  const bars = attrs(el("div", "bars"), { "aria-hidden": "true" });
  const main = el("main", "column");
  // Over a paused game: the players see why nothing answers.
  const pauseNote = attrs(el("div", "pause-note"), { role: "status" });
  const pauseWords = el("span", "pause-words");
  pauseNote.append(attrs(el("span", "pause-icon", "⏸"), { "aria-hidden": "true" }), pauseWords);
  pauseNote.hidden = true;
  main.appendChild(pauseNote);
  const screens = {
    start: el("section", "screen screen--start"),
    station: el("section", "screen screen--station"),
    final: el("section", "screen screen--final"),
    win: el("section", "screen screen--win"),
  };
  for (const k of Object.keys(screens)) {
    screens[k].hidden = true;
    main.appendChild(screens[k]);
  }
  app.append(header, bars, main);

  function signature() {
    const bar = el("footer", "sig-bar");
    const link = attrs(el("a", "sig"), {
      href: MAKER,
      target: "_blank",
      rel: "noopener noreferrer",
      "aria-label": "נבנה על ידי Orvalim. לכל המערכות החינמיות",
    });
    P.sigBar = bar;
    const img = attrs(el("img", "sig-logo"), { src: "__EMBLEM__", alt: "", width: "30", height: "30" });
    // The spaces between the parts keep the visible words the same as the link's spoken name.
    link.append(el("span", "sig-by", "נבנה על ידי"), " ", attrs(el("span", "sig-div"), { "aria-hidden": "true" }), img, el("b", "sig-name", "Orvalim"), " ", el("span", "sig-more", "לכל המערכות"));
    bar.appendChild(link);
    return bar;
  }

  function openKeys() {
    const cards = el("div", "keycards");
    for (const k of KEY_KINDS) cards.appendChild(EZR.key(k));
    P.openOverlay([el("h2", "ov-title", "🗝️ כרטיסי מפתח"), cards]);
  }

  // ------------------------------------------------------------------ header controls

  function toggleSound() {
    const on = P.switchSound();
    soundBtn.classList.toggle("off", !on);
    soundBtn.setAttribute("aria-pressed", String(on));
  }

  function toggleFull() {
    try {
      const p = document.fullscreenElement ? document.exitFullscreen() : document.documentElement.requestFullscreen();
      if (p && p.catch) p.catch(() => {});
    } catch (e) {
      // full screen not allowed here
    }
  }

  function drawSlots() {
    const count = FINAL ? Math.max(FINAL.letters.length, S.prog.letters.length) : 0;
    const nodes = [];
    for (let i = 0; i < count; i++) {
      const l = S.prog.letters[i];
      if (typeof l === "string" && l) {
        const s = el("span", "slot filled" + (S.drawnLetters[i] === l ? "" : " pop"), l);
        nodes.push(s);
      } else {
        nodes.push(attrs(el("span", "slot"), { "aria-hidden": "true" }));
      }
    }
    slots.replaceChildren(...nodes);
    slots.hidden = count === 0;
    S.drawnLetters = S.prog.letters.slice();
  }

  function drawBars() {
    const nodes = [];
    for (let i = 0; i < N; i++) nodes.push(el("span", "pbar" + (i < S.prog.at ? " solved" : i === S.prog.at ? " current" : "")));
    if (FINAL) nodes.push(el("span", "pbar final" + (S.prog.done ? " solved" : S.prog.at >= N ? " current" : "")));
    bars.replaceChildren(...nodes);
  }

  function showScreen(name, content) {
    for (const k of Object.keys(screens)) {
      screens[k].hidden = k !== name;
      if (k !== name) screens[k].replaceChildren();
    }
    screens[name].replaceChildren(content);
    header.hidden = name === "start";
    bars.hidden = name === "start" || name === "win";
    drawBars();
    drawPause();
    window.scrollTo(0, 0);
  }

  // A paused game shows its note over the station, whose answer takes nothing meanwhile.
  function drawPause() {
    const on = !!S.prog.paused && !S.prog.done;
    pauseNote.hidden = !on || (screens.station.hidden && screens.final.hidden);
    pauseWords.textContent = on ? "המשחק בהפסקה" : "";
    for (const k of ["station", "final"]) {
      screens[k].inert = on;
      screens[k].classList.toggle("held", on);
    }
    P.drawClock();
  }

  Object.assign(P, { app, clock, clockLabel, clockTime, drawBars, drawPause, drawSlots, drawTeamBadge, screens, showScreen, signature, teamChip });
})();
