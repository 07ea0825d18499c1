// The kit builder: the sample room, grid sizes, dealing the final word, defaults and bounds.
import { test } from "node:test";
import assert from "node:assert/strict";
import { EZ, plain, station, room, hebrew } from "./load.mjs";

const build = (r) => plain(EZ.build(r));

test("the sample room builds six complete stations with the expected answers and hints", () => {
  const kit = build(EZ.sample());
  assert.equal(kit.title, "הסוד של פך השמן");
  assert.equal(kit.problems, 0);
  assert.deepEqual(kit.keys, { atbash: true, numbers: true, gematria: true, grid: true });
  const want = [
    // answer, numeric, key, hints
    ["מכבים", false, "", ["יהודה היה אחד מהם.", "המילה מתחילה באות מ."]],
    ["פך שמן", false, "atbash", ["א הופכת ל-ת, ת הופכת ל-א. ב הופכת ל-ש, ש הופכת ל-ב. כך כל האותיות.", "התשובה מתחילה ב-פ."]],
    ["מודיעין", false, "numbers", ["השתמשו בכרטיס המפתח: לכל אות יש מספר. 1 הוא א, 22 הוא ת.", "התשובה מתחילה ב-מ."]],
    ["89", true, "gematria", ["המילה היא \"חנוכה\". עכשיו רק לחבר את ערכי האותיות."]],
    ["שמן זית", false, "", ["התחילו מהמשבצת הראשונה ברשימה: מחפשים את העמודה למעלה ואת השורה בצד.", "התשובה מתחילה ב-ש."]],
    ["36", true, "", ["ביום הראשון 1, בשני 2, בשלישי 3...", "התשובה מתחילה ב-3."]],
  ];
  assert.equal(kit.stations.length, 6);
  kit.stations.forEach((st, i) => {
    const [answer, numeric, key, hints] = want[i];
    assert.deepEqual([st.n, st.answer, st.numeric, st.key, st.hints, st.problem], [i + 1, answer, numeric, key, hints, ""], `station ${i + 1}`);
  });
  assert.deepEqual(kit.stations.map((st) => st.show.kind), ["scramble", "cipher", "numbers", "none", "grid", "none"]);
  assert.equal(kit.stations[1].show.text, "ול ביט");
  assert.deepEqual(kit.stations[2].show.groups, [[13, 6, 4, 10, 16, 10, 14]]);

  const scrambled = kit.stations[0].show.text;
  assert.notEqual(scrambled, "מכבימ");
  assert.deepEqual([...scrambled].sort(), [..."מכבימ"].sort());
});

test("the sample's letter grid hides שמן זית in a 6 by 6 square with a break after the third letter", () => {
  const g = build(EZ.sample()).stations[4].show.grid;
  assert.equal(g.size, 6);
  assert.equal(g.coords.length, 6);
  assert.deepEqual(g.breaks, [3]);
  const letters = g.coords.map((c) => g.cells[Number(c.slice(1)) - 1][g.cols.indexOf(c[0])]).join("");
  assert.equal(letters, "שמנזית");
});

test("the sample's final word is mixed and dealt one letter to each station", () => {
  const kit = build(EZ.sample());
  assert.deepEqual(kit.final.word, "נס גדול");
  assert.equal(kit.final.clue, "מה היה שם?");
  assert.deepEqual([...kit.final.letters].sort(), [..."נסגדול"].sort());
  assert.deepEqual(kit.stations.map((st) => st.piece.length), [1, 1, 1, 1, 1, 1]);
  assert.deepEqual(kit.stations.flatMap((st) => st.piece), kit.final.letters);
});

test("sample is the same room on every call, and a fresh copy each time", () => {
  const a = EZ.sample();
  const b = EZ.sample();
  assert.notEqual(a, b);
  assert.deepEqual(build(a), build(b));
  a.stations[0].secret = "שונה";
  a.stations.push(station("question"));
  assert.deepEqual(plain(EZ.sample()), plain(b));
  assert.ok(Number.isInteger(b.seed) && b.seed >= 0 && b.seed <= 999999999);
  assert.deepEqual(plain(b).stations.map((st) => st.hints.length), [2, 2, 2, 2, 2, 2]);
});

test("the kit and its stations carry their members in order", () => {
  const kit = build(EZ.sample());
  assert.deepEqual(Object.keys(kit), [
    "title", "theme", "colors", "level", "story", "goal", "minutes", "players", "stations", "final", "message", "keys", "problems",
  ]);
  assert.deepEqual(Object.keys(kit.stations[0]), [
    "n", "type", "typeName", "icon", "title", "how", "clue", "show", "key", "answer", "numeric", "hints", "hide", "piece", "problem",
  ]);
  assert.deepEqual(Object.keys(kit.stations[4].show.grid), ["size", "cells", "cols", "coords", "breaks"]);
  assert.deepEqual(Object.keys(kit.final), ["letters", "word", "clue"]);
  assert.deepEqual(kit.colors, plain(EZ.THEMES.chanukah));
});

