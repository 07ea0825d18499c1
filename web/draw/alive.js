// Riddlehall presence: keeps the program alive while one of its pages is open, and says so in
// Hebrew when the program is gone.
//
// One browser script shared by the editor, the print page and the game page (it rides along with
// the drawing script). It defines the single global ALIVE:
//   ALIVE.hold(token, kind)  holds the presence stream POST /api/live open while this page lives;
//                            kind is "editor", "print" or "game" and chooses the notice's words;
//                            the token defaults to the page address's k
//   ALIVE.ping(token)        one POST /api/ping; a failure that means the program is gone shows
//                            the notice, any other failure is ignored
//   ALIVE.failed(token)      after a request got no reply: resolves with true (and shows the notice)
//                            when the program is gone or belongs to another run, else false
//   ALIVE.lost(reason)       shows the notice: "gone" (the program ended) or "stale" (this page
//                            belongs to an earlier run of the program)
//   ALIVE.message            the short sentence for a request that failed because of that
//
// The stream, not a timer, is what keeps the program alive: a print dialog freezes the scripts of
// the page that opened it (and of the editor beside it), but the browser keeps the connection open
// until the window closes. A frozen page cannot take over a stream another page gave up, so the
// first pages each hold one of a few shared slots (a frozen print window keeps the program after
// the editor has closed); the browser allows only six connections to the program, so a page beyond
// them waits for the first slot and takes over when that window closes.
(function () {
  "use strict";

  var el = EZR.el;
  var TITLE = "התוכנה נסגרה";
  var MESSAGE = "התוכנה נסגרה. הפעילו שוב את Riddlehall כדי להמשיך.";
  var RETRY_MS = 2000;
  var OLD_HOST_MS = 10000; // a program that has no stream yet: the pings keep it alive meanwhile
  var SLOTS = 3; // streams per browser at most, each held by a page of its own

  var WORDS = {
    editor: {
      gone: "החלון הזה כבר לא מחובר לתוכנה, ולכן הכפתורים שלו לא יעבדו. כדי להמשיך, הפעילו שוב את Riddlehall: ייפתח חלון חדש, ואת החלון הזה אפשר לסגור או לטעון מחדש.",
      stale: "Riddlehall הופעלה מחדש, והחלון הזה שייך להפעלה הקודמת שלה. לחצו על \"טעינה מחדש\" כדי להמשיך לעבוד בו.",
      more: "שום דבר ממה שכתבתם לא אבד: הטיוטה נשמרה, והחדר ייפתח כפי שהשארתם אותו.",
    },
    print: {
      gone: "אפשר עדיין להדפיס מהחלון הזה את הערכה שמוצגת בו. כדי להדפיס ערכה מעודכנת, הפעילו שוב את Riddlehall ולחצו שם על \"הדפסת הערכה\".",
    },
    game: {
      gone: "אפשר להמשיך לשחק בחלון הזה: ההתקדמות נשמרת בדפדפן. כדי לפתוח את המשחק מתוך התוכנה, הפעילו שוב את Riddlehall ולחצו שם על \"לשחק עכשיו על המסך\".",
    },
  };

  var kind = "editor";
  var held = false;
  var shown = null; // the notice, once shown
  var leaving = false;

  window.addEventListener("pagehide", function () {
    leaving = true;
  });

  function tokenOf(token) {
    if (typeof token === "string" && token) return token;
    var m = /[?&]k=([^&#]*)/.exec(location.search);
    return m ? decodeURIComponent(m[1]) : "";
  }

  function post(path, token) {
    return fetch(path, {
      method: "POST",
      headers: { "X-Token": token, "Content-Type": "application/json" },
      body: "{}",
      cache: "no-store",
    });
  }

  // ---------------------------------------------------------------- the notice

  var CSS =
    ".alive{position:fixed;inset:auto;top:16px;left:0;right:0;margin:0 auto;z-index:2147483000;box-sizing:border-box;" +
    "width:calc(100% - 24px);max-width:560px;padding:22px 24px 20px;border:1px solid #f0c04f;border-radius:20px;" +
    "background:linear-gradient(180deg,#10265a,#0b1d49);color:#f4f6fc;box-shadow:0 24px 60px -12px rgba(0,0,0,.7);" +
    "font:16px/1.6 \"Segoe UI\",\"Segoe UI Variable Text\",Arial,\"Nachlieli CLM\",\"DejaVu Sans\",sans-serif;text-align:right;direction:rtl}" +
    ".alive.alive--block{top:50%;transform:translateY(-50%);max-height:calc(100vh - 32px);overflow:auto}" +
    ".alive::backdrop{background:rgba(4,10,28,.78)}" +
    ".alive-title{margin:0 0 8px;font:700 26px/1.25 David,\"David CLM\",\"Frank Ruhl Libre\",\"Frank Ruehl CLM\",serif;color:#f0c04f}" +
    ".alive-text{margin:0 0 8px;color:#c3cde6}.alive-text b,.alive-more{color:#fff;font-weight:700}" +
    ".alive-status{min-height:1.6em;margin:0;color:#ffb3a8;font-weight:700}" +
    ".alive-actions{display:flex;gap:10px;flex-wrap:wrap;margin-top:6px}" +
    ".alive-btn{min-height:44px;padding:8px 22px;border-radius:999px;border:1.5px solid #f0c04f;cursor:pointer;" +
    "font-weight:700;font-size:15px;line-height:1.2;font-family:inherit;background:linear-gradient(180deg,#f7d06c,#f0c04f);color:#071331}" +
    ".alive-btn.plain{background:none;color:#f4f6fc;border-color:rgba(244,246,252,.5)}" +
    ".alive-btn:focus-visible{outline:3px solid #f0c04f;outline-offset:2px}" +
    "@media print{.alive{display:none!important}}";

  function lost(reason) {
    if (shown || leaving) return;
    var words = WORDS[kind] || WORDS.editor;
    var block = kind === "editor";
    var box = el("dialog", "alive" + (block ? " alive--block" : ""));
    box.setAttribute("lang", "he");
    box.setAttribute("dir", "rtl");
    box.setAttribute("role", "alertdialog");
    box.setAttribute("aria-labelledby", "alive-title");
    box.setAttribute("aria-describedby", "alive-text");
    var title = el("h2", "alive-title", TITLE);
    title.id = "alive-title";
    var text = el("p", "alive-text", (reason === "stale" && words.stale) || words.gone);
    text.id = "alive-text";
    box.append(title, text);
    if (words.more) box.append(el("p", "alive-text alive-more", words.more));
    var status = el("p", "alive-status");
    status.setAttribute("role", "status");
    var actions = el("div", "alive-actions");
    if (block) {
      var again = el("button", "alive-btn", "טעינה מחדש");
      again.type = "button";
      again.addEventListener("click", function () {
        status.textContent = "";
        // Reload only when the program answers, or the browser would show its own English page.
        fetch("/", { cache: "no-store" }).then(
          function (res) {
            if (res.ok) location.reload();
            else status.textContent = "Riddlehall עדיין לא פועלת. הפעילו אותה ונסו שוב.";
          },
          function () {
            status.textContent = "Riddlehall עדיין לא פועלת. הפעילו אותה ונסו שוב.";
          }
        );
      });
      actions.append(again);
    } else {
      var ok = el("button", "alive-btn plain", "הבנתי");
      ok.type = "button";
      ok.addEventListener("click", function () {
        box.close();
      });
      actions.append(ok);
    }
    if (block) box.append(status);
    box.append(actions);
    if (!document.getElementById("alive-style")) {
      var style = el("style", null, CSS);
      style.id = "alive-style";
      document.head.appendChild(style);
    }
    document.body.appendChild(box);
    shown = box;
    if (block) {
      // Nothing under it works any more, so it stays: a closed notice opens again.
      box.addEventListener("cancel", function (e) {
        e.preventDefault();
      });
      box.addEventListener("close", function () {
        if (box.isConnected) box.showModal();
      });
      box.showModal();
      again.focus();
    } else {
      box.show();
    }
  }

  // ---------------------------------------------------------------- requests

  // A request got no reply: ask once more whether the program is there, and for which run.
  function failed(token) {
    if (shown) return Promise.resolve(true);
    return post("/api/ping", tokenOf(token)).then(
      function (res) {
        if (res.status !== 403) return false;
        lost("stale");
        return true;
      },
      function () {
        if (leaving) return false;
        lost("gone");
        return true;
      }
    );
  }

  function ping(token) {
    if (shown) return Promise.resolve(false);
    var t = tokenOf(token);
    return post("/api/ping", t).then(
      function (res) {
        if (res.status === 403) lost("stale");
        return res.ok;
      },
      function () {
        return failed(t).then(function () {
          return false;
        });
      }
    );
  }

  // The stream itself: open it, read until it ends, open it again a moment later. No reply at all
  // means the program is gone; 403 means this page belongs to an earlier run.
  function stream(token) {
    return new Promise(function (done) {
      function later(ms) {
        setTimeout(open, ms);
      }
      function open() {
        if (shown || leaving) return done();
        post("/api/live", token).then(
          function (res) {
            if (res.status === 403) {
              lost("stale");
              return done();
            }
            if (!res.ok || !res.body) return later(OLD_HOST_MS);
            var reader = res.body.getReader();
            var read = function () {
              reader.read().then(
                function (part) {
                  if (part.done) later(RETRY_MS);
                  else read();
                },
                function () {
                  later(RETRY_MS);
                }
              );
            };
            read();
          },
          function () {
            if (!leaving) lost("gone");
            done();
          }
        );
      }
      open();
    });
  }

  function hold(token, pageKind) {
    if (WORDS[pageKind]) kind = pageKind;
    if (held) return;
    held = true;
    var t = tokenOf(token);
    var run = function () {
      return stream(t);
    };
    // The first free slot, or a wait for the first one when all are held.
    var take = function (slot) {
      if (slot >= SLOTS) return navigator.locks.request("riddlehall-live-0", run);
      return navigator.locks.request("riddlehall-live-" + slot, { ifAvailable: true }, function (lock) {
        return lock ? run() : take(slot + 1); // no slot held while the next is tried
      });
    };
    try {
      if (navigator.locks && typeof navigator.locks.request === "function") {
        // A window that its opener's script is still opening may be refused the lock's callback
        // ("no longer runnable"): it asks again once that script has finished.
        take(0).catch(function () {
          setTimeout(function () {
            take(0).catch(run);
          }, 50);
        });
        return;
      }
    } catch (e) {
      // no shared lock here: every page holds a stream of its own
    }
    run();
  }

  globalThis.ALIVE = Object.freeze({ hold: hold, ping: ping, failed: failed, lost: lost, message: MESSAGE });
})();
