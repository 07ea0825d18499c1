// Riddlehall editor, start-up: builds the theme tiles, wires every control, starts the ping, then
// asks the program for its state and opens the autosaved room (or the sample room), with the
// first-run terms over it when they were never accepted.

(function () {
  "use strict";

  // The window opens at 1280 x 860; on a smaller screen it is brought within the screen's work
  // area, so that nothing (the toasts, the output buttons) sits beyond its edge.
  function fitScreen() {
    const sc = window.screen;
    if (!sc || !(sc.availWidth > 0) || !(sc.availHeight > 0)) return;
    const w = Math.min(window.outerWidth, sc.availWidth);
    const h = Math.min(window.outerHeight, sc.availHeight);
    if (w >= window.outerWidth && h >= window.outerHeight) return;
    try {
      const left = sc.availLeft || 0;
      const top = sc.availTop || 0;
      window.moveTo(left, top);
      window.resizeTo(w, h);
    } catch (e) {
      // a browser tab cannot be resized; it fits its own window
    }
  }

  fitScreen();
  ED.buildTiles();
  ED.wireFrame();
  ED.wireForm();
  ED.wireStations();
  ED.wireOutputs();
  ED.wireBoard();
  ED.wireReady();
  ED.wireImport();
  ED.startPing();

  ED.call("/api/state", {})
    .then((state) => {
      const draft = state && state.draft;
      if (draft && typeof draft === "object" && draft.room && typeof draft.room === "object") {
        ED.setRoom(draft.room, draft.id === undefined || draft.id === null ? "" : draft.id);
      } else {
        ED.setRoom(EZ.sample(), "");
      }
      if (!state || state.accepted !== true) ED.openAbout(true);
      // A sentence from the program about its own files (say, a damaged settings file kept aside):
      // shown once, until the organizer closes it.
      const notice = state && typeof state.notice === "string" ? state.notice.trim() : "";
      if (notice) ED.toast(notice, true, [], true);
    })
    .catch(ED.fail);
})();
