// Riddlehall game page, the theme's colours on the page's style variables.

(function () {
  "use strict";

  const P = PLAY;
  const { G, TITLE } = P;

  const FALLBACK = { a: "#1d4fb8", b: "#0b1d49", c: "#f0c04f", soft: "#eaf0ff" };
  const { rgb, hex, mix, alpha, legible } = EZR.color;

  const COLORS = (function () {
    const src = G.colors && typeof G.colors === "object" ? G.colors : {};
    const out = {};
    for (const k of Object.keys(FALLBACK)) out[k] = rgb(src[k]) ? hex(rgb(src[k])) : FALLBACK[k];
    return out;
  })();

  function applyTheme() {
    const { a, b, c, soft } = COLORS;
    const night = mix(b, "#000000", 0.8);
    const vars = {
      "--a": a,
      "--b": b,
      "--c": c,
      "--soft": soft,
      "--ink": b,
      "--gold": c,
      "--night": night,
      "--night88": alpha(night, 0.88),
      "--line": alpha(c, 0.3),
      "--glow": alpha(a, 0.7),
      "--gold25": alpha(c, 0.25),
      "--gold12": alpha(c, 0.12),
      // The type line's darkened gold, and the hint label, held readable on the card.
      "--goldtext": legible(mix(c, "#7a4d00", 0.7), [soft]),
      "--hintlabel": legible("#9a6a12", ["#fff8e1"]),
    };
    const root = document.documentElement.style;
    for (const k of Object.keys(vars)) root.setProperty(k, vars[k]);
    document.title = TITLE + " · חדר בריחה";
  }

  Object.assign(P, { COLORS, applyTheme });
})();
