// More accepted answers and lock-style answers: what the kit carries, what check says, and how
// the game record keeps every combination protected while the game can still check it.
import { test } from "node:test";
import assert from "node:assert/strict";
import { EZ, plain, station, room } from "./load.mjs";

const Q = "מה?";
const BASE = ["n", "type", "typeName", "icon", "title", "how", "clue", "show", "key", "answer", "numeric", "hints", "hide", "piece", "problem"];
const kitOf = (st, fields) => plain(EZ.build(room([st], fields))).stations[0];

test("each answer setting gives the kit members it needs, and a station without one gives none", () => {
  const cases = [
    // station, its new members, answer, hints
    [station("question", { clue: Q, answer: "36" }), {}, "36", ["התשובה מתחילה ב-3."]],
    [station("question", { clue: Q, answer: "36", alts: [], lock: "text" }), {}, "36", ["התשובה מתחילה ב-3."]],
    [station("question", { clue: Q, answer: "36", alts: ["", "  "], lock: "padlock" }), {}, "36", ["התשובה מתחילה ב-3."]],
    [station("question", { clue: Q, answer: "1948", alts: [" תש״ח ", "", "שנת 48"] }), { alts: ["תש״ח", "שנת 48"] }, "1948", ["התשובה מתחילה ב-1."]],
    [station("question", { clue: Q, answer: " 47-19 ", lock: "number", alts: ["1"] }),
      { lock: { kind: "number", size: 4 }, code: "4719" }, "4719", ["התשובה מתחילה ב-4."]],
    [station("gematria", { secret: "חנוכה", lock: "number" }), { lock: { kind: "number", size: 2 }, code: "89" }, "89",
      ["המילה היא \"חנוכה\". עכשיו רק לחבר את ערכי האותיות."]],
    [station("question", { clue: Q, answer: "זה לא נשאר", lock: "direction", combo: "u u d l R", hints: ["שמאלה בסוף"] }),
      { lock: { kind: "direction", size: 5 }, code: "uudlr" }, "↑ ↑ ↓ ← →", ["שמאלה בסוף", "הצירוף מתחיל בחץ ↑, ויש בו 5 חצים."]],
    [station("scramble", { secret: "מכבים", lock: "color", combo: ["r", "g", "b", "p"] }),
      { lock: { kind: "color", size: 4 }, code: "rgbp" }, "אדום, ירוק, כחול, סגול",
      ["המילה מתחילה באות מ.", "הצבע הראשון הוא אדום, ויש בצירוף 4 צבעים."]],
    [station("atbash", { secret: "פך שמן", lock: "choice", choices: [" שמן ", "פך שמן", "נר"], right: 1 }),
      { lock: { kind: "choice", options: ["פך שמן", "שמן", "נר"] }, code: "1" }, "פך שמן",
      ["א הופכת ל-ת, ת הופכת ל-א. ב הופכת ל-ש, ש הופכת ל-ב. כך כל האותיות.", "התשובה היא לא \"שמן\"."]],
  ];
  for (const [st, more, answer, hints] of cases) {
    const k = kitOf(st);
    const label = JSON.stringify(st).slice(0, 100);
    assert.deepEqual(Object.keys(k), [...BASE, ...Object.keys(more)], label);
    const { n, type, typeName, icon, title, how, clue, show, key, answer: a, numeric, hints: h, hide, piece, problem, ...rest } = k;
    assert.deepEqual(rest, more, label);
    assert.deepEqual([a, h, problem], [answer, hints, ""], label);
  }
});

