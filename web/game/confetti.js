// Riddlehall game page, the confetti that flies over a solved station and the victory.

(function () {
  "use strict";

  const P = PLAY;
  const S = P.st;
  const { COLORS, el } = P;

  const canvas = el("canvas", "confetti");
  canvas.setAttribute("aria-hidden", "true");
  let pieces = [];
  let frame = 0;

  function fitCanvas() {
    const dpr = window.devicePixelRatio || 1;
    canvas.width = Math.round(window.innerWidth * dpr);
    canvas.height = Math.round(window.innerHeight * dpr);
  }

  function reducedMotion() {
    try {
      return window.matchMedia("(prefers-reduced-motion: reduce)").matches;
    } catch (e) {
      return false;
    }
  }

  function confetti(n) {
    if (reducedMotion()) return;
    const colors = [COLORS.c, COLORS.a, "#ffffff", "#ffd25a", "#f08a24"];
    const w = window.innerWidth;
    const h = window.innerHeight;
    for (let i = 0; i < n; i++) {
      pieces.push({
        x: w / 2 + (Math.random() * 200 - 100),
        y: h * 0.35,
        vx: Math.random() * 14 - 7,
        vy: -(4 + Math.random() * 14),
        size: 4 + Math.random() * 6,
        angle: Math.random() * 6,
        color: colors[i % colors.length],
        age: 0,
      });
    }
    if (!frame) frame = requestAnimationFrame(drawConfetti);
  }

  function drawConfetti() {
    const ctx = canvas.getContext("2d");
    const dpr = window.devicePixelRatio || 1;
    const h = window.innerHeight;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.clearRect(0, 0, canvas.width, canvas.height);
    pieces = pieces.filter((p) => {
      p.vy += 0.32;
      p.vx *= 0.99;
      p.x += p.vx;
      p.y += p.vy;
      p.angle += 0.12;
      p.age++;
      return p.age <= 220 && p.y <= h + 20;
    });
    for (const p of pieces) {
      ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
      ctx.translate(p.x, p.y);
      ctx.rotate(p.angle);
      ctx.fillStyle = p.color;
      ctx.fillRect(-p.size / 2, -p.size / 4, p.size, p.size / 2);
    }
    if (pieces.length) {
      frame = requestAnimationFrame(drawConfetti);
    } else {
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.clearRect(0, 0, canvas.width, canvas.height);
      frame = 0;
    }
  }

  Object.assign(P, { canvas, confetti, fitCanvas });
})();
