// Riddlehall theme pictures: one vector picture per theme, drawn in code so that it prints
// sharp and needs no image file. Defines two globals:
//   ART[theme]     the picture's SVG markup (view box 0 0 200 150, hidden from screen readers)
//   artSVG(theme)  a fresh copy of it in which every id X (and every url(#X)) became X_n, n being a
//                  counter raised on every call, so copies on one page never share gradient ids;
//                  "" for a key that is not in the table (the counter is raised all the same)
// The animations (art-flame, art-twinkle, art-rocket, art-sand) live in the puzzle style sheet.
(function () {
  "use strict";

  function svg(body) {
    return (
      '<svg class="art" xmlns="http://www.w3.org/2000/svg" viewBox="0 0 200 150" aria-hidden="true" focusable="false">' +
      body +
      "</svg>"
    );
  }

  function delay(s) {
    return ' style="animation-delay:' + Math.round(s * 100) / 100 + 's"';
  }

  // ------------------------------------------------------------------ chanukah: a menorah
  function menorah() {
    var out =
      "<defs>" +
      '<linearGradient id="gold" x1="0" y1="0" x2="0" y2="1">' +
      '<stop offset="0" stop-color="#ffe9a3"/><stop offset="1" stop-color="#c8901f"/></linearGradient>' +
      '<radialGradient id="flame" cx=".5" cy=".7" r=".6">' +
      '<stop offset="0" stop-color="#fffbe6"/><stop offset=".5" stop-color="#ffd25a"/>' +
      '<stop offset="1" stop-color="#f08a24"/></radialGradient>' +
      "</defs>";
    // the arms: half circles around (100, 62), hanging down from the candle line
    out += '<g fill="none" stroke="url(#gold)" stroke-width="7" stroke-linecap="round">';
    [18, 36, 54, 72].forEach(function (r) {
      out += '<path d="M' + (100 - r) + " 62A" + r + " " + r + " 0 0 0 " + (100 + r) + ' 62"/>';
    });
    out += "</g>";
    out += '<rect x="94" y="62" width="12" height="62" rx="3" fill="url(#gold)"/>';
    out += '<rect x="66" y="122" width="68" height="10" rx="5" fill="url(#gold)"/>';
    out += '<rect x="80" y="132" width="40" height="8" rx="4" fill="url(#gold)"/>';
    // cups on the candle line, where each candle stands
    [-72, -54, -36, -18, 0, 18, 36, 54, 72].forEach(function (off, i) {
      var x = 100 + off;
      var top = i === 4 ? 30 : 42;
      out += '<rect x="' + (x - 3) + '" y="' + top + '" width="6" height="' + (62 - top) + '" rx="2" fill="#eef2ff"/>';
      // a drop 12 wide and 18 high, its tip 16 above the candle's top
      var tip = top - 16;
      out +=
        '<path class="art-flame"' +
        delay(0.17 * i) +
        ' fill="url(#flame)" d="M' +
        x + " " + tip +
        "C" + (x + 2) + " " + (tip + 5) + " " + (x + 6) + " " + (tip + 8) + " " + (x + 6) + " " + (tip + 12) +
        "A6 6 0 0 1 " + (x - 6) + " " + (tip + 12) +
        "C" + (x - 6) + " " + (tip + 8) + " " + (x - 2) + " " + (tip + 5) + " " + x + " " + tip +
        'Z"/>';
    });
    return svg(out);
  }

  // ------------------------------------------------------------------ detective: a magnifying glass
  function detective() {
    var out = "";
    [
      [20, 120, 0.4],
      [34, 104, 0.55],
      [26, 86, 0.7],
      [42, 70, 0.85],
    ].forEach(function (f) {
      out +=
        '<ellipse cx="' + f[0] + '" cy="' + f[1] + '" rx="5" ry="8" fill="#e7c66a" opacity="' + f[2] +
        '" transform="rotate(-20 ' + f[0] + " " + f[1] + ')"/>';
    });
    out += '<line x1="114" y1="96" x2="158" y2="136" stroke="#6b4423" stroke-width="16" stroke-linecap="round"/>';
    out += '<circle cx="86" cy="66" r="40" fill="#e9f2ff" fill-opacity=".35" stroke="#e7c66a" stroke-width="10"/>';
    out += '<path d="M66 48A26 26 0 0 1 88 38" fill="none" stroke="#fff" stroke-width="5" stroke-linecap="round" opacity=".8"/>';
    out +=
      '<text x="86" y="78" font-size="34" font-weight="bold" text-anchor="middle" dominant-baseline="central"' +
      ' font-family="Arial, sans-serif" fill="#e7c66a">?</text>';
    return svg(out);
  }

  // ------------------------------------------------------------------ treasure: a chest
  function treasure() {
    var out = "";
    out += '<rect x="30" y="80" width="140" height="54" fill="#8a4f1c" stroke="#3a2210" stroke-width="4"/>';
    // the domed lid: half an ellipse over the body, 25.5 high, so its top is at 54.5
    out += '<path d="M30 80A70 25.5 0 0 1 170 80Z" fill="#a8622a" stroke="#3a2210" stroke-width="4" stroke-linejoin="round"/>';
    out += '<path d="M32 92H168M32 120H168" stroke="#f2c14e" stroke-width="6"/>';
    out += '<rect x="88" y="84" width="24" height="30" rx="4" fill="#f2c14e" stroke="#3a2210" stroke-width="3"/>';
    out += '<circle cx="100" cy="96" r="4" fill="#3a2210"/>';
    out += '<path d="M100 96V105" stroke="#3a2210" stroke-width="3"/>';
    [
      [44, 50],
      [70, 42],
      [128, 42],
      [156, 50],
      [100, 38],
    ].forEach(function (p, i) {
      out += '<circle class="art-twinkle"' + delay(0.3 * i) + ' cx="' + p[0] + '" cy="' + p[1] + '" r="5" fill="#ffe28a"/>';
    });
    return svg(out);
  }

  // ------------------------------------------------------------------ time: an hourglass
  function hourglass() {
    var out = "";
    out += '<path d="M68 20C68 50 94 62 94 75C94 88 68 100 68 130H132C132 100 106 88 106 75C106 62 132 50 132 20Z"' +
      ' fill="#efe9ff" fill-opacity=".25" stroke="#efe9ff" stroke-width="4" stroke-linejoin="round"/>';
    out += '<path class="art-sand" d="M76 26H124L100 70Z" fill="#f0c04f"/>';
    out += '<path d="M80 128H120L100 94Z" fill="#f0c04f"/>';
    out += '<path d="M100 70V126" stroke="#f0c04f" stroke-width="2" stroke-dasharray="3 4"/>';
    out += '<rect x="58" y="8" width="84" height="12" rx="6" fill="#f0c04f"/>';
    out += '<rect x="58" y="130" width="84" height="12" rx="6" fill="#f0c04f"/>';
    return svg(out);
  }

  // ------------------------------------------------------------------ space: a rocket
  function rocket() {
    var out = "";
    [
      [20, 20],
      [170, 30],
      [40, 120],
      [160, 110],
      [120, 14],
      [184, 70],
    ].forEach(function (p, i) {
      out += '<circle class="art-twinkle"' + delay(0.35 * i) + ' cx="' + p[0] + '" cy="' + p[1] + '" r="2.5" fill="#fff"/>';
    });
    out += '<g class="art-rocket">';
    out += '<path class="art-flame" d="M88 100H112L100 134Z" fill="#ff9f43"/>';
    out += '<path d="M82 82L66 104L84 100Z" fill="#ffd166" stroke="#06222c" stroke-width="3" stroke-linejoin="round"/>';
    out += '<path d="M118 82L134 104L116 100Z" fill="#ffd166" stroke="#06222c" stroke-width="3" stroke-linejoin="round"/>';
    out += '<path d="M100 14C124 36 120 70 118 98H82C80 70 76 36 100 14Z" fill="#f4f7ff" stroke="#06222c" stroke-width="3" stroke-linejoin="round"/>';
    out += '<circle cx="100" cy="52" r="11" fill="#14708a" stroke="#06222c" stroke-width="3"/>';
    out += "</g>";
    return svg(out);
  }

  var ART = {
    chanukah: menorah(),
    detective: detective(),
    treasure: treasure(),
    time: hourglass(),
    space: rocket(),
  };
  Object.freeze(ART);

  var copies = 0;
  var has = Object.prototype.hasOwnProperty;

  function artSVG(theme) {
    copies += 1;
    if (typeof theme !== "string" || !has.call(ART, theme)) return "";
    var n = copies;
    return ART[theme]
      .replace(/\bid="([A-Za-z0-9_]+)"/g, function (m, id) {
        return 'id="' + id + "_" + n + '"';
      })
      .replace(/url\(#([A-Za-z0-9_]+)\)/g, function (m, id) {
        return "url(#" + id + "_" + n + ")";
      });
  }

  globalThis.ART = ART;
  globalThis.artSVG = artSVG;
})();
