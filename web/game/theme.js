// Riddlehall game page, the theme's colours on the page's style variables.

(function () {
  "use strict";

  const P = PLAY;
  const { G, TITLE } = P;

  const FALLBACK = { a: "#1d4fb8", b: "#0b1d49", c: "#f0c04f", soft: "#eaf0ff" };

  function rgbOf(hex) {
    let h = String(hex).trim().replace(/^#/, "");
    if (/^[0-9a-f]{3}$/i.test(h)) h = h.replace(/./g, "$&$&");
    if (!/^[0-9a-f]{6}$/i.test(h)) return null;
    return [0, 2, 4].map((i) => parseInt(h.slice(i, i + 2), 16));
  }
  function hexOf(rgb) {
    return "#" + rgb.map((v) => Math.max(0, Math.min(255, Math.round(v))).toString(16).padStart(2, "0")).join("");
  }
  // w of the first colour, 1 − w of the second
  function mix(c1, c2, w) {
    const x = rgbOf(c1);
    const y = rgbOf(c2);
    return hexOf(x.map((v, i) => v * w + y[i] * (1 - w)));
  }
  function alpha(c, a) {
    return "rgba(" + rgbOf(c).join(", ") + ", " + a + ")";
  }
  function luminance(c) {
    const [r, g, b] = rgbOf(c).map((v) => {
      v /= 255;
      return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4);
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  }
  function contrast(c1, c2) {
    const l1 = luminance(c1);
    const l2 = luminance(c2);
    return (Math.max(l1, l2) + 0.05) / (Math.min(l1, l2) + 0.05);
  }
  // The colour itself when it reads well on the background, else the least darkened form that does.
  function readable(c, bg, min) {
    let out = c;
    for (let k = 0.95; contrast(out, bg) < min && k > 0; k -= 0.05) out = mix(c, "#000000", k);
    return out;
  }

  const COLORS = (function () {
    const src = G.colors && typeof G.colors === "object" ? G.colors : {};
    const out = {};
    for (const k of Object.keys(FALLBACK)) out[k] = rgbOf(src[k]) ? hexOf(rgbOf(src[k])) : FALLBACK[k];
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
      "--goldtext": readable(mix(c, "#7a4d00", 0.7), soft, 4.6),
      "--hintlabel": readable("#9a6a12", "#fff8e1", 4.6),
    };
    const root = document.documentElement.style;
    for (const k of Object.keys(vars)) root.setProperty(k, vars[k]);
    document.title = TITLE + " · חדר בריחה";
  }

  Object.assign(P, { COLORS, applyTheme });
})();
