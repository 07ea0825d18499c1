// The classic ciphers: Morse, Braille, the shift cipher and the symbol cipher, each decoded again
// with a table written out here by hand, so that a wrong entry in the engine's table shows.
import { test } from "node:test";
import assert from "node:assert/strict";
import { EZ, plain, room, station } from "./load.mjs";

const LETTERS = "אבגדהוזחטיכלמנסעפצקרשת";
const FINALS = { "ך": "כ", "ם": "מ", "ן": "נ", "ף": "פ", "ץ": "צ" };
const base = (c) => FINALS[c] || c;

// Hebrew Morse, written as the standard table gives it.
const MORSE = {
  "א": ".-", "ב": "-...", "ג": "--.", "ד": "-..", "ה": "---", "ו": ".", "ז": "--..", "ח": "....",
  "ט": "..-", "י": "..", "כ": "-.-", "ל": ".-..", "מ": "--", "נ": "-.", "ס": "-.-.", "ע": ".---",
  "פ": ".--.", "צ": ".--", "ק": "--.-", "ר": ".-.", "ש": "...", "ת": "-",
};

// Hebrew Braille as Unicode Braille patterns (dot n is bit n - 1 above U+2800).
const BRAILLE = {
  "א": "⠁", "ב": "⠃", "ג": "⠛", "ד": "⠙", "ה": "⠓", "ו": "⠺", "ז": "⠵", "ח": "⠭", "ט": "⠞", "י": "⠚",
  "כ": "⠅", "ך": "⠷", "ל": "⠇", "מ": "⠍", "נ": "⠝", "ס": "⠎", "ע": "⠫", "פ": "⠏", "צ": "⠮", "ק": "⠟",
  "ר": "⠗", "ש": "⠩", "ת": "⠹",
};
const pattern = (dots) => String.fromCharCode(0x2800 + [...dots].reduce((m, d) => m | (1 << (Number(d) - 1)), 0));

// The symbol key as printed: each grid read row by row from the right; the X top, right, left, bottom.
const KEY = ["אבג", "דהו", "זחט", "יכל", "מנס", "עפצ", "קרשת"];

// Every letter, every final form, in words of a few letters.
const ALL = "אבגדה וזחטי כלמנס עפצקר שת ךםןףץ";

function showOf(type, fields) {
  const kit = EZ.build(room([station(type, fields)]));
  return plain(kit.stations[0]);
}

function inverse(table) {
  return Object.fromEntries(Object.entries(table).map(([k, v]) => [v, k]));
}

test("Morse writes every letter by the Hebrew table, finals as their base, and reads back", () => {
  const st = showOf("morse", { secret: ALL });
  assert.equal(st.show.kind, "morse");
  assert.equal(st.key, "morse");
  assert.equal(st.problem, "");
  const read = inverse(MORSE);
  const back = st.show.code.map((w) => w.map((c) => read[c]).join("")).join(" ");
  assert.equal(back, [...ALL].map(base).join(""));
  assert.deepEqual(plain(EZ.CIPHERS.morse), MORSE);
  assert.equal(new Set(Object.values(MORSE)).size, 22, "no two letters share a code");
});

test("Braille writes every letter by the Hebrew table, final kaf in its own cell, and reads back", () => {
  const st = showOf("braille", { secret: ALL });
  assert.equal(st.show.kind, "braille");
  assert.equal(st.key, "braille");
  const read = inverse(BRAILLE);
  const back = st.show.cells.map((w) => w.map((dots) => read[pattern(dots)]).join("")).join(" ");
  const want = [...ALL].map((c) => (c === "ך" ? c : base(c))).join("");
  assert.equal(back, want);
  for (const [letter, dots] of Object.entries(EZ.CIPHERS.braille)) {
    assert.match(dots, /^1?2?3?4?5?6?$/, `${letter}: dots in order, each once`);
    assert.equal(pattern(dots), BRAILLE[letter], letter);
  }
  assert.equal(Object.keys(EZ.CIPHERS.braille).length, 23);
});

test("the shift cipher moves every letter by every number from 1 to 21, and moving back reads it", () => {
  for (let k = 1; k <= 21; k++) {
    const st = showOf("shift", { secret: ALL, shift: String(k) });
    assert.equal(st.show.kind, "shift");
    assert.equal(st.show.shift, k);
    assert.equal(st.problem, "");
    assert.match(st.show.text, /^[א-ת ]+$/);
    assert.doesNotMatch(st.show.text, /[ךםןףץ]/, "the wheel has no final forms");
    const back = [...st.show.text].map((c) => (c === " " ? c : LETTERS[(LETTERS.indexOf(c) - k + 22) % 22])).join("");
    assert.equal(back, [...ALL].map(base).join(""), `shift ${k}`);
    assert.ok(st.show.line.includes("א") && st.show.line.includes(LETTERS[k]) && st.show.line.includes(String(k)), st.show.line);
  }
  assert.equal(showOf("shift", { secret: "ת", shift: 1 }).show.text, "א", "the wheel goes round");
});

test("a shift the organizer leaves empty comes from the room's seed, and moves no other station's draw", () => {
  const stations = [station("scramble", { secret: "מכבים" }), station("shift", { secret: "פך שמן" }), station("grid", { secret: "שמן זית" })];
  const a = plain(EZ.build(room(stations)));
  assert.deepEqual(plain(EZ.build(room(stations))), a, "the same room gives the same shift");
  const shifts = new Set();
  for (let seed = 1; seed <= 60; seed++) {
    const k = EZ.build(room(stations, { seed })).stations[1].show.shift;
    assert.ok(Number.isInteger(k) && k >= 1 && k <= 21, `seed ${seed}: ${k}`);
    shifts.add(k);
  }
  assert.ok(shifts.size > 5, "the seed picks different shifts");
  // the same room with a question in the shift's place draws the other puzzles just the same
  const without = plain(EZ.build(room([stations[0], station("question", { clue: "?", answer: "1" }), stations[2]])));
  assert.deepEqual(without.stations[0].show, a.stations[0].show);
  assert.deepEqual(without.stations[2].show, a.stations[2].show);
  assert.deepEqual(without.final, a.final);
});

