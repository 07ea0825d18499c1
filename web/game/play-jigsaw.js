// Riddlehall game page: putting a jigsaw together (EZP.jigsaw).
//
// The drawing script draws the pieces in their mixed order; this turns them into a board of
// buttons that players swap two at a time until the picture is whole: a tap (or click) picks a
// piece and a second tap swaps it with the first, a drag from one piece onto another swaps them,
// and on the keyboard the arrow keys move between the places while Enter or Space picks and swaps.
// Each swap is announced for screen readers. The answer, read off the whole picture, is then
// typed (or set on the lock) as on any station.
(function () {
  "use strict";

  var EZP = (globalThis.EZP = globalThis.EZP || {});

  EZP.jigsaw = function (box, show) {
    var printed = box.querySelector("svg.pz-jigsaw");
    var cols = Math.floor(Number(show && show.cols));
    var rows = Math.floor(Number(show && show.rows));
    if (!printed || !(cols >= 1 && rows >= 1)) return;
    var n = cols * rows;
    var nodes = Array.prototype.slice.call(printed.querySelectorAll("svg.jg-piece"));
    if (nodes.length !== n) return;
    // at[k]: the piece that lies at place k now
    var at = nodes.map(function (node) {
      return Number(node.getAttribute("data-piece"));
    });
    var picked = -1;
    var board = EZR.el("div", "jg-board");
    board.setAttribute("role", "group");
    board.setAttribute("aria-label", "פאזל של " + n + " חלקים: בחרו חלק ואחר כך חלק אחר כדי להחליף ביניהם");
    board.style.setProperty("--cols", String(cols));
    var ratio = printed.viewBox && printed.viewBox.baseVal ? printed.viewBox.baseVal : null;
    var live = EZR.el("p", "jg-say sr-only");
    var status = EZR.el("p", "jg-status");
    live.setAttribute("aria-live", "polite");

    // Each pick and swap is said in a line of the board's own, for screen readers (the station's
    // message line is kept for what the answer's check says); the status line shows the whole picture.
    function say(text) {
      live.textContent = text;
    }

    function whole() {
      return at.every(function (p, k) {
        return p === k;
      });
    }

    function where(k) {
      return "שורה " + (Math.floor(k / cols) + 1) + ", עמודה " + ((k % cols) + 1);
    }

    var buttons = nodes.map(function (node, k) {
      var b = EZR.el("button", "jg-place");
      b.type = "button";
      b.dataset.place = String(k);
      ["x", "y", "width", "height"].forEach(function (a) {
        node.removeAttribute(a);
      });
      node.setAttribute("aria-hidden", "true");
      node.setAttribute("focusable", "false");
      node.setAttribute("preserveAspectRatio", "none");
      b.append(node, EZR.el("span", "sr-only"));
      b.addEventListener("click", function () {
        choose(k);
      });
      b.addEventListener("keydown", function (e) {
        move(e, k);
      });
      board.appendChild(b);
      return b;
    });

    function label(k) {
      var b = buttons[k];
      b.lastChild.textContent = "חלק " + (at[k] + 1) + ", במקום " + where(k);
      b.setAttribute("aria-pressed", picked === k ? "true" : "false");
      b.classList.toggle("jg-picked", picked === k);
      b.tabIndex = k === focusAt ? 0 : -1;
    }

    var focusAt = 0;
    function drawAll() {
      for (var k = 0; k < n; k++) label(k);
      var done = whole();
      board.classList.toggle("jg-whole", done);
      status.textContent = done ? "התמונה שלמה! קראו מה כתוב עליה." : "החליפו בין החלקים עד שהתמונה שלמה.";
    }

    function swap(a, b) {
      var na = buttons[a].firstChild;
      var nb = buttons[b].firstChild;
      buttons[a].prepend(nb);
      buttons[b].prepend(na);
      var t = at[a];
      at[a] = at[b];
      at[b] = t;
      picked = -1;
      drawAll();
      if (whole()) say("התמונה שלמה! קראו מה כתוב עליה, וכתבו את התשובה.");
      else say("החלקים במקומות " + where(a) + " ו" + where(b) + " הוחלפו.");
    }

    function choose(k) {
      if (whole()) return;
      focusAt = k;
      if (picked < 0) {
        picked = k;
        drawAll();
        say("נבחר החלק במקום " + where(k) + ". בחרו חלק להחליף איתו.");
      } else if (picked === k) {
        picked = -1;
        drawAll();
        say("הבחירה בוטלה.");
      } else {
        swap(picked, k);
      }
    }

    // The arrow keys go between the places as they stand on the screen (a row runs from the right).
    function move(e, k) {
      var to = -1;
      var r = Math.floor(k / cols);
      var c = k % cols;
      if (e.key === "ArrowRight" && c > 0) to = k - 1;
      else if (e.key === "ArrowLeft" && c < cols - 1) to = k + 1;
      else if (e.key === "ArrowUp" && r > 0) to = k - cols;
      else if (e.key === "ArrowDown" && r < rows - 1) to = k + cols;
      else if (e.key === "Escape" && picked >= 0) {
        e.preventDefault();
        picked = -1;
        drawAll();
        say("הבחירה בוטלה.");
        return;
      } else return;
      e.preventDefault();
      if (to < 0) return;
      focusAt = to;
      drawAll();
      buttons[to].focus();
    }

    // A drag from one piece onto another swaps the two (the click of a tap does not come then).
    var from = -1;
    board.addEventListener("pointerdown", function (e) {
      var b = e.target.closest && e.target.closest(".jg-place");
      from = b && !whole() ? Number(b.dataset.place) : -1;
    });
    board.addEventListener("pointerup", function (e) {
      if (from < 0) return;
      var over = document.elementFromPoint(e.clientX, e.clientY);
      var b = over && over.closest ? over.closest(".jg-place") : null;
      var to = b && board.contains(b) ? Number(b.dataset.place) : -1;
      var start = from;
      from = -1;
      if (to >= 0 && to !== start) {
        e.preventDefault();
        focusAt = to;
        swap(start, to);
      }
    });
    board.addEventListener("pointercancel", function () {
      from = -1;
    });

    if (ratio && ratio.width > 0) {
      // the board keeps the picture's proportions (without the printed frame and caption)
      var pw = Number(nodes[0].viewBox.baseVal.width) * cols;
      var ph = Number(nodes[0].viewBox.baseVal.height) * rows;
      if (pw > 0 && ph > 0) board.style.setProperty("--ratio", String(pw / ph));
    }
    printed.replaceWith(board);
    box.append(status, live);
    drawAll();
  };
})();
