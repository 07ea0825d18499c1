// The pattern lock (a path through 3 x 3 dots) and the word lock (a letter wheel per letter): what
// the kit carries, what check says to fix, the automatic hint, the canonical key of what a player
// enters, and the game record that checks a combination without holding it.
import { test } from "node:test";
import assert from "node:assert/strict";
import { EZ, plain, station, room } from "./load.mjs";

const Q = "מה?";
const kitOf = (st, fields) => plain(EZ.build(room([st], fields))).stations[0];
const pattern = (combo, fields) => station("question", { clue: Q, lock: "pattern", combo, ...fields });
const word = (answer, fields) => station("question", { clue: Q, lock: "word", answer, ...fields });

test("a line over a free dot passes through the dot between, and only a straight line over a dot does", () => {
  const over = [];
  for (let a = 1; a <= 9; a++) for (let b = 1; b <= 9; b++) if (EZ.between(a, b)) over.push(`${a}${b}:${EZ.between(a, b)}`);
  // the rows, the columns and the two diagonals, both ways; knight's moves and neighbours pass over nothing
  assert.deepEqual(over.sort(), [
    "13:2", "17:4", "19:5", "28:5", "31:2", "37:5", "39:6", "46:5", "64:5", "71:4", "73:5", "79:8", "82:5", "91:5", "93:6", "97:8",
  ]);
});

test("the kit carries each lock's shape and combination, its answer as people read it, and its hint", () => {
  const cases = [
    // station, lock, code, answer, hints
    [pattern("1-2-3-6-9"), { kind: "pattern", size: 5 }, "12369", "1-2-3-6-9", ["הקו מתחיל בנקודה 1, ועובר ב-5 נקודות."]],
    [pattern([7, 5, 3, 2]), { kind: "pattern", size: 4 }, "7532", "7-5-3-2", ["הקו מתחיל בנקודה 7, ועובר ב-4 נקודות."]],
    // passing over a dot already taken is a line like any other
    [pattern("2 1 3 6"), { kind: "pattern", size: 4 }, "2136", "2-1-3-6", ["הקו מתחיל בנקודה 2, ועובר ב-4 נקודות."]],
    [pattern("123456789", { hints: ["כמו קריאה"] }), { kind: "pattern", size: 9 }, "123456789", "1-2-3-4-5-6-7-8-9",
      ["כמו קריאה", "הקו מתחיל בנקודה 1, ועובר ב-9 נקודות."]],
    // final forms are their letters on the wheels; the answer keeps the word as written
    [word(" שָׁלוֹם "), { kind: "word", size: 4 }, "שלומ", "שלום", ["המילה מתחילה באות ש, ויש בה 4 אותיות."]],
    [word("ארץ"), { kind: "word", size: 3 }, "ארצ", "ארץ", ["המילה מתחילה באות א, ויש בה 3 אותיות."]],
    // a scramble's word is the lock's word, and its one hint says how it begins
    [station("scramble", { secret: "מכבים", lock: "word" }), { kind: "word", size: 5 }, "מכבימ", "מכבים",
      ["המילה מתחילה באות מ, ויש בה 5 אותיות."]],
    [station("atbash", { secret: "נרות", lock: "word" }), { kind: "word", size: 4 }, "נרות", "נרות",
      ["א הופכת ל-ת, ת הופכת ל-א. ב הופכת ל-ש, ש הופכת ל-ב. כך כל האותיות.", "המילה מתחילה באות נ, ויש בה 4 אותיות."]],
  ];
  for (const [st, lock, code, answer, hints] of cases) {
    const k = kitOf(st);
    const label = JSON.stringify(st).slice(0, 100);
    assert.deepEqual([k.lock, k.code, k.answer, k.hints, k.problem], [lock, code, answer, hints, ""], label);
    assert.ok(!("alts" in k), label);
  }
});

