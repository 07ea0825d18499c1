// Riddlehall game page, the count-down clock, with penalty minutes, the game master's pauses and
// the time-up message.

(function () {
  "use strict";

  const P = PLAY;
  const S = P.st;
  const { MINUTES, actionsOf, bigEmoji, button, el } = P;

  let ticking = 0;

  // Time spent paused does not count; a paused clock stands at the moment it was paused.
  function elapsed() {
    if (!S.prog.started) return S.prog.penalty * 60;
    const end = S.prog.done && S.prog.finishedAt ? S.prog.finishedAt : S.prog.paused || Date.now();
    return (end - S.prog.started - (S.prog.held || 0)) / 1000 + S.prog.penalty * 60;
  }

  // The game's minutes, with what the game master added or took off.
  function limit() {
    return MINUTES + (S.prog.extra || 0);
  }

  // "1 דקה", "2 דקות": the game master can bring the game down to a single minute.
  function minutesText(n) {
    return n === 1 ? "1 דקה" : n + " דקות";
  }

  function remaining() {
    return limit() * 60 - elapsed();
  }

  function mmss(seconds) {
    const s = Math.max(0, Math.round(seconds));
    return String(Math.floor(s / 60)).padStart(2, "0") + ":" + String(s % 60).padStart(2, "0");
  }

  // The time left while there is some, then "+" and the extra time.
  function clockText() {
    const left = remaining();
    return left >= 0 ? mmss(left) : "+" + mmss(-left);
  }

  function drawClock() {
    const left = S.prog.started ? remaining() : limit() * 60;
    const over = left < 0;
    const paused = !!S.prog.paused && !S.prog.done;
    P.clockLabel.textContent = paused ? "בהפסקה" : over ? "זמן נוסף" : "נשארו";
    P.clockTime.textContent = S.prog.started ? clockText() : "00:00";
    P.clock.setAttribute("aria-label", (paused ? "המשחק בהפסקה, " : "") + (over ? "זמן נוסף " : "הזמן שנשאר ") + P.clockTime.textContent);
    P.clock.classList.toggle("over", over);
    P.clock.classList.toggle("paused", paused);
    P.clock.classList.toggle("low", S.prog.started && !S.prog.done && !paused && left < 300);
  }

  function tick() {
    drawClock();
    // The message waits while the game master's panel is open.
    if (S.prog.started && !S.prog.done && !S.prog.timeout && !S.prog.paused && !S.masterShown && remaining() < 0) timeUp();
  }

  function startClock() {
    if (!ticking) ticking = setInterval(tick, 500);
    tick();
  }

  function stopClock() {
    clearInterval(ticking);
    ticking = 0;
    drawClock();
  }

  function timeUp() {
    S.prog.timeout = true;
    P.save();
    P.play("failure");
    const go = button("btn gold", "ממשיכים!", () => P.closeOverlay());
    P.openOverlay([
      bigEmoji("⌛"),
      el("h2", "ov-title", "הזמן נגמר!"),
      el("p", "ov-text", "אבל אפשר להמשיך ולסיים את החדר. השעון ימשיך לספור את הזמן הנוסף."),
      actionsOf(go),
    ]);
  }

  Object.assign(P, { clockText, drawClock, elapsed, limit, minutesText, mmss, remaining, startClock, stopClock });
})();
