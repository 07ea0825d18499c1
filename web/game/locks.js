// Riddlehall game page: the lock-style answer inputs (global GAMELOCK).
//
// A station may be opened by a lock instead of a typed answer: digit wheels, a sequence of
// arrows, a sequence of colours, or one of a few written options (and, from scripts of their own
// that add themselves here, a pattern of dots and letter wheels). Each input is plain DOM built
// with EZR.el and answers `value()` with what EZ.lockKey takes for its kind (the digits, the
// arrow keys, the colour keys, or the chosen option's 0-based index), or null while nothing is
// set. The game page does the checking, so an input knows nothing of the right combination.
var GAMELOCK = (function () {
  "use strict";

  var el = EZR.el;
  // the game page's small builders (build.js)
  var attrs = PLAY.attrs;
  var button = PLAY.button;

  function nextId(prefix) {
    return PLAY.nextId("lock-" + prefix);
  }

  function rows(list) {
    return Array.isArray(list) ? list : [];
  }

  function size(lock, min, max, fallback) {
    var n = Number(lock && lock.size);
    return Number.isInteger(n) && n >= min && n <= max ? n : fallback;
  }

  // ---------------------------------------------------------------- number lock

  // One rolling wheel per digit: a spin button that turns with its arrows, the arrow keys, the
  // mouse wheel or a typed digit (which also moves on to the next wheel).
  function numberLock(lock) {
    var count = size(lock, 1, 8, 4);
    var box = attrs(el("div", "lock lock--number"), { role: "group", "aria-label": "מנעול ספרות" });
    var row = attrs(el("div", "wheels"), { dir: "ltr" });
    var digits = [];
    var wheels = [];

    function draw(i) {
      var w = wheels[i];
      w.face.textContent = String(digits[i]);
      w.above.textContent = String((digits[i] + 9) % 10);
      w.below.textContent = String((digits[i] + 1) % 10);
      attrs(w.spin, { "aria-valuenow": String(digits[i]), "aria-valuetext": String(digits[i]) });
    }

    function turn(i, by) {
      digits[i] = (digits[i] + by + 10) % 10;
      draw(i);
      var face = wheels[i].face;
      face.classList.remove("roll-up", "roll-down");
      void face.offsetWidth; // restart the roll
      face.classList.add(by > 0 ? "roll-up" : "roll-down");
    }

    for (var i = 0; i < count; i++) {
      (function (i) {
        digits.push(0);
        var wheel = el("div", "wheel");
        var up = attrs(button("wheel-btn up", "▲", function () { turn(i, 1); spin.focus(); }), { tabindex: "-1", "aria-hidden": "true" });
        var down = attrs(button("wheel-btn down", "▼", function () { turn(i, -1); spin.focus(); }), { tabindex: "-1", "aria-hidden": "true" });
        var spin = attrs(el("div", "wheel-window"), {
          role: "spinbutton",
          tabindex: "0",
          "aria-label": "ספרה " + (i + 1) + " מתוך " + count,
          "aria-valuemin": "0",
          "aria-valuemax": "9",
        });
        var above = attrs(el("span", "wheel-side"), { "aria-hidden": "true" });
        var face = el("span", "wheel-digit");
        var below = attrs(el("span", "wheel-side"), { "aria-hidden": "true" });
        spin.append(above, face, below);
        spin.addEventListener("keydown", function (e) {
          var k = e.key;
          if (k === "ArrowUp" || k === "PageUp") turn(i, 1);
          else if (k === "ArrowDown" || k === "PageDown") turn(i, -1);
          else if (k === "Home" || k === "End") {
            digits[i] = k === "Home" ? 0 : 9;
            draw(i);
          } else if (k === "ArrowRight" || k === "ArrowLeft") {
            // the wheels stand left to right whatever the page's direction
            var to = i + (k === "ArrowRight" ? 1 : -1);
            if (to >= 0 && to < count) wheels[to].spin.focus();
          } else if (/^[0-9]$/.test(k)) {
            digits[i] = Number(k);
            draw(i);
            if (i + 1 < count) wheels[i + 1].spin.focus();
          } else return;
          e.preventDefault();
        });
        spin.addEventListener(
          "wheel",
          function (e) {
            if (!e.deltaY) return;
            e.preventDefault();
            turn(i, e.deltaY < 0 ? 1 : -1);
          },
          { passive: false }
        );
        wheel.append(up, spin, down);
        row.appendChild(wheel);
        wheels.push({ spin: spin, face: face, above: above, below: below });
        draw(i);
      })(i);
    }
    box.appendChild(row);

    return {
      node: box,
      value: function () {
        return digits.join("");
      },
      focus: function () {
        wheels[0].spin.focus();
      },
      set: function (answer) {
        var d = String(answer).replace(/[^0-9]/g, "");
        for (var i = 0; i < count && i < d.length; i++) {
          digits[i] = Number(d[i]);
          draw(i);
        }
      },
    };
  }

  // ---------------------------------------------------------------- sequence locks

  // A pad of buttons pressed in order, the sequence so far in boxes, and undo and clear.
  // `signs` are rows { key, name, mark(node) }; the arrow keys press the arrow buttons.
  function sequenceLock(kind, label, count, signs) {
    var box = attrs(el("div", "lock lock--" + kind), { role: "group", "aria-label": label });
    var seq = [];
    var shown = attrs(el("ol", "seq"), { "aria-hidden": "true" });
    var spoken = attrs(el("p", "sr-only"), { "aria-live": "polite" });
    var pad = attrs(el("div", "pad pad--" + kind), { role: "group", "aria-label": "לחצנים" });
    var byKey = {};
    signs.forEach(function (s) {
      byKey[s.key] = s;
    });

    function draw() {
      var items = [];
      for (var i = 0; i < count; i++) {
        var li = el("li", "seq-box" + (i < seq.length ? " full" : ""));
        if (i < seq.length) byKey[seq[i]].mark(li);
        items.push(li);
      }
      shown.replaceChildren.apply(shown, items);
      spoken.textContent = seq.length
        ? "נבחרו " + seq.length + " מתוך " + count + ": " + seq.map(function (k) { return byKey[k].name; }).join(", ")
        : "לא נבחר דבר";
      undo.disabled = clear.disabled = seq.length === 0;
    }

    function press(k) {
      if (seq.length >= count) return;
      seq.push(k);
      draw();
    }

    signs.forEach(function (s) {
      var b = button("pad-btn", "", function () { press(s.key); });
      s.mark(b);
      b.setAttribute("aria-label", s.name);
      b.dataset.key = s.key;
      pad.appendChild(b);
    });
    var edits = el("div", "seq-edits");
    var undo = button("btn soft seq-undo", "⌫ מחיקת האחרון", function () {
      seq.pop();
      draw();
    });
    var clear = button("btn soft seq-clear", "✕ ניקוי", function () {
      seq = [];
      draw();
      pad.firstChild.focus();
    });
    edits.append(undo, clear);
    if (kind === "direction") {
      pad.addEventListener("keydown", function (e) {
        var k = { ArrowUp: "u", ArrowDown: "d", ArrowLeft: "l", ArrowRight: "r" }[e.key];
        if (!k || !byKey[k]) return;
        e.preventDefault();
        press(k);
      });
    }
    var caption = attrs(el("div", "seq-caption", "הרצף שלכם"), { "aria-hidden": "true" });
    box.append(caption, shown, spoken, pad, edits);
    draw();
    spoken.textContent = "";

    return {
      node: box,
      value: function () {
        return seq.length ? seq.join("") : null;
      },
      focus: function () {
        pad.firstChild.focus();
      },
      setKeys: function (keys) {
        seq = keys.filter(function (k) { return byKey[k]; }).slice(0, count);
        draw();
      },
    };
  }

  function directionLock(lock) {
    var arrows = rows(EZ.ARROWS).map(function (a) {
      return {
        key: a.key,
        name: a.name,
        sign: a.sign,
        mark: function (node) {
          node.appendChild(attrs(el("span", "arrow", a.sign), { "aria-hidden": "true" }));
        },
      };
    });
    var input = sequenceLock("direction", "מנעול כיוונים", size(lock, 1, 12, 4), arrows);
    input.set = function (answer) {
      var keys = [];
      Array.from(String(answer)).forEach(function (ch) {
        arrows.forEach(function (a) {
          if (a.sign === ch) keys.push(a.key);
        });
      });
      input.setKeys(keys);
    };
    return input;
  }

  function colorLock(lock) {
    var colors = rows(EZ.COLORS).map(function (c) {
      return {
        key: c.key,
        name: c.name,
        mark: function (node) {
          var dot = attrs(el("span", "dot"), { "aria-hidden": "true" });
          dot.style.background = c.hex;
          node.append(dot, attrs(el("span", "dot-name", c.name), { "aria-hidden": "true" }));
        },
      };
    });
    var input = sequenceLock("color", "מנעול צבעים", size(lock, 1, 8, 4), colors);
    input.set = function (answer) {
      var keys = [];
      String(answer)
        .split(/[,،]\s*/)
        .forEach(function (name) {
          colors.forEach(function (c) {
            if (c.name === name.trim()) keys.push(c.key);
          });
        });
      input.setKeys(keys);
    };
    return input;
  }

  // ---------------------------------------------------------------- multiple choice

  function choiceLock(lock) {
    var options = rows(lock && lock.options).map(String);
    var box = el("fieldset", "lock lock--choice");
    box.appendChild(el("legend", "sr-only", "בחרו תשובה אחת"));
    var name = nextId("choice");
    var radios = options.map(function (text, i) {
      var id = name + "-" + i;
      var label = el("label", "choice");
      label.htmlFor = id;
      var radio = attrs(el("input", "choice-radio"), { type: "radio", name: name, id: id, value: String(i) });
      label.append(radio, el("span", "choice-text", text));
      box.appendChild(label);
      return radio;
    });
    return {
      node: box,
      value: function () {
        for (var i = 0; i < radios.length; i++) if (radios[i].checked) return i;
        return null;
      },
      focus: function () {
        var on = radios.filter(function (r) { return r.checked; })[0] || radios[0];
        if (on) on.focus();
      },
      set: function (answer) {
        var i = options.indexOf(String(answer));
        if (i >= 0) radios[i].checked = true;
      },
    };
  }

  var MAKERS = { number: numberLock, direction: directionLock, color: colorLock, choice: choiceLock };

  return {
    // Adds the input of a lock kind that a script of its own builds (lock-pattern.js, lock-word.js).
    add: function (kind, maker) {
      MAKERS[kind] = maker;
    },
    // The input for a station's lock, or null when the station is answered by typing.
    make: function (lock) {
      var kind = lock && typeof lock === "object" ? lock.kind : "";
      return Object.prototype.hasOwnProperty.call(MAKERS, kind) ? MAKERS[kind](lock) : null;
    },
  };
})();
