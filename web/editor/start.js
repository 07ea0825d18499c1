// Riddlehall editor, start-up: builds the theme tiles, wires every control, starts the ping, then
// asks the program for its state and opens the autosaved room (or the sample room), with the
// first-run terms over it when they were never accepted.

(function () {
  "use strict";

  ED.buildTiles();
  ED.wireFrame();
  ED.wireForm();
  ED.wireStations();
  ED.wireOutputs();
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
    })
    .catch(ED.fail);
})();