test("grid sizes follow the level and the number of hidden letters", () => {
  const cases = [
    // level, letters, size
    ["easy", 1, 5], ["easy", 12, 5], ["easy", 13, 6], ["easy", 18, 6], ["easy", 19, 7], ["easy", 24, 7],
    ["medium", 6, 6], ["medium", 18, 6], ["medium", 19, 7], ["medium", 24, 7],
    ["hard", 1, 8], ["hard", 24, 8],
    [undefined, 18, 6], ["", 19, 7], ["אחר", 10, 6],
    ["easy", 50, 10], // too long to be ready, but still drawn
  ];
  for (const [level, n, size] of cases) {
    const kit = build(room([station("grid", { secret: hebrew(n) })], { level }));
    assert.equal(kit.stations[0].show.grid.size, size, `${level} with ${n} letters`);
    assert.equal(kit.stations[0].show.grid.coords.length, n);
  }
});

test("the final word is dealt in runs over the stations", () => {
  const q = (i) => station("question", { clue: "?", answer: String(i) });
  const cases = [
    // final word, stations, letters per station
    ["אבגדהוזח", 3, [3, 3, 2]],
    ["אבג", 6, [1, 0, 1, 0, 1, 0]],
    ["נס גדול", 6, [1, 1, 1, 1, 1, 1]],
    ["אב", 1, [2]],
    ["שָׁלוֹם!", 2, [2, 2]],
  ];
  for (const [word, count, runs] of cases) {
    const kit = build(room(Array.from({ length: count }, (_, i) => q(i)), { finalWord: word }));
    assert.deepEqual(kit.stations.map((st) => st.piece.length), runs, word);
    assert.deepEqual(kit.stations.flatMap((st) => st.piece), kit.final.letters, word);
    for (const letter of kit.final.letters) assert.ok(EZ.LETTERS.includes(letter), `${letter} is regular`);
  }
  // No stations: the letters are mixed and dealt to nobody.
  const bare = build(room([], { finalWord: "מנורה" }));
  assert.deepEqual(bare.stations, []);
  assert.deepEqual([...bare.final.letters].sort(), [..."מנורה"].sort());
});

test("a final word without Hebrew letters gives no final and no pieces", () => {
  for (const word of ["", "   ", "!?", "2024", "Hello", null, undefined]) {
    const kit = build(room([station("question", { clue: "?", answer: "1" })], { finalWord: word, finalClue: "רמז" }));
    assert.equal(kit.final, null, String(word));
    assert.deepEqual(kit.stations[0].piece, []);
  }
  const kit = build(room([], { finalWord: "  נֵס   גָּדוֹל ", finalClue: "  רמז  " }));
  assert.deepEqual([kit.final.word, kit.final.clue], ["נס גדול", "רמז"]);
});

test("minutes are read as a number, 45 by default, and held to 5..180 whole minutes", () => {
  const cases = [
    [0, 45], [3, 5], [5, 5], [45, 45], [180, 180], [500, 180], [-10, 5],
    ["60", 60], ["", 45], [null, 45], [undefined, 45], ["abc", 45], [NaN, 45], [Infinity, 180],
    [7.5, 8], [12.4, 12], // a typed fraction must not make the host refuse the kit
  ];
  for (const [minutes, want] of cases) assert.equal(build(room([], { minutes })).minutes, want, String(minutes));
});

test("defaults: title, message, theme, level and station titles", () => {
  const kit = build(room([station("question", { title: "  ", clue: "?", answer: "1" })], {
    title: "  ", message: "", theme: "jungle", level: undefined, story: "  סיפור  ", goal: "\nמשימה\n", players: " כיתה ג ",
  }));
  assert.deepEqual(
    [kit.title, kit.message, kit.theme, kit.level, kit.story, kit.goal, kit.players, kit.stations[0].title],
    ["חדר בריחה", "כל הכבוד! הצלחתם לברוח!", "chanukah", "medium", "סיפור", "משימה", "כיתה ג", "תחנה 1"],
  );
  assert.deepEqual(kit.colors, plain(EZ.THEMES.chanukah));
  assert.deepEqual(build(room([], { theme: "space", level: "weird" })).colors, plain(EZ.THEMES.space));
  assert.equal(build(room([], { level: "weird" })).level, "weird");
  assert.equal(build(room([], { theme: "constructor" })).theme, "chanukah");
});

