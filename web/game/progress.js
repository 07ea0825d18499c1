// Riddlehall game page, the players' progress, kept in the browser's local storage (one record a
// team with teams).

(function () {
  "use strict";

  const P = PLAY;
  const S = P.st;
  const { MINUTES, N, STATIONS, TEAMS, TITLE, hintsOf, routeFor } = P;

  const STORE_KEY = "ez:" + EZ.hash(JSON.stringify(STATIONS.map((s) => s.check))) + TITLE;

  function fresh() {
    return { at: 0, started: 0, penalty: 0, hints: {}, letters: [], done: false, finishedAt: 0 };
  }

  function num(v) {
    return typeof v === "number" && Number.isFinite(v) && v >= 0;
  }

  // The members the game master's panel adds, each only once it is used: `paused` (when the clock
  // was paused), `held` (milliseconds spent paused before), `extra` (minutes added to the game's
  // time, or taken off), `noHints` and `noReveal`. A team game also keeps `team` (0-based).
  const EXTRA_MAX = 600;

  // A stored record is used only when every member has its proper type and range.
  function validRecord(p) {
    if (!p || typeof p !== "object" || Array.isArray(p)) return false;
    if (!Number.isInteger(p.at) || p.at < 0 || p.at > N) return false;
    if (!num(p.started) || !num(p.penalty) || !num(p.finishedAt)) return false;
    if (typeof p.done !== "boolean") return false;
    if (p.timeout !== undefined && typeof p.timeout !== "boolean") return false;
    if (p.paused !== undefined && !(num(p.paused) && p.paused > 0 && p.started > 0)) return false;
    if (p.held !== undefined && !num(p.held)) return false;
    if (p.extra !== undefined && !(Number.isInteger(p.extra) && Math.abs(p.extra) <= EXTRA_MAX && MINUTES + p.extra >= 1)) return false;
    for (const k of ["noHints", "noReveal"]) if (p[k] !== undefined && p[k] !== true) return false;
    for (const k of ["reveals", "skips"]) if (p[k] !== undefined && !(Number.isInteger(p[k]) && p[k] >= 0)) return false;
    if (TEAMS) {
      if (p.team === undefined ? p.started > 0 : !(Number.isInteger(p.team) && p.team >= 0 && p.team < TEAMS.length)) return false;
    } else if (p.team !== undefined) return false;
    if (!p.hints || typeof p.hints !== "object" || Array.isArray(p.hints)) return false;
    for (const k of Object.keys(p.hints)) if (!Number.isInteger(p.hints[k]) || p.hints[k] < 0) return false;
    if (!Array.isArray(p.letters)) return false;
    return p.letters.every((l) => l === null || typeof l === "string");
  }

  function storage() {
    try {
      return window.localStorage;
    } catch (e) {
      return null;
    }
  }

  // With teams, every team's game is kept under a key of its own, so that one device can host
  // the teams one after another, and the device remembers which team played last.
  function teamKey(t) {
    return STORE_KEY + "#" + t;
  }
  const NOW_KEY = STORE_KEY + "#now";

  function getItem(key) {
    try {
      return storage().getItem(key);
    } catch (e) {
      return null;
    }
  }

  function setItem(key, value) {
    try {
      if (value === null) storage().removeItem(key);
      else storage().setItem(key, value);
    } catch (e) {
      // storage full or switched off: play goes on without saving
    }
  }

  function read(key) {
    try {
      const p = JSON.parse(getItem(key));
      return validRecord(p) ? p : null;
    } catch (e) {
      return null;
    }
  }

  // The team's own kept game, null when it has none.
  function teamRecord(t) {
    const p = read(teamKey(t));
    return p && p.team === t ? p : null;
  }

  function load() {
    if (!TEAMS) return read(STORE_KEY) || fresh();
    // A game kept before each team had its own: it becomes its team's.
    const old = read(STORE_KEY);
    if (old && Number.isInteger(old.team)) {
      if (!teamRecord(old.team)) setItem(teamKey(old.team), JSON.stringify(old));
      setItem(NOW_KEY, String(old.team));
    }
    if (getItem(STORE_KEY) !== null) setItem(STORE_KEY, null);
    const now = getItem(NOW_KEY);
    const t = now !== null && /^[0-9]$/.test(now) ? Number(now) : -1;
    return (t >= 0 && t < TEAMS.length && teamRecord(t)) || fresh();
  }

  function save() {
    if (!TEAMS) return setItem(STORE_KEY, JSON.stringify(S.prog));
    if (!Number.isInteger(S.prog.team)) return;
    setItem(teamKey(S.prog.team), JSON.stringify(S.prog));
    setItem(NOW_KEY, String(S.prog.team));
  }

  S.prog = load();

  function opened(i) {
    return Math.min(S.prog.hints[String(i)] || 0, hintsOf(STATIONS[i]).length);
  }

  function team() {
    return TEAMS && Number.isInteger(S.prog.team) ? S.prog.team : 0;
  }

  let routeCache = { team: -1, route: [] };
  function route() {
    if (routeCache.team !== team()) routeCache = { team: team(), route: routeFor(team()) };
    return routeCache.route;
  }

  // The index (in STATIONS) of the k-th station of this team's route.
  function stationAt(k) {
    return route()[k] - 1;
  }

  function collect(piece) {
    for (const letter of piece) {
      const i = S.prog.letters.indexOf(null);
      if (i >= 0) S.prog.letters[i] = letter;
      else S.prog.letters.push(letter);
    }
  }

  function hintsUsed() {
    return Object.keys(S.prog.hints).reduce((sum, k) => sum + (Number(S.prog.hints[k]) || 0), 0);
  }

  Object.assign(P, { EXTRA_MAX, NOW_KEY, collect, fresh, hintsUsed, opened, save, setItem, stationAt, team, teamKey, teamRecord });
})();