test("check says what to fix in a station's more answers and lock", () => {
  const long = (n) => "א".repeat(n);
  const typed = (alts) => station("question", { clue: Q, answer: "36", alts });
  const lock = (lock, fields) => station("question", { clue: Q, lock, ...fields });
  const cases = [
    // station, message
    [typed(["1", "2", "3", "4", "5"]), ""],
    [typed(["1", "", "2", " ", "3", "4", "5"]), ""], // blanks are not counted
    [typed(["1", "2", "3", "4", "5", "6"]), "אפשר להוסיף עד 5 תשובות נוספות"],
    [typed([long(120)]), ""],
    [typed(["", long(121)]), "תשובה נוספת 2 ארוכה מ-120 תווים"],
    [typed(["שלושים ושש", "?!"]), "כתבו אותיות או ספרות בתשובה נוספת 2"],
    [lock("number", { answer: "36", alts: ["?!"] }), ""], // a lock has no more answers
    [lock("number", { answer: "12345678" }), ""],
    [lock("number", { answer: "1234 5678" }), ""],
    [lock("number", { answer: "123456789" }), "למנעול ספרות כתבו תשובה של 1 עד 8 ספרות"],
    [lock("number", { answer: "12א" }), "למנעול ספרות כתבו תשובה של 1 עד 8 ספרות"],
    [lock("number", { answer: "" }), "כתבו את התשובה"],
    [lock("direction", { combo: "ud" }), ""],
    [lock("direction", { combo: "udlrudlrudlr" }), ""],
    [lock("direction", { combo: "u" }), "כתבו למנעול הכיוונים צירוף של 2 עד 12 חצים"],
    [lock("direction", {}), "כתבו למנעול הכיוונים צירוף של 2 עד 12 חצים"],
    [lock("direction", { combo: "udlrudlrudlru" }), "כתבו למנעול הכיוונים צירוף של 2 עד 12 חצים"],
    [lock("direction", { combo: "udx" }), "במנעול הכיוונים יש רק ארבעה חצים: ↑ ↓ ← →"],
    [lock("color", { combo: "roygbp" + "rr" }), ""],
    [lock("color", { combo: "r" }), "כתבו למנעול הצבעים צירוף של 2 עד 8 צבעים"],
    [lock("color", { combo: "roygbprrr" }), "כתבו למנעול הצבעים צירוף של 2 עד 8 צבעים"],
    [lock("color", { combo: "rgw" }), "במנעול הצבעים יש רק שישה צבעים: אדום, כתום, צהוב, ירוק, כחול וסגול"],
    [lock("choice", { choices: ["כן", "לא"], right: 0 }), ""],
    [lock("choice", { choices: ["1", "2", "3", "4", "5", "6"], right: 5 }), ""],
    [lock("choice", { choices: ["✓", "✗"], right: 1 }), ""], // no letters, yet different
    [lock("choice", { choices: ["כן"], right: 0 }), "כתבו לפחות 2 אפשרויות לבחירה"],
    [lock("choice", { right: 0 }), "כתבו לפחות 2 אפשרויות לבחירה"],
    [lock("choice", { choices: ["1", "2", "3", "4", "5", "6", "7"], right: 0 }), "אפשר לכתוב עד 6 אפשרויות לבחירה"],
    [lock("choice", { choices: ["כן", " ", "לא"], right: 0 }), "כתבו את אפשרות 2, או מחקו אותה"],
    [lock("choice", { choices: ["כן", "לא", "כֵּן!"], right: 0 }), "אפשרויות 1 ו-3 זהות: שנו אחת מהן"],
    [lock("choice", { choices: ["כן", long(121)], right: 0 }), "אפשרות 2 ארוכה מ-120 תווים"],
    ...[undefined, -1, 2, 0.5, "1", null].map((right) => [lock("choice", { choices: ["כן", "לא"], right }), "סמנו את האפשרות הנכונה"]),
    // the puzzle's own needs come first
    [station("scramble", { lock: "direction", combo: "ud" }), "כתבו את המילה לערבב (באותיות עבריות)"],
    [lock("color", { clue: "", combo: "rg" }), "כתבו את השאלה"],
    [lock("choice", { choices: ["כן", "לא"], right: 0, answer: long(200) }), ""], // the typed answer is not used
  ];
  for (const [st, want] of cases) assert.equal(EZ.check(st), want, JSON.stringify(st).slice(0, 100));
  const kit = plain(EZ.build(room([lock("color", { combo: "r" }), typed(["?"])])));
  assert.deepEqual([kit.problems, kit.stations[0].problem], [2, "כתבו למנעול הצבעים צירוף של 2 עד 8 צבעים"]);
});

