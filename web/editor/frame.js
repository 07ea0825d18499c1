// Riddlehall editor, the frame: the one request function, the message layer (toast, busy overlay,
// failure toast, confirm dialog), the modal dialogs, the about dialog with the first-run terms, and
// the ping that keeps the program alive while this window is open.
//
// The page's scripts share one object, ED: the page state (ED.st) and the functions each part
// offers the others. Each script keeps everything else inside its own function.

const TOKEN = "__TOKEN__";
const ED = {
  st: { room: null, roomId: "", open: -1, kit: null, saveTimer: 0, toastTimer: 0 },
};

(function () {
  "use strict";

  const S = ED.st;
  const $ = (id) => document.getElementById(id);
  const el = (tag, cls, text) => EZR.el(tag, cls, text);
  // Writes a text only when it changed: an element written again is laid out and painted again, and
  // the preview and the cards are written on every keystroke.
  const setText = (node, text) => {
    if (node && node.textContent !== text) node.textContent = text;
  };

  // ---------------------------------------------------------------- requests

  // Every request of the page: a POST with the token. Resolves with the parsed reply; rejects with
  // the host's message for the user (or "שגיאה" for an empty one). No reply at all, or a refusal of
  // this page's token, means the program has ended or runs anew: the program-closed notice shows
  // and the request rejects with its short sentence. What the host does not mark as the user's
  // (its internal errors, protocol answers, the browser's own words) never reaches the organizer.
  function call(path, body) {
    return fetch(path, {
      method: "POST",
      headers: { "X-Token": TOKEN, "Content-Type": "application/json" },
      body: JSON.stringify(body === undefined ? {} : body),
    }).then(
      (res) => {
        if (res.ok) {
          return res.json().catch(() => {
            throw new Error("משהו השתבש");
          });
        }
        if (res.status === 403) {
          ALIVE.lost("stale");
          throw new Error(ALIVE.message);
        }
        return res.text().then(
          (text) => {
            const t = text.trim();
            throw new Error(!t ? "שגיאה" : res.headers.get("X-Error-Kind") === "user" ? t : "משהו השתבש");
          },
          () => {
            throw new Error("שגיאה");
          }
        );
      },
      () =>
        ALIVE.failed(TOKEN).then((gone) => {
          throw new Error(gone ? ALIVE.message : "משהו השתבש");
        })
    );
  }

  // ---------------------------------------------------------------- dialogs and inertness

  // Open dialogs, the last one on top. While a dialog or the busy overlay shows, everything under
  // it is inert, so neither the pointer nor the keyboard can reach it.
  const stack = [];
  const returnFocus = new Map();
  let firstRun = false;

  function syncInert() {
    const busyOn = !$("busy").hidden;
    const top = stack[stack.length - 1] || null;
    const parts = [$("top"), $("layout"), $("sig")];
    parts.forEach((p) => {
      p.inert = busyOn || top !== null;
    });
    document.querySelectorAll(".veil").forEach((v) => {
      v.inert = busyOn || (v !== top && !v.hidden);
    });
    $("toast").inert = busyOn;
  }

  function firstFocusable(box) {
    return box.querySelector(
      "button:not([disabled]):not([hidden]), input:not([disabled]):not([type=hidden]), textarea, [href]"
    );
  }

  function openDialog(id, focusTarget) {
    const veil = $(id);
    if (!veil.hidden) {
      // already open: bring it to the top of the stack
      stack.splice(stack.indexOf(veil), 1);
    } else {
      returnFocus.set(veil, document.activeElement);
    }
    stack.push(veil);
    veil.style.zIndex = String(300 + stack.length);
    veil.hidden = false;
    veil.scrollTop = 0;
    syncInert();
    const box = veil.querySelector(".dlg");
    const target = focusTarget === undefined ? firstFocusable(box) : focusTarget;
    (target || box).focus();
  }

  function closeDialog(id) {
    const veil = typeof id === "string" ? $(id) : id;
    if (veil.hidden) return;
    veil.hidden = true;
    const at = stack.indexOf(veil);
    if (at >= 0) stack.splice(at, 1);
    if (veil.id === "aboutDlg") firstRun = false;
    syncInert();
    const back = returnFocus.get(veil);
    returnFocus.delete(veil);
    const top = stack[stack.length - 1];
    if (back && back.isConnected && (!top || top.contains(back))) back.focus({ preventScroll: true });
    else if (top) (firstFocusable(top) || top.querySelector(".dlg")).focus();
  }

  function isOpen(id) {
    return !$(id).hidden;
  }

  // ---------------------------------------------------------------- about and first-run terms

  function openAbout(first) {
    firstRun = !!first;
    $("aboutX").hidden = firstRun;
    $("terms").hidden = !firstRun;
    $("agree").checked = false;
    $("startBtn").disabled = true;
    openDialog("aboutDlg", $("aboutDlg").querySelector(".dlg"));
  }

  function accept() {
    const btn = $("startBtn");
    btn.disabled = true;
    call("/api/accept", {})
      .then(() => {
        closeDialog("aboutDlg");
      })
      .catch((err) => {
        btn.disabled = !$("agree").checked;
        fail(err);
      });
  }

  // ---------------------------------------------------------------- messages

  function hideToast() {
    clearTimeout(S.toastTimer);
    S.toastTimer = 0;
    const box = $("toast");
    const hadFocus = box.contains(document.activeElement);
    box.hidden = true;
    box.replaceChildren();
    if (hadFocus) {
      const top = stack[stack.length - 1];
      if (top) (firstFocusable(top) || top.querySelector(".dlg")).focus();
    }
  }

  // One toast at a time: a new one replaces the old one and restarts the timer. buttons is a list
  // of { label, run, gold }. A toast that must stay (stay true) has no timer: only its "×" closes it.
  function toast(text, bad, buttons, stay) {
    const list = Array.isArray(buttons) ? buttons : [];
    const box = $("toast");
    clearTimeout(S.toastTimer);
    box.replaceChildren();
    box.classList.toggle("bad", !!bad);
    box.append(el("div", "toast-text", text));
    list.forEach((b) => {
      const btn = el("button", b.gold ? "btn gold" : "btn", b.label);
      btn.type = "button";
      btn.addEventListener("click", () => b.run());
      box.append(btn);
    });
    const x = el("button", "x", "×");
    x.type = "button";
    x.setAttribute("aria-label", "סגירת ההודעה");
    x.addEventListener("click", hideToast);
    box.append(x);
    box.hidden = false;
    S.toastTimer = stay ? 0 : setTimeout(hideToast, list.length ? 15000 : 6000);
  }

  // ---------------------------------------------------------------- icons

  // Small line icons drawn as inline SVG, so that every system shows them (few fonts carry ⧉, and
  // an emoji needs an emoji font). Each is a list of path data on a 24 x 24 grid.
  const ICONS = {
    up: ["M6 15l6-6 6 6"],
    down: ["M6 9l6 6 6-6"],
    copy: ["M9 9h10v10H9z", "M5 15V5h10"],
    trash: ["M4 7h16", "M10 7V4h4v3", "M6 7l1 13h10l1-13", "M10 11v6M14 11v6"],
    plus: ["M12 5v14M5 12h14"],
  };
  const SVG = "http://www.w3.org/2000/svg";

  function icon(name) {
    const svg = document.createElementNS(SVG, "svg");
    svg.setAttribute("class", "ico ico-" + name);
    svg.setAttribute("viewBox", "0 0 24 24");
    svg.setAttribute("aria-hidden", "true");
    svg.setAttribute("focusable", "false");
    (ICONS[name] || []).forEach((d) => {
      const path = document.createElementNS(SVG, "path");
      path.setAttribute("d", d);
      svg.append(path);
    });
    return svg;
  }

  // busy("text") shows the overlay above everything; busy() hides it.
  function busy(text) {
    const on = text !== undefined && text !== null && text !== "";
    if (on) $("busyText").textContent = String(text);
    $("busy").hidden = !on;
    syncInert();
  }

  function fail(err) {
    busy();
    const message = err && err.message ? String(err.message) : "";
    toast(message || "משהו השתבש", true);
  }

  let askRun = null;

  function ask(title, text, run) {
    askRun = run;
    $("askTitle").textContent = title;
    $("askText").textContent = text;
    openDialog("askDlg", $("askNo"));
  }

  // ---------------------------------------------------------------- wiring

  function wireFrame() {
    document.addEventListener("click", (e) => {
      const closer = e.target.closest("[data-close]");
      if (!closer) return;
      const veil = closer.closest(".veil");
      if (veil) closeDialog(veil);
    });
    document.addEventListener("keydown", (e) => {
      if (e.key !== "Escape" || !$("busy").hidden) return;
      const top = stack[stack.length - 1];
      if (!top) return;
      if (top.id === "aboutDlg" && firstRun) {
        e.preventDefault();
        return;
      }
      e.preventDefault();
      closeDialog(top);
    });
    $("askYes").addEventListener("click", () => {
      const run = askRun;
      askRun = null;
      closeDialog("askDlg");
      if (run) run();
    });
    $("aboutBtn").addEventListener("click", () => openAbout(false));
    $("agree").addEventListener("change", () => {
      $("startBtn").disabled = !$("agree").checked;
    });
    $("startBtn").addEventListener("click", accept);
  }

  // The program lives while a page holds its presence stream (ALIVE), which a print dialog that
  // freezes this page's script does not break. The pings go on beside it as a second sign of life,
  // and a ping that finds the program gone brings up the notice. A minimized window's own timers
  // may slow down to once a minute, so the beat comes from a small worker, whose clock is not
  // slowed; the request itself still goes through call. Without workers, the page's own timer beats.
  function startPing() {
    ALIVE.hold(TOKEN, "editor");
    const ping = () => {
      call("/api/ping", {}).catch(() => {});
    };
    try {
      const beat = "setInterval(function () { postMessage(0); }, 10000);";
      const url = URL.createObjectURL(new Blob([beat], { type: "text/javascript" }));
      const worker = new Worker(url);
      worker.onmessage = ping;
      worker.onerror = () => {
        worker.terminate();
        setInterval(ping, 10000);
      };
    } catch (e) {
      setInterval(ping, 10000);
    }
  }

  Object.assign(ED, {
    $,
    el,
    setText,
    icon,
    call,
    toast,
    hideToast,
    busy,
    fail,
    ask,
    openAbout,
    openDialog,
    closeDialog,
    isOpen,
    wireFrame,
    startPing,
  });
})();
