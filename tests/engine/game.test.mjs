// The game record: one-way answer checks, the veil over hints and solutions, and matching.
import { test } from "node:test";
import assert from "node:assert/strict";
import { EZ, plain, station, room } from "./load.mjs";

// The published cyrb53, to confirm that the answer check is that hash and nothing else.
function cyrb53(str, seed = 0) {
  let h1 = 0xdeadbeef ^ seed;
  let h2 = 0x41c6ce57 ^ seed;
  for (let i = 0; i < str.length; i++) {
    const ch = str.charCodeAt(i);
    h1 = Math.imul(h1 ^ ch, 2654435761);
    h2 = Math.imul(h2 ^ ch, 1597334677);
  }
  h1 = Math.imul(h1 ^ (h1 >>> 16), 2246822507);
  h1 ^= Math.imul(h2 ^ (h2 >>> 13), 3266489909);
  h2 = Math.imul(h2 ^ (h2 >>> 16), 2246822507);
  h2 ^= Math.imul(h1 ^ (h1 >>> 13), 3266489909);
  return 4294967296 * (2097151 & h2) + (h1 >>> 0);
}

// The veil travels only inside game records: make one to read it back.
const veiled = (text) => EZ.game({ stations: [{ answer: text, hints: [text] }], final: null }).stations[0];

test("hash is cyrb53 with one small fixed seed, written in base 36", () => {
  assert.equal(cyrb53("a"), 7929297801672961); // the reference is the published one
  assert.equal(cyrb53("revenge"), 4051478007546757);

  let seed = -1;
  for (let s = 0; s < 65536 && seed < 0; s++) if (cyrb53("", s).toString(36) === EZ.hash("")) seed = s;
  assert.ok(seed >= 0, "the seed is a small whole number");
  for (const text of ["a", "פכשמנ", "36", "😀\n", "x".repeat(1000)]) {
    assert.equal(EZ.hash(text), cyrb53(text, seed).toString(36), text);
    assert.match(EZ.hash(text), /^[0-9a-z]{1,11}$/);
    assert.doesNotMatch(EZ.hash(text), /^0./);
  }
  // Saved progress and every game file already handed out depend on these staying put.
  assert.deepEqual([EZ.hash(""), EZ.hash("פכשמנ"), EZ.hash("36")], ["glhw6jtoyh", "hngkncar0s", "18riwlva6by"]);
});

test("matches compares normalized input with an answer check", () => {
  const cases = [
    // answer, input, matches
    ["פך שמן", "פך שמן", true],
    ["פך שמן", "פכשמן", true],
    ["פך שמן", "פָּךְ שֶׁמֶן", true],
    ["פך שמן", "  פך-שמן!! ", true],
    ["פך שמן", "פך שמנה", false],
    ["פך שמן", "שמן פך", false],
    ["36", "36", true],
    ["36", "3 6", true],
    ["36", "שלושים ושש", false],
    ["Hello", "HELLO", true],
    ["Hello", "hello!", true],
    ["Hello", "הלו", false],
    ["36", "", false],
    ["36", "?!", false],
    ["36", null, false],
  ];
  for (const [answer, input, want] of cases) {
    assert.equal(EZ.matches(input, EZ.hash(EZ.normalize(answer))), want, `${input} against ${answer}`);
  }
  for (const check of [undefined, null, 123, {}]) assert.equal(EZ.matches("36", check), false);
});

test("unhide gives back what the veil hid, whatever the text", () => {
  const texts = [
    "",
    "א",
    "ab",
    "פָּךְ שֶׁמֶן",
    "שורה ראשונה\nשורה שנייה\r\nושלישית\t!",
    "🕎🔐😀 emoji 👨‍👩‍👧",
    "\u0000 nul and \u007f",
    "x".repeat(1001),
    "מילים ".repeat(200),
  ];
  for (const text of texts) {
    const st = veiled(text);
    assert.equal(EZ.unhide(st.reveal), text, JSON.stringify(text).slice(0, 40));
    assert.equal(EZ.unhide(st.hints[0]), text);
    assert.match(st.reveal, /^(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?$/);
  }
  assert.equal(veiled("").reveal, "");
  assert.notEqual(veiled("abc").reveal, Buffer.from("abc").toString("base64"), "the text is veiled, not only encoded");
  assert.equal(EZ.unhide(veiled("\ud800 lone").reveal), "\ufffd lone"); // as the browser encodes it
  assert.equal(EZ.unhide(undefined), "");
  // Wrapped Base64 still reads back.
  const long = veiled("שלום עולם, זה טקסט ארוך").reveal;
  assert.equal(EZ.unhide(long.replace(/(.{8})/g, "$1\n")), "שלום עולם, זה טקסט ארוך");
});

test("game replaces answers by checks and veiled reveals, and drops the organizer's members", () => {
  const kit = EZ.build(EZ.sample());
  const before = JSON.stringify(kit);
  const g = plain(EZ.game(kit));
  const k = plain(kit);
  assert.equal(JSON.stringify(kit), before, "the kit passed in is left untouched");

  assert.deepEqual(Object.keys(g), Object.keys(k));
  for (const m of ["title", "theme", "colors", "level", "story", "goal", "minutes", "players", "message", "keys", "problems"]) {
    assert.deepEqual(g[m], k[m], m);
  }
  g.stations.forEach((st, i) => {
    const from = k.stations[i];
    const { answer, hide, problem, hints, ...rest } = from;
    assert.deepEqual(Object.keys(st).sort(), [...Object.keys(rest), "hints", "check", "reveal"].sort());
    for (const [m, v] of Object.entries(rest)) assert.deepEqual(st[m], v, `station ${i + 1} ${m}`);
    assert.equal(EZ.unhide(st.reveal), answer);
    assert.deepEqual(st.hints.map((h) => EZ.unhide(h)), hints);
    assert.ok(EZ.matches(answer, st.check));
  });

  assert.deepEqual(Object.keys(g.final).sort(), ["check", "clue", "letters", "reveal"]);
  assert.deepEqual([g.final.letters, g.final.clue], [k.final.letters, k.final.clue]);
  assert.equal(EZ.unhide(g.final.reveal), "נס גדול");
  assert.ok(EZ.matches("נסגדול", g.final.check));

  const text = JSON.stringify(g);
  for (const secret of ["מודיעין", "שמן זית", "מתחת לשטיח", "יהודה היה אחד מהם"]) {
    assert.ok(before.includes(secret) && !text.includes(secret), `${secret} cannot be read in the game`);
  }
  assert.deepEqual(plain(EZ.game(kit)), g, "the same kit always gives the same game");
});

test("game keeps a null final and an empty hint list as they are", () => {
  const kit = EZ.build(room([station("question", { clue: "?", answer: "36" })]));
  kit.stations[0].hints = [];
  const g = plain(EZ.game(kit));
  assert.equal(g.final, null);
  assert.deepEqual(g.stations[0].hints, []);
  assert.equal(EZ.unhide(g.stations[0].reveal), "36");
  assert.equal(EZ.game(null), null);
});

test("reveal keeps the answer as the organizer wrote it, while the check ignores its form", () => {
  const st = plain(EZ.game(EZ.build(room([station("question", { clue: "?", answer: "  נֵס  גָּדוֹל! " })])))).stations[0];
  assert.equal(EZ.unhide(st.reveal), "נֵס  גָּדוֹל!");
  assert.equal(st.check, EZ.hash("נסגדול"));
});
