// Riddlehall editor, the preview: rebuilds the kit from the room and draws one station on the white
// paper of the side panel (the open one, else the first) the way it will be printed (with the empty
// lock players fill in, for a lock station), with the status line under it.
//
// The preview is redrawn on every keystroke, so it is drawn in place: the paper keeps its elements
// and only the texts that changed are written, an element is added or removed only when the station
// gains or loses it (a clue, a problem, a puzzle), and the puzzle is drawn again only when its
// drawing changed. While the organizer types, the theme pictures stand still, so that their
// animations do not compete with the keystrokes for frames.

(function () {
  "use strict";

  const S = ED.st;
  const $ = ED.$;
  const el = ED.el;
  const setText = ED.setText;

  let artTheme = null; // the theme whose picture the paper shows, so it is drawn only when it changes
  let colors = ""; // the theme colours the paper holds
  let parts = null; // the paper's elements, made on the first refresh
  let drawn = null; // the `show` (as JSON) of the puzzle in parts.puzzle
  let drawnLock = null; // the `lock` (as JSON) drawn in parts.lock

  function makeParts() {
    return {
      empty: el("p", "pv-empty", "הוסיפו תחנה, ותראו כאן איך היא תיראה."),
      pill: el("div", "pv-pill"),
      title: el("h3", "pv-title"),
      type: el("div", "pv-type"),
      how: el("p", "pv-how"),
      clue: el("div", "pv-clue"),
      bad: el("div", "pv-bad"),
      puzzle: el("div", "pv-puzzle"),
      lock: el("div", "pv-lock"),
      ok: el("div", "pv-ok"),
    };
  }

  // Makes `nodes` the children of `box`, touching it only when they differ from what it holds.
  function place(box, nodes) {
    const now = box.children;
    if (now.length === nodes.length && nodes.every((n, i) => now[i] === n)) return;
    box.replaceChildren(...nodes);
  }

  function refresh() {
    if (!S.room) return;
    const kit = (S.kit = EZ.build(S.room));
    const paper = $("paper");
    const theme = kit.colors;
    const key = [theme.a, theme.b, theme.c, theme.soft].join(" ");
    if (key !== colors) {
      ["a", "b", "c", "soft"].forEach((k) => paper.style.setProperty("--" + k, theme[k]));
      paper.style.setProperty("--ink", theme.b);
      colors = key;
    }

    const body = $("pvBody");
    const art = $("pvArt");
    if (!parts) parts = makeParts();
    const index = S.open >= 0 && S.open < kit.stations.length ? S.open : 0;
    const ks = kit.stations[index];
    if (!ks) {
      if (!art.hidden) art.hidden = true;
      place(body, [parts.empty]);
    } else {
      if (art.hidden) art.hidden = false;
      if (artTheme !== kit.theme) {
        art.innerHTML = artSVG(kit.theme); // the theme picture: our own markup
        artTheme = kit.theme;
      }
      setText(parts.pill, "תחנה " + ks.n + " מתוך " + kit.stations.length);
      setText(parts.title, ks.title);
      setText(parts.type, ks.icon + " " + ks.typeName);
      setText(parts.how, ks.how);
      const nodes = [parts.pill, parts.title, parts.type, parts.how];
      if (ks.clue) {
        setText(parts.clue, ks.clue);
        nodes.push(parts.clue);
      }
      const picture = ED.previewPicture(ks);
      if (picture) nodes.push(picture);
      if (ks.problem) {
        setText(parts.bad, "⚠ " + ks.problem);
        nodes.push(parts.bad);
      } else {
        if (ks.show && ks.show.kind !== "none") {
          const show = JSON.stringify(ks.show);
          if (show !== drawn) {
            parts.puzzle.replaceChildren(EZR.show(ks));
            drawn = show;
          }
          nodes.push(parts.puzzle);
        }
        if (ks.lock && typeof EZR.lock === "function") {
          const lock = JSON.stringify(ks.lock);
          if (lock !== drawnLock) {
            const drawing = EZR.lock(ks.lock);
            parts.lock.replaceChildren(...(drawing ? [drawing] : []));
            drawnLock = lock;
          }
          if (parts.lock.firstChild) nodes.push(parts.lock);
        }
        let ok = "✓ התשובה: " + ks.answer;
        if (ks.piece && ks.piece.length) ok += " · האות הסודית: " + ks.piece.join(" ");
        setText(parts.ok, ok);
        nodes.push(parts.ok);
      }
      place(body, nodes);
    }

    const status = $("status");
    const line = ED.statusLine(kit);
    const className = line.bad ? "status bad" : "status";
    const text = line.text;
    if (status.className !== className) status.className = className;
    setText(status, text);
  }

  // The theme pictures (the tiles' and the paper's) pause from the first keystroke in a text field
  // until typing has stopped for a moment.
  const root = document.documentElement;
  let typingTimer = 0;
  document.addEventListener(
    "input",
    (e) => {
      const t = e.target;
      if (!t || (t.tagName !== "TEXTAREA" && !(t.tagName === "INPUT" && t.type !== "radio" && t.type !== "checkbox")))
        return;
      if (!root.classList.contains("typing")) root.classList.add("typing");
      clearTimeout(typingTimer);
      typingTimer = setTimeout(() => root.classList.remove("typing"), 1200);
    },
    true
  );

  Object.assign(ED, { refresh });
})();
