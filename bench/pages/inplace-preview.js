// A trial of a cheaper preview redraw, to measure before changing web/editor/preview.js:
//   BENCH_EDITOR_JS=bench/pages/inplace-preview.js node bench/pages/keystroke.mjs
// the paper's elements stay and their texts change; the puzzle is drawn again only when the
// station's puzzle changed. The other cases (no station, a station with a problem, a new theme)
// fall back to the page's own ED.refresh.
(function () {
  const S = ED.st, $ = ED.$, el = ED.el;
  const original = ED.refresh;
  let parts = null, lastShow = "", lastColors = "";
  ED.refresh = function () {
    if (!S.room) return;
    const kit = (S.kit = EZ.build(S.room));
    const index = S.open >= 0 && S.open < kit.stations.length ? S.open : 0;
    const ks = kit.stations[index];
    if (!ks || ks.problem) { parts = null; lastShow = ""; lastColors = ""; return original(); }
    const paper = $("paper");
    const colors = JSON.stringify(kit.colors);
    if (colors !== lastColors) {
      ["a", "b", "c", "soft"].forEach((k) => paper.style.setProperty("--" + k, kit.colors[k]));
      paper.style.setProperty("--ink", kit.colors.b);
      lastColors = colors;
      if ($("pvArt").hidden || !parts) { original(); parts = null; }
    }
    const body = $("pvBody");
    if (!parts || !body.contains(parts.pill)) {
      body.replaceChildren();
      parts = { pill: el("div", "pv-pill"), title: el("h3", "pv-title"), type: el("div", "pv-type"), how: el("p", "pv-how"),
        clue: el("div", "pv-clue"), puzzle: el("div", "pv-puzzle"), ok: el("div", "pv-ok") };
      body.append(parts.pill, parts.title, parts.type, parts.how, parts.clue, parts.puzzle, parts.ok);
      lastShow = "";
    }
    const set = (node, text) => { if (node.textContent !== text) node.textContent = text; };
    set(parts.pill, "תחנה " + ks.n + " מתוך " + kit.stations.length);
    set(parts.title, ks.title);
    set(parts.type, ks.icon + " " + ks.typeName);
    set(parts.how, ks.how);
    set(parts.clue, ks.clue || "");
    parts.clue.hidden = !ks.clue;
    const show = JSON.stringify(ks.show);
    if (show !== lastShow) {
      if (ks.show && ks.show.kind !== "none") parts.puzzle.replaceChildren(EZR.show(ks));
      else parts.puzzle.replaceChildren();
      lastShow = show;
    }
    parts.puzzle.hidden = !(ks.show && ks.show.kind !== "none");
    let ok = "✓ התשובה: " + ks.answer;
    if (ks.piece && ks.piece.length) ok += " · האות הסודית: " + ks.piece.join(" ");
    set(parts.ok, ok);
    const status = $("status");
    if (kit.problems > 0) {
      status.className = "status bad";
      set(status, "⚠ " + kit.problems + " תחנות עוד לא מוכנות");
    } else {
      status.className = "status";
      set(status, "✓ " + kit.stations.length + " תחנות מוכנות · " + kit.minutes + " דקות" + (kit.final ? " · מילה סודית: " + kit.final.word : ""));
    }
  };
})();
