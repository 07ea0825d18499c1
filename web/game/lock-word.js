// Riddlehall game page: the word lock, one wheel of the 22 letters for each letter of a word, the
// first on the right as the word reads. A wheel turns by its arrow buttons, by a drag or swipe up
// or down on it, by the arrow keys or the mouse wheel, and a typed letter (a final form as its
// letter) sets it and moves on. Its value is the letters in order, which EZ.lockKey("word") takes.
(function () {
  "use strict";

  var el = EZR.el;
  var LETTERS = EZ.LETTERS;
  var FINALS = { "ך": "כ", "ם": "מ", "ן": "נ", "ף": "פ", "ץ": "צ" };
  var STEP = 28; // pixels of drag for one letter

  function attrs(node, map) {
    for (var k in map) node.setAttribute(k, map[k]);
    return node;
  }

  function letterAt(ch) {
    return LETTERS.indexOf(Object.prototype.hasOwnProperty.call(FINALS, ch) ? FINALS[ch] : ch);
  }

  function wordLock(lock) {
    var n = Number(lock && lock.size);
    var count = Number.isInteger(n) && n >= 1 && n <= 6 ? n : 4;
    var box = attrs(el("div", "lock lock--word"), { role: "group", "aria-label": "מנעול מילה" });
    var row = attrs(el("div", "wheels"), { dir: "rtl" });
    var at = [];
    var wheels = [];
    var L = LETTERS.length;

    function draw(i) {
      var w = wheels[i];
      w.face.textContent = LETTERS[at[i]];
      w.above.textContent = LETTERS[(at[i] + L - 1) % L];
      w.below.textContent = LETTERS[(at[i] + 1) % L];
      attrs(w.spin, { "aria-valuenow": String(at[i] + 1), "aria-valuetext": LETTERS[at[i]] });
    }

    function turn(i, by) {
      at[i] = (((at[i] + by) % L) + L) % L;
      draw(i);
      var face = wheels[i].face;
      face.classList.remove("roll-up", "roll-down");
      void face.offsetWidth; // restart the roll
      face.classList.add(by > 0 ? "roll-up" : "roll-down");
    }

    for (var i = 0; i < count; i++) {
      (function (i) {
        at.push(0);
        var wheel = el("div", "wheel");
        var spin = attrs(el("div", "wheel-window"), {
          role: "spinbutton",
          tabindex: "0",
          "aria-label": "אות " + (i + 1) + " מתוך " + count,
          "aria-valuemin": "1",
          "aria-valuemax": String(L),
        });
        var up = attrs(el("button", "wheel-btn up", "▲"), { type: "button", tabindex: "-1", "aria-hidden": "true" });
        var down = attrs(el("button", "wheel-btn down", "▼"), { type: "button", tabindex: "-1", "aria-hidden": "true" });
        up.addEventListener("click", function () {
          turn(i, 1);
          spin.focus();
        });
        down.addEventListener("click", function () {
          turn(i, -1);
          spin.focus();
        });
        var above = attrs(el("span", "wheel-side"), { "aria-hidden": "true" });
        var face = el("span", "wheel-digit wheel-letter");
        var below = attrs(el("span", "wheel-side"), { "aria-hidden": "true" });
        spin.append(above, face, below);
        spin.addEventListener("keydown", function (e) {
          if (e.altKey || e.ctrlKey || e.metaKey) return;
          var k = e.key;
          if (k === "ArrowUp" || k === "PageUp") turn(i, 1);
          else if (k === "ArrowDown" || k === "PageDown") turn(i, -1);
          else if (k === "Home" || k === "End") {
            at[i] = k === "Home" ? 0 : L - 1;
            draw(i);
          } else if (k === "ArrowLeft" || k === "ArrowRight") {
            // the word reads right to left: the next letter's wheel is on the left
            var to = i + (k === "ArrowLeft" ? 1 : -1);
            if (to >= 0 && to < count) wheels[to].spin.focus();
          } else if (k.length === 1 && letterAt(k) >= 0) {
            at[i] = letterAt(k);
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
        // a drag or swipe turns the wheel a letter for every STEP pixels: up for the next letter,
        // as the letter below rolls into the window
        var drag = null;
        spin.addEventListener("pointerdown", function (e) {
          if (e.button !== undefined && e.button > 0) return;
          drag = { id: e.pointerId, y: e.clientY };
          try {
            spin.setPointerCapture(e.pointerId);
          } catch (err) {
            // followed as far as the page sees it
          }
        });
        spin.addEventListener("pointermove", function (e) {
          if (!drag || drag.id !== e.pointerId) return;
          var steps = Math.trunc((drag.y - e.clientY) / STEP);
          if (!steps) return;
          drag.y -= steps * STEP;
          turn(i, steps);
        });
        var end = function (e) {
          if (drag && drag.id === e.pointerId) drag = null;
        };
        spin.addEventListener("pointerup", end);
        spin.addEventListener("pointercancel", end);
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
        return at
          .map(function (k) {
            return LETTERS[k];
          })
          .join("");
      },
      focus: function () {
        wheels[0].spin.focus();
      },
      set: function (answer) {
        var letters = Array.from(String(answer)).filter(function (ch) {
          return letterAt(ch) >= 0;
        });
        for (var i = 0; i < count && i < letters.length; i++) {
          at[i] = letterAt(letters[i]);
          draw(i);
        }
      },
    };
  }

  GAMELOCK.add("word", wordLock);
})();