test("the symbol cipher gives each letter its place in the key, finals as their base", () => {
  const st = showOf("symbols", { secret: ALL });
  assert.equal(st.show.kind, "symbols");
  assert.equal(st.key, "symbols");
  const places = plain(EZ.CIPHERS.symbols);
  const shapes = places.map((p) => `${p.grid}:${p.cell}`);
  assert.equal(new Set(shapes).size, 22, "no two letters share a symbol");
  KEY.forEach((row, r) => {
    [...row].forEach((letter, c) => {
      const want = r < 6 ? { grid: r < 3 ? 0 : 1, cell: (r % 3) * 3 + c } : { grid: 2, cell: c };
      assert.deepEqual(places[LETTERS.indexOf(letter)], want, letter);
    });
  });
  const back = st.show.signs.map((w) => w.map((i) => LETTERS[i]).join("")).join(" ");
  assert.equal(back, [...ALL].map(base).join(""));
});

test("the ciphers say what to fix: letters of other scripts, too many letters, a shift out of range", () => {
  const many = (n) => LETTERS.repeat(4).slice(0, n);
  const cases = [
    ["morse", { secret: "שלום abc 3" }, "בקוד מורס כותבים רק אותיות עבריות: מחקו את a b c 3"],
    ["braille", { secret: "שלום, עולם!" }, ""],
    ["braille", { secret: "Привет שלום" }, "בכתב ברייל כותבים רק אותיות עבריות: מחקו את П р и в е ועוד"],
    ["symbols", { secret: "ABC" }, "כתבו את ההודעה הסודית (באותיות עבריות)"],
    ["morse", { secret: many(40) }, ""],
    ["morse", { secret: many(41) }, "בקוד מורס אפשר לכתוב עד 40 אותיות (עכשיו 41)"],
    ["braille", { secret: many(41) }, "בכתב ברייל אפשר לכתוב עד 40 אותיות (עכשיו 41)"],
    ["symbols", { secret: many(41) }, "בצופן סימנים אפשר לכתוב עד 40 אותיות (עכשיו 41)"],
    ["shift", { secret: many(80) }, ""],
    ["shift", { secret: many(81) }, "בצופן הזזה אפשר לכתוב עד 80 אותיות (עכשיו 81)"],
    ["shift", { secret: "סוד", shift: " 21 " }, ""],
    ["shift", { secret: "סוד", shift: "" }, ""],
  ];
  for (const bad of ["0", "22", "3.5", "-2", "שלוש"]) {
    cases.push(["shift", { secret: "סוד", shift: bad }, "מספר ההזזה הוא מספר שלם בין 1 ל-21, או ריק כדי שהתוכנה תבחר"]);
  }
  for (const [type, fields, want] of cases) {
    assert.equal(EZ.check(station(type, fields)), want, `${type} ${JSON.stringify(fields)}`);
  }
});

test("the ciphers' hints: the type's own, then the answer's first letter; a chosen shift is named", () => {
  for (const type of ["morse", "braille", "symbols", "shift"]) {
    const hints = showOf(type, { secret: "נס גדול" }).hints;
    assert.equal(hints.length, 2, type);
    assert.ok(hints[0].length > 20, `${type}: ${hints[0]}`);
    assert.equal(hints[1], "התשובה מתחילה ב-נ.");
  }
  assert.match(showOf("shift", { secret: "נס", shift: "5" }).hints[0], /5 מקומות.*ו בהודעה היא בעצם א/);
  assert.equal(showOf("morse", { secret: "נס", hints: ["רמז שלי", ""] }).hints[0], "רמז שלי");
});

test("a kit asks for a cipher's key card only when a station uses it", () => {
  const old = plain(EZ.build(EZ.sample()));
  assert.deepEqual(Object.keys(old.keys), ["atbash", "numbers", "gematria", "grid"]);
  const kit = plain(EZ.build(room([station("shift", { secret: "סוד" }), station("morse", { secret: "סוד" }), station("atbash", { secret: "סוד" })])));
  assert.deepEqual(kit.keys, { atbash: true, numbers: false, gematria: false, grid: false, shift: true, morse: true });
  // the final word is dealt over cipher stations as over any other
  const dealt = plain(EZ.build(room([station("braille", { secret: "אור" }), station("symbols", { secret: "אור" })], { finalWord: "שמן" })));
  assert.deepEqual(dealt.stations.map((s) => s.piece.length), [2, 1]);
  assert.deepEqual(dealt.stations.map((s) => s.answer), ["אור", "אור"]);
});

test("a room of several teams gives every team the same cipher, seeded shift included", () => {
  const kit = plain(EZ.build(room([station("shift", { secret: "פך שמן" }), station("morse", { secret: "נס" }), station("scramble", { secret: "מכבים" })], { teams: ["א", "ב", "ג"] })));
  assert.equal(kit.teams.length, 3);
  for (const t of kit.teams) {
    assert.deepEqual(t.shows[0], kit.stations[0].show);
    assert.deepEqual(t.shows[1], kit.stations[1].show);
  }
});
