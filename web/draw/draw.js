// Riddlehall drawing script: draws a station's puzzle and the key cards.
//
// One browser script shared by the editor, the print page and the game page. It defines the single
// global EZR with these members:
//   EZR.el(tag, cls, text)  a new element; the class when given and not empty; the text as plain
//                           text whenever it is neither null nor missing (so 0 shows as 0)
//   EZR.show(station)       a block drawing the station's `show` (a kit or a game station)
//   EZR.key(kind)           a block: the key card "atbash", "numbers" or (any other kind) "gematria"
//   EZR.SHOWS[kind]         function (box, show, station): draws a puzzle kind of its own into box;
//                           EZR.show calls it for a kind it does not draw itself
//   EZR.KEYS[kind]          function (): a key card of its own, which EZR.key returns for that kind
//   EZR.keyKinds(keys)      the key cards a kit's `keys` asks for, in print order (every known one
//                           when keys is not given)
//   EZR.FIGURES, EZR.KEY_FIGURES, EZR.LOCK_FIGURES
//                           the puzzle, key-card and lock kinds drawn as one self-contained <svg>
//                           that the Word kit takes as a picture, since it cannot write them itself
//   EZR.lock(lock)          a block: the empty lock of a station's `lock` to fill in on paper (digit
//                           wheels, arrow boxes, colour circles with the colours' legend, or the
//                           options with a box to tick); null for a typed answer
//   EZR.color               the theme colours' arithmetic that the print and game pages share:
//                           rgb, hex, mix, alpha, contrast and legible (see below)
// It works from the station alone and keeps its own copy of the 22 letters and their gematria values,
// because the print page does not load the puzzle engine. Every text is set as text, never as markup;
// the look comes from the puzzle style sheet (kit.css).
(function () {
  "use strict";

  var LETTERS = "אבגדהוזחטיכלמנסעפצקרשת";
  var GEM = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 200, 300, 400];

  function el(tag, cls, text) {
    var node = document.createElement(tag);
    if (cls !== undefined && cls !== null && cls !== "") node.className = String(cls);
    if (text !== undefined && text !== null) node.textContent = String(text);
    return node;
  }

  function list(v) {
    return Array.isArray(v) ? v : [];
  }

  function str(v) {
    return v === undefined || v === null ? "" : String(v);
  }

  function sep() {
    return el("span", "pz-sep", "/");
  }

  // The tilt of the tile at position k of its word: -5, -1, 3, -4, 0, 4, -3, 1, 5, -2, 2, again.
  function tilt(k) {
    return ((k * 37) % 11) - 5;
  }

  // The length of the longest word, as the style variable --long of the box: the style sheet draws
  // the pieces smaller when that word would not fit one line, so that no word is ever broken.
  function longest(box, lengths) {
    box.style.setProperty("--long", String(Math.max.apply(null, lengths.concat([1]))));
  }

  function drawNumbers(box, groups) {
    groups = list(groups);
    longest(
      box,
      groups.map(function (g) {
        return list(g).length;
      })
    );
    groups.forEach(function (group, i) {
      var word = el("div", "pz-word");
      list(group).forEach(function (n) {
        word.appendChild(el("span", "pz-num", n));
      });
      box.appendChild(word);
      if (i < groups.length - 1) box.appendChild(sep());
    });
  }

  function drawScramble(box, text) {
    var words = str(text).split(" ");
    longest(
      box,
      words.map(function (w) {
        return Array.from(w).length;
      })
    );
    words.forEach(function (w) {
      var word = el("div", "pz-word");
      Array.from(w).forEach(function (letter, k) {
        var tile = el("span", "pz-tile", letter);
        tile.style.setProperty("--r", tilt(k) + "deg");
        word.appendChild(tile);
      });
      box.appendChild(word);
    });
  }

  function drawGrid(box, grid) {
    grid = grid || {};
    var table = el("table", "pz-grid");
    var head = el("thead");
    var top = el("tr");
    top.appendChild(el("th", "pz-corner"));
    list(grid.cols).forEach(function (c) {
      top.appendChild(el("th", "", c));
    });
    head.appendChild(top);
    table.appendChild(head);
    var body = el("tbody");
    list(grid.cells).forEach(function (row, r) {
      var tr = el("tr");
      tr.appendChild(el("th", "", r + 1));
      list(row).forEach(function (cell) {
        tr.appendChild(el("td", "", cell));
      });
      body.appendChild(tr);
    });
    table.appendChild(body);
    box.appendChild(table);

    var breaks = list(grid.breaks).map(Number);
    var coords = el("div", "pz-coords");
    coords.appendChild(el("b", "pz-coords-label", EZ.say("gridSpots")));
    list(grid.coords).forEach(function (c, i) {
      coords.appendChild(el("span", "pz-coord", c));
      if (breaks.indexOf(i + 1) >= 0) coords.appendChild(sep());
    });
    box.appendChild(coords);
  }

  // The drawings and key cards of the newer puzzle kinds, each registered under its kind.
  var SHOWS = {};
  var KEYS = {};
  var FIGURES = [];
  var KEY_FIGURES = [];
  var LOCK_FIGURES = [];
  var OLD_KEYS = ["atbash", "numbers", "gematria"];

  function registered(table, kind) {
    return typeof kind === "string" && Object.prototype.hasOwnProperty.call(table, kind) && typeof table[kind] === "function";
  }

  function show(station) {
    var s = (station && station.show) || {};
    var kind = typeof s.kind === "string" && s.kind ? s.kind : "none";
    var box = el("div", "pz pz--" + kind);
    if (kind === "cipher") box.appendChild(el("div", "pz-cipher", str(s.text)));
    else if (kind === "mirror") box.appendChild(el("div", "pz-mirror", str(s.text)));
    else if (kind === "numbers") drawNumbers(box, s.groups);
    else if (kind === "scramble") drawScramble(box, s.text);
    else if (kind === "grid") drawGrid(box, s.grid);
    else if (registered(SHOWS, kind)) SHOWS[kind](box, s, station);
    return box;
  }

  function keyKinds(keys) {
    var all = OLD_KEYS.concat(
      Object.keys(KEYS).filter(function (k) {
        return OLD_KEYS.indexOf(k) < 0 && registered(KEYS, k);
      })
    );
    if (keys === undefined) return all;
    var given = keys && typeof keys === "object" ? keys : {};
    return all.filter(function (k) {
      return given[k] === true;
    });
  }

  function key(kind) {
    if (OLD_KEYS.indexOf(kind) < 0 && registered(KEYS, kind)) return KEYS[kind]();
    kind = kind === "atbash" || kind === "numbers" ? kind : "gematria";
    var card = el("div", "keycard keycard--" + kind);
    if (kind === "atbash") {
      card.appendChild(el("div", "kc-title", "🔐 " + EZ.say("keyNames.atbash")));
      var pairs = el("div", "kc-pairs");
      for (var i = 0; i < 11; i++) {
        var pair = el("div", "kc-pair");
        pair.appendChild(el("b", "kc-letter", LETTERS[i]));
        pair.appendChild(el("span", "kc-arrow", "↕"));
        pair.appendChild(el("b", "kc-letter", LETTERS[21 - i]));
        pairs.appendChild(pair);
      }
      card.appendChild(pairs);
      return card;
    }
    card.appendChild(el("div", "kc-title", kind === "numbers" ? "🔢 " + EZ.say("keyNames.numbers") : "🧮 " + EZ.say("keyNames.gematria")));
    var table = el("div", "kc-table");
    for (var j = 0; j < LETTERS.length; j++) {
      var cell = el("div", "kc-cell");
      cell.appendChild(el("b", "kc-letter", LETTERS[j]));
      cell.appendChild(el("span", "kc-num", kind === "numbers" ? j + 1 : GEM[j]));
      table.appendChild(cell);
    }
    card.appendChild(table);
    return card;
  }

  var ARROW_SIGNS = "↑ ↓ → ←";

  // The six colours of a colour lock, as the engine names them (every page loads the engine first).
  function colors() {
    return globalThis.EZ.COLORS;
  }

  // A row of n empty places, each numbered in its corner so the order is plain (the first on the
  // right, as the page reads); `inner` fills each place.
  function places(cls, n, inner) {
    var row = el("div", "lk-row");
    for (var i = 0; i < n; i++) {
      var place = el("span", cls);
      place.appendChild(el("small", "lk-n", i + 1));
      if (inner) inner(place);
      row.appendChild(place);
    }
    return row;
  }

  function lock(shape) {
    var kind = shape && typeof shape.kind === "string" ? shape.kind : "";
    var size = Math.max(0, Math.min(12, Math.floor(Number(shape && shape.size)) || 0));
    var box = el("div", "lk lk--" + kind);
    if (kind === "number") {
      // a number reads left to right: its wheels too, each with its up and down marks
      var wheels = el("div", "lk-row");
      wheels.dir = "ltr";
      for (var i = 0; i < size; i++) {
        var wheel = el("span", "lk-wheel");
        wheel.appendChild(el("span", "lk-mark", "▲"));
        wheel.appendChild(el("span", "lk-digit"));
        wheel.appendChild(el("span", "lk-mark", "▼"));
        wheels.appendChild(wheel);
      }
      box.appendChild(wheels);
    } else if (kind === "direction") {
      box.appendChild(places("lk-box", size));
      box.appendChild(el("div", "lk-legend lk-arrows", ARROW_SIGNS));
    } else if (kind === "color") {
      box.appendChild(places("lk-circle", size));
      var legend = el("div", "lk-legend");
      colors().forEach(function (c) {
        var item = el("span", "lk-color");
        var dot = el("span", "lk-swatch");
        dot.style.setProperty("--lk", String(c.hex));
        item.appendChild(dot);
        item.appendChild(el("span", "lk-name", c.name));
        legend.appendChild(item);
      });
      box.appendChild(legend);
    } else if (kind === "choice") {
      var options = el("ol", "lk-choices");
      list(shape.options).forEach(function (text, i) {
        var item = el("li", "lk-choice");
        item.appendChild(el("span", "lk-tick"));
        item.appendChild(el("b", "lk-num", i + 1));
        item.appendChild(el("span", "lk-option", text));
        options.appendChild(item);
      });
      box.appendChild(options);
    } else {
      return null;
    }
    return box;
  }

  // ---------------------------------------------------------------- colours

  // "#rrggbb" or "#rgb" (the "#" may be left out) as [r, g, b]; null for anything else.
  function rgb(hex) {
    var h = String(hex).trim().replace(/^#/, "");
    if (/^[0-9a-f]{3}$/i.test(h)) h = h.replace(/./g, "$&$&");
    if (!/^[0-9a-f]{6}$/i.test(h)) return null;
    return [0, 2, 4].map(function (i) {
      return parseInt(h.slice(i, i + 2), 16);
    });
  }

  // [r, g, b] as "#rrggbb", each part rounded and held within 0..255.
  function hex(parts) {
    return (
      "#" +
      parts
        .map(function (v) {
          return ("0" + Math.max(0, Math.min(255, Math.round(v))).toString(16)).slice(-2);
        })
        .join("")
    );
  }

  // w of the first colour and 1 - w of the second.
  function mix(c1, c2, w) {
    var x = rgb(c1);
    var y = rgb(c2);
    return hex(
      x.map(function (v, i) {
        return v * w + y[i] * (1 - w);
      })
    );
  }

  function alpha(c, a) {
    return "rgba(" + rgb(c).join(", ") + ", " + a + ")";
  }

  // A colour as text, or as [r, g, b] (whose parts may be fractions).
  function luminance(c) {
    var v = (typeof c === "string" ? rgb(c) : c).map(function (x) {
      x /= 255;
      return x <= 0.03928 ? x / 12.92 : Math.pow((x + 0.055) / 1.055, 2.4);
    });
    return 0.2126 * v[0] + 0.7152 * v[1] + 0.0722 * v[2];
  }

  // The contrast ratio of two colours (as text or as [r, g, b]), from 1 to 21.
  function contrast(c1, c2) {
    var p = luminance(c1);
    var q = luminance(c2);
    return (Math.max(p, q) + 0.05) / (Math.min(p, q) + 0.05);
  }

  // A colour that reads on every one of the grounds (a contrast of `min` at least, 4.6 unless
  // given): the colour itself when it does, else the first shade towards black, by 2 % steps,
  // that does, in "#rrggbb" form; "" for what is no colour.
  function legible(color, grounds, min) {
    var parts = rgb(color);
    if (!parts) return "";
    var need = typeof min === "number" ? min : 4.6;
    for (var k = 0; k <= 50; k++) {
      var shade = parts.map(function (v) {
        return v * (1 - k / 50);
      });
      var ok = grounds.every(function (g) {
        return contrast(shade, g) >= need;
      });
      if (ok) return k ? hex(shade) : color;
    }
    return "#000000";
  }

  var color = Object.freeze({ rgb: rgb, hex: hex, mix: mix, alpha: alpha, contrast: contrast, legible: legible });

  globalThis.EZR = Object.freeze({
    color: color,
    el: el,
    show: show,
    key: key,
    lock: lock,
    keyKinds: keyKinds,
    SHOWS: SHOWS,
    KEYS: KEYS,
    FIGURES: FIGURES,
    KEY_FIGURES: KEY_FIGURES,
    LOCK_FIGURES: LOCK_FIGURES,
  });
})();
