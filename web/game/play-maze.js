// Riddlehall game page: tracing a way through a maze (EZP.maze).
//
// The maze is drawn by the drawing script; this adds a trace that players draw on it, to keep
// their place: tapping or dragging from cell to open cell, tapping a cell further down a straight
// corridor, or the arrow keys while the maze has the focus (Backspace takes a step back). The trace
// only shows: it opens nothing, and the answer is typed (or set on the lock) as on any station.
(function () {
  "use strict";

  var EZP = (globalThis.EZP = globalThis.EZP || {});
  var SVG_NS = "http://www.w3.org/2000/svg";
  var STEP = { u: [-1, 0, 1], r: [0, 1, 2], d: [1, 0, 4], l: [0, -1, 8] };
  var NAMES = { u: "למעלה", d: "למטה", r: "ימינה", l: "שמאלה" };
  var KEYS = { ArrowUp: "u", ArrowDown: "d", ArrowRight: "r", ArrowLeft: "l" };

  function svgEl(tag, attrs) {
    var node = document.createElementNS(SVG_NS, tag);
    for (var k in attrs) node.setAttribute(k, String(attrs[k]));
    return node;
  }

  function list(v) {
    return Array.isArray(v) ? v : [];
  }

  function cellOf(door, size) {
    var r = Math.floor(Number(door && door.r));
    var c = Math.floor(Number(door && door.c));
    return [r >= 0 && r < size ? r : 0, c >= 0 && c < size ? c : 0];
  }

  EZP.maze = function (box, show) {
    var svg = box.querySelector("svg.pz-maze");
    var size = Math.floor(Number(show && show.size));
    if (!svg || !(size >= 2)) return;
    var open = list(show.open);
    var letters = list(show.letters);
    var cell = Number(svg.getAttribute("data-cell")) || 10;
    var margin = Number(svg.getAttribute("data-margin")) || 0;
    var entry = cellOf(show.entry, size);
    var exit = cellOf(show.exit, size);
    var trace = [entry];
    var layer = svg.querySelector(".mz-trace") || svg.appendChild(svgEl("g", { class: "mz-trace" }));
    var live = el("p", "mz-say sr-only");
    live.setAttribute("aria-live", "polite");
    var status = EZR.el("p", "mz-status");

    function el(tag, cls, text) {
      return EZR.el(tag, cls, text);
    }

    // Each step is said in a line of the maze's own, for screen readers (the station's message line
    // is kept for what the answer's check says); the status line under the maze shows the exit.
    function say(text) {
      live.textContent = text;
    }

    function same(a, b) {
      return a[0] === b[0] && a[1] === b[1];
    }

    function at(p) {
      return Number(list(open[p[0]])[p[1]]) || 0;
    }

    function letterAt(p) {
      var ch = list(letters[p[0]])[p[1]];
      return typeof ch === "string" ? ch : "";
    }

    function centre(p) {
      return [margin + (p[1] + 0.5) * cell, margin + (p[0] + 0.5) * cell];
    }

    function indexOf(p) {
      for (var i = 0; i < trace.length; i++) if (same(trace[i], p)) return i;
      return -1;
    }

    function head() {
      return trace[trace.length - 1];
    }

    function draw() {
      while (layer.firstChild) layer.removeChild(layer.firstChild);
      trace.forEach(function (p) {
        layer.appendChild(svgEl("rect", { class: "mz-cell", x: margin + p[1] * cell + 0.6, y: margin + p[0] * cell + 0.6, width: cell - 1.2, height: cell - 1.2, rx: 1.5 }));
      });
      var points = trace.map(centre).map(function (xy) {
        return xy[0].toFixed(1) + "," + xy[1].toFixed(1);
      });
      layer.appendChild(svgEl("polyline", { class: "mz-line", points: points.join(" "), fill: "none" }));
      var h = centre(head());
      layer.appendChild(svgEl("circle", { class: "mz-head", cx: h[0], cy: h[1], r: cell * 0.22 }));
      var done = same(head(), exit);
      svg.classList.toggle("mz-done", done);
      status.textContent = done ? "הגעתם ליציאה!" : "הדרך שלכם: " + trace.length + " משבצות";
    }

    // One step from the head to a side, or back along the trace; false when a wall is in the way.
    function step(side) {
      var h = head();
      var s = STEP[side];
      if (!(at(h) & s[2])) return false;
      var to = [h[0] + s[0], h[1] + s[1]];
      if (to[0] < 0 || to[1] < 0 || to[0] >= size || to[1] >= size) return false;
      var back = trace.length >= 2 && same(trace[trace.length - 2], to);
      if (back) trace.pop();
      else if (indexOf(to) >= 0) trace.length = indexOf(to) + 1;
      else trace.push(to);
      return true;
    }

    // Moves the head to a cell: back along the trace, or forward down a straight open corridor.
    function reach(p) {
      var k = indexOf(p);
      if (k >= 0) {
        trace.length = k + 1;
        return true;
      }
      var h = head();
      var side = p[0] === h[0] ? (p[1] > h[1] ? "r" : "l") : p[1] === h[1] ? (p[0] > h[0] ? "d" : "u") : "";
      if (!side) return false;
      var keep = trace.slice();
      while (!same(head(), p)) {
        if (!step(side)) {
          trace = keep;
          return false;
        }
      }
      return true;
    }

    function arrived() {
      if (!same(head(), exit)) return "";
      return show.way === "turns" ? " הגעתם ליציאה! עכשיו הקישו את החצים של הדרך במנעול." : " הגעתם ליציאה! עכשיו כתבו את האותיות שאספתם בדרך.";
    }

    function tell(side) {
      var ch = letterAt(head());
      say((side ? NAMES[side] : "המשבצת") + (ch ? ", " + ch : "") + arrived());
    }

    function cellAt(e) {
      var m = svg.getScreenCTM();
      if (!m) return null;
      var pt = svg.createSVGPoint();
      pt.x = e.clientX;
      pt.y = e.clientY;
      var q = pt.matrixTransform(m.inverse());
      var c = Math.floor((q.x - margin) / cell);
      var r = Math.floor((q.y - margin) / cell);
      return r >= 0 && c >= 0 && r < size && c < size ? [r, c] : null;
    }

    var dragging = false;
    svg.addEventListener("pointerdown", function (e) {
      var p = cellAt(e);
      if (!p) return;
      e.preventDefault();
      if (reach(p)) {
        draw();
        tell("");
      }
      dragging = true;
      if (svg.setPointerCapture) {
        try {
          svg.setPointerCapture(e.pointerId);
        } catch (err) {
          // a pointer that is gone already: the drag ends by itself
        }
      }
    });
    svg.addEventListener("pointermove", function (e) {
      if (!dragging) return;
      var p = cellAt(e);
      if (!p || same(p, head())) return;
      var h = head();
      if (Math.abs(p[0] - h[0]) + Math.abs(p[1] - h[1]) !== 1) return;
      var side = p[0] < h[0] ? "u" : p[0] > h[0] ? "d" : p[1] > h[1] ? "r" : "l";
      if (step(side)) draw();
    });
    function stop() {
      if (!dragging) return;
      dragging = false;
      if (arrived()) say(arrived().trim());
    }
    svg.addEventListener("pointerup", stop);
    svg.addEventListener("pointercancel", stop);

    svg.setAttribute("tabindex", "0");
    svg.setAttribute("role", "application");
    svg.setAttribute("aria-roledescription", "מבוך");
    svg.setAttribute(
      "aria-label",
      (svg.getAttribute("aria-label") || "מבוך") + " מקשי החצים מסמנים את הדרך מהכניסה, ומקש המחיקה חוזר צעד אחורה."
    );
    svg.addEventListener("keydown", function (e) {
      if (e.altKey || e.ctrlKey || e.metaKey) return;
      var side = KEYS[e.key];
      if (side) {
        e.preventDefault();
        if (step(side)) {
          draw();
          tell(side);
        } else {
          say("קיר. אי אפשר ללכת " + NAMES[side] + ".");
        }
      } else if (e.key === "Backspace" && trace.length > 1) {
        e.preventDefault();
        trace.pop();
        draw();
        tell("");
      }
    });

    var restart = EZR.el("button", "btn soft mz-restart", "↺ מחיקת הדרך");
    restart.type = "button";
    restart.addEventListener("click", function () {
      trace = [entry];
      draw();
      say("הדרך נמחקה. מתחילים שוב מהכניסה.");
    });
    var tools = el("div", "mz-tools");
    tools.append(status, restart);
    box.append(tools, live);
    draw();
  };
})();
