// Riddlehall game page: plays one escape room on screen. This script wires the page's parts together.
//
// The host writes the game record into this page (and the live flag and token when it serves the
// page itself); the same page, saved to disk without them, is the stand-alone game file that
// players open in any browser, and then it never talks to any server. Progress is kept in the
// browser's local storage, so a game can be closed and picked up again with the clock still
// running. A room may be played by several teams, each along its own route; a station may be
// opened by a lock (locks.js) instead of a typed answer; and a game master's panel, behind the
// room's code when it has one, pauses the clock, changes the time, skips a station, switches the
// hints and the reveal off, and starts over, all kept with the progress. Everything is built with
// EZR.el and every text is set as plain text; only the theme pictures (artSVG) go in as markup.
//
// The page's scripts, one role each, share the object PLAY (record.js): record.js (the game
// record), theme.js (colours), progress.js (the kept progress), build.js (small builders),
// sounds.js, confetti.js, overlay.js, layout.js (header, bars, screens), clock.js, station.js,
// finish.js (final word and victory), start.js (start screen and the flow), master.js (the game
// master's panel) and locks.js (lock inputs). A puzzle kind that players handle on screen brings a
// script of its own that sets EZP[kind] (station.js calls it once the station's drawing is placed).
(function () {
  "use strict";

  const P = PLAY;

  function boot() {
    P.applyTheme();
    document.body.append(P.app, P.canvas, P.overlay, P.signature());
    P.fitCanvas();
    window.addEventListener("resize", P.fitCanvas);
    document.addEventListener("keydown", P.overlayKey);
    P.drawSlots();
    P.startScreen();
    // Inside the program the page keeps it alive (the presence stream, and a ping every 10 s) and
    // says so when it has ended; the game file talks to nobody.
    if (P.LIVE && typeof ALIVE === "object") {
      ALIVE.hold(P.TOKEN, "game");
      setInterval(() => ALIVE.ping(P.TOKEN), 10000);
    }
  }

  boot();
})();
