// Hebrew text handling, the four encodings, the seeded generator and the two seeded puzzles.
import { test } from "node:test";
import assert from "node:assert/strict";
import { EZ, plain, hebrew } from "./load.mjs";

// A generator that counts how many numbers were drawn from it.
function counting(seed) {
  const next = EZ.rng(seed);
  const g = () => {
    g.used++;
    return next();
  };
  g.used = 0;
  return g;
}

function draw(next, n) {
  return Array.from({ length: n }, () => next());
}

test("rng is mulberry32: seed 1 starts at 0.6270739405881613, and odd seeds fold onto the same sequences", () => {
  assert.equal(EZ.rng(1)(), 0.6270739405881613);
  const one = draw(EZ.rng(1), 5);
  const cases = [
    ["0 (a state of 0 becomes 1)", 0],
    ["2^32 + 1", 4294967297],
    ["1.9 (cut to 1)", 1.9],
    ["the text 1 (shifted as the browser does)", "1"],
    ["not a number", "abc"],
    ["undefined", undefined],
    ["an object", {}],
    ["a big integer (cannot be shifted)", 10n],
  ];
  for (const [name, seed] of cases) assert.deepEqual(draw(EZ.rng(seed), 5), one, name);
  assert.notDeepEqual(draw(EZ.rng(2), 5), one);
  for (const v of draw(EZ.rng(987654321), 1000)) assert.ok(v >= 0 && v < 1);
});

test("shuffle is Fisher-Yates from the end: 1..5 with seed 1 gives 5 3 2 1 4, using n - 1 numbers", () => {
  // The scramble of a word of five different letters is exactly one shuffle of its letters.
  const next = counting(1);
  assert.equal(EZ.scramble("אבגדה", next), "הגבאד"); // positions 5, 3, 2, 1, 4
  assert.equal(next.used, 4);
  // The final word's letters are one shuffle as well (no station draws numbers here).
  const kit = EZ.build({ seed: 1, finalWord: "אבגדה", stations: [] });
  assert.deepEqual(plain(kit.final.letters), ["ה", "ג", "ב", "א", "ד"]);
});

test("normalize keeps Hebrew letters in regular form, 0-9 and the letters of other scripts", () => {
  const cases = [
    ["נֵס גָּדוֹל!", "נסגדול"],
    ["נס גדול", "נסגדול"],
    ["שָׁלוֹם", "שלומ"],
    ["36", "36"],
    ["3 6", "36"],
    ["ABC déjà", "abcdeja"],
    ["צה\"ל - ז'קט", "צהלזקט"],
    ["בית־הכנסת", "ביתהכנסת"], // maqaf is a mark and goes
    ["ךםןףץ", "כמנפצ"],
    ["😀 ١٢٣ ½ x²", "x"], // emoji, other digits and number signs
    ["  \n\t ", ""],
    [null, ""],
    [undefined, ""],
    [0, ""],
    [42, "42"],
  ];
  for (const [input, want] of cases) assert.equal(EZ.normalize(input), want, JSON.stringify(input));
});

test("normalize folds Latin letters to their base and keeps other scripts lower-cased, without marks", () => {
  const cases = [
    // answer as typed, what players may type instead, comparison form
    ["déjà vu", "DEJA VU", "dejavu"],
    ["Straße", "strasse", "strasse"],
    ["Ærø", "aero", "aero"],
    ["Œuvre", "oeuvre", "oeuvre"],
    ["Łódź", "lodz", "lodz"],
    ["Ñandú", "nandu", "nandu"],
    ["Ångström", "angstrom", "angstrom"],
    ["Ðóttir Þór", "dottir thor", "dottirthor"],
    ["İstanbul", "istanbul", "istanbul"],
    ["ﬁne", "fine", "fine"], // a ligature
    ["Ａｂｃ", "abc", "abc"], // full-width letters
    ["Москва", "МОСКВА", "москва"],
    ["Ёлка", "елка", "елка"],
    ["Αθήνα", "ΑΘΗΝΑ", "αθηνα"],
    ["ΟΔΟΣ", "οδοσ", "οδοσ"], // the final sigma counts as sigma
    ["مَرْحَبًا", "مرحبا", "مرحبا"], // vowel signs go
    ["نـــور", "نور", "نور"], // so does the stretching line
    ["ሰላም", "ሰላም", "ሰላም"],
    ["東京", "東京", "東京"],
    ["Café שלום 42", "cafe שָׁלוֹם 42", "cafeשלומ42"],
  ];
  for (const [answer, typed, want] of cases) {
    assert.equal(EZ.normalize(answer), want, answer);
    assert.equal(EZ.normalize(typed), want, typed);
  }
  // A station whose answer is in another script is complete, and its game accepts the answer.
  assert.equal(EZ.check({ type: "question", clue: "?", answer: "Москва" }), "");
  assert.equal(EZ.matches("déjà", EZ.hash(EZ.normalize("Deja"))), true);
});

