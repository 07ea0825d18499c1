// Riddlehall game page, the overlay: short messages, the key cards and the game master's panel over
// the page.

(function () {
  "use strict";

  const P = PLAY;
  const S = P.st;
  const { attrs, button, el, nextId } = P;

  // The overlay: short messages and the key cards.
  const overlay = el("div", "overlay");
  overlay.hidden = true;
  const ovCard = attrs(el("div", "ov-card"), { role: "dialog", "aria-modal": "true" });
  const ovClose = button("close", "×", () => closeOverlay());
  ovClose.setAttribute("aria-label", "סגירה");
  const ovBody = el("div", "ov-body");
  ovCard.append(ovClose, ovBody);
  overlay.appendChild(ovCard);
  overlay.addEventListener("click", (e) => {
    if (e.target === overlay) closeOverlay();
  });

  let returnFocus = null;

  // While the overlay shows, the page behind it (the signature included) takes no focus, no
  // pointer and is hidden from screen readers.
  function behind(off) {
    for (const part of [P.app, P.sigBar]) {
      if (!part) continue;
      part.inert = off;
      if (off) part.setAttribute("aria-hidden", "true");
      else part.removeAttribute("aria-hidden");
    }
  }

  // Tab and Shift+Tab go round the overlay's own controls.
  function trapTab(e) {
    const items = Array.from(ovCard.querySelectorAll("button, [href], input, select, textarea, [tabindex]")).filter(
      (n) => !n.disabled && !n.hidden && n.tabIndex >= 0 && n.getClientRects().length > 0
    );
    if (!items.length) return;
    const first = items[0];
    const last = items[items.length - 1];
    const at = document.activeElement;
    if (e.shiftKey && (at === first || !ovCard.contains(at))) {
      e.preventDefault();
      last.focus();
    } else if (!e.shiftKey && (at === last || !ovCard.contains(at))) {
      e.preventDefault();
      first.focus();
    }
  }

  // Replaces the overlay's content; `then` runs once, whenever and however it closes.
  function openOverlay(content, then) {
    S.masterShown = false;
    ovBody.replaceChildren(...content);
    const heading = ovBody.querySelector("h2");
    if (heading) {
      if (!heading.id) heading.id = nextId("ov-title");
      ovCard.setAttribute("aria-labelledby", heading.id);
    } else {
      ovCard.removeAttribute("aria-labelledby");
    }
    if (then) S.waiting = then;
    if (overlay.hidden) {
      returnFocus = document.activeElement;
      overlay.hidden = false;
      behind(true);
    }
    ovCard.scrollTop = 0;
    ovClose.focus();
  }

  function closeOverlay() {
    if (overlay.hidden) return;
    S.masterShown = false;
    overlay.hidden = true;
    behind(false);
    if (returnFocus && returnFocus.isConnected && typeof returnFocus.focus === "function") returnFocus.focus();
    returnFocus = null;
    const then = S.waiting;
    S.waiting = null;
    if (then) then();
  }

  // `target` is a field, or a lock input (which knows where its focus goes).
  // Focus for a screen just shown: the answer field takes the keys, while the view stays where the
  // screen begins, so that players read the card (its picture too) from the top.
  function focusSoon(target, ms) {
    setTimeout(() => {
      if (!(target.node || target).isConnected || !overlay.hidden) return;
      const x = window.scrollX;
      const y = window.scrollY;
      target.focus();
      window.scrollTo(x, y);
    }, ms);
  }

  function focusGo(go) {
    setTimeout(() => {
      if (go.isConnected && !overlay.hidden) go.focus();
    }, 50);
  }

  // The overlay's own keys: Escape closes it, Tab stays inside it.
  function overlayKey(e) {
    if (overlay.hidden) return;
    if (e.key === "Escape") {
      e.preventDefault();
      closeOverlay();
    } else if (e.key === "Tab") {
      trapTab(e);
    }
  }

  Object.assign(P, { overlay, closeOverlay, focusGo, focusSoon, openOverlay, overlayKey });
})();
