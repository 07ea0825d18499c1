// The editor builds the kit again after every edit, in the same page: each of those kits must be
// the kit a fresh engine builds from the same room, member for member, whatever the edits before
// it were (typing, undoing, retyping a station, moving one, a new seed, teams) and whatever the
// page did with the kits it got before.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { loadEngine, station, room } from "./load.mjs";

const dir = path.join(path.dirname(fileURLToPath(import.meta.url)), "fixtures");
const fixtures = fs.readdirSync(dir).filter((f) => f.endsWith(".json"));

// Equal in every member: the same keys in the same order, the same values (NaN, -0 and undefined
// told apart), arrays as arrays; prototypes aside, since each engine lives in a context of its own.
function same(a, b, where) {
  if (a === null || b === null || typeof a !== "object" || typeof b !== "object") {
    assert.ok(Object.is(a, b), `${where}: ${String(a)} against ${String(b)}`);
    return;
  }
  assert.equal(Array.isArray(a), Array.isArray(b), `${where}: an array against an object`);
  assert.deepEqual(Object.keys(a), Object.keys(b), `${where}: members`);
  for (const k of Object.keys(a)) same(a[k], b[k], `${where}.${k}`);
}

// mulberry32, so that every run makes the same edits.
function random(seed) {
  let a = seed;
  return () => {
    let t = (a = (a + 0x6d2b79f5) | 0);
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const LETTERS = "אבגדהוזחטיכלמנסעפצקרשת";

// A room with something of everything the fixtures lack: teams with a place of their own at every
// station, locks, more answers, next-envelope cards, the newer puzzle kinds.
function fullRoom(EZ) {
  const types = EZ.TYPE_ORDER;
  const stations = types.map((type, i) =>
    station(type, {
      title: "תחנה " + (i + 1),
      clue: type === "question" ? "כמה ימים?" : "",
      secret: type === "question" ? "" : "שמן זית",
      answer: type === "question" ? "8" : "",
      hide: "מתחת לשטיח " + i,
      hides: ["בארון", "", "במטבח"],
    })
  );
  Object.assign(stations[0], { lock: "choice", choices: ["שמונה", "שבעה", "תשעה"], right: 0 });
  Object.assign(stations[1], { lock: "color", combo: "rgb" });
  Object.assign(stations[2], { alts: ["פך", " שמן "] });
  return room(stations, { teams: ["אריות", "נמרים", "דובים"], nextCards: true, gm: "4321", finalWord: "חנוכה שמח", seed: 777 });
}

function edit(EZ, r, next) {
  const pick = (list) => list[Math.floor(next() * list.length)];
  const list = r.stations;
  const st = list.length ? pick(list) : null;
  const word = () => Array.from({ length: 1 + Math.floor(next() * 6) }, () => pick(LETTERS)).join("");
  const kinds = [
    // typing, and taking it back
    () => st && (st[pick(["title", "clue", "secret", "answer", "hide"])] += pick(LETTERS)),
    () => {
      const k = pick(["title", "clue", "secret", "answer", "hide"]);
      if (st) st[k] = String(st[k] ?? "").slice(0, -1);
    },
    () => st && (st.secret = word() + " " + word()),
    () => st && (st.hints = [word(), next() < 0.5 ? "" : word()]),
    () => st && (st.type = pick(EZ.TYPE_ORDER)),
    () => st && Object.assign(st, pick([
      { lock: "number", answer: String(Math.floor(next() * 9999)) },
      { lock: "direction", combo: "udlr".slice(0, 1 + Math.floor(next() * 4)) },
      { lock: "choice", choices: [word(), word(), word()], right: Math.floor(next() * 3) },
      { lock: "pattern", combo: "1593" },
      { lock: "word", answer: word() },
      { lock: "" },
    ])),
    () => st && (st.alts = next() < 0.3 ? [] : [word(), word()]),
    () => st && (st.hides = Array.from({ length: 1 + Math.floor(next() * 8) }, () => (next() < 0.3 ? "" : word()))),
    () => st && Object.assign(st, pick([{ pieces: pick([6, 9, 12]) }, { art: pick(Object.keys(EZ.THEMES)) }, { shift: String(1 + Math.floor(next() * 21)) }])),
    // what a file can bring that the editor never writes
    () => st && Object.assign(st, pick([{ answer: 36 }, { clue: null }, { extra: undefined }, { right: 1.5 }, { hints: ["", , "x"] }, { shift: -0 }])),
    // the room's own members
    () => (r.seed = next() < 0.1 ? pick([NaN, "12", -0]) : Math.floor(next() * 1e9)),
    () => (r.level = pick(["easy", "medium", "hard"])),
    () => (r.theme = pick(Object.keys(EZ.THEMES))),
    () => (r.finalWord = next() < 0.2 ? "" : word() + " " + word()),
    () => (r.nextCards = !r.nextCards),
    () => {
      const n = pick([0, 2, 3, 8]);
      if (n) r.teams = Array.from({ length: n }, (_, t) => (t % 2 ? "" : word()));
      else delete r.teams;
    },
    // stations moved, taken out, copied
    () => {
      if (list.length < 2) return;
      const i = Math.floor(next() * list.length);
      const j = Math.floor(next() * list.length);
      [list[i], list[j]] = [list[j], list[i]];
    },
    () => list.length > 1 && list.splice(Math.floor(next() * list.length), 1),
    () => st && list.length < 20 && list.push(structuredClone(st)),
  ];
  pick(kinds)();
}

// The page may keep, change or send on a kit it got; the next kit must not care.
function scribble(kit) {
  for (const st of kit.stations) {
    st.hints.push("שונה");
    st.piece.push("א");
    st.show.kind = "changed";
    if (st.lock) st.lock.kind = "changed";
  }
  for (const t of kit.teams || []) for (const show of t.shows) show.kind = "changed";
}

test("every kit built after an edit is the kit a fresh engine builds of the room", () => {
  const EZ = loadEngine();
  const rooms = fixtures.map((f) => [f, JSON.parse(fs.readFileSync(path.join(dir, f), "utf8")).room]);
  rooms.push(["a room with teams and locks", fullRoom(EZ)]);
  for (const [name, start] of rooms) {
    const next = random(name.length * 7919);
    const r = structuredClone(start);
    for (let step = 0; step < 150; step++) {
      edit(EZ, r, next);
      const kit = EZ.build(r);
      same(kit, loadEngine().build(structuredClone(r)), `${name}, edit ${step + 1}`);
      // a second build of the unchanged room takes everything again
      same(EZ.build(r), kit, `${name}, edit ${step + 1}, built again`);
      scribble(kit);
    }
  }
});