test("normalize treats Hebrew and ASCII exactly as before, so answer checks already handed out still match", () => {
  // The comparison form as it always was, for text made of ASCII and the Hebrew block alone.
  const before = (v) => {
    let out = "";
    for (const ch of String(v).replace(/[\u0591-\u05C7]/g, "").toLowerCase()) {
      const c = { "ך": "כ", "ם": "מ", "ן": "נ", "ף": "פ", "ץ": "צ" }[ch] || ch;
      if (EZ.LETTERS.includes(c) || (c >= "0" && c <= "9") || (c >= "a" && c <= "z")) out += c;
    }
    return out;
  };
  const seed = 20240610;
  const next = EZ.rng(seed);
  const pick = (lo, hi) => lo + Math.floor(next() * (hi - lo + 1));
  for (let i = 0; i < 3000; i++) {
    let s = "";
    for (let k = pick(0, 12); k > 0; k--) s += String.fromCharCode(next() < 0.5 ? pick(0x20, 0x7e) : pick(0x0590, 0x05ff));
    s += next() < 0.1 ? "\uFB2C\uFB4F" : ""; // Hebrew presentation forms stay out, as always
    assert.equal(EZ.normalize(s), before(s), `seed ${seed}: ${JSON.stringify(s)}`);
  }
  const checks = [
    ["נֵס גָּדוֹל!", "1orphd9g4l1"],
    ["שָׁלוֹם", "tiy61ymypu"],
    [" 3 6 ", "18riwlva6by"],
    ["Hello, World!", "yvxhz6ifuf"],
    ["MiXeD עברית 42", "1zp5r1g9l55"],
  ];
  for (const [answer, check] of checks) assert.equal(EZ.hash(EZ.normalize(answer)), check, answer);
});

test("words gives the Hebrew words as typed, joining a word across non-letters", () => {
  const cases = [
    ["פך שמן", ["פך", "שמן"]],
    ["  פָּךְ\n\tשֶׁמֶן!  ", ["פך", "שמן"]],
    ["ז'קט", ["זקט"]],
    ["בית־הכנסת", ["ביתהכנסת"]],
    ["Hello 36 ?", []],
    ["   ", []],
    ["", []],
    [null, []],
    ["abc שלום def", ["שלום"]],
    ["ױ", []], // Yiddish ligatures are not Hebrew letters here
  ];
  for (const [input, want] of cases) assert.deepEqual(plain(EZ.words(input)), want, JSON.stringify(input));
});

test("withFinals puts only the last letter of a longer word in final form", () => {
  const cases = [
    ["שלומ", "שלום"],
    ["ךלב", "כלב"],
    ["כ", "כ"],
    ["ך", "כ"],
    ["ספר", "ספר"],
    ["ארץ", "ארץ"],
    ["מלכ", "מלך"],
    ["", ""],
  ];
  for (const [input, want] of cases) assert.equal(EZ.withFinals(input), want, input);
});

test("atbash, numbers and gematria encode the Hebrew words of a text", () => {
  const atbash = [
    ["פך שמן", "ול ביט"],
    ["ך", "ל"],
    ["אבג", "תשר"],
    ["מודיעין", "יפקמזמט"],
    ["Hello", ""],
  ];
  for (const [input, want] of atbash) assert.equal(EZ.atbash(input), want, input);

  const numbers = [
    ["מודיעין", [[13, 6, 4, 10, 16, 10, 14]]],
    ["אב ת", [[1, 2], [22]]],
    ["ץ", [[18]]],
    ["", []],
  ];
  for (const [input, want] of numbers) assert.deepEqual(plain(EZ.numbers(input)), want, input);

  const gematria = [
    ["חנוכה", 89],
    ["ץ", 90],
    ["ך", 20],
    ["ת", 400],
    ["שמן זית", 390 + 417],
    ["abc", 0],
    ["", 0],
  ];
  for (const [input, want] of gematria) assert.equal(EZ.gematria(input), want, input);
});

