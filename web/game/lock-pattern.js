// Riddlehall game page: the pattern lock, a line drawn through 3 x 3 dots as on a phone's lock
// screen (the dots themselves are the drawing script's EZR.patternPad). Its value is the line's
// dots in order ("12369"), which EZ.lockKey("pattern") takes, or null while no line is drawn.
(function () {
  "use strict";

  var el = EZR.el;

  function button(cls, caption, onClick) {
    var b = el("button", cls, caption);
    b.type = "button";
    b.addEventListener("click", onClick);
    return b;
  }

  var made = 0;

  function patternLock() {
    var box = el("div", "lock lock--pattern");
    box.setAttribute("role", "group");
    box.setAttribute("aria-label", "מנעול תבנית");
    var help = el("p", "lock-help", "גררו קו בין הנקודות, או עברו ביניהן בחיצים ובחרו נקודה ב-Enter.");
    help.id = "pattern-help-" + ++made;
    var undo;
    var clear;
    var pad = EZR.patternPad({
      label: "תשע הנקודות",
      onChange: function (path) {
        undo.disabled = clear.disabled = path.length === 0;
      },
    });
    pad.node.setAttribute("aria-describedby", help.id);
    undo = button("btn soft seq-undo", "⌫ מחיקת האחרונה", function () {
      pad.undo();
      pad.focus();
    });
    clear = button("btn soft seq-clear", "✕ ניקוי", function () {
      pad.clear();
      pad.focus();
    });
    undo.disabled = clear.disabled = true;
    var edits = el("div", "seq-edits");
    edits.append(undo, clear);
    box.append(help, pad.node, edits);
    return {
      node: box,
      value: function () {
        return pad.path() || null;
      },
      focus: function () {
        pad.focus();
      },
      set: function (answer) {
        pad.set(String(answer));
      },
    };
  }

  GAMELOCK.add("pattern", patternLock);
})();