test("the game record checks every accepted answer and combination but holds none of them in plain", () => {
  const r = room([
    station("question", { clue: Q, answer: "1948", alts: ["תש״ח", "  ", "שנת הקמת המדינה"], hide: "מתחת לשטיח" }),
    station("question", { clue: Q, answer: "5280", lock: "number", hints: ["מייל ברגליים"] }),
    station("question", { clue: Q, lock: "direction", combo: "uurrddll" }),
    station("question", { clue: Q, lock: "color", combo: "ybgo" }),
    station("question", { clue: Q, lock: "choice", choices: ["ים", "מדבר", "יער"], right: 2 }),
  ], { gm: "7351", finalWord: "אור" });
  const kit = EZ.build(r);
  const g = plain(EZ.game(kit));
  const text = JSON.stringify(g);
  for (const secret of ["1948", "תש״ח", "תשח", "שנת הקמת המדינה", "5280", "uurrddll", "ybgo", "7351", "מייל ברגליים", "מתחת לשטיח"]) {
    assert.ok(!text.includes(secret), `${secret} cannot be read in the game`);
  }
  for (const st of g.stations) {
    assert.ok(!("code" in st) && !("alts" in st) && !("answer" in st), `station ${st.n}`);
    assert.equal(EZ.unhide(st.reveal), kit.stations[st.n - 1].answer);
  }
  const [typed, number, direction, color, choice] = g.stations;
  assert.equal(typed.checks.length, 2);
  assert.deepEqual([number.lock, direction.lock, color.lock], [{ kind: "number", size: 4 }, { kind: "direction", size: 8 }, { kind: "color", size: 4 }]);
  assert.deepEqual(choice.lock, { kind: "choice", options: ["יער", "מדבר", "ים"] }); // mixed from the seed
  assert.equal(EZ.unhide(direction.reveal), "↑ ↑ → → ↓ ↓ ← ←");
  assert.ok(!("checks" in number) && !("gm" in kit.stations[0]));
  assert.equal(plain(kit).gm, "7351");
  assert.ok(EZ.matches("7351", g.gm) && !EZ.matches("7350", g.gm));

  const cases = [
    // station, what a player gives, accepted
    [typed, "1948", true], [typed, "תשח", true], [typed, "תַּשַׁ\"ח", true], [typed, "שנת הקמת-המדינה!", true],
    [typed, "1949", false], [typed, "", false], [typed, "  ", false],
    [number, EZ.lockKey("number", "5280"), true], [number, EZ.lockKey("number", [5, 2, 8, 0]), true],
    [number, EZ.lockKey("number", "5281"), false],
    [direction, EZ.lockKey("direction", "uurrddll"), true], [direction, EZ.lockKey("direction", "↑↑→→↓↓←←"), true],
    [direction, EZ.lockKey("direction", ["u", "u", "r", "r", "d", "d", "l", "l"]), true],
    [direction, EZ.lockKey("direction", "uurrddl"), false], [direction, EZ.lockKey("direction", "llddrruu"), false],
    [color, EZ.lockKey("color", ["y", "b", "g", "o"]), true], [color, EZ.lockKey("color", "Y B G O"), true],
    [color, EZ.lockKey("color", "ybog"), false],
    [choice, EZ.lockKey("choice", 0), true], [choice, EZ.lockKey("choice", 2), false], [choice, "יער", false],
  ];
  for (const [st, input, want] of cases) assert.equal(EZ.accepts(st, input), want, `station ${st.n}: ${input}`);
  for (const odd of [null, undefined, {}, { check: 5, checks: "x" }]) assert.equal(EZ.accepts(odd, "1948"), false);
});

test("lockKey gives the canonical combination, whatever form the lock's value came in", () => {
  const cases = [
    // kind, value, key
    ["number", "0042", "0042"], ["number", [0, 0, 4, 2], "0042"], ["number", "00 42", "0042"], ["number", "", ""],
    ["direction", "udlr", "udlr"], ["direction", "↑↓←→", "udlr"], ["direction", ["↑", "d"], "ud"],
    ["color", "r,o,y", "roy"], ["color", ["g", "B"], "gb"],
    ["choice", 0, "1"], ["choice", 5, "6"], ["choice", "3", "4"], ["choice", -1, ""], ["choice", 1.5, ""],
    ["choice", null, ""], ["choice", "", ""], ["choice", true, ""],
  ];
  for (const [kind, value, want] of cases) assert.equal(EZ.lockKey(kind, value), want, `${kind} ${JSON.stringify(value)}`);
});

