// Riddlehall editor, the preview: rebuilds the kit from the room and draws one station on the white
// paper of the side panel (the open one, else the first) the way it will be printed, with the status
// line under it.

(function () {
  "use strict";

  const S = ED.st;
  const $ = ED.$;
  const el = ED.el;

  let artTheme = null; // the theme whose picture the paper shows, so it is drawn only when it changes

  function refresh() {
    if (!S.room) return;
    const kit = (S.kit = EZ.build(S.room));
    const paper = $("paper");
    const colors = kit.colors;
    ["a", "b", "c", "soft"].forEach((k) => paper.style.setProperty("--" + k, colors[k]));
    paper.style.setProperty("--ink", colors.b);

    const body = $("pvBody");
    const art = $("pvArt");
    body.replaceChildren();
    const index = S.open >= 0 && S.open < kit.stations.length ? S.open : 0;
    const ks = kit.stations[index];
    if (!ks) {
      art.hidden = true;
      body.append(el("p", "pv-empty", "הוסיפו תחנה, ותראו כאן איך היא תיראה."));
    } else {
      art.hidden = false;
      if (artTheme !== kit.theme) {
        art.innerHTML = artSVG(kit.theme); // the theme picture: our own markup
        artTheme = kit.theme;
      }
      body.append(
        el("div", "pv-pill", "תחנה " + ks.n + " מתוך " + kit.stations.length),
        el("h3", "pv-title", ks.title),
        el("div", "pv-type", ks.icon + " " + ks.typeName),
        el("p", "pv-how", ks.how)
      );
      if (ks.clue) body.append(el("div", "pv-clue", ks.clue));
      if (ks.problem) {
        body.append(el("div", "pv-bad", "⚠ " + ks.problem));
      } else {
        if (ks.show && ks.show.kind !== "none") {
          const puzzle = el("div", "pv-puzzle");
          puzzle.append(EZR.show(ks));
          body.append(puzzle);
        }
        let ok = "✓ התשובה: " + ks.answer;
        if (ks.piece && ks.piece.length) ok += " · האות הסודית: " + ks.piece.join(" ");
        body.append(el("div", "pv-ok", ok));
      }
    }

    const status = $("status");
    if (kit.problems > 0) {
      status.className = "status bad";
      status.textContent = "⚠ " + kit.problems + " תחנות עוד לא מוכנות";
    } else {
      status.className = "status";
      status.textContent =
        "✓ " +
        kit.stations.length +
        " תחנות מוכנות · " +
        kit.minutes +
        " דקות" +
        (kit.final ? " · מילה סודית: " + kit.final.word : "");
    }
  }

  Object.assign(ED, { refresh });
})();