test("reverse strips the marks and reverses the characters, keeping emoji whole", () => {
  assert.equal(EZ.reverse("שָׁלוֹם עולם"), "םלוע םולש");
  assert.equal(EZ.reverse("אב😀ג"), "ג😀בא");
  assert.equal(EZ.reverse(""), "");
});

test("scramble mixes each word, never in final form, and leaves unmixable words alone", () => {
  const cases = [
    // text, seed, what must hold
    ["אא", 1, (out) => out === "אא"],
    ["ך", 1, (out) => out === "כ"],
    ["ממם", 3, (out) => out === "מממ"],
    ["שלום", 1, (out) => out.length === 4 && out.includes("מ") && !out.includes("ם") && out !== "שלומ"],
  ];
  for (const [input, seed, ok] of cases) assert.ok(ok(EZ.scramble(input, EZ.rng(seed))), input);

  // Words of one letter, or of equal letters, draw no numbers.
  const next = counting(7);
  assert.equal(EZ.scramble("א בב ך", next), "א בב כ");
  assert.equal(next.used, 0);

  // Two letters have only one other order, which the retries always find.
  for (let seed = 1; seed <= 50; seed++) assert.equal(EZ.scramble("אב", EZ.rng(seed)), "בא", `seed ${seed}`);

  // Many words: each keeps its letters, the spacing is single.
  const out = EZ.scramble("  מכבים   פך  שמן ", EZ.rng(9)).split(" ");
  assert.deepEqual(out.map((w) => [...w].sort().join("")), ["בימכמ", "כפ", "מנש"].map((w) => [...w].sort().join("")));
});

test("grid hides the letters at their coordinates over a square of regular letters", () => {
  const next = counting(42);
  const g = plain(EZ.grid("שָׁלוֹם עולם", 6, next));
  assert.equal(g.size, 6);
  assert.equal(next.used, 36 + 35); // one number per cell, then the shuffle of the 36 positions
  assert.deepEqual(g.cols, ["א", "ב", "ג", "ד", "ה", "ו"]);
  assert.deepEqual(g.breaks, [4]);
  assert.equal(g.cells.length, 6);
  for (const row of g.cells) {
    assert.equal(row.length, 6);
    for (const cell of row) assert.ok(EZ.LETTERS.includes(cell), `${cell} is a regular letter`);
  }
  const hidden = "שלומעולמ";
  assert.equal(g.coords.length, hidden.length);
  assert.equal(new Set(g.coords).size, hidden.length, "every hidden letter has a cell of its own");
  g.coords.forEach((coord, i) => {
    const col = g.cols.indexOf(coord[0]);
    const row = Number(coord.slice(1)) - 1;
    assert.equal(g.cells[row][col], hidden[i], coord);
  });
});

test("grid edge cases: no text, two-digit rows, sizes out of range", () => {
  const empty = plain(EZ.grid("", 5, EZ.rng(3)));
  assert.equal(empty.size, 5);
  assert.equal(empty.cells.flat().length, 25);
  assert.deepEqual([empty.coords, empty.breaks], [[], []]);

  // Rows from 10 on are written with two digits.
  const big = plain(EZ.grid(hebrew(24), 14, EZ.rng(5)));
  assert.ok(big.coords.some((c) => /^[א-נ]1[0-4]$/.test(c)));
  assert.deepEqual(big.cols.join(""), "אבגדהוזחטיכלמנ");

  // No column name exists beyond the 14th; nonsense sizes give a one-cell grid.
  assert.equal(EZ.grid("אב", 20, EZ.rng(1)).size, 14);
  for (const size of [0, -3, NaN, "x", undefined]) assert.equal(EZ.grid("אב", size, EZ.rng(1)).size, 1, String(size));

  // The same seed gives the same grid.
  assert.deepEqual(plain(EZ.grid("שמן זית", 6, EZ.rng(77))), plain(EZ.grid("שמן זית", 6, EZ.rng(77))));
});