test("the lock, arrow and colour tables the pages list", () => {
  assert.deepEqual(plain(EZ.LOCKS).map((r) => [r.key, r.name]), [
    ["text", "הקלדת תשובה"], ["number", "מנעול ספרות"], ["direction", "מנעול כיוונים"], ["color", "מנעול צבעים"],
    ["choice", "בחירה מכמה אפשרויות"], ["pattern", "מנעול תבנית"], ["word", "מנעול מילה"],
  ]);
  assert.deepEqual(plain(EZ.ARROWS).map((r) => r.key + r.sign + r.name), ["u↑למעלה", "d↓למטה", "r→ימינה", "l←שמאלה"]);
  assert.deepEqual(plain(EZ.COLORS).map((r) => r.key + r.name + r.hex), [
    "rאדום#d32f2f", "oכתום#f57c00", "yצהוב#fbc02d", "gירוק#388e3c", "bכחול#1976d2", "pסגול#7b1fa2",
  ]);
  const { alts, choices, digits, moves, colors, teams, teamName, gm } = plain(EZ.LIMITS);
  assert.deepEqual({ alts, choices, digits, moves, colors, teams, teamName, gm }, {
    alts: 5, choices: { min: 2, max: 6 }, digits: 8, moves: { min: 2, max: 12 }, colors: { min: 2, max: 8 }, teams: 8, teamName: 40,
    gm: { min: 4, max: 8 },
  });
});

test("automatic hints: every answer style gets one, none names the whole answer or says a hint again", () => {
  const cases = [
    // station, hints
    [station("question", { clue: Q, answer: "8" }), ["התשובה היא ספרה אחת."]],
    [station("question", { clue: Q, answer: "8", lock: "number" }), ["התשובה היא ספרה אחת."]],
    [station("question", { clue: Q, answer: "ב" }), ["התשובה היא אות אחת."]],
    [station("question", { clue: Q, answer: "36", hints: ["התשובה מתחילה ב-3."] }), ["התשובה מתחילה ב-3."]],
    [station("question", { clue: Q, answer: "36", hints: ["חשבו", " חשבו! ", ""] }), ["חשבו", "התשובה מתחילה ב-3."]],
    [station("scramble", { secret: "כ" }), ["המילה היא אות אחת בלבד."]],
    [station("question", { clue: Q, lock: "direction", combo: "ul" }), ["הצירוף מתחיל בחץ ↑, ויש בו 2 חצים."]],
    [station("question", { clue: Q, lock: "color", combo: "byr" }), ["הצבע הראשון הוא כחול, ויש בצירוף 3 צבעים."]],
    [station("question", { clue: Q, lock: "choice", choices: ["ים", "מדבר", "יער"], right: 2 }), ["התשובה היא לא \"מדבר\"."]],
    [station("question", { clue: Q, lock: "choice", choices: ["כן", "לא"], right: 0 }),
      ["רק אחת משתי האפשרויות נכונה: בדקו כל אחת מהן מול החידה."]],
  ];
  for (const [st, hints] of cases) {
    const k = kitOf(st);
    assert.deepEqual(k.hints, hints, JSON.stringify(st).slice(0, 100));
    for (const h of k.hints.slice(Array.isArray(st.hints) ? st.hints.filter((x) => x.trim()).length : 0)) {
      const whole = EZ.normalize(k.answer);
      assert.ok(!whole || !EZ.normalize(h).endsWith(whole), `${h} names the answer ${k.answer}`);
    }
  }
});

test("choice options are mixed from the room's seed: the same room gives the same order, and the check follows the right one", () => {
  const options = ["א", "ב", "ג", "ד", "ה", "ו"];
  const at = (seed, right = 0) => kitOf(station("question", { clue: Q, lock: "choice", choices: options, right }), { seed });
  const orders = new Set();
  let moved = 0;
  for (let seed = 1; seed <= 40; seed++) {
    const k = at(seed, seed % 6);
    assert.deepEqual(at(seed, seed % 6), k, `seed ${seed} gives one order`);
    assert.deepEqual([...k.lock.options].sort(), options, `seed ${seed} keeps every option`);
    assert.equal(k.lock.options[Number(k.code) - 1], options[seed % 6], `seed ${seed}: the code points at the right option`);
    if (Number(k.code) - 1 !== seed % 6) moved++;
    orders.add(k.lock.options.join(""));
  }
  assert.ok(orders.size > 20 && moved > 25, `${orders.size} orders, the right option moved ${moved} times of 40`);
  // the mixing draws nothing from the kit's own stream: the other puzzles stay as they were
  const scramble = station("scramble", { secret: "מכבים" });
  const choice = station("question", { clue: Q, lock: "choice", choices: options, right: 1 });
  const withChoice = plain(EZ.build(room([choice, scramble], { seed: 7 })));
  const without = plain(EZ.build(room([station("question", { clue: Q, answer: "1" }), scramble], { seed: 7 })));
  assert.deepEqual(withChoice.stations[1].show, without.stations[1].show);
});
