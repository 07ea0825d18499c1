// Riddlehall game page, the game record (global PLAY, shared by the page's scripts).
//
// The host writes the game record into this page (and the live flag and token when it serves the
// page itself). PLAY holds what this script reads from the record, read defensively as a game file
// of any earlier version may hold anything; the page's state that several scripts change (PLAY.st);
// and the functions each script offers the others, which they call through PLAY.
var PLAY = (function () {
  "use strict";

  const GAME = __GAME__;
  const LIVE = "__LIVE__" !== "";
  const TOKEN = "__TOKEN__";

  const el = EZR.el;

  const G = GAME && typeof GAME === "object" ? GAME : {};
  const STATIONS = (Array.isArray(G.stations) ? G.stations : []).filter((s) => s && typeof s === "object");
  const N = STATIONS.length;
  const FINAL =
    G.final && typeof G.final === "object" && typeof G.final.check === "string"
      ? { letters: (Array.isArray(G.final.letters) ? G.final.letters : []).map(String), check: G.final.check, clue: text(G.final.clue), reveal: text(G.final.reveal) }
      : null;
  const TITLE = text(G.title).trim() || "חדר בריחה";
  const MINUTES = Number.isFinite(Number(G.minutes)) && Number(G.minutes) > 0 ? Number(G.minutes) : 45;
  const LEVEL = text(G.level);
  const THEME = text(G.theme);
  const MESSAGE = text(G.message);
  const KEYS = G.keys && typeof G.keys === "object" ? G.keys : {};
  // The key cards this game offers, in print order.
  const KEY_KINDS = EZR.keyKinds(KEYS);
  // A room played by several teams: each team has its own route through the stations.
  const TEAMS = Array.isArray(G.teams) && G.teams.length >= 2 ? G.teams.map((t, i) => teamOf(t, i)) : null;
  // The game master's code, kept only as a hash ("" = the panel opens without a code).
  const GM_CHECK = typeof G.gm === "string" ? G.gm : "";
  const NEXT_CARDS = G.nextCards === true;

  function text(v) {
    return v === undefined || v === null ? "" : String(v);
  }

  function hintsOf(st) {
    return Array.isArray(st.hints) ? st.hints : [];
  }

  function teamOf(t, i) {
    const name = t && typeof t === "object" ? text(t.name).trim() : "";
    // a game file made before teams had colours takes the team's colour by its place
    const c = t && typeof t === "object" && t.color && typeof t.color === "object" ? t.color : EZ.teamColor(i);
    return { name: name || "קבוצה " + (i + 1), color: { name: text(c.name), hex: text(c.hex), mark: text(c.mark) } };
  }

  // The stations in the order this team plays them (station numbers, 1-based); every station once.
  function routeFor(team) {
    const plain = STATIONS.map((s, i) => i + 1);
    if (!TEAMS) return plain;
    const r = EZ.routeOf(G, team);
    const ok = Array.isArray(r) && r.length === N && r.every((n) => Number.isInteger(n) && n >= 1 && n <= N) && new Set(r).size === N;
    return ok ? r.slice() : plain;
  }

  return {
    G, STATIONS, N, FINAL, TITLE, MINUTES, LEVEL, THEME, MESSAGE, KEYS, KEY_KINDS, TEAMS, GM_CHECK, NEXT_CARDS, LIVE, TOKEN,
    el, text, hintsOf, routeFor,
    // prog: the progress record; drawnLetters: the letters the slots show; waiting: what runs once
    // the overlay closes; masterShown: the overlay holds the game master's panel; masterIn: the
    // game master's code was typed on this page load
    st: { prog: null, drawnLetters: [], waiting: null, masterShown: false, masterIn: false },
  };
})();
