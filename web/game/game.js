// Riddlehall game page: plays one escape room on screen.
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
(function () {
  "use strict";

  const GAME = __GAME__;
  const LIVE = "__LIVE__" !== "";
  const TOKEN = "__TOKEN__";

  const el = EZR.el;
  const MAKER = "https://orvalim.com"; // the maker web address, as in the print credit line

  // ------------------------------------------------------------------ the game record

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
  const KEY_KINDS = ["atbash", "numbers", "gematria"].filter((k) => KEYS[k] === true);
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

  // ------------------------------------------------------------------ colours

  const FALLBACK = { a: "#1d4fb8", b: "#0b1d49", c: "#f0c04f", soft: "#eaf0ff" };

  function rgbOf(hex) {
    let h = String(hex).trim().replace(/^#/, "");
    if (/^[0-9a-f]{3}$/i.test(h)) h = h.replace(/./g, "$&$&");
    if (!/^[0-9a-f]{6}$/i.test(h)) return null;
    return [0, 2, 4].map((i) => parseInt(h.slice(i, i + 2), 16));
  }
  function hexOf(rgb) {
    return "#" + rgb.map((v) => Math.max(0, Math.min(255, Math.round(v))).toString(16).padStart(2, "0")).join("");
  }
  // w of the first colour, 1 − w of the second
  function mix(c1, c2, w) {
    const x = rgbOf(c1);
    const y = rgbOf(c2);
    return hexOf(x.map((v, i) => v * w + y[i] * (1 - w)));
  }
  function alpha(c, a) {
    return "rgba(" + rgbOf(c).join(", ") + ", " + a + ")";
  }
  function luminance(c) {
    const [r, g, b] = rgbOf(c).map((v) => {
      v /= 255;
      return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4);
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  }
  function contrast(c1, c2) {
    const l1 = luminance(c1);
    const l2 = luminance(c2);
    return (Math.max(l1, l2) + 0.05) / (Math.min(l1, l2) + 0.05);
  }
  // The colour itself when it reads well on the background, else the least darkened form that does.
  function readable(c, bg, min) {
    let out = c;
    for (let k = 0.95; contrast(out, bg) < min && k > 0; k -= 0.05) out = mix(c, "#000000", k);
    return out;
  }

  const COLORS = (function () {
    const src = G.colors && typeof G.colors === "object" ? G.colors : {};
    const out = {};
    for (const k of Object.keys(FALLBACK)) out[k] = rgbOf(src[k]) ? hexOf(rgbOf(src[k])) : FALLBACK[k];
    return out;
  })();

  function applyTheme() {
    const { a, b, c, soft } = COLORS;
    const night = mix(b, "#000000", 0.8);
    const vars = {
      "--a": a,
      "--b": b,
      "--c": c,
      "--soft": soft,
      "--ink": b,
      "--gold": c,
      "--night": night,
      "--night88": alpha(night, 0.88),
      "--line": alpha(c, 0.3),
      "--glow": alpha(a, 0.7),
      "--gold25": alpha(c, 0.25),
      "--gold12": alpha(c, 0.12),
      // The type line's darkened gold, and the hint label, held readable on the card.
      "--goldtext": readable(mix(c, "#7a4d00", 0.7), soft, 4.6),
      "--hintlabel": readable("#9a6a12", "#fff8e1", 4.6),
    };
    const root = document.documentElement.style;
    for (const k of Object.keys(vars)) root.setProperty(k, vars[k]);
    document.title = TITLE + " · חדר בריחה";
  }

  // ------------------------------------------------------------------ progress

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
    if (!TEAMS) return setItem(STORE_KEY, JSON.stringify(prog));
    if (!Number.isInteger(prog.team)) return;
    setItem(teamKey(prog.team), JSON.stringify(prog));
    setItem(NOW_KEY, String(prog.team));
  }

  let prog = load();

  function opened(i) {
    return Math.min(prog.hints[String(i)] || 0, hintsOf(STATIONS[i]).length);
  }

  function team() {
    return TEAMS && Number.isInteger(prog.team) ? prog.team : 0;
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

  // ------------------------------------------------------------------ sounds

  const SOUNDS = {
    success: { notes: [523, 659, 784, 1046], wave: "sine", len: 0.5, gap: 0.09, level: 0.15 },
    failure: { notes: [180, 140], wave: "square", len: 0.25, gap: 0.12, level: 0.07 },
    victory: { notes: [523, 659, 784, 1046, 784, 1046, 1318], wave: "triangle", len: 0.6, gap: 0.13, level: 0.14 },
    hint: { notes: [880, 1175], wave: "sine", len: 0.3, gap: 0.08, level: 0.08 },
  };
  let audio = null;
  let soundOn = true;

  function play(name) {
    if (!soundOn) return;
    try {
      if (!audio) {
        const AC = window.AudioContext || window.webkitAudioContext;
        if (!AC) return;
        audio = new AC();
      }
      if (audio.state === "suspended") {
        const p = audio.resume();
        if (p && p.catch) p.catch(() => {});
      }
      const s = SOUNDS[name];
      const start = audio.currentTime + 0.01;
      s.notes.forEach((hz, i) => {
        const t = start + i * s.gap;
        const osc = audio.createOscillator();
        const vol = audio.createGain();
        osc.type = s.wave;
        osc.frequency.setValueAtTime(hz, t);
        vol.gain.setValueAtTime(0, t);
        vol.gain.linearRampToValueAtTime(s.level, t + 0.02);
        vol.gain.exponentialRampToValueAtTime(0.001, t + s.len);
        osc.connect(vol);
        vol.connect(audio.destination);
        osc.start(t);
        osc.stop(t + s.len + 0.05);
      });
    } catch (e) {
      // no sound on this machine
    }
  }

  // ------------------------------------------------------------------ confetti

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

  // ------------------------------------------------------------------ small builders

  function attrs(node, map) {
    for (const k of Object.keys(map)) node.setAttribute(k, map[k]);
    return node;
  }

  function button(cls, caption, onClick) {
    const b = el("button", cls, caption);
    b.type = "button";
    if (onClick) b.addEventListener("click", onClick);
    return b;
  }

  function art(cls) {
    const box = el("div", "art" + (cls ? " " + cls : ""));
    box.setAttribute("aria-hidden", "true");
    box.innerHTML = typeof artSVG === "function" ? artSVG(THEME) : "";
    return box;
  }

  function tiles(letters, cls) {
    const row = el("div", "tiles");
    for (const l of letters) row.appendChild(el("span", cls || "tile", l));
    return row;
  }

  let uid = 0;
  function nextId(prefix) {
    uid++;
    return prefix + "-" + uid;
  }

  function shake(node) {
    node.classList.remove("shake");
    void node.offsetWidth; // restart the animation
    node.classList.add("shake");
  }

  // ------------------------------------------------------------------ layout

  const app = el("div", "app");
  const header = el("header", "bar");
  const headTitle = el("div", "bar-title", TITLE);
  const slots = attrs(el("div", "slots"), { role: "group", "aria-label": "האותיות שאספתם" });
  // The clock says what it shows: the time left, or the extra time once it has run out.
  const clockLabel = el("span", "clock-label", "נשארו");
  const clockTime = el("span", "clock-time", "00:00");
  const clock = attrs(el("div", "clock"), { role: "timer" });
  clock.append(clockLabel, clockTime);
  const keysBtn = button("btn hbtn keys", "", openKeys);
  keysBtn.append(attrs(el("span", "keys-icon", "🗝️"), { "aria-hidden": "true" }), el("span", "keys-word", "מפתחות"));
  attrs(keysBtn, { "aria-haspopup": "dialog", "aria-label": "מפתחות", title: "מפתחות" });
  keysBtn.hidden = KEY_KINDS.length === 0;
  // The header's icons are drawn (icon.css masks), so every platform shows them.
  const soundBtn = button("btn hbtn icon", "", toggleSound);
  soundBtn.append(attrs(el("span", "ico ico-sound"), { "aria-hidden": "true" }));
  attrs(soundBtn, { title: "צלילים", "aria-label": "צלילים", "aria-pressed": "true" });
  const fullBtn = button("btn hbtn icon", "", toggleFull);
  fullBtn.append(attrs(el("span", "ico ico-full"), { "aria-hidden": "true" }));
  attrs(fullBtn, { title: "מסך מלא", "aria-label": "מסך מלא" });
  fullBtn.hidden = document.fullscreenEnabled === false; // e.g. a phone's browser that has no full screen
  // The game master's panel: a quiet button at the end of the row, for the adult in the room.
  const masterBtn = button("btn hbtn icon master", "", openMaster);
  masterBtn.append(attrs(el("span", "ico ico-master"), { "aria-hidden": "true" }));
  attrs(masterBtn, { title: "מנהל המשחק", "aria-label": "מנהל המשחק", "aria-haspopup": "dialog" });
  const tools = el("div", "bar-tools");
  tools.append(clock, keysBtn, soundBtn, fullBtn, masterBtn);
  // The team playing now, in its colour with its mark and the colour's name, as on its envelopes.
  const teamBadge = el("div", "bar-team");
  teamBadge.hidden = true;
  header.append(headTitle, teamBadge, slots, tools);

  // A team's chip: its mark on its colour, then the colour's name and the team's name.
  function teamChip(t, cls) {
    const c = TEAMS[t].color;
    const chip = el("span", "team-chip" + (cls ? " " + cls : ""));
    const dot = attrs(el("span", "team-dot", c.mark), { "aria-hidden": "true" });
    dot.style.setProperty("--team", c.hex);
    chip.append(dot, el("span", "team-name", TEAMS[t].name), " ", el("span", "team-color", c.name));
    return chip;
  }

  function drawTeamBadge() {
    const on = !!TEAMS && Number.isInteger(prog.team);
    teamBadge.hidden = !on;
    teamBadge.replaceChildren(...(on ? [teamChip(prog.team)] : []));
  }

  const bars = attrs(el("div", "bars"), { "aria-hidden": "true" });
  const main = el("main", "column");
  // Over a paused game: the players see why nothing answers.
  const pauseNote = attrs(el("div", "pause-note"), { role: "status" });
  const pauseWords = el("span", "pause-words");
  pauseNote.append(attrs(el("span", "pause-icon", "⏸"), { "aria-hidden": "true" }), pauseWords);
  pauseNote.hidden = true;
  main.appendChild(pauseNote);
  const screens = {
    start: el("section", "screen screen--start"),
    station: el("section", "screen screen--station"),
    final: el("section", "screen screen--final"),
    win: el("section", "screen screen--win"),
  };
  for (const k of Object.keys(screens)) {
    screens[k].hidden = true;
    main.appendChild(screens[k]);
  }
  app.append(header, bars, main);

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

  function signature() {
    const bar = el("footer", "sig-bar");
    const link = attrs(el("a", "sig"), {
      href: MAKER,
      target: "_blank",
      rel: "noopener noreferrer",
      "aria-label": "נבנה על ידי Orvalim. לכל המערכות החינמיות",
    });
    sigBar = bar;
    const img = attrs(el("img", "sig-logo"), { src: "__EMBLEM__", alt: "", width: "30", height: "30" });
    // The spaces between the parts keep the visible words the same as the link's spoken name.
    link.append(el("span", "sig-by", "נבנה על ידי"), " ", attrs(el("span", "sig-div"), { "aria-hidden": "true" }), img, el("b", "sig-name", "Orvalim"), " ", el("span", "sig-more", "לכל המערכות"));
    bar.appendChild(link);
    return bar;
  }

  // ------------------------------------------------------------------ overlay

  let waiting = null; // the continuation after a solved station
  let masterShown = false; // the overlay holds the game master's panel
  let returnFocus = null;
  let sigBar = null;

  // While the overlay shows, the page behind it (the signature included) takes no focus, no
  // pointer and is hidden from screen readers.
  function behind(off) {
    for (const part of [app, sigBar]) {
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
    masterShown = false;
    ovBody.replaceChildren(...content);
    const heading = ovBody.querySelector("h2");
    if (heading) {
      if (!heading.id) heading.id = nextId("ov-title");
      ovCard.setAttribute("aria-labelledby", heading.id);
    } else {
      ovCard.removeAttribute("aria-labelledby");
    }
    if (then) waiting = then;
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
    masterShown = false;
    overlay.hidden = true;
    behind(false);
    if (returnFocus && returnFocus.isConnected && typeof returnFocus.focus === "function") returnFocus.focus();
    returnFocus = null;
    const then = waiting;
    waiting = null;
    if (then) then();
  }

  function actionsOf(...buttons) {
    const row = el("div", "ov-actions");
    row.append(...buttons);
    return row;
  }

  function bigEmoji(e) {
    return attrs(el("div", "big-emoji", e), { "aria-hidden": "true" });
  }

  function openKeys() {
    const cards = el("div", "keycards");
    for (const k of KEY_KINDS) cards.appendChild(EZR.key(k));
    openOverlay([el("h2", "ov-title", "🗝️ כרטיסי מפתח"), cards]);
  }

  // ------------------------------------------------------------------ header controls

  function toggleSound() {
    soundOn = !soundOn;
    soundBtn.classList.toggle("off", !soundOn);
    soundBtn.setAttribute("aria-pressed", String(soundOn));
  }

  function toggleFull() {
    try {
      const p = document.fullscreenElement ? document.exitFullscreen() : document.documentElement.requestFullscreen();
      if (p && p.catch) p.catch(() => {});
    } catch (e) {
      // full screen not allowed here
    }
  }

  // ------------------------------------------------------------------ clock

  let ticking = 0;

  // Time spent paused does not count; a paused clock stands at the moment it was paused.
  function elapsed() {
    if (!prog.started) return prog.penalty * 60;
    const end = prog.done && prog.finishedAt ? prog.finishedAt : prog.paused || Date.now();
    return (end - prog.started - (prog.held || 0)) / 1000 + prog.penalty * 60;
  }

  // The game's minutes, with what the game master added or took off.
  function limit() {
    return MINUTES + (prog.extra || 0);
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
    const left = prog.started ? remaining() : limit() * 60;
    const over = left < 0;
    const paused = !!prog.paused && !prog.done;
    clockLabel.textContent = paused ? "בהפסקה" : over ? "זמן נוסף" : "נשארו";
    clockTime.textContent = prog.started ? clockText() : "00:00";
    clock.setAttribute("aria-label", (paused ? "המשחק בהפסקה, " : "") + (over ? "זמן נוסף " : "הזמן שנשאר ") + clockTime.textContent);
    clock.classList.toggle("over", over);
    clock.classList.toggle("paused", paused);
    clock.classList.toggle("low", prog.started && !prog.done && !paused && left < 300);
  }

  function tick() {
    drawClock();
    // The message waits while the game master's panel is open.
    if (prog.started && !prog.done && !prog.timeout && !prog.paused && !masterShown && remaining() < 0) timeUp();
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
    prog.timeout = true;
    save();
    play("failure");
    const go = button("btn gold", "ממשיכים!", () => closeOverlay());
    openOverlay([
      bigEmoji("⌛"),
      el("h2", "ov-title", "הזמן נגמר!"),
      el("p", "ov-text", "אבל אפשר להמשיך ולסיים את החדר. השעון ימשיך לספור את הזמן הנוסף."),
      actionsOf(go),
    ]);
  }

  // ------------------------------------------------------------------ slots and bars

  let drawnLetters = [];

  function drawSlots() {
    const count = FINAL ? Math.max(FINAL.letters.length, prog.letters.length) : 0;
    const nodes = [];
    for (let i = 0; i < count; i++) {
      const l = prog.letters[i];
      if (typeof l === "string" && l) {
        const s = el("span", "slot filled" + (drawnLetters[i] === l ? "" : " pop"), l);
        nodes.push(s);
      } else {
        nodes.push(attrs(el("span", "slot"), { "aria-hidden": "true" }));
      }
    }
    slots.replaceChildren(...nodes);
    slots.hidden = count === 0;
    drawnLetters = prog.letters.slice();
  }

  function drawBars() {
    const nodes = [];
    for (let i = 0; i < N; i++) nodes.push(el("span", "pbar" + (i < prog.at ? " solved" : i === prog.at ? " current" : "")));
    if (FINAL) nodes.push(el("span", "pbar final" + (prog.done ? " solved" : prog.at >= N ? " current" : "")));
    bars.replaceChildren(...nodes);
  }

  function collect(piece) {
    for (const letter of piece) {
      const i = prog.letters.indexOf(null);
      if (i >= 0) prog.letters[i] = letter;
      else prog.letters.push(letter);
    }
  }

  // ------------------------------------------------------------------ screens

  function showScreen(name, content) {
    for (const k of Object.keys(screens)) {
      screens[k].hidden = k !== name;
      if (k !== name) screens[k].replaceChildren();
    }
    screens[name].replaceChildren(content);
    header.hidden = name === "start";
    bars.hidden = name === "start" || name === "win";
    drawBars();
    drawPause();
    window.scrollTo(0, 0);
  }

  // A paused game shows its note over the station, whose answer takes nothing meanwhile.
  function drawPause() {
    const on = !!prog.paused && !prog.done;
    pauseNote.hidden = !on || (screens.station.hidden && screens.final.hidden);
    pauseWords.textContent = on ? "המשחק בהפסקה" : "";
    for (const k of ["station", "final"]) {
      screens[k].inert = on;
      screens[k].classList.toggle("held", on);
    }
    drawClock();
  }

  function card(extra) {
    return el("div", "card" + (extra ? " " + extra : ""));
  }

  function startScreen() {
    stopClock();
    const c = card("card--start");
    c.appendChild(art("art-big"));
    c.appendChild(el("h1", "card-title", TITLE));
    c.appendChild(el("p", "meta", "חדר בריחה · " + N + " תחנות · " + MINUTES + " דקות"));
    const story = text(G.story).trim();
    const goal = text(G.goal).trim();
    if (story) c.appendChild(el("p", "story", story));
    if (goal) c.appendChild(el("p", "goal", goal));
    // A game the game master paused stays paused over a reload: the start screen says so.
    if (prog.paused && !prog.done) {
      const note = attrs(el("p", "start-pause"), { role: "status" });
      note.append(attrs(el("span", "pause-icon", "⏸"), { "aria-hidden": "true" }), el("span", "pause-words", "המשחק בהפסקה: השעון עומד עד שמנהל המשחק ימשיך אותו."));
      c.appendChild(note);
    }
    const actions = el("div", "actions");
    const resume = prog.started && !prog.done;
    drawTeamBadge();
    if (TEAMS && !prog.started) {
      // A team game starts by naming the team, which sets its route; a team that has a game
      // kept on this device goes on with it.
      const choose = attrs(el("div", "teams"), { role: "group" });
      const ask = el("h2", "teams-title", "איזו קבוצה אתם?");
      ask.id = nextId("teams");
      choose.setAttribute("aria-labelledby", ask.id);
      const list = el("div", "team-list");
      TEAMS.forEach((t, i) => {
        const kept = teamRecord(i);
        const b = button("btn gold team-btn", "", () => begin(i));
        b.append(teamChip(i));
        if (kept) b.append(el("span", "team-state", kept.done ? "✓ סיימה" : "באמצע המשחק"));
        list.appendChild(b);
      });
      choose.append(ask, list);
      c.appendChild(choose);
    } else {
      if (TEAMS) {
        const line = el("p", "team-line", "הקבוצה: ");
        line.append(teamChip(team()));
        c.appendChild(line);
      }
      actions.appendChild(button("btn gold big", resume ? "▶ ממשיכים מאיפה שעצרנו" : "▶ מתחילים!", () => begin()));
    }
    if (prog.started) actions.appendChild(button("btn", "↺ התחלה מחדש", () => guarded(askRestart)));
    if (TEAMS && prog.started) actions.appendChild(button("btn team-other", "👥 קבוצה אחרת", otherTeam));
    if (actions.childNodes.length) c.appendChild(actions);
    showScreen("start", c);
  }

  function begin(teamIndex) {
    const kept = TEAMS && !prog.started && Number.isInteger(teamIndex) ? teamRecord(teamIndex) : null;
    if (kept) {
      prog = kept;
      drawnLetters = [];
      save();
    } else if (!prog.started) {
      if (TEAMS) prog.team = Number.isInteger(teamIndex) ? teamIndex : 0;
      prog.started = Date.now();
      prog.letters = FINAL ? FINAL.letters.map(() => null) : [];
      save();
    }
    continueGame();
  }

  // Starting over wipes the team's progress, so the page asks first; "no" is the safe default
  // (and from the game master's panel it goes back to the panel).
  function askRestart(back) {
    const yes = button("btn alert", "כן, להתחיל מחדש", () => {
      waiting = restart;
      closeOverlay();
    });
    const no = button("btn gold", "לא, חוזרים למשחק", () => (typeof back === "function" ? back() : closeOverlay()));
    openOverlay([
      bigEmoji("🔄"),
      el("h2", "ov-title", "להתחיל מחדש?"),
      el("p", "ov-text", "כל ההתקדמות של הקבוצה תימחק: התחנות שנפתרו, האותיות שנאספו והשעון. אי אפשר לבטל את זה."),
      actionsOf(no, yes),
    ]);
    no.focus();
  }

  function restart() {
    // with teams only this team's game is wiped; the others' stay on the device
    if (TEAMS && Number.isInteger(prog.team)) {
      setItem(teamKey(prog.team), null);
      setItem(NOW_KEY, null);
    }
    prog = fresh();
    save();
    drawnLetters = [];
    drawSlots();
    startScreen();
    const go = screens.start.querySelector(".btn.gold");
    if (go) go.focus();
  }

  // Another team takes the device: this team's game stays kept (its clock goes on, as when the
  // page is closed), and the start screen asks which team plays now.
  function otherTeam() {
    save();
    setItem(NOW_KEY, null);
    stopClock();
    prog = fresh();
    drawnLetters = [];
    drawSlots();
    drawPause();
    startScreen();
    const first = screens.start.querySelector(".team-btn");
    if (first) first.focus();
  }

  function hintsUsed() {
    return Object.keys(prog.hints).reduce((sum, k) => sum + (Number(prog.hints[k]) || 0), 0);
  }

  // The team's result as the code its teacher types into the class's board ("" without teams,
  // and in a game file made before result codes).
  function resultCode() {
    if (!TEAMS || !prog.started) return "";
    const code = EZ.resultCode(G, { team: team(), seconds: Math.round(elapsed()), hints: hintsUsed(), reveals: prog.reveals || 0, skips: prog.skips || 0 });
    return code ? code.slice(0, 5) + " " + code.slice(5) : "";
  }

  function continueGame() {
    drawTeamBadge();
    if (prog.done) return victory();
    startClock();
    drawSlots();
    if (prog.at >= N) return FINAL ? finalScreen() : victory();
    stationScreen();
  }

  // The answer form shared by the station and the final word.
  function answerForm(label, placeholder, numeric, onSubmit) {
    const form = el("form", "answer");
    form.noValidate = true;
    form.setAttribute("autocomplete", "off");
    const id = nextId("answer");
    const lab = el("label", "sr-only", label);
    lab.htmlFor = id;
    const input = attrs(el("input", "field"), {
      id,
      type: "text",
      placeholder,
      autocomplete: "off",
      autocorrect: "off",
      autocapitalize: "off",
      spellcheck: "false",
      enterkeyhint: "done",
      dir: "auto",
    });
    if (numeric) input.setAttribute("inputmode", "numeric");
    const submit = el("button", "btn gold check", "בדיקה ✓");
    submit.type = "submit";
    form.append(lab, input, submit);
    form.addEventListener("submit", (e) => {
      e.preventDefault();
      onSubmit(input.value);
    });
    return { form, input };
  }

  function messageLine() {
    return attrs(el("div", "msg"), { role: "status", "aria-live": "polite" });
  }

  function say(line, words, ok) {
    line.textContent = words;
    line.classList.toggle("ok", !!ok);
  }

  // `target` is a field, or a lock input (which knows where its focus goes).
  function focusSoon(target, ms) {
    setTimeout(() => {
      if ((target.node || target).isConnected && overlay.hidden) target.focus();
    }, ms);
  }

  // The station's ribbon: its own number, and with teams also how far along the route it is.
  function ribbonOf(i, st) {
    const n = Number.isInteger(st.n) ? st.n : i + 1;
    return TEAMS ? "תחנה " + n + " · " + (prog.at + 1) + " מתוך " + N : "תחנה " + n + " מתוך " + N;
  }

  // The puzzle this team draws at the station (teams get their own scrambles and grids).
  function showFor(i, st) {
    if (!TEAMS) return st;
    const show = EZ.showOf(G, team(), i + 1);
    return show && typeof show === "object" ? Object.assign({}, st, { show }) : st;
  }

  function stationScreen() {
    const i = stationAt(prog.at);
    const st = STATIONS[i];
    const hints = hintsOf(st);
    const c = card("card--station");
    c.appendChild(art("art-small"));
    c.appendChild(el("div", "ribbon", ribbonOf(i, st)));
    c.appendChild(el("h1", "card-title", text(st.title)));
    c.appendChild(el("div", "type-line", [text(st.icon), text(st.typeName)].filter(Boolean).join(" ")));
    if (text(st.how)) c.appendChild(el("p", "how", text(st.how)));
    if (text(st.clue).trim()) c.appendChild(el("div", "clue", text(st.clue)));
    const drawn = showFor(i, st);
    const kind = drawn.show && typeof drawn.show.kind === "string" && drawn.show.kind ? drawn.show.kind : "none";
    if (kind !== "none") {
      const puzzle = el("div", "puzzle");
      puzzle.appendChild(EZR.show(drawn));
      c.appendChild(puzzle);
    }
    if (LEVEL === "easy" && ["atbash", "numbers", "gematria"].indexOf(st.key) >= 0) {
      const keyBox = el("div", "keycards inline");
      keyBox.appendChild(EZR.key(st.key));
      c.appendChild(keyBox);
    }

    const msg = messageLine();
    let solved = false;
    // A team sees a choice's options in its own order; its pick is checked at the station's own.
    const order = TEAMS && st.lock && st.lock.kind === "choice" ? EZ.choicesOf(G, team(), i + 1) : null;
    const lock = GAMELOCK.make(order ? Object.assign({}, st.lock, { options: order }) : st.lock);
    let input = null;
    if (lock) {
      // A lock: its own input, checked as its combination's key.
      const form = el("form", "answer answer--lock");
      form.noValidate = true;
      const submit = el("button", "btn gold check", "בדיקה ✓");
      submit.type = "submit";
      form.append(lock.node, submit);
      form.addEventListener("submit", (e) => {
        e.preventDefault();
        if (solved || prog.paused) return;
        const value = lock.value();
        if (value === null) {
          say(msg, st.lock.kind === "choice" ? "בחרו אחת מהתשובות." : "עוד לא בחרתם כלום.");
          return lock.focus();
        }
        const key = order ? st.lock.options.indexOf(order[value]) : value;
        if (EZ.matches(EZ.lockKey(st.lock.kind, key), st.check)) {
          solved = true;
          return stationSolved(i);
        }
        wrong();
      });
      c.append(form, msg);
    } else {
      const typed = answerForm("התשובה", "התשובה שלכם", st.numeric === true, (value) => {
        if (solved || prog.paused) return;
        if (!value.trim()) return input.focus();
        if (EZ.accepts(st, value)) {
          solved = true;
          return stationSolved(i);
        }
        wrong();
        input.select();
      });
      input = typed.input;
      c.append(typed.form, msg);
    }

    function wrong() {
      play("failure");
      say(msg, "לא נכון. נסו שוב!");
      shake(c);
    }

    const toolRow = el("div", "tools");
    const hintBtn = button("btn soft", "", openHint);
    const revealBtn = button("btn soft", "🏳️ גלו לנו את התשובה (+3 דקות)", reveal);
    toolRow.append(hintBtn, revealBtn);
    const list = el("div", "hints");
    c.append(toolRow, list);

    function drawHints() {
      const n = opened(i);
      hintBtn.textContent = "💡 רמז (+1 דקה) · נשארו " + (hints.length - n);
      hintBtn.disabled = n >= hints.length;
      hintBtn.hidden = prog.noHints === true;
      // Without hints the reveal needs none of them first.
      revealBtn.hidden = prog.noReveal === true || (n < hints.length && prog.noHints !== true);
      for (let k = list.children.length; k < n; k++) {
        const h = el("div", "hint");
        h.append(el("b", "hint-label", "💡 רמז " + (k + 1) + ": "), el("span", "hint-text", EZ.unhide(hints[k])));
        list.appendChild(h);
      }
    }

    function openHint() {
      if (opened(i) >= hints.length || prog.noHints || prog.paused) return;
      prog.hints[String(i)] = opened(i) + 1;
      prog.penalty += 1;
      save();
      play("hint");
      drawClock();
      drawHints();
      if (hintBtn.disabled) revealBtn.focus();
    }

    function reveal() {
      if (prog.noReveal || prog.paused) return;
      prog.penalty += 3;
      if (TEAMS) prog.reveals = (prog.reveals || 0) + 1;
      save();
      const answer = EZ.unhide(st.reveal);
      if (lock) lock.set(answer);
      else input.value = answer;
      say(msg, "זו התשובה. לחצו \"בדיקה\" כדי להמשיך.", true);
      drawClock();
    }

    drawHints();
    showScreen("station", c);
    focusSoon(lock || input, 60);
  }

  function stationSolved(i) {
    const st = STATIONS[i];
    const piece = (Array.isArray(st.piece) ? st.piece : []).map(String);
    play("success");
    collect(piece);
    prog.at += 1;
    save();
    drawSlots();
    drawBars();
    confetti(40);
    const last = prog.at >= N;
    const caption = last ? (FINAL ? "לחידה האחרונה ←" : "לסיום ←") : "לתחנה הבאה ←";
    const go = button("btn gold big", caption, () => closeOverlay());
    const content = [bigEmoji("✅"), el("h2", "ov-title", "נכון! כל הכבוד!")];
    if (piece.length) {
      content.push(el("p", "ov-text", piece.length > 1 ? "קיבלתם אותיות סודיות:" : "קיבלתם אות סודית:"));
      content.push(tiles(piece, "tile tile--prize"));
    }
    const line = nextLine(i);
    if (line) content.push(el("p", "next-line", line));
    content.push(actionsOf(go));
    openOverlay(content, continueGame);
    focusGo(go);
  }

  // Where the next envelope waits, when the room hands out next-envelope cards.
  function nextLine(i) {
    return NEXT_CARDS ? text(EZ.nextLine(G, team(), i + 1)) : "";
  }

  function focusGo(go) {
    setTimeout(() => {
      if (go.isConnected && !overlay.hidden) go.focus();
    }, 50);
  }

  function finalScreen() {
    const c = card("card--final");
    c.appendChild(art("art-mid"));
    c.appendChild(el("div", "ribbon", "החידה האחרונה"));
    c.appendChild(el("h1", "card-title", "המילה הסודית"));
    c.appendChild(el("p", "how", "אספתם את כל האותיות! סדרו אותן, ותגלו את המילה הסודית."));
    if (FINAL.clue.trim()) c.appendChild(el("p", "final-clue", "רמז: " + FINAL.clue.trim()));
    c.appendChild(tiles(FINAL.letters, "tile tile--word"));
    const msg = messageLine();
    let solved = false;
    const { form, input } = answerForm("המילה הסודית", "המילה הסודית", false, (value) => {
      if (solved || prog.paused) return;
      if (EZ.matches(value, FINAL.check)) {
        solved = true;
        prog.done = true;
        prog.finishedAt = Date.now();
        if (remaining() < 0) prog.timeout = true;
        save();
        return victory();
      }
      play("failure");
      say(msg, "עוד לא. נסו לסדר אחרת!");
      shake(c);
      input.select();
    });
    const toolRow = el("div", "tools");
    toolRow.hidden = prog.noReveal === true;
    toolRow.appendChild(
      button("btn soft", "🏳️ גלו לנו את המילה (+3 דקות)", () => {
        if (prog.noReveal || prog.paused) return;
        prog.penalty += 3;
        if (TEAMS) prog.reveals = (prog.reveals || 0) + 1;
        save();
        input.value = EZ.unhide(FINAL.reveal);
        say(msg, "זו התשובה. לחצו \"בדיקה\" כדי להמשיך.", true);
        drawClock();
      })
    );
    c.append(form, msg, toolRow);
    showScreen("final", c);
    focusSoon(input, 60);
  }

  function victory() {
    if (!prog.done) {
      unpause();
      prog.done = true;
      prog.finishedAt = Date.now();
      if (remaining() < 0) prog.timeout = true;
      save();
    }
    stopClock();
    const c = card("card--win");
    c.appendChild(bigEmoji("🏆"));
    c.appendChild(el("h1", "card-title", "ברחתם!"));
    if (TEAMS) {
      const line = el("p", "win-team");
      line.append(el("b", "win-team-name", TEAMS[team()].name), " · ", attrs(el("span", "win-team-time", mmss(elapsed())), { dir: "ltr" }));
      c.appendChild(line);
    }
    const code = resultCode();
    if (code) {
      const box = el("div", "win-code");
      box.append(
        el("p", "win-code-label", "קוד התוצאה של הקבוצה"),
        attrs(el("p", "win-code-value", code), { dir: "ltr" }),
        el("p", "win-code-note", "תנו את הקוד למארגן, שיכניס אותו ל\"תוצאות הכיתה\".")
      );
      c.appendChild(box);
    }
    if (MESSAGE.trim()) c.appendChild(el("p", "story", MESSAGE.trim()));
    if (FINAL) {
      const word = el("div", "final-word");
      attrs(word, { role: "img", "aria-label": EZ.unhide(FINAL.reveal) });
      for (const w of EZ.words(EZ.unhide(FINAL.reveal))) {
        const t = tiles(Array.from(EZ.withFinals(w)), "tile tile--word");
        t.setAttribute("aria-hidden", "true");
        word.appendChild(t);
      }
      c.appendChild(word);
    }
    const late = prog.timeout === true || remaining() < 0;
    const results = el("div", "results");
    // The time taken and the time left always add up to the room's minutes; the header's clock
    // shows the same time left (or the extra time, with "+").
    const extra = prog.penalty > 0 ? (prog.penalty === 1 ? ", כולל דקת תוספת" : ", כולל " + prog.penalty + " דקות תוספת") : "";
    for (const [value, caption] of [
      [mmss(elapsed()), "הזמן שלכם" + extra],
      [clockText(), late ? "זמן נוסף" : "נשארו בשעון"],
      [String(hintsUsed()), "רמזים"],
      [late ? "עם זמן נוסף" : "בזמן!", "מתוך " + minutesText(limit())],
    ]) {
      const box = el("div", "result");
      box.append(el("div", "result-value", value), el("div", "result-caption", caption));
      results.appendChild(box);
    }
    c.appendChild(results);
    c.appendChild(art("art-big"));
    const actions = el("div", "actions");
    if (TEAMS) {
      // the result stays until the team itself plays again, after a question (and the game
      // master's code, when the room has one)
      actions.appendChild(button("btn gold big team-other", "👥 קבוצה אחרת", otherTeam));
      actions.appendChild(button("btn", "↺ לשחק שוב", () => guarded(askRestart)));
    } else actions.appendChild(button("btn gold big", "↺ לשחק שוב", () => (GM_CHECK && !masterIn ? guarded(askRestart) : restart())));
    c.appendChild(actions);
    showScreen("win", c);
    drawSlots();
    play("victory");
    confetti(220);
  }

  // ------------------------------------------------------------------ the game master's panel

  // Once the code is typed the panel opens freely until the page is closed; the code itself is
  // kept nowhere, so a reloaded page asks again.
  let masterIn = false;

  function openMaster() {
    guarded(masterPanel);
  }

  // What only the game master may do (the panel, and starting the game over wherever the button
  // is) waits for the code, once a page load, when the room has one.
  function guarded(then) {
    if (!GM_CHECK || masterIn) return then();
    const form = el("form", "answer gm-code");
    form.noValidate = true;
    form.setAttribute("autocomplete", "off");
    const id = nextId("gm");
    const lab = el("label", "gm-label", "קוד מנהל המשחק");
    lab.htmlFor = id;
    const input = attrs(el("input", "field"), { id, type: "password", inputmode: "numeric", autocomplete: "off", dir: "ltr", maxlength: "8" });
    const submit = el("button", "btn gold", "כניסה");
    submit.type = "submit";
    const msg = messageLine();
    form.append(lab, input, submit);
    // The check is slow on purpose (a tenth of a second through WebCrypto), so it is waited for.
    let checking = false;
    form.addEventListener("submit", (e) => {
      e.preventDefault();
      if (checking) return;
      if (!input.value.trim()) {
        say(msg, "הקוד שגוי.");
        return input.select();
      }
      checking = true;
      submit.disabled = true;
      EZ.slowMatches(input.value, GM_CHECK).then((right) => {
        checking = false;
        submit.disabled = false;
        if (right) {
          masterIn = true;
          return then();
        }
        say(msg, "הקוד שגוי.");
        input.select();
      });
    });
    openOverlay([el("h2", "ov-title", "מנהל המשחק"), form, msg]);
    masterShown = true;
    input.focus();
  }

  function unpause() {
    if (!prog.paused) return;
    prog.held = (prog.held || 0) + Math.max(0, Date.now() - prog.paused);
    delete prog.paused;
  }

  function playing() {
    return prog.started > 0 && !prog.done;
  }

  // The station or final word on screen is drawn again, so it follows what the panel changed.
  function redraw() {
    if (playing() && (!screens.station.hidden || !screens.final.hidden)) continueGame();
  }

  function masterPanel() {
    const status = attrs(el("p", "gm-status"), { "aria-live": "polite" });
    const codeLine = el("p", "gm-result");
    const pauseBtn = button("btn gold gm-pause", "", () => {
      if (!playing()) return;
      if (prog.paused) unpause();
      else prog.paused = Date.now();
      save();
      drawPause();
      refresh();
    });

    const minutes = el("div", "gm-row");
    const minutesLabel = el("span", "gm-minutes");
    minutesLabel.id = nextId("gm-minutes");
    const steps = [
      [-5, "−5", "להוריד 5 דקות"],
      [-1, "−1", "להוריד דקה"],
      [1, "+1", "להוסיף דקה"],
      [5, "+5", "להוסיף 5 דקות"],
    ].map(([by, caption, name]) => {
      // The sign shows; the words are what a screen reader says.
      const b = button("btn gm-step", "", () => addMinutes(by));
      b.append(attrs(el("span", "", caption), { "aria-hidden": "true", dir: "ltr" }), el("span", "sr-only", name));
      b.dataset.by = String(by);
      return b;
    });
    const stepRow = attrs(el("div", "gm-steps"), { role: "group", "aria-labelledby": minutesLabel.id, dir: "ltr" });
    stepRow.append(...steps);
    minutes.append(minutesLabel, stepRow);

    const skipBtn = button("btn gm-skip", "⏭ דילוג על התחנה (+3 דקות)", skip);

    const toggles = el("div", "gm-toggles");
    const hintsBox = toggle("רמזים", prog.noHints !== true, (on) => setOff("noHints", !on));
    const revealBox = toggle("כפתור גילוי התשובה", prog.noReveal !== true, (on) => setOff("noReveal", !on));
    toggles.append(hintsBox, revealBox);

    const restartBtn = button("btn alert gm-restart", "↺ התחלה מחדש", () => askRestart(masterPanel));
    const back = button("btn gold", "חזרה למשחק", () => closeOverlay());

    function toggle(caption, on, onChange) {
      const label = el("label", "gm-toggle");
      const box = attrs(el("input"), { type: "checkbox" });
      box.checked = on;
      box.addEventListener("change", () => onChange(box.checked));
      label.append(box, el("span", "", caption));
      return label;
    }

    function setOff(member, off) {
      if (off) prog[member] = true;
      else delete prog[member];
      save();
      redraw();
    }

    function addMinutes(by) {
      const next = (prog.extra || 0) + by;
      if (MINUTES + next < 1 || Math.abs(next) > EXTRA_MAX) return;
      if (next) prog.extra = next;
      else delete prog.extra;
      // Time given back after the end lets the message come again when it runs out anew.
      if (prog.timeout && playing() && remaining() >= 0) delete prog.timeout;
      save();
      drawClock();
      refresh();
    }

    function skip() {
      if (!playing()) return;
      prog.penalty += 3;
      if (TEAMS) prog.skips = (prog.skips || 0) + 1;
      if (prog.at < N) {
        const st = STATIONS[stationAt(prog.at)];
        collect((Array.isArray(st.piece) ? st.piece : []).map(String));
        prog.at += 1;
        save();
        drawSlots();
        continueGame();
      } else {
        save();
        victory();
      }
      refresh();
    }

    function refresh() {
      const left = remaining();
      let where = "המשחק עוד לא התחיל";
      if (prog.done) where = "המשחק הסתיים";
      else if (prog.started) {
        if (prog.at < N) {
          const i = stationAt(prog.at);
          where = ribbonOf(i, STATIONS[i]);
        } else where = "החידה האחרונה";
        where += " · " + (prog.paused ? "בהפסקה" : left < 0 ? "זמן נוסף" : "נשארו") + " " + clockText();
      }
      if (TEAMS && prog.started) where = TEAMS[team()].name + " · " + where;
      status.textContent = where;
      const code = resultCode();
      codeLine.hidden = !code;
      codeLine.textContent = code ? "קוד התוצאה עד עכשיו: " : "";
      if (code) codeLine.append(attrs(el("b", "gm-code-value", code), { dir: "ltr" }));
      pauseBtn.textContent = prog.paused ? "▶ המשך השעון" : "⏸ עצירת השעון";
      pauseBtn.setAttribute("aria-pressed", String(!!prog.paused));
      pauseBtn.disabled = skipBtn.disabled = !playing();
      minutesLabel.textContent = "זמן המשחק: " + minutesText(limit());
      for (const b of steps) {
        const next = (prog.extra || 0) + Number(b.dataset.by);
        b.disabled = MINUTES + next < 1 || Math.abs(next) > EXTRA_MAX;
      }
      skipBtn.textContent = prog.at >= N && FINAL ? "⏭ דילוג על המילה הסודית (+3 דקות)" : "⏭ דילוג על התחנה (+3 דקות)";
    }

    refresh();
    openOverlay([el("h2", "ov-title", "מנהל המשחק"), status, codeLine, actionsOf(pauseBtn), minutes, actionsOf(skipBtn), toggles, actionsOf(back, restartBtn)]);
    masterShown = true;
  }

  // ------------------------------------------------------------------ start

  function boot() {
    applyTheme();
    document.body.append(app, canvas, overlay, signature());
    fitCanvas();
    window.addEventListener("resize", fitCanvas);
    document.addEventListener("keydown", (e) => {
      if (overlay.hidden) return;
      if (e.key === "Escape") {
        e.preventDefault();
        closeOverlay();
      } else if (e.key === "Tab") {
        trapTab(e);
      }
    });
    drawSlots();
    startScreen();
    // Inside the program the page keeps it alive (the presence stream, and a ping every 10 s) and
    // says so when it has ended; the game file talks to nobody.
    if (LIVE && typeof ALIVE === "object") {
      ALIVE.hold(TOKEN, "game");
      setInterval(() => ALIVE.ping(TOKEN), 10000);
    }
  }

  boot();
})();
