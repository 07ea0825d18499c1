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
//   EZR.picture(station, where)
//                           the station's own picture as a <figure>, null when it has none (or is a
//                           jigsaw, whose drawing shows it): from
//                           where.pictures (the game file's data addresses by id) or else from the
//                           program's store with where.token (by default the page's own token, from
//                           its address or the editor's); at most where.height
//                           high (a CSS length), its width following, and laid out at that size
//                           before it has loaded
//   EZR.lock(lock)          a block: the empty lock of a station's `lock` to fill in on paper (digit
//                           wheels, arrow boxes, colour circles with the colours' legend, the
//                           options with a box to tick, the 3 x 3 dots of a pattern, or letter
//                           wheels); null for a typed answer
//   EZR.patternFigure(path) the 3 x 3 dots as one self-contained <svg>, with the line of `path`
//                           ("12369") drawn through them when given
//   EZR.patternPad(opts)    the 3 x 3 dots to draw a line on by drag (mouse, pen, touch) or keys
//   EZR.color               the theme colours' arithmetic that the print and game pages share:
//                           rgb, hex, mix, alpha, contrast and legible (see below)
// It works from the station alone, with the engine's letters and texts (every page loads the engine
// first). Every text is set as text, never as markup; the look comes from the puzzle style sheet
// (kit.css).
(function () {
  "use strict";

  // the 22 letters and their gematria values, as the engine (loaded first on every page) has them
  var LETTERS = globalThis.EZ.LETTERS;
  var GEM = globalThis.EZ.GEM;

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
  var LOCK_FIGURES = ["pattern"];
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

  // The token with which the page reaches the program's picture store: the address's `k` (the print
  // and game pages), else the editor's own; "" in a game file, which carries its pictures itself.
  function pageToken() {
    var k = /[?&]k=([0-9a-f]+)/.exec(typeof location === "object" ? location.search : "");
    if (k) return k[1];
    return typeof TOKEN === "string" ? TOKEN : "";
  }

  function picture(station, where) {
    var p = station && station.picture;
    where = where || {};
    if (!p || typeof p !== "object" || !/^[0-9a-f]{64}$/.test(str(p.id))) return null;
    // a jigsaw shows the picture itself, in its pieces
    if (station.show && station.show.kind === "jigsaw") return null;
    var w = Number(p.w);
    var h = Number(p.h);
    if (!(w > 0 && h > 0)) return null;
    var inline = where.pictures && typeof where.pictures === "object" ? where.pictures[p.id] : null;
    var src = typeof inline === "string" && /^data:image\/(jpeg|png|webp);base64,/.test(inline) ? inline : "";
    var token = where.token === undefined ? pageToken() : str(where.token);
    if (!src && token) src = "/api/pictures/" + p.id + "?k=" + encodeURIComponent(token);
    if (!src) return null;
    var box = el("figure", "pz-pic");
    var img = el("img");
    img.alt = "התמונה של התחנה";
    img.width = w;
    img.height = h;
    img.style.aspectRatio = w + " / " + h;
    // as wide as the height allows, never wider than the box or the picture itself
    img.style.width = "min(100%, " + w + "px, calc(" + str(where.height || "60mm") + " * " + (w / h).toFixed(5) + "))";
    img.style.height = "auto";
    img.src = src;
    box.appendChild(img);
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

  // ---------------------------------------------------------------- the maze and the jigsaw

  // Both are drawn as one self-contained <svg> (no outside reference but a picture's own address),
  // black lines on white, so that they print the same in ink saving and in black and white, and
  // the Word kit can take each as a picture.
  var FIG_NS = "http://www.w3.org/2000/svg";
  var FIG_SERIF = 'David, "David CLM", "Frank Ruhl Libre", "Frank Ruehl CLM", serif';
  var uidCount = 0;

  function figEl(tag, attrs, text) {
    var node = document.createElementNS(FIG_NS, tag);
    for (var k in attrs) if (Object.prototype.hasOwnProperty.call(attrs, k)) node.setAttribute(k, String(attrs[k]));
    if (text !== undefined && text !== null) node.textContent = String(text);
    return node;
  }

  function num(v, min, max, fallback) {
    var n = Math.floor(Number(v));
    return n >= min && n <= max ? n : fallback;
  }

  var MAZE_WORDS = {
    entry: "כניסה",
    exit: "יציאה",
    letters: "אספו לפי הסדר את האותיות שעל הדרך, מהכניסה עד היציאה.",
    turns: "כל קטע ישר בדרך הוא חץ אחד (↑ ↓ ← →): רשמו את החצים לפי הסדר מהכניסה.",
  };
  var MAZE_CELL = 10;
  var MAZE_SIDE = 19; // room beside the maze for the entry's and the exit's arrow and word
  var SIDE_STEP = { u: [0, -1], r: [1, 0], d: [0, 1], l: [-1, 0] };

  // The middle of a cell's side in the drawing's units, and the outward step from it.
  function mazeDoor(door, size) {
    var r = num(door && door.r, 0, size - 1, 0);
    var c = num(door && door.c, 0, size - 1, 0);
    var side = door && SIDE_STEP[door.side] ? door.side : "l";
    var x = MAZE_SIDE + (c + 0.5) * MAZE_CELL + SIDE_STEP[side][0] * MAZE_CELL * 0.5;
    var y = MAZE_SIDE + (r + 0.5) * MAZE_CELL + SIDE_STEP[side][1] * MAZE_CELL * 0.5;
    return { r: r, c: c, side: side, x: x, y: y, dx: SIDE_STEP[side][0], dy: SIDE_STEP[side][1] };
  }

  // An arrow outside a door, into the maze (the entry) or out of it (the exit), and its word.
  function mazeSign(svg, door, word, inward) {
    var a = 4; // gap from the wall
    var len = 9;
    var x1 = door.x + door.dx * (a + len);
    var y1 = door.y + door.dy * (a + len);
    var x2 = door.x + door.dx * a;
    var y2 = door.y + door.dy * a;
    var from = inward ? [x1, y1] : [x2, y2];
    var to = inward ? [x2, y2] : [x1, y1];
    var ux = (to[0] - from[0]) / len;
    var uy = (to[1] - from[1]) / len;
    svg.appendChild(figEl("line", { x1: from[0], y1: from[1], x2: to[0] - ux * 2.5, y2: to[1] - uy * 2.5, stroke: "#000", "stroke-width": 1.2 }));
    var head = [to[0], to[1], to[0] - ux * 3.2 - uy * 2.2, to[1] - uy * 3.2 + ux * 2.2, to[0] - ux * 3.2 + uy * 2.2, to[1] - uy * 3.2 - ux * 2.2];
    svg.appendChild(figEl("polygon", { points: head.join(" "), fill: "#000" }));
    // the word above an arrow at a side door, beyond one at a top or bottom door
    var tx = door.dy === 0 ? door.x + door.dx * (a + len / 2) : door.x;
    var ty = door.dy === 0 ? door.y - 3 : door.y + door.dy * (a + len + 1.5) + (door.dy > 0 ? 3.4 : 0);
    svg.appendChild(
      figEl("text", { x: tx, y: ty, "font-size": 4, "font-weight": "bold", "font-family": FIG_SERIF, "text-anchor": "middle", direction: "rtl", fill: "#000" }, word)
    );
  }

  function drawMaze(box, s) {
    var size = num(s.size, 2, 30, 0);
    var open = list(s.open);
    if (!size) return;
    var cell = MAZE_CELL;
    var full = size * cell;
    var caption = s.way === "turns" ? MAZE_WORDS.turns : MAZE_WORDS.letters;
    var W = full + 2 * MAZE_SIDE;
    var H = full + 2 * MAZE_SIDE + 7;
    var svg = figEl("svg", {
      xmlns: FIG_NS,
      class: "pz-maze",
      viewBox: "0 0 " + W + " " + H,
      "data-cell": cell,
      "data-margin": MAZE_SIDE,
      width: Math.round(W * 0.72) + "mm",
      height: Math.round(H * 0.72) + "mm",
      role: "img",
      "aria-label": "מבוך של " + size + " על " + size + " משבצות. " + caption,
    });
    svg.appendChild(figEl("rect", { x: 0, y: 0, width: W, height: H, fill: "#fff" }));
    var entry = mazeDoor(s.entry, size);
    var exit = mazeDoor(s.exit, size);
    var letters = list(s.letters);
    var texts = figEl("g", { "font-family": FIG_SERIF, "font-weight": "bold", "font-size": cell * 0.62, "text-anchor": "middle", fill: "#000" });
    var d = "";
    function isDoor(door, r, c, side) {
      return door.r === r && door.c === c && door.side === side;
    }
    function shut(r, c, side) {
      var bits = { u: 1, r: 2, d: 4, l: 8 }[side];
      var row = list(open[r]);
      return !(Number(row[c]) & bits) && !isDoor(entry, r, c, side) && !isDoor(exit, r, c, side);
    }
    for (var r = 0; r < size; r++) {
      for (var c = 0; c < size; c++) {
        var x = MAZE_SIDE + c * cell;
        var y = MAZE_SIDE + r * cell;
        if (shut(r, c, "u")) d += "M" + x + " " + y + "h" + cell;
        if (shut(r, c, "l")) d += "M" + x + " " + y + "v" + cell;
        if (r === size - 1 && shut(r, c, "d")) d += "M" + x + " " + (y + cell) + "h" + cell;
        if (c === size - 1 && shut(r, c, "r")) d += "M" + (x + cell) + " " + y + "v" + cell;
        var ch = str(list(letters[r])[c]);
        if (ch) texts.appendChild(figEl("text", { x: x + cell / 2, y: y + cell * 0.71 }, ch));
      }
    }
    svg.appendChild(figEl("g", { class: "mz-trace" }));
    svg.appendChild(figEl("path", { class: "mz-walls", d: d, fill: "none", stroke: "#000", "stroke-width": 1.1, "stroke-linecap": "square" }));
    svg.appendChild(texts);
    mazeSign(svg, entry, MAZE_WORDS.entry, true);
    mazeSign(svg, exit, MAZE_WORDS.exit, false);
    var fit = Math.min(4.2, (W * 0.94) / (Array.from(caption).length * 0.5));
    svg.appendChild(
      figEl("text", { x: W / 2, y: H - 2, "font-size": fit.toFixed(2), "font-family": FIG_SERIF, "text-anchor": "middle", direction: "rtl", fill: "#000" }, caption)
    );
    box.appendChild(svg);
  }

  // ---- the jigsaw

  var JIG_LONG = 240; // the picture's long side, in the drawing's units

  // The picture's size in the drawing's units: a theme picture is 4:3, a station's picture keeps
  // its own proportions.
  function jigsawSize(s) {
    var p = s.picture && typeof s.picture === "object" ? s.picture : null;
    var w = p ? Number(p.w) : 4;
    var h = p ? Number(p.h) : 3;
    if (!(w > 0 && h > 0)) {
      w = 4;
      h = 3;
    }
    return w >= h ? { w: JIG_LONG, h: Math.round((JIG_LONG * h) / w) } : { w: Math.round((JIG_LONG * w) / h), h: JIG_LONG };
  }

  // Where a station's picture is read from: the address the page was given for it (a game file
  // carries it as a data: address), else the program's own.
  function pictureHref(p) {
    var own = globalThis.EZR_PICTURES;
    if (own && typeof own === "object" && typeof own[p.id] === "string") return own[p.id];
    if (typeof p.src === "string" && /^data:image\/(jpeg|png|webp);base64,/.test(p.src)) return p.src;
    return "/api/pictures/" + encodeURIComponent(str(p.id)) + "?k=" + encodeURIComponent(pageToken());
  }

  // The answer's lines: one, or two broken at the space nearest the middle when it is long.
  function jigsawLines(text) {
    var t = str(text).trim();
    var n = Array.from(t).length;
    if (n <= 14 || t.indexOf(" ") < 0) return [t];
    var best = -1;
    for (var i = 0; i < t.length; i++) if (t[i] === " " && (best < 0 || Math.abs(i - t.length / 2) < Math.abs(best - t.length / 2))) best = i;
    return [t.slice(0, best).trim(), t.slice(best + 1).trim()];
  }

  // The whole picture with the answer across it, as an <svg> of size.w x size.h units.
  function jigsawPicture(s, size) {
    var pic = figEl("svg", { x: 0, y: 0, width: size.w, height: size.h, viewBox: "0 0 " + size.w + " " + size.h, overflow: "hidden" });
    pic.appendChild(figEl("rect", { x: 0, y: 0, width: size.w, height: size.h, fill: "#fff" }));
    if (s.picture && typeof s.picture === "object") {
      pic.appendChild(figEl("image", { href: pictureHref(s.picture), x: 0, y: 0, width: size.w, height: size.h, preserveAspectRatio: "xMidYMid slice" }));
    } else if (typeof globalThis.artSVG === "function") {
      // a theme picture stands on its theme's night sky, as on the printed pages
      var theme = globalThis.EZ && EZ.THEMES && Object.prototype.hasOwnProperty.call(EZ.THEMES, str(s.art)) ? EZ.THEMES[str(s.art)] : {};
      var id = "jg-sky-" + ++uidCount;
      var sky = figEl("linearGradient", { id: id, x1: 0, y1: 0, x2: 0, y2: 1 });
      sky.appendChild(figEl("stop", { offset: 0, "stop-color": theme.a || "#1d4fb8" }));
      sky.appendChild(figEl("stop", { offset: 1, "stop-color": theme.b || "#0b1d49" }));
      pic.appendChild(figEl("defs", {})).appendChild(sky);
      pic.appendChild(figEl("rect", { class: "jg-sky", x: 0, y: 0, width: size.w, height: size.h, fill: "url(#" + id + ")" }));
      var markup = globalThis.artSVG(str(s.art));
      if (markup) {
        var doc = new DOMParser().parseFromString(markup, "image/svg+xml");
        var art = document.importNode(doc.documentElement, true);
        art.setAttribute("width", String(size.w));
        art.setAttribute("height", String(size.h));
        art.setAttribute("preserveAspectRatio", "xMidYMid slice");
        pic.appendChild(art);
      }
    }
    var lines = jigsawLines(s.text);
    var longest = Math.max.apply(
      null,
      lines.map(function (l) {
        return Array.from(l).length;
      }).concat([1])
    );
    var fs = Math.min(size.h * (lines.length > 1 ? 0.22 : 0.3), (size.w * 0.86) / (longest * 0.56));
    var g = figEl("g", { transform: "rotate(-8 " + size.w / 2 + " " + size.h / 2 + ")" });
    lines.forEach(function (line, i) {
      var y = size.h / 2 + (i - (lines.length - 1) / 2) * fs * 1.1 + fs * 0.35;
      g.appendChild(
        figEl(
          "text",
          {
            x: size.w / 2,
            y: y.toFixed(2),
            "font-size": fs.toFixed(2),
            "font-family": FIG_SERIF,
            "font-weight": "bold",
            "text-anchor": "middle",
            direction: "rtl",
            fill: "#fff",
            stroke: "#000",
            "stroke-width": (fs * 0.16).toFixed(2),
            "stroke-linejoin": "round",
            "paint-order": "stroke",
          },
          line
        )
      );
    });
    pic.appendChild(g);
    return pic;
  }

  // The shape of a jigsaw show: columns, rows and the order of its pieces (a permutation).
  function jigsawGrid(s) {
    var cols = num(s.cols, 1, 6, 3);
    var rows = num(s.rows, 1, 6, 3);
    var n = cols * rows;
    var order = list(s.order).map(Number);
    var ok =
      order.length === n &&
      order.every(function (p, k) {
        return p >= 0 && p < n && Math.floor(p) === p && order.indexOf(p) === k;
      });
    if (!ok) {
      order = [];
      for (var i = 0; i < n; i++) order.push(i);
    }
    return { cols: cols, rows: rows, n: n, order: order };
  }

  // One piece: the part of the picture at place p (row by row from the top, each row from the
  // right), as an <svg> of its own.
  function jigsawPiece(s, size, grid, p, attrs) {
    var pw = size.w / grid.cols;
    var ph = size.h / grid.rows;
    var col = grid.cols - 1 - (p % grid.cols);
    var row = Math.floor(p / grid.cols);
    var piece = figEl("svg", Object.assign({ viewBox: [col * pw, row * ph, pw, ph].map(function (v) {
      return v.toFixed(3);
    }).join(" ") }, attrs || {}));
    piece.appendChild(jigsawPicture(s, size));
    return piece;
  }

  // Printed: the pieces in their mixed order, with dashed lines to cut along.
  function drawJigsaw(box, s) {
    var size = jigsawSize(s);
    var grid = jigsawGrid(s);
    var pw = size.w / grid.cols;
    var ph = size.h / grid.rows;
    var pad = 4;
    var W = size.w + 2 * pad;
    var H = size.h + 2 * pad + 8;
    var svg = figEl("svg", {
      xmlns: FIG_NS,
      class: "pz-jigsaw",
      viewBox: "0 0 " + W + " " + H,
      width: Math.round(W * 0.6) + "mm",
      height: Math.round(H * 0.6) + "mm",
      role: "img",
      "aria-label": "פאזל של " + grid.n + " חלקים מעורבבים",
    });
    svg.appendChild(figEl("rect", { x: 0, y: 0, width: W, height: H, fill: "#fff" }));
    grid.order.forEach(function (piece, place) {
      var col = grid.cols - 1 - (place % grid.cols);
      var row = Math.floor(place / grid.cols);
      svg.appendChild(
        jigsawPiece(s, size, grid, piece, { class: "jg-piece", "data-piece": piece, x: (pad + col * pw).toFixed(3), y: (pad + row * ph).toFixed(3), width: pw.toFixed(3), height: ph.toFixed(3) })
      );
    });
    var d = "M" + pad + " " + pad + "h" + size.w + "v" + size.h + "h" + -size.w + "z";
    for (var c = 1; c < grid.cols; c++) d += "M" + (pad + c * pw).toFixed(3) + " " + pad + "v" + size.h;
    for (var r = 1; r < grid.rows; r++) d += "M" + pad + " " + (pad + r * ph).toFixed(3) + "h" + size.w;
    svg.appendChild(figEl("path", { d: d, fill: "none", stroke: "#fff", "stroke-width": 1.6 }));
    svg.appendChild(figEl("path", { d: d, fill: "none", stroke: "#000", "stroke-width": 0.8, "stroke-dasharray": "3 2" }));
    svg.appendChild(
      figEl("text", { x: W - pad, y: H - 2.5, "font-size": 5, "font-family": FIG_SERIF, "text-anchor": "start", direction: "rtl", fill: "#000" }, "✂ " + "גוזרים לאורך הקווים ומרכיבים את התמונה")
    );
    box.appendChild(svg);
  }

  SHOWS.maze = drawMaze;
  SHOWS.jigsaw = drawJigsaw;
  FIGURES.push("maze", "jigsaw");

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

  // ---------------------------------------------------------------- the pattern lock

  var PATTERN_NS = "http://www.w3.org/2000/svg";
  var PATTERN_INK = "#1f2937";

  function patternNode(tag, attrs) {
    var node = document.createElementNS(PATTERN_NS, tag);
    for (var k in attrs) node.setAttribute(k, String(attrs[k]));
    return node;
  }

  // The centre of dot k (1 to 9) in a 120-unit square: numbered as a phone's keypad, 1 at the top
  // left, whatever the page's direction.
  function dotAt(k) {
    return [20 + ((k - 1) % 3) * 40, 20 + Math.floor((k - 1) / 3) * 40];
  }

  function pathDots(path) {
    return Array.from(str(path)).filter(function (k) {
      return /^[1-9]$/.test(k);
    }).map(Number);
  }

  // The 3 x 3 dots, each with its number beside it, as one <svg> that needs nothing outside it (the
  // Word kit takes it as a picture). With a path, its line runs through the dots it takes, from a
  // ring around its first dot, so that where it starts shows without colour.
  function patternFigure(path) {
    var dots = pathDots(path);
    var box = patternNode("svg", { xmlns: PATTERN_NS, viewBox: "0 0 120 120", width: "44mm", height: "44mm", class: "lk-dots" });
    box.appendChild(patternNode("rect", { x: 0, y: 0, width: 120, height: 120, fill: "#ffffff" }));
    if (dots.length) {
      var first = dotAt(dots[0]);
      box.appendChild(patternNode("circle", { cx: first[0], cy: first[1], r: 11, fill: "none", stroke: PATTERN_INK, "stroke-width": 2.5 }));
      if (dots.length > 1) {
        var points = dots.map(function (k) {
          return dotAt(k).join(",");
        });
        box.appendChild(
          patternNode("polyline", {
            points: points.join(" "),
            fill: "none",
            stroke: PATTERN_INK,
            "stroke-width": 4,
            "stroke-linecap": "round",
            "stroke-linejoin": "round",
          })
        );
      }
    }
    for (var k = 1; k <= 9; k++) {
      var c = dotAt(k);
      box.appendChild(patternNode("circle", { cx: c[0], cy: c[1], r: 6, fill: PATTERN_INK }));
      var n = patternNode("text", {
        x: c[0] + 8,
        y: c[1] + 17,
        "font-size": 12,
        "font-family": "Arial, Liberation Sans, sans-serif",
        fill: "#4b5563",
      });
      n.textContent = String(k);
      box.appendChild(n);
    }
    return box;
  }

  // The dots to draw a line on, as on a phone's lock screen: a press starts a new line, and the
  // line takes each dot the pointer comes near, at most once; a straight stretch over a dot not yet
  // taken takes it on the way. From the keyboard the arrows move between the dots and Enter or Space
  // takes the one under the focus. Each dot is a button named by its number, and a polite live
  // line says the line so far. opts: { label, path (the line to start with), onChange(path) }; it
  // answers { node, path(), set(path), undo(), clear(), focus() }.
  function patternPad(opts) {
    opts = opts || {};
    var path = [];
    pathDots(opts.path).forEach(function (k) {
      if (path.indexOf(k) < 0) path.push(k);
    });
    var box = el("div", "pp");
    box.setAttribute("role", "group");
    if (opts.label) box.setAttribute("aria-label", str(opts.label));
    var field = el("div", "pp-field");
    field.dir = "ltr";
    var drawing = patternNode("svg", { viewBox: "0 0 120 120", class: "pp-lines", "aria-hidden": "true", focusable: "false" });
    var line = patternNode("polyline", { class: "pp-line", points: "" });
    var tail = patternNode("line", { class: "pp-tail", x1: 0, y1: 0, x2: 0, y2: 0 });
    drawing.appendChild(line);
    drawing.appendChild(tail);
    field.appendChild(drawing);
    var spoken = el("p", "sr-only");
    spoken.setAttribute("aria-live", "polite");
    var dots = [];
    var focusAt = 5;
    for (var k = 1; k <= 9; k++) {
      (function (k) {
        var b = el("button", "pp-dot");
        b.type = "button";
        b.dataset.dot = String(k);
        b.tabIndex = k === focusAt ? 0 : -1;
        b.setAttribute("aria-label", "נקודה " + k);
        b.appendChild(el("span", "pp-n", k)).setAttribute("aria-hidden", "true");
        var c = dotAt(k);
        b.style.left = (c[0] / 120) * 100 + "%";
        b.style.top = (c[1] / 120) * 100 + "%";
        // a click that no pointer made (Enter, Space, a screen reader) takes the dot
        b.addEventListener("click", function (e) {
          if (e.detail === 0) take(k);
        });
        b.addEventListener("focus", function () {
          focusAt = k;
          dots.forEach(function (d, i) {
            d.tabIndex = i + 1 === k ? 0 : -1;
          });
        });
        dots.push(b);
        field.appendChild(b);
      })(k);
    }
    box.append(field, spoken);

    function draw(said) {
      line.setAttribute(
        "points",
        path
          .map(function (k) {
            return dotAt(k).join(",");
          })
          .join(" ")
      );
      dots.forEach(function (b, i) {
        var at = path.indexOf(i + 1);
        b.classList.toggle("on", at >= 0);
        b.classList.toggle("first", at === 0);
        b.setAttribute("aria-pressed", at >= 0 ? "true" : "false");
        b.setAttribute("aria-label", "נקודה " + (i + 1) + (at >= 0 ? ", מקום " + (at + 1) + " בקו" : ""));
      });
      if (said) spoken.textContent = path.length ? "בקו " + path.length + " נקודות: " + path.join(", ") : "הקו נמחק";
    }

    function changed() {
      draw(true);
      if (typeof opts.onChange === "function") opts.onChange(path.join(""));
    }

    function take(k) {
      if (path.indexOf(k) >= 0) return false;
      var between = path.length && globalThis.EZ ? globalThis.EZ.between(path[path.length - 1], k) : 0;
      if (between && path.indexOf(between) < 0) path.push(between);
      path.push(k);
      changed();
      return true;
    }

    // the dot within reach of a point of the field, in the field's 120 units
    function dotNear(e) {
      var r = field.getBoundingClientRect();
      if (!r.width || !r.height) return 0;
      var x = ((e.clientX - r.left) / r.width) * 120;
      var y = ((e.clientY - r.top) / r.height) * 120;
      for (var k = 1; k <= 9; k++) {
        var c = dotAt(k);
        if (Math.abs(c[0] - x) <= 14 && Math.abs(c[1] - y) <= 14) return k;
      }
      return 0;
    }

    function pointAt(e) {
      var r = field.getBoundingClientRect();
      return [((e.clientX - r.left) / r.width) * 120, ((e.clientY - r.top) / r.height) * 120];
    }

    var drag = null;
    function showTail(e) {
      if (!path.length || !drag) return tail.setAttribute("visibility", "hidden");
      var from = dotAt(path[path.length - 1]);
      var to = pointAt(e);
      tail.setAttribute("x1", from[0]);
      tail.setAttribute("y1", from[1]);
      tail.setAttribute("x2", to[0]);
      tail.setAttribute("y2", to[1]);
      tail.setAttribute("visibility", "visible");
    }

    field.addEventListener("pointerdown", function (e) {
      if (e.button !== undefined && e.button > 0) return;
      e.preventDefault();
      drag = e.pointerId;
      if (field.setPointerCapture) {
        try {
          field.setPointerCapture(e.pointerId);
        } catch (err) {
          // a pointer the page cannot hold is followed as far as it goes
        }
      }
      path = [];
      var k = dotNear(e);
      if (k) {
        take(k);
        if (dots[k - 1] !== document.activeElement) dots[k - 1].focus({ preventScroll: true });
      } else changed();
      showTail(e);
    });
    field.addEventListener("pointermove", function (e) {
      if (drag !== e.pointerId) return;
      var k = dotNear(e);
      if (k) take(k);
      showTail(e);
    });
    function end(e) {
      if (drag !== e.pointerId) return;
      drag = null;
      tail.setAttribute("visibility", "hidden");
    }
    field.addEventListener("pointerup", end);
    field.addEventListener("pointercancel", end);
    field.addEventListener("lostpointercapture", end);

    // the arrows move on the dots as they stand on the screen, left to right
    field.addEventListener("keydown", function (e) {
      if (e.altKey || e.ctrlKey || e.metaKey) return;
      var k = focusAt;
      var row = Math.floor((k - 1) / 3);
      var col = (k - 1) % 3;
      if (e.key === "ArrowLeft") col = Math.max(0, col - 1);
      else if (e.key === "ArrowRight") col = Math.min(2, col + 1);
      else if (e.key === "ArrowUp") row = Math.max(0, row - 1);
      else if (e.key === "ArrowDown") row = Math.min(2, row + 1);
      else if (e.key === "Home") {
        row = 0;
        col = 0;
      } else if (e.key === "End") {
        row = 2;
        col = 2;
      } else if (e.key === "Backspace") {
        e.preventDefault();
        if (path.length) {
          path.pop();
          changed();
        }
        return;
      } else return;
      e.preventDefault();
      dots[row * 3 + col].focus();
    });
    tail.setAttribute("visibility", "hidden");
    draw(false);

    return {
      node: box,
      path: function () {
        return path.join("");
      },
      set: function (v) {
        path = [];
        pathDots(v).forEach(function (k) {
          if (path.indexOf(k) < 0) path.push(k);
        });
        changed();
      },
      clear: function () {
        path = [];
        changed();
      },
      undo: function () {
        if (!path.length) return;
        path.pop();
        changed();
      },
      focus: function () {
        dots[focusAt - 1].focus();
      },
    };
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
    } else if (kind === "pattern") {
      box.appendChild(patternFigure(""));
    } else if (kind === "word") {
      // a word reads right to left: its first wheel stands on the right, as the page reads
      var letters = el("div", "lk-row");
      letters.dir = "rtl";
      for (var w = 0; w < Math.min(size, 6); w++) {
        var ring = el("span", "lk-wheel lk-wheel--letter");
        ring.appendChild(el("span", "lk-mark", "▲"));
        ring.appendChild(el("span", "lk-digit"));
        ring.appendChild(el("span", "lk-mark", "▼"));
        letters.appendChild(ring);
      }
      box.appendChild(letters);
      box.appendChild(el("div", "lk-legend lk-abc", LETTERS.split("").join(" ")));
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

  // ---------------------------------------------------------------- the classic ciphers

  // Morse, Braille, symbols and the shift cipher's decoder wheel are drawn as one self-contained
  // <svg> each, measured in millimetres (its width and height in mm, the view box in mm), so that
  // paper gets them at their real size: Braille at its standard 2.5 mm dot pitch, to be felt once
  // embossed. Their colours are written on the shapes themselves (no page style reaches a drawing
  // the Word kit takes as a picture), in ink that means the same in black and white.
  var SVG_NS = "http://www.w3.org/2000/svg";
  var INK = "#1b1f2a";
  var FAINT = "#9aa1ad";
  var SERIF = "David, 'David CLM', 'Frank Ruhl Libre', 'Frank Ruehl CLM', serif";

  function svgEl(tag, attrs) {
    var node = document.createElementNS(SVG_NS, tag);
    Object.keys(attrs || {}).forEach(function (k) {
      node.setAttribute(k, String(attrs[k]));
    });
    return node;
  }

  function mm(v) {
    return String(Math.round(v * 100) / 100);
  }

  // An <svg> of w by h millimetres; label is what a screen reader says of it.
  function drawing(cls, w, h, label) {
    var svg = svgEl("svg", {
      xmlns: SVG_NS,
      class: "pz-svg " + cls,
      width: mm(w) + "mm",
      height: mm(h) + "mm",
      viewBox: "0 0 " + mm(w) + " " + mm(h),
      role: "img",
      "aria-label": label,
    });
    svg.style.setProperty("--mm", mm(w));
    return svg;
  }

  function letterText(svg, ch, x, y, size, attrs) {
    var t = svgEl(
      "text",
      Object.assign(
        {
          x: mm(x),
          y: mm(y),
          "font-family": SERIF,
          "font-size": mm(size),
          "font-weight": "bold",
          "text-anchor": "middle",
          "dominant-baseline": "central",
          fill: INK,
        },
        attrs || {}
      )
    );
    t.textContent = ch;
    svg.appendChild(t);
    return t;
  }

  function ciphers() {
    return globalThis.EZ.CIPHERS;
  }

  // Lays words of items out in lines no wider than `width`: each item is { w }, words apart by
  // `gap` and items of a word by `inner`; a word wider than a line is broken between its items.
  // Gives the lines, each { items: [{ item, x }], w, gaps: [x of each word gap], wordEnd }, x from
  // the line's start; wordEnd when the line ends a word that more words follow.
  function flow(words, width, inner, gap) {
    var lines = [];
    var line = { items: [], w: 0, gaps: [] };
    words.forEach(function (word) {
      var ww = word.reduce(function (t, it, i) {
        return t + it.w + (i ? inner : 0);
      }, 0);
      if (line.items.length && line.w + gap + ww > width) {
        line.wordEnd = true;
        lines.push(line);
        line = { items: [], w: 0, gaps: [] };
      }
      if (line.items.length) {
        line.gaps.push(line.w + gap / 2);
        line.w += gap;
      }
      word.forEach(function (it, i) {
        if (i && line.w + inner + it.w > width && line.items.length) {
          lines.push(line);
          line = { items: [], w: 0, gaps: [] };
        } else if (i) line.w += inner;
        line.items.push({ item: it, x: line.w });
        line.w += it.w;
      });
    });
    if (line.items.length) lines.push(line);
    return lines;
  }

  // Morse: dots and dashes in sending order (left to right), one framed group a letter, the groups
  // in reading order from the right, and a slash between words.
  var MORSE_DOT = 2.6;
  var MORSE_DASH = 7;
  var MORSE_GAP = 1.7;

  function morseWidth(code, dot, dash, gap) {
    return Array.from(code).reduce(function (t, c, i) {
      return t + (c === "-" ? dash : dot) + (i ? gap : 0);
    }, 0);
  }

  function morseSigns(svg, code, x, cy, dot, dash, gap) {
    Array.from(code).forEach(function (c) {
      if (c === "-") svg.appendChild(svgEl("rect", { x: mm(x), y: mm(cy - dot / 2), width: mm(dash), height: mm(dot), rx: mm(dot / 2), fill: INK }));
      else svg.appendChild(svgEl("circle", { cx: mm(x + dot / 2), cy: mm(cy), r: mm(dot / 2), fill: INK }));
      x += (c === "-" ? dash : dot) + gap;
    });
  }

  function drawMorse(box, show) {
    var code = list(show.code).map(function (w) {
      return list(w).map(function (c) {
        var s = str(c).replace(/[^.\-]/g, "");
        return { code: s, w: morseWidth(s, MORSE_DOT, MORSE_DASH, MORSE_GAP) + 4.4 };
      });
    });
    var letters = code.reduce(function (t, w) {
      return t + w.length;
    }, 0);
    var lines = flow(code, 150, 3, 11);
    var width = Math.max.apply(null, lines.map(function (l) {
      return l.w + (l.wordEnd ? 10 : 0);
    }).concat([10])) + 2;
    var pitch = 12.5;
    var svg = drawing("pz-morse", width, lines.length * pitch + 1, "קוד מורס: " + letters + " אותיות");
    lines.forEach(function (line, r) {
      var top = r * pitch + 1.5;
      var right = width - 1 - (width - 2 - line.w - (line.wordEnd ? 10 : 0)) / 2;
      line.items.forEach(function (p) {
        var x = right - p.x - p.item.w;
        svg.appendChild(svgEl("rect", { x: mm(x), y: mm(top), width: mm(p.item.w), height: mm(8), rx: "2", fill: "none", stroke: FAINT, "stroke-width": "0.35" }));
        morseSigns(svg, p.item.code, x + 2.2, top + 4, MORSE_DOT, MORSE_DASH, MORSE_GAP);
      });
      var ends = line.wordEnd ? line.gaps.concat([line.w + 5]) : line.gaps;
      ends.forEach(function (g) {
        var x = right - g;
        svg.appendChild(svgEl("line", { x1: mm(x + 1.6), y1: mm(top - 0.5), x2: mm(x - 1.6), y2: mm(top + 8.5), stroke: INK, "stroke-width": "0.7", "stroke-linecap": "round" }));
      });
    });
    box.appendChild(svg);
  }

  // Braille at its standard size: dots 1.5 mm across, 2.5 mm apart within a cell, cells 6.2 mm
  // apart and lines 10 mm apart; read from the left, as Braille always is. Where a cell has no dot,
  // a pinpoint shows the empty place, so the eye can tell the dots apart too.
  var BR_PITCH = 2.5;
  var BR_CELL = 6.2;
  var BR_LINE = 10;
  var BR_DOT = 0.75;

  function brailleCell(svg, dots, x, y) {
    for (var d = 1; d <= 6; d++) {
      var cx = x + (d > 3 ? BR_PITCH : 0);
      var cy = y + ((d - 1) % 3) * BR_PITCH;
      if (str(dots).indexOf(String(d)) >= 0) svg.appendChild(svgEl("circle", { cx: mm(cx), cy: mm(cy), r: mm(BR_DOT), fill: INK }));
      else svg.appendChild(svgEl("circle", { cx: mm(cx), cy: mm(cy), r: "0.28", fill: FAINT }));
    }
  }

  function drawBraille(box, show) {
    var words = list(show.cells).map(function (w) {
      return list(w).map(function (c) {
        return { dots: str(c), w: BR_PITCH };
      });
    });
    var letters = words.reduce(function (t, w) {
      return t + w.length;
    }, 0);
    // one empty cell between words; 26 cells to a line
    var lines = flow(words, 25 * BR_CELL + BR_PITCH, BR_CELL - BR_PITCH, 2 * BR_CELL - BR_PITCH);
    var width = Math.max.apply(null, lines.map(function (l) {
      return l.w;
    }).concat([BR_PITCH])) + 2 * BR_DOT + 4;
    var svg = drawing("pz-braille", width, lines.length * BR_LINE - BR_LINE + 2 * BR_PITCH + 2 * BR_DOT + 4, "כתב ברייל: " + letters + " אותיות");
    svg.setAttribute("direction", "ltr");
    lines.forEach(function (line, r) {
      line.items.forEach(function (p) {
        brailleCell(svg, p.item.dots, 2 + BR_DOT + p.x, 2 + BR_DOT + r * BR_LINE);
      });
    });
    box.appendChild(svg);
  }

  // A symbol of the symbol cipher: the outline of letter i's cell in the key (two grids, the second
  // dotted, and an X), drawn in a square of side s at (x, y).
  function symbolPath(i, x, y, s) {
    var place = ciphers().symbols[i];
    if (!place) return "";
    var d = [];
    if (place.grid < 2) {
      var r = Math.floor(place.cell / 3);
      var c = 2 - (place.cell % 3); // from the left: the grid reads from the right
      if (r > 0) d.push("M" + mm(x) + " " + mm(y) + "H" + mm(x + s));
      if (r < 2) d.push("M" + mm(x) + " " + mm(y + s) + "H" + mm(x + s));
      if (c > 0) d.push("M" + mm(x) + " " + mm(y) + "V" + mm(y + s));
      if (c < 2) d.push("M" + mm(x + s) + " " + mm(y) + "V" + mm(y + s));
      return d.join("");
    }
    var h = s / 2;
    var wedges = [
      [x, y, x + h, y + s, x + s, y], // top: V
      [x + s, y, x, y + h, x + s, y + s], // right: <
      [x, y, x + s, y + h, x, y + s], // left: >
      [x, y + s, x + h, y, x + s, y + s], // bottom: a roof
    ][place.cell];
    return "M" + mm(wedges[0]) + " " + mm(wedges[1]) + "L" + mm(wedges[2]) + " " + mm(wedges[3]) + "L" + mm(wedges[4]) + " " + mm(wedges[5]);
  }

  function symbol(svg, i, x, y, s, weight) {
    var place = ciphers().symbols[i];
    if (!place) return;
    svg.appendChild(
      svgEl("path", { d: symbolPath(i, x, y, s), fill: "none", stroke: INK, "stroke-width": mm(weight), "stroke-linecap": "square", "stroke-linejoin": "miter" })
    );
    if (place.grid === 1) svg.appendChild(svgEl("circle", { cx: mm(x + s / 2), cy: mm(y + s / 2), r: mm(s / 9), fill: INK }));
  }

  function drawSymbols(box, show) {
    var S = 10;
    var words = list(show.signs).map(function (w) {
      return list(w)
        .map(Number)
        .filter(function (n) {
          return n >= 0 && n < 22 && Math.floor(n) === n;
        })
        .map(function (n) {
          return { sign: n, w: S };
        });
    });
    var letters = words.reduce(function (t, w) {
      return t + w.length;
    }, 0);
    var lines = flow(words, 150, 6, 14);
    var width = Math.max.apply(null, lines.map(function (l) {
      return l.w;
    }).concat([S])) + 3;
    var pitch = 16;
    var svg = drawing("pz-symbols", width, lines.length * pitch - pitch + S + 3, "צופן סימנים: " + letters + " סימנים");
    lines.forEach(function (line, r) {
      var right = width - 1.5 - (width - 3 - line.w) / 2;
      line.items.forEach(function (p) {
        symbol(svg, p.item.sign, right - p.x - S, 1.5 + r * pitch, S, 0.9);
      });
    });
    box.appendChild(svg);
  }

  // The shift cipher's message is text, drawn as the Atbash one is, with the wheel's setting under it.
  function drawShift(box, show) {
    box.appendChild(el("div", "pz-cipher", str(show.text)));
    if (str(show.line)) box.appendChild(el("div", "pz-shift-key", str(show.line)));
  }

  SHOWS.morse = drawMorse;
  SHOWS.braille = drawBraille;
  SHOWS.symbols = drawSymbols;
  SHOWS.shift = drawShift;
  FIGURES.push("morse", "braille", "symbols");

  // ---- their key cards

  function keyCard(kind, icon, name) {
    var card = el("div", "keycard keycard--" + kind);
    card.appendChild(el("div", "kc-title", icon + " " + name));
    return card;
  }

  // The key's instructions as lines of text at the top of its drawing, so that the Word kit's
  // picture of the card says what the printed card says.
  function withNote(svg, lines) {
    var w = parseFloat(svg.getAttribute("width"));
    var h = parseFloat(svg.getAttribute("height"));
    var top = lines.length * 5 + 2;
    var body = svgEl("g", { transform: "translate(0 " + mm(top) + ")" });
    while (svg.firstChild) body.appendChild(svg.firstChild);
    lines.forEach(function (line, i) {
      var t = letterText(svg, line, w / 2, 3 + i * 5, 3.6, { "font-weight": "normal", direction: "rtl" });
      t.setAttribute("font-family", "Arial, 'Liberation Sans', sans-serif");
    });
    svg.appendChild(body);
    svg.setAttribute("height", mm(h + top) + "mm");
    svg.setAttribute("viewBox", "0 0 " + mm(w) + " " + mm(h + top));
    svg.setAttribute("aria-label", svg.getAttribute("aria-label") + ". " + lines.join(" "));
    return svg;
  }

  // Morse and Braille: 4 columns of letters, from the right, each letter with its signs beside it
  // (narrow enough to stay legible on a phone's screen).
  function tableCard(kind, entries, cellW, cellH, drawEntry, label) {
    var cols = 4;
    var rows = Math.ceil(entries.length / cols);
    var svg = drawing("kc-svg kc-" + kind, cols * cellW, rows * cellH, label);
    entries.forEach(function (ch, i) {
      var x = (cols - 1 - (i % cols)) * cellW;
      var y = Math.floor(i / cols) * cellH;
      svg.appendChild(svgEl("rect", { x: mm(x + 0.6), y: mm(y + 0.6), width: mm(cellW - 1.2), height: mm(cellH - 1.2), rx: "1.6", fill: "none", stroke: FAINT, "stroke-width": "0.3" }));
      letterText(svg, ch, x + cellW - 5, y + cellH / 2, 6.2);
      drawEntry(svg, ch, x + 2, y, cellW - 12, cellH);
    });
    return svg;
  }

  KEYS.morse = function () {
    var card = keyCard("morse", "📡", EZ.say("keyNames.morse"));
    var table = ciphers().morse;
    card.appendChild(
      tableCard("morse", LETTERS.split(""), 30, 12, function (svg, ch, x, y, w, h) {
        var code = table[ch];
        var dot = 1.9;
        var dash = 4.4;
        var gap = 1.1;
        var cw = morseWidth(code, dot, dash, gap);
        morseSigns(svg, code, x + (w - cw) / 2 + 1, y + h / 2, dot, dash, gap);
      }, "טבלת קוד מורס")
    );
    withNote(card.lastChild, ["נקודה: צליל קצר. קו: צליל ארוך. קוראים כל אות משמאל לימין."]);
    return card;
  };

  KEYS.braille = function () {
    var card = keyCard("braille", "👆", EZ.say("keyNames.braille"));
    var table = ciphers().braille;
    card.appendChild(
      tableCard("braille", LETTERS.split("").concat(["ך"]), 30, 12, function (svg, ch, x, y, w, h) {
        brailleCell(svg, table[ch], x + w / 2 - BR_PITCH / 2 + 1, y + h / 2 - BR_PITCH);
      }, "טבלת כתב ברייל")
    );
    withNote(card.lastChild, ["נקודות 1, 2, 3 בטור השמאלי, מלמעלה למטה, ו-4, 5, 6 בטור הימני.", "קוראים משמאל לימין."]);
    return card;
  };

  var symbolsKey = function () {
    var card = keyCard("symbols", "🔣", EZ.say("keyNames.symbols"));
    var C = 15; // a cell of the grids
    var G = 3 * C;
    var gap = 12;
    var W = 3 * G + 2 * gap + 2;
    var svg = drawing("kc-svg kc-symbols", W, G + 2, "לוח צופן הסימנים");
    var places = ciphers().symbols;
    // the first grid on the right, then the dotted one, then the X on the left
    [0, 1].forEach(function (g) {
      var left = W - 1 - (g + 1) * G - g * gap;
      var top = 1;
      var d = "M" + mm(left + C) + " " + mm(top) + "V" + mm(top + G) + "M" + mm(left + 2 * C) + " " + mm(top) + "V" + mm(top + G);
      d += "M" + mm(left) + " " + mm(top + C) + "H" + mm(left + G) + "M" + mm(left) + " " + mm(top + 2 * C) + "H" + mm(left + G);
      svg.appendChild(svgEl("path", { d: d, fill: "none", stroke: INK, "stroke-width": "0.9", "stroke-linecap": "square" }));
      places.forEach(function (p, i) {
        if (p.grid !== g) return;
        var cx = left + (2 - (p.cell % 3)) * C + C / 2;
        var cy = top + Math.floor(p.cell / 3) * C + C / 2;
        letterText(svg, LETTERS[i], cx, g ? cy - 1.8 : cy, 7.5);
        if (g) svg.appendChild(svgEl("circle", { cx: mm(cx), cy: mm(cy + 4.4), r: "1.1", fill: INK }));
      });
    });
    var xl = 1;
    svg.appendChild(
      svgEl("path", { d: "M" + mm(xl) + " 1L" + mm(xl + G) + " " + mm(1 + G) + "M" + mm(xl + G) + " 1L" + mm(xl) + " " + mm(1 + G), fill: "none", stroke: INK, "stroke-width": "0.9", "stroke-linecap": "square" })
    );
    var mid = G / 2;
    var spots = [
      [xl + mid, 1 + mid / 2.6],
      [xl + G - mid / 2.6, 1 + mid],
      [xl + mid / 2.6, 1 + mid],
      [xl + mid, 1 + G - mid / 2.6],
    ];
    places.forEach(function (p, i) {
      if (p.grid === 2) letterText(svg, LETTERS[i], spots[p.cell][0], spots[p.cell][1], 7.5);
    });
    card.appendChild(withNote(svg, ["כל אות נכתבת בצורת המשבצת שלה. במשבצות של הלוח האמצעי יש גם נקודה."]));
    return card;
  };

  // The decoder wheel to cut out: a large disc and a small one, each with the 22 letters around it
  // (counter-clockwise from the top, as Hebrew runs from the right), a cutting line and a mark at
  // the centre where a pin goes through both, so that the small one turns on the large one.
  function wheelDisc(svg, cx, cy, r, ring, size, caption) {
    svg.appendChild(svgEl("circle", { cx: mm(cx), cy: mm(cy), r: mm(r), fill: "none", stroke: INK, "stroke-width": "0.4", "stroke-dasharray": "2.2 1.4" }));
    svg.appendChild(svgEl("circle", { cx: mm(cx), cy: mm(cy), r: mm(ring), fill: "none", stroke: FAINT, "stroke-width": "0.3" }));
    for (var i = 0; i < 22; i++) {
      var a = (-i * 360) / 22;
      var rad = (a * Math.PI) / 180;
      var half = (Math.PI / 22);
      // the lines between letters
      var x1 = cx + ring * Math.sin(rad + half);
      var y1 = cy - ring * Math.cos(rad + half);
      var x2 = cx + (r - 0.6) * Math.sin(rad + half);
      var y2 = cy - (r - 0.6) * Math.cos(rad + half);
      svg.appendChild(svgEl("line", { x1: mm(x1), y1: mm(y1), x2: mm(x2), y2: mm(y2), stroke: FAINT, "stroke-width": "0.3" }));
      var lr = (ring + r) / 2;
      var lx = cx + lr * Math.sin(rad);
      var ly = cy - lr * Math.cos(rad);
      letterText(svg, LETTERS[i], lx, ly, size, { transform: "rotate(" + mm(a) + " " + mm(lx) + " " + mm(ly) + ")" });
    }
    // the pin mark
    svg.appendChild(svgEl("circle", { cx: mm(cx), cy: mm(cy), r: "1.6", fill: "none", stroke: INK, "stroke-width": "0.4" }));
    svg.appendChild(svgEl("path", { d: "M" + mm(cx - 3.5) + " " + mm(cy) + "H" + mm(cx + 3.5) + "M" + mm(cx) + " " + mm(cy - 3.5) + "V" + mm(cy + 3.5), stroke: INK, "stroke-width": "0.4" }));
    var t = letterText(svg, caption, cx, cy + 8, 3.6, { "font-weight": "normal" });
    t.setAttribute("direction", "rtl");
  }

  function wheel() {
    var R = 50;
    var r = 35;
    var W = 2 * R + 2 * r + 8;
    var svg = drawing("kc-svg kc-wheel", W, 2 * R + 2, "גלגל פענוח לגזירה: גלגל גדול וגלגל קטן");
    wheelDisc(svg, W - 1 - R, 1 + R, R, r + 1, 8, "הגלגל הגדול");
    wheelDisc(svg, 1 + r, 1 + R, r, r - 13, 6.4, "הגלגל הקטן");
    return svg;
  }

  KEYS.shift = function () {
    var card = keyCard("shift", "🎡", EZ.say("keyNames.shift"));
    card.appendChild(
      withNote(wheel(), [
        "גוזרים את שני הגלגלים לאורך הקו המקווקו ושמים את הקטן על הגדול.",
        "נועצים סיכה דרך שני הסימנים ⊕ שבמרכז, כך שהגלגל הקטן מסתובב.",
      ])
    );
    return card;
  };


  KEYS.symbols = symbolsKey;
  KEY_FIGURES.push("morse", "braille", "shift", "symbols");

  globalThis.EZR = Object.freeze({
    color: color,
    el: el,
    show: show,
    key: key,
    lock: lock,
    patternFigure: patternFigure,
    patternPad: patternPad,
    picture: picture,
    keyKinds: keyKinds,
    SHOWS: SHOWS,
    KEYS: KEYS,
    FIGURES: FIGURES,
    KEY_FIGURES: KEY_FIGURES,
    LOCK_FIGURES: LOCK_FIGURES,
  });
})();
