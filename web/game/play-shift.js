// Riddlehall game page, the shift cipher on screen: under the message, the decoder wheel put
// together (the small disc on the large one), whose small disc players turn by dragging it, with
// its two buttons, or with the arrow keys, until its א stands against the letter the station's
// setting names. Then each letter of the message on the large disc has its letter on the small one.

(function () {
  "use strict";

  const LETTERS = EZ.LETTERS;
  const NS = "http://www.w3.org/2000/svg";
  const STEP = 360 / 22;
  const R = 50; // the large disc, in the drawing's units
  const r = 35; // the small one
  const C = R + 1; // the centre

  function svgEl(tag, attrs) {
    const node = document.createElementNS(NS, tag);
    for (const k of Object.keys(attrs)) node.setAttribute(k, String(attrs[k]));
    return node;
  }

  // The 22 letters around a ring between radii `inner` and `outer`, counter-clockwise from the top.
  function ring(group, inner, outer, size, fill) {
    group.appendChild(svgEl("circle", { cx: C, cy: C, r: outer, fill, stroke: "#1b1f2a", "stroke-width": 0.6 }));
    group.appendChild(svgEl("circle", { cx: C, cy: C, r: inner, fill: "none", stroke: "#9aa1ad", "stroke-width": 0.4 }));
    for (let i = 0; i < 22; i++) {
      const a = -i * STEP;
      const rad = (a * Math.PI) / 180;
      const half = Math.PI / 22;
      group.appendChild(svgEl("line", {
        x1: C + inner * Math.sin(rad + half), y1: C - inner * Math.cos(rad + half),
        x2: C + outer * Math.sin(rad + half), y2: C - outer * Math.cos(rad + half),
        stroke: "#9aa1ad", "stroke-width": 0.4,
      }));
      const lr = (inner + outer) / 2;
      const x = C + lr * Math.sin(rad);
      const y = C - lr * Math.cos(rad);
      const t = svgEl("text", {
        x, y, "font-size": size, "font-weight": "bold", "text-anchor": "middle", "dominant-baseline": "central",
        fill: "#1b1f2a", transform: `rotate(${a} ${x} ${y})`, class: "sw-letter",
      });
      t.textContent = LETTERS[i];
      group.appendChild(t);
    }
  }

  function wheel(box, show) {
    const wrap = EZR.el("div", "sw");
    let turn = 0; // the small disc's א stands against the large disc's letter `turn`
    const svg = svgEl("svg", {
      viewBox: `0 0 ${2 * C} ${2 * C}`, class: "sw-wheel", role: "slider", tabindex: 0,
      "aria-label": "גלגל הפענוח: הגלגל הקטן", "aria-valuemin": 0, "aria-valuemax": 21,
    });
    const large = svgEl("g", {});
    ring(large, r + 1, R, 8, "#ffffff");
    const small = svgEl("g", { class: "sw-small" });
    ring(small, r - 13, r, 6.4, "#f3f5f9");
    small.appendChild(svgEl("circle", { cx: C, cy: C, r: 2.2, fill: "#1b1f2a" }));
    svg.append(large, small);

    const turnBack = EZR.el("button", "btn soft sw-btn", "↻");
    const turnOn = EZR.el("button", "btn soft sw-btn", "↺");
    turnBack.type = turnOn.type = "button";
    turnBack.setAttribute("aria-label", "לסובב את הגלגל הקטן אות אחת אחורה");
    turnOn.setAttribute("aria-label", "לסובב את הגלגל הקטן אות אחת קדימה");
    const said = EZR.el("p", "sw-said");

    function set(n, smooth) {
      turn = ((Math.round(n) % 22) + 22) % 22;
      small.style.transition = smooth ? "" : "none";
      small.setAttribute("transform", `rotate(${-turn * STEP} ${C} ${C})`);
      const where = "ה-\u2060א של הגלגל הקטן מול ה-\u2060" + LETTERS[turn] + " של הגלגל הגדול";
      svg.setAttribute("aria-valuenow", String(turn));
      svg.setAttribute("aria-valuetext", where);
      said.textContent = where;
    }

    turnOn.addEventListener("click", () => set(turn + 1, true));
    turnBack.addEventListener("click", () => set(turn - 1, true));
    svg.addEventListener("keydown", (e) => {
      const by = { ArrowUp: 1, ArrowLeft: 1, ArrowDown: -1, ArrowRight: -1 }[e.key];
      if (by) set(turn + by, true);
      else if (e.key === "Home") set(0, true);
      else return;
      e.preventDefault();
    });

    // Dragging turns the small disc with the pointer; it settles on a letter when let go.
    let from = null;
    const angle = (e) => {
      const b = svg.getBoundingClientRect();
      return (Math.atan2(e.clientX - (b.left + b.width / 2), -(e.clientY - (b.top + b.height / 2))) * 180) / Math.PI;
    };
    svg.addEventListener("pointerdown", (e) => {
      from = { at: angle(e), turn };
      svg.setPointerCapture(e.pointerId);
    });
    svg.addEventListener("pointermove", (e) => {
      if (!from) return;
      const moved = -(angle(e) - from.at) / STEP;
      small.style.transition = "none";
      small.setAttribute("transform", `rotate(${-(from.turn + moved) * STEP} ${C} ${C})`);
    });
    const drop = (e) => {
      if (!from) return;
      const moved = -(angle(e) - from.at) / STEP;
      const start = from.turn;
      from = null;
      set(start + moved, true);
    };
    svg.addEventListener("pointerup", drop);
    svg.addEventListener("pointercancel", drop);

    const row = EZR.el("div", "sw-row");
    row.append(turnBack, svg, turnOn);
    wrap.append(EZR.el("p", "sw-how", "סובבו את הגלגל הקטן (גוררים, בכפתורים או בחצים) עד שה-\u2060א שלו מול " + (show.shift >= 1 ? "ה-\u2060" + LETTERS[show.shift % 22] : "אות המפתח") + "."), row, said);
    set(0, false);
    box.appendChild(wrap);
  }

  window.EZP = window.EZP || {};
  window.EZP.shift = function (box, show) {
    wheel(box, show && typeof show === "object" ? show : {});
  };
})();