test("odd stations: unknown types, gematria answers, one-letter scrambles, many hints", () => {
  const kit = build(room([
    station("riddle", { clue: "?", answer: "1", secret: "סוד" }),
    station("gematria", { secret: "חנוכה", answer: "שלום" }),
    station("scramble", { secret: "ך" }),
    station("atbash", { secret: "אב", hints: ["אחד", " ", "שניים", "שלושה", "ארבעה"] }),
    station("grid", { secret: hebrew(25) }),
  ]));
  const [unknown, gem, single, many, long] = kit.stations;

  assert.deepEqual(
    [unknown.typeName, unknown.icon, unknown.how, unknown.show, unknown.key, unknown.problem],
    [EZ.TYPES.question.name, EZ.TYPES.question.icon, EZ.TYPES.question.how, { kind: "none" }, "", "בחרו סוג חידה"],
  );
  assert.equal(unknown.type, "riddle");
  assert.deepEqual([gem.answer, gem.numeric], ["89", true]);
  assert.deepEqual([single.show.text, single.problem, single.hints], ["כ", "", ["המילה היא אות אחת בלבד."]]);
  assert.deepEqual(many.hints, ["אחד", "שניים", "שלושה", "ארבעה"]); // the automatic hints are cut off
  assert.equal(long.problem, "בלוח אותיות אפשר להסתיר עד 24 אותיות");
  assert.equal(long.show.grid.size, 8); // still drawn, so later puzzles keep their numbers
  assert.equal(kit.problems, 2);
  assert.deepEqual(kit.keys, { atbash: true, numbers: false, gematria: true, grid: true });
});

test("only the scramble and grid puzzles draw from the room's one generator", () => {
  const later = [station("grid", { secret: "שמן זית" }), station("scramble", { secret: "מכבים" })];
  const plainKit = build(room(later));
  const withCiphers = build(room([
    station("atbash", { secret: "פך שמן" }), station("numbers", { secret: "אב" }), station("mirror", { secret: "אב" }),
    station("gematria", { secret: "אב" }), station("question", { clue: "?", answer: "1" }), ...later,
  ]));
  assert.deepEqual(withCiphers.stations.slice(5).map((st) => st.show), plainKit.stations.map((st) => st.show));
  const afterScramble = build(room([station("scramble", { secret: "אבגד" }), ...later]));
  assert.notDeepEqual(afterScramble.stations[1].show, plainKit.stations[0].show);

  // The seed decides; a missing, zero or false seed counts as 1.
  const one = build(room(later, { seed: 1 }));
  for (const seed of [0, undefined, null, false, ""]) assert.deepEqual(build(room(later, { seed })), one, String(seed));
  assert.notDeepEqual(build(room(later, { seed: 2 })).stations.map((st) => st.show), one.stations.map((st) => st.show));
});

test("mirror writing keeps final forms and carries the reversed line for the Word document", () => {
  const st = build(room([station("mirror", { secret: "שָׁלוֹמ, עולם! ך" })])).stations[0];
  assert.deepEqual(st.show, { kind: "mirror", text: "שלום עולם כ", reversed: "כ םלוע םולש" });
  assert.equal(st.answer, "שלומ עולם ך");
});

test("build never fails on odd rooms", () => {
  const odd = [
    null,
    undefined,
    42,
    "room",
    {},
    { stations: "none" },
    { stations: [null, 5, "x", [], { type: 7, hints: "not a list", secret: { a: 1 } }] },
    { title: 5, story: ["a"], minutes: {}, seed: 10n, level: 3, theme: null, finalWord: 12, message: false },
    { seed: Symbol("s"), minutes: Symbol("m"), stations: [{ type: "grid", secret: hebrew(400) }] },
    { stations: [{ type: "scramble", secret: Object.create(null) }] },
  ];
  for (const r of odd) {
    const kit = EZ.build(r);
    const json = plain(kit);
    assert.equal(typeof json.title, "string");
    assert.equal(typeof json.level, "string");
    assert.ok(Number.isInteger(json.minutes) && json.minutes >= 5 && json.minutes <= 180);
    assert.ok(Array.isArray(json.stations));
    for (const st of json.stations) {
      assert.equal(typeof st.type, "string");
      assert.ok(Array.isArray(st.hints));
      if (st.show.grid) assert.ok(st.show.grid.size <= 14 && st.show.grid.coords.every((c) => !c.includes("undefined")));
    }
  }
  assert.equal(EZ.build({ stations: [null] }).stations[0].problem, "בחרו סוג חידה");
});
