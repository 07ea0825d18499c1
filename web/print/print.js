// Riddlehall print kit page: builds the A4 sheets of the stored kit once, on load, in the
// order of the print options; with auto=1 it opens the print dialog and closes after printing.
// Every element is made with EZR.el and every text is set as plain text; only the theme pictures
// (artSVG) go in as markup. The page calls no route of the host.
(function () {
  "use strict";

  var el = EZR.el;

  function data(id, fallback) {
    var node = document.getElementById(id);
    try {
      var v = JSON.parse(node.textContent);
      return v === null || v === undefined ? fallback : v;
    } catch (e) {
      return fallback;
    }
  }

  function obj(v) {
    return v && typeof v === "object" && !Array.isArray(v) ? v : {};
  }

  function list(v) {
    return Array.isArray(v) ? v : [];
  }

  function str(v) {
    return v === undefined || v === null ? "" : String(v);
  }

  var kit = obj(data("kit-data", {}));
  var CREDIT = str(data("credit-data", ""));
  var EMBLEM = str(data("emblem-data", ""));

  var options = obj(kit.options);
  var colors = obj(kit.colors);
  var stations = list(kit.stations).map(obj);
  var fin = kit.final && typeof kit.final === "object" ? kit.final : null;
  var keysOf = obj(kit.keys);
  var title = str(kit.title);
  var minutes = str(kit.minutes);
  var LEVELS = { easy: "קלה", medium: "בינונית", hard: "קשה" };
  var KEY_KINDS = ["atbash", "numbers", "gematria"];
  var BASE_MM = 6.2; // the puzzle area's base size
  var PX_MM = 96 / 25.4;

  function on(name) {
    return options[name] === true;
  }

  function needsKey(kind) {
    return (
      keysOf[kind] === true ||
      stations.some(function (s) {
        return s.key === kind;
      })
    );
  }

  var neededKeys = KEY_KINDS.filter(needsKey);

  // ---------------------------------------------------------------- colours and title

  var root = document.documentElement;
  ["a", "b", "c", "soft"].forEach(function (k) {
    if (typeof colors[k] === "string" && colors[k]) root.style.setProperty("--" + k, colors[k]);
  });
  if (typeof colors.b === "string" && colors.b) root.style.setProperty("--ink", colors.b);
  document.title = title + " - ערכה";

  // Text in a theme colour must read on white and on the soft shade, on a black-and-white printer
  // too (4.5:1 at least): a and c become darker where they would not (the light golds of c always
  // do), keeping their hue. Frames, fills and pictures keep the theme's own colours.
  function rgbOf(hex) {
    var m = /^#([0-9a-f]{6})$/i.exec(String(hex).trim());
    if (!m) return null;
    var n = parseInt(m[1], 16);
    return [(n >> 16) & 255, (n >> 8) & 255, n & 255];
  }

  function luminance(rgb) {
    var v = rgb.map(function (c) {
      c /= 255;
      return c <= 0.03928 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4);
    });
    return 0.2126 * v[0] + 0.7152 * v[1] + 0.0722 * v[2];
  }

  function contrast(x, y) {
    var p = luminance(x);
    var q = luminance(y);
    return (Math.max(p, q) + 0.05) / (Math.min(p, q) + 0.05);
  }

  function hex(rgb) {
    return (
      "#" +
      rgb
        .map(function (c) {
          return ("0" + Math.round(c).toString(16)).slice(-2);
        })
        .join("")
    );
  }

  // The colour itself when it reads well enough, else the first shade towards black (by 2 % steps)
  // that does; in hexadecimal form.
  function legible(color, grounds) {
    var rgb = rgbOf(color);
    if (!rgb) return "";
    for (var k = 0; k <= 50; k++) {
      var shade = rgb.map(function (c) {
        return c * (1 - k / 50);
      });
      var ok = grounds.every(function (g) {
        return contrast(shade, g) >= 4.6;
      });
      if (ok) return k ? hex(shade) : color;
    }
    return "#000000";
  }

  var grounds = [[255, 255, 255]].concat(rgbOf(colors.soft) ? [rgbOf(colors.soft)] : []);
  ["a", "c"].forEach(function (k) {
    var v = legible(colors[k], grounds);
    if (v) root.style.setProperty("--" + k + "-ink", v);
  });

  // Ink saving: thin frames and no filled backgrounds (print.css)
  if (on("ink")) root.classList.add("ink");

  // ---------------------------------------------------------------- building blocks

  var host = document.getElementById("sheets");
  var added = 0;

  function sheet(kind, extra) {
    var s = el("section", "sheet sheet--" + kind + (extra ? " " + extra : ""));
    host.appendChild(s);
    added += 1;
    return s;
  }

  function add(parent, tag, cls, text) {
    var node = el(tag, cls, text);
    parent.appendChild(node);
    return node;
  }

  function footer(s) {
    var f = add(s, "footer", "foot");
    var img = add(f, "img", "foot-emblem");
    img.alt = "";
    img.src = EMBLEM;
    // The web address at the end runs left to right: isolate it, or the quote before it jumps
    // across the Latin text in this right-to-left line.
    var credit = add(f, "span", "foot-credit");
    var cut = CREDIT.lastIndexOf(" · ");
    if (cut < 0) {
      credit.textContent = CREDIT;
    } else {
      credit.appendChild(document.createTextNode(CREDIT.slice(0, cut + 3)));
      add(credit, "bdi", "", CREDIT.slice(cut + 3)).dir = "ltr";
    }
    return f;
  }

  function picture(parent, small) {
    var box = add(parent, "div", "art-pic" + (small ? " art-pic--small" : ""));
    box.innerHTML = artSVG(str(kit.theme)); // the only markup the page inserts
    return box;
  }

  function clueBox(parent, text) {
    add(parent, "div", "clue", text);
  }

  // A text line with a blank to write on: "label" then the line.
  function blankLine(parent, cls, label) {
    var line = add(parent, "div", cls, label);
    add(line, "span", "blank");
    return line;
  }

  function hintList() {
    var out = [];
    stations.forEach(function (s) {
      list(s.hints).forEach(function (h, i) {
        out.push({ n: s.n, k: i + 1, text: str(h) });
      });
    });
    return out;
  }

  function pieceOf(s) {
    return list(s.piece).map(str);
  }

  // ---------------------------------------------------------------- 1. the organizer's guide

  function guide() {
    var s = sheet("flow", "sheet--guide");
    add(s, "h1", "sheet-title", title);
    var tag = add(s, "div", "tag");
    add(tag, "span", "warn", "מדריך למארגן · לא להראות למשתתפים!");

    var info = stations.length + " תחנות · " + minutes + " דקות";
    if (str(kit.players)) info += " · " + str(kit.players);
    info += " · רמת קושי: " + (Object.prototype.hasOwnProperty.call(LEVELS, kit.level) ? LEVELS[kit.level] : "");
    add(s, "p", "info", info);

    add(s, "h2", "section", "איך מכינים");
    var steps = add(s, "ol", "steps");
    [
      "מדפיסים את הערכה, וגוזרים את כרטיסי הרמזים, התוויות" + (fin ? " וכרטיסי האותיות" : "") + ".",
      "מכינים מעטפה (או קופסה) לכל תחנה, ומדביקים עליה את התווית שלה.",
      "בכל מעטפה שמים את דף התחנה" +
        (fin ? " ואת כרטיס האות הסודית שלה" : "") +
        (neededKeys.length ? ". את כרטיסי המפתח שמים במעטפה של התחנה הראשונה שצריכה אותם" : "") +
        ".",
      "מחביאים את המעטפות לפי הטבלה. את דף הפתיחה ואת מעטפת תחנה 1 נותנים למשתתפים בהתחלה.",
      "כשהמשתתפים אומרים למנחה את התשובה הנכונה (או פותחים מנעול עם הקוד), הם מקבלים רמז למקום של המעטפה הבאה.",
      "מפעילים טיימר של " + minutes + " דקות, ומתחילים!",
    ].forEach(function (t) {
      add(steps, "li", "", t);
    });

    add(s, "h2", "section", "התחנות והתשובות");
    var table = add(s, "table", "guide-table");
    var headRow = add(add(table, "thead"), "tr");
    ["תחנה", "סוג החידה", "התשובה / הקוד"]
      .concat(fin ? ["אות"] : [])
      .concat(["איפה מחביאים אותה"])
      .forEach(function (h) {
        add(headRow, "th", "", h);
      });
    var body = add(table, "tbody");
    stations.forEach(function (st, i) {
      var tr = add(body, "tr");
      add(tr, "td", "", str(st.n) + ". " + str(st.title));
      add(tr, "td", "type", str(st.icon) + " " + str(st.typeName));
      add(tr, "td", "ans", str(st.answer));
      if (fin) add(tr, "td", "let", pieceOf(st).join(" "));
      var hide = str(st.hide);
      var where;
      if (i === 0) where = "נותנים בהתחלה" + (hide ? " (" + hide + ")" : "");
      else where = hide || "—";
      add(tr, "td", "where", where);
    });

    if (fin) {
      add(s, "h2", "section", "החידה האחרונה");
      var clue = str(fin.clue);
      add(
        s,
        "p",
        "",
        'מכל תחנה המשתתפים מקבלים אות. בסוף מסדרים את כל האותיות למילה: "' +
          str(fin.word) +
          '"' +
          (clue ? " (רמז: " + clue + ")" : "") +
          "."
      );
    }

    add(s, "h2", "section", "רמזים, למקרה שנתקעים");
    var hints = add(s, "ul", "hints");
    hintList().forEach(function (h) {
      var li = add(hints, "li");
      add(li, "b", "", "תחנה " + str(h.n) + ", רמז " + h.k + ": ");
      li.appendChild(document.createTextNode(h.text));
    });

    add(s, "h2", "section", "בסוף");
    add(s, "p", "message", str(kit.message));
    footer(s);
  }

  // ---------------------------------------------------------------- 2.-4. the puzzle pages

  function opening() {
    var s = sheet("deco", "sheet--opening");
    picture(s, false);
    add(s, "h1", "sheet-title", title);
    add(s, "div", "tag", "חדר בריחה");
    if (str(kit.story)) add(s, "p", "story", str(kit.story));
    if (str(kit.goal)) add(s, "div", "goal", str(kit.goal));
    add(s, "div", "timer", "⏱ יש לכם " + minutes + " דקות. בהצלחה!");
    footer(s);
  }

  // Letter grids are drawn at 1.15 times the base size, smaller when that would not fit the width:
  // the table is (columns + 1) cells of 1.9em, kept within 160 mm of the 166 mm text width.
  function fitGrid(box, st) {
    var grid = obj(obj(st.show).grid);
    var cols = list(grid.cols).length || Number(grid.size) || 0;
    var table = box.querySelector(".pz-grid");
    if (!table || !cols) return;
    var max = 160 / (1.9 * (cols + 1)) / BASE_MM; // in em of the puzzle area
    if (max < 1.15) table.style.fontSize = max.toFixed(4) + "em";
  }

  function puzzleSheet(st) {
    var s = sheet("deco", "sheet--station");
    picture(s, true);
    add(s, "div", "ribbon", "תחנה " + str(st.n) + " מתוך " + stations.length);
    add(s, "h1", "sheet-title", str(st.title));
    add(s, "div", "tag", str(st.icon) + " " + str(st.typeName));
    add(s, "p", "how", str(st.how));
    if (str(st.clue)) clueBox(s, str(st.clue));
    var area = add(s, "div", "pz-area");
    var kind = obj(st.show).kind;
    if (typeof kind === "string" && kind && kind !== "none") {
      var box = EZR.show(st);
      area.appendChild(box);
      if (kind === "grid") fitGrid(box, st);
    }
    if (kit.level === "easy" && KEY_KINDS.indexOf(st.key) >= 0) {
      add(area, "div", "pz-key").appendChild(EZR.key(st.key));
    }
    blankLine(s, "answer", "התשובה:");
    footer(s);
  }

  // The number of letters of each word of the final word, when they add up to its letter count;
  // else one group of all the letters.
  function wordLengths(word, count) {
    var lengths = word
      .split(" ")
      .map(function (w) {
        return Array.from(w.replace(/[^\u05D0-\u05EA]/g, "")).length;
      })
      .filter(function (n) {
        return n > 0;
      });
    var sum = lengths.reduce(function (t, n) {
      return t + n;
    }, 0);
    return sum === count ? lengths : count > 0 ? [count] : [];
  }

  function finalSheet() {
    var s = sheet("deco", "sheet--final");
    picture(s, false);
    add(s, "h1", "sheet-title", "החידה האחרונה");
    add(s, "p", "how", "אספתם אות בכל תחנה. סדרו את כל האותיות, ותגלו את המילה הסודית!");
    if (str(fin.clue)) clueBox(s, "רמז: " + str(fin.clue));
    var slots = add(s, "div", "slots");
    var groups = wordLengths(str(fin.word), list(fin.letters).length);
    slots.style.setProperty("--long", String(Math.max.apply(null, groups.concat([1]))));
    groups.forEach(function (n) {
      var word = add(slots, "span", "slot-word");
      for (var i = 0; i < n; i++) add(word, "span", "slot");
    });
    footer(s);
  }

  // ---------------------------------------------------------------- 5. key cards

  function keySheet() {
    var s = sheet("deco", "sheet--keys");
    add(s, "h1", "sheet-title", "כרטיסי מפתח");
    add(s, "div", "tag", "גוזרים ושמים במעטפה של התחנה שצריכה אותם");
    var keys = add(s, "div", "keys");
    neededKeys.forEach(function (kind) {
      keys.appendChild(EZR.key(kind));
    });
    footer(s);
  }

  // ---------------------------------------------------------------- 6.-8. card sheets

  function cardSheets(cards, per, sheetTitle, tagLine, cls, fill) {
    for (var i = 0; i < cards.length; i += per) {
      var s = sheet("flow", "sheet--cards " + cls);
      add(s, "h1", "sheet-title", sheetTitle);
      add(s, "div", "tag", tagLine);
      var grid = add(s, "div", "cards " + cls.replace("sheet--", "cards--"));
      cards.slice(i, i + per).forEach(function (c) {
        fill(add(grid, "div", "card"), c);
      });
      footer(s);
    }
  }

  function hintCards() {
    cardSheets(
      hintList(),
      12,
      "כרטיסי רמזים",
      "גוזרים לאורך הקווים, ונותנים כרטיס כשהמשתתפים מבקשים עזרה",
      "sheet--hints",
      function (card, h) {
        add(card, "b", "card-label", "תחנה " + str(h.n) + " · רמז " + h.k);
        add(card, "div", "card-text", h.text);
      }
    );
  }

  function labels() {
    cardSheets(stations, 12, "תוויות למעטפות", "מדביקים על המעטפה או הקופסה של כל תחנה", "sheet--labels", function (card, st) {
      var n = Number(st.n);
      add(card, "div", "lab-num", str(st.n));
      add(card, "div", "lab-title", str(st.title));
      add(card, "div", "lab-rule", n === 1 ? "פותחים בהתחלה" : "פותחים רק אחרי תחנה " + (n - 1));
    });
  }

  function letterCards() {
    var holders = stations.filter(function (st) {
      return pieceOf(st).length > 0;
    });
    cardSheets(holders, 24, "כרטיסי האותיות הסודיות", "שמים בכל מעטפה את הכרטיס שלה", "sheet--letters", function (card, st) {
      add(card, "b", "card-label", "תחנה " + str(st.n) + " · אות סודית");
      add(card, "div", "secret-letters", pieceOf(st).join(" "));
    });
  }

  // ---------------------------------------------------------------- 9. the diploma

  function diploma() {
    var s = sheet("deco", "sheet--diploma");
    var d = add(s, "div", "dip");
    add(d, "div", "trophy", "🏆");
    add(d, "h1", "sheet-title", "ברחתם!");
    add(d, "div", "dip-sub", "תעודת הצטיינות");
    blankLine(d, "dip-line", "מוענקת ל: ");
    add(d, "div", "dip-line", 'על פתרון חדר הבריחה "' + title + '"');
    blankLine(d, "dip-line", "בזמן: ");
    picture(d, false);
    add(d, "div", "dip-sub dip-message", str(kit.message));
    footer(s);
  }

  // ---------------------------------------------------------------- the sheets, in order

  if (on("guide")) guide();
  if (on("pages")) {
    opening();
    stations.forEach(puzzleSheet);
    if (fin) finalSheet();
  }
  if (on("keys") && neededKeys.length) keySheet();
  if (on("hints")) hintCards();
  if (on("labels")) {
    labels();
    if (fin) letterCards();
  }
  if (on("diploma")) diploma();
  if (!added) add(sheet("flow", "sheet--empty"), "h1", "sheet-title", "לא נבחר שום חלק להדפסה");

  // ---------------------------------------------------------------- one printed page a sheet

  // A decorated sheet whose content is taller than the printed page would spill its last lines
  // onto a page of their own. While the sheets are fitted (the class "fitting" on the sheets' box)
  // decorated sheets are as tall as their content and flowing sheets are not laid out at all, so
  // that each pass, which reads all sheets and then writes, costs only a layout of the former.
  function height(s) {
    return s.getBoundingClientRect().height;
  }

  // First a puzzle sheet's puzzle is drawn smaller, down to half size.
  function fitPuzzles(limit) {
    var sheets = Array.prototype.slice.call(host.querySelectorAll(".sheet--station"));
    for (var pass = 0; pass < 4 && sheets.length; pass++) {
      var changes = [];
      sheets.forEach(function (s) {
        var over = height(s) - limit;
        var area = s.querySelector(".pz-area");
        var pz = area && area.querySelector(".pz");
        if (over <= 0 || !pz) return;
        var h = pz.getBoundingClientRect().height;
        var size = parseFloat(area.style.fontSize) || BASE_MM;
        var next = Math.max(BASE_MM / 2, size * Math.max(0.5, (h - over - 4) / h));
        if (next < size - 0.01) changes.push([s, area, next]);
      });
      changes.forEach(function (c) {
        c[1].style.fontSize = c[2].toFixed(3) + "mm";
      });
      sheets = changes.map(function (c) {
        return c[0];
      });
    }
  }

  // Then a sheet still too tall (long texts at their limits) has all its content but the footer
  // scaled down together, as little as will do, never below a quarter. The content's height goes
  // with a power of the scale (between 1 for pictures and 2 for text that rewraps), so each pass
  // aims with the power seen between the last two tries; the largest scale that fitted stays.
  function fitContent(limit) {
    var jobs = Array.prototype.slice
      .call(host.querySelectorAll(".sheet--deco"))
      .map(function (s) {
        return { sheet: s, h: height(s) };
      })
      .filter(function (j) {
        return j.h > limit;
      })
      .map(function (j) {
        var parts = Array.prototype.slice.call(j.sheet.children).filter(function (c) {
          return !c.classList.contains("foot");
        });
        // the first try assumes text throughout (power 2)
        return { sheet: j.sheet, parts: parts, z: 1, h: j.h, next: Math.sqrt(limit / j.h), best: 0.25 };
      });
    function scale(job, z) {
      job.parts.forEach(function (c) {
        c.style.zoom = z.toFixed(4);
      });
    }
    for (var pass = 0; pass < 6 && jobs.length; pass++) {
      jobs.forEach(function (j) {
        scale(j, j.next);
      });
      jobs = jobs.filter(function (j) {
        var z = j.next;
        var h = height(j.sheet);
        if (h <= limit) j.best = Math.max(j.best, z);
        var power = Math.log(h / j.h) / Math.log(z / j.z);
        if (!(power > 0.5 && power < 4)) power = 2;
        var aim = Math.min(1, Math.max(0.25, z * Math.pow(limit / h, 1 / power) * 0.997));
        j.z = z;
        j.h = h;
        j.next = aim;
        // done when it fits and the aim would gain less than 2 % (a difference no one sees)
        var done = h <= limit && aim < z * 1.02;
        if (done || pass === 5) scale(j, j.best);
        return !done;
      });
    }
  }

  var PAGE_LIMIT = 275 * PX_MM + 0.5;
  host.classList.add("fitting");
  if (on("pages")) fitPuzzles(PAGE_LIMIT);
  fitContent(PAGE_LIMIT);
  host.classList.remove("fitting");

  // ---------------------------------------------------------------- inside a frame: scale to fit

  var framed = false;
  try {
    framed = window.top !== window.self;
  } catch (e) {
    framed = true; // a cross-origin parent: we are framed all the same
  }
  if (framed) {
    var fit = function () {
      var f = (window.innerWidth - 10) / 760;
      document.body.style.zoom = f < 1 ? String(f) : "";
    };
    fit();
    window.addEventListener("resize", fit);
  }

  // ---------------------------------------------------------------- printing by itself

  if (/[?&]auto=1/.test(location.search)) {
    ALIVE.hold("", "print"); // the print window keeps the program alive, and says when it has ended
    window.addEventListener("afterprint", function () {
      window.close();
    });
    setTimeout(function () {
      window.print();
    }, 400);
  }
})();