test("check says what to fix in a pattern lock's line and a word lock's word", () => {
  const cases = [
    // station, message
    [pattern("1596"), ""],
    [pattern("2486"), ""], // knight's moves and neighbours pass over nothing
    [pattern("16729438"), ""],
    [pattern("5136"), "הקו מנקודה 1 לנקודה 3 עובר מעל נקודה 2, שנאספת בדרך: הוסיפו אותה ביניהן"],
    [pattern("1937"), "הקו מנקודה 1 לנקודה 9 עובר מעל נקודה 5, שנאספת בדרך: הוסיפו אותה ביניהן"],
    [pattern("2513"), ""], // 1 to 3 passes over 2, taken already
    [pattern("123"), "ציירו למנעול התבנית קו של 4 עד 9 נקודות"],
    [pattern(""), "ציירו למנעול התבנית קו של 4 עד 9 נקודות"],
    [pattern(undefined), "ציירו למנעול התבנית קו של 4 עד 9 נקודות"],
    [pattern("12365"), ""],
    [pattern("123652"), "הקו עובר בנקודה 2 פעמיים: בכל נקודה עוברים רק פעם אחת"],
    [pattern("12340"), "במנעול התבנית יש רק תשע נקודות, ממוספרות 1 עד 9"],
    [pattern("12a4"), "במנעול התבנית יש רק תשע נקודות, ממוספרות 1 עד 9"],
    [word("שלום"), ""],
    [word("אבג"), ""],
    [word("אבגדהו"), ""],
    [word("אב"), "למנעול מילה כתבו מילה של 3 עד 6 אותיות"],
    [word("אבגדהוז"), "למנעול מילה כתבו מילה של 3 עד 6 אותיות"],
    [word("שלום עולם"), "למנעול מילה כתבו מילה אחת, בלי רווחים"],
    [word("shalom"), "במנעול מילה יש רק אותיות עבריות: כתבו את התשובה באותיות עבריות בלבד"],
    [word("צ׳יפס"), "במנעול מילה יש רק אותיות עבריות: כתבו את התשובה באותיות עבריות בלבד"],
    [word("אור1"), "במנעול מילה יש רק אותיות עבריות: כתבו את התשובה באותיות עבריות בלבד"],
    [word(""), "כתבו את התשובה"],
    [station("gematria", { secret: "חנוכה", lock: "word" }), "במנעול מילה יש רק אותיות עבריות: כתבו את התשובה באותיות עבריות בלבד"],
    // the puzzle's own needs come first, and a pattern needs no typed answer
    [station("scramble", { lock: "pattern", combo: "1234" }), "כתבו את המילה לערבב (באותיות עבריות)"],
    [pattern("1234", { answer: "א".repeat(200) }), ""],
  ];
  for (const [st, want] of cases) assert.equal(EZ.check(st), want, JSON.stringify(st).slice(0, 100));
  const kit = plain(EZ.build(room([pattern("12"), word("אב")])));
  assert.equal(kit.problems, 2);
});

test("lockKey reads a drawn line and turned wheels as the combination", () => {
  const cases = [
    // kind, value, key
    ["pattern", "12369", "12369"], ["pattern", [1, 2, 3, 6, 9], "12369"], ["pattern", "1-2-3-6-9", "12369"],
    ["pattern", "1369", "12369"], // a jump over a free dot takes it in, as the lock does
    ["pattern", "2136", "2136"], ["pattern", "19", "159"], ["pattern", "1551", "15"], ["pattern", "", ""],
    ["word", "שלומ", "שלומ"], ["word", "שלום", "שלומ"], ["word", ["ש", "ל", "ו", "ם"], "שלומ"], ["word", "", ""],
  ];
  for (const [kind, value, want] of cases) assert.equal(EZ.lockKey(kind, value), want, `${kind} ${JSON.stringify(value)}`);
});

test("the game checks a drawn line and a turned word but holds neither in plain", () => {
  const kit = EZ.build(room([pattern("12369"), word("שלום"), station("scramble", { secret: "מכבים", lock: "word" })]));
  const g = plain(EZ.game(kit));
  const all = JSON.stringify(g);
  for (const secret of ["12369", "1-2-3-6-9", "שלום", "שלומ", "מכבים", "מכבימ"]) assert.ok(!all.includes(secret), secret);
  const [line, wheels, scrambled] = g.stations;
  assert.deepEqual([line.lock, wheels.lock, scrambled.lock], [{ kind: "pattern", size: 5 }, { kind: "word", size: 4 }, { kind: "word", size: 5 }]);
  assert.deepEqual(g.stations.map((s) => EZ.unhide(s.reveal)), ["1-2-3-6-9", "שלום", "מכבים"]);
  const cases = [
    // station, what a player gives, accepted
    [line, EZ.lockKey("pattern", "12369"), true], [line, EZ.lockKey("pattern", "1369"), true],
    [line, EZ.lockKey("pattern", EZ.unhide(line.reveal)), true],
    [line, EZ.lockKey("pattern", "96321"), false], [line, EZ.lockKey("pattern", "1236"), false],
    [wheels, EZ.lockKey("word", "שלומ"), true], [wheels, EZ.lockKey("word", EZ.unhide(wheels.reveal)), true],
    [wheels, EZ.lockKey("word", "שלמו"), false], [wheels, EZ.lockKey("word", "אלומ"), false],
    [scrambled, EZ.lockKey("word", "מכבימ"), true], [scrambled, EZ.lockKey("word", "ממכבי"), false],
  ];
  for (const [st, input, want] of cases) assert.equal(EZ.accepts(st, input), want, `station ${st.n}: ${input}`);
});

test("a station moved back to a typed answer keeps nothing of a pattern or word lock", () => {
  const k = kitOf(station("question", { clue: Q, answer: "שלום", lock: "text", combo: "1234" }));
  assert.ok(!("lock" in k) && !("code" in k));
  assert.deepEqual(k.hints, ["התשובה מתחילה ב-ש."]);
});
