// What a station still lacks (check), its answer (answerOf) and the type table the editor reads.
import { test } from "node:test";
import assert from "node:assert/strict";
import { EZ, plain, station, hebrew } from "./load.mjs";

test("check names the first thing a station lacks", () => {
  const Q = "כמה?";
  const cases = [
    // station, message
    [station("riddle", { clue: Q, answer: "1" }), "בחרו סוג חידה"],
    [{ clue: Q, answer: "1" }, "בחרו סוג חידה"],
    [station("toString", { clue: Q, answer: "1" }), "בחרו סוג חידה"],
    [station("scramble", { secret: "abc", answer: "abc" }), "כתבו את המילה לערבב (באותיות עבריות)"],
    [station("atbash"), "כתבו את ההודעה הסודית (באותיות עבריות)"],
    [station("numbers", { secret: "123" }), "כתבו את ההודעה הסודית (באותיות עבריות)"],
    [station("mirror", { secret: "  " }), "כתבו את ההודעה הסודית (באותיות עבריות)"],
    [station("gematria", { answer: "89" }), "כתבו את המילה שמחשבים (באותיות עבריות)"],
    [station("grid", { secret: "!" }), "כתבו את המילה להסתיר (באותיות עבריות)"],
    [station("question", { clue: "   ", answer: "36" }), "כתבו את השאלה"],
    [station("question", { clue: Q }), "כתבו את התשובה"],
    [station("question", { clue: Q, answer: "?!" }), "כתבו את התשובה"],
    [station("scramble", { secret: "מכבים", answer: " - " }), "כתבו את התשובה"],
    [station("grid", { secret: hebrew(25) }), "בלוח אותיות אפשר להסתיר עד 24 אותיות"],
    [station("grid", { secret: "שמן זית ".repeat(4) + "זית" }), "בלוח אותיות אפשר להסתיר עד 24 אותיות"], // 27 letters
    [station("scramble", { secret: hebrew(31) }), "אפשר לערבב עד 30 אותיות"],
    [station("atbash", { secret: hebrew(81) }), "ההודעה ארוכה מדי (עד 80 אותיות)"],
    [station("numbers", { secret: hebrew(81) }), "ההודעה ארוכה מדי (עד 80 אותיות)"],
    [station("mirror", { secret: hebrew(81) }), "ההודעה ארוכה מדי (עד 80 אותיות)"],
    // complete stations, at the limits and beyond the types that have none
    [station("question", { clue: Q, answer: "36" }), ""],
    [station("question", { clue: Q, answer: "Hello" }), ""],
    [station("grid", { secret: hebrew(24) }), ""],
    [station("grid", { secret: "שָׁלוֹם, עולם! " + hebrew(16) }), ""], // marks and spaces are not counted
    [station("scramble", { secret: hebrew(30) }), ""],
    [station("scramble", { secret: "ך" }), ""],
    [station("atbash", { secret: hebrew(80) }), ""],
    [station("mirror", { secret: hebrew(80) }), ""],
    [station("gematria", { secret: hebrew(120) }), ""],
    [station("gematria", { secret: "חנוכה", answer: "" }), ""],
  ];
  for (const [st, want] of cases) assert.equal(EZ.check(st), want, JSON.stringify(st).slice(0, 90));
});

test("check marks every text over its limit, counted in characters after trimming", () => {
  const Q = "כמה?";
  const long = (n) => "א".repeat(n);
  const cases = [
    // station, message; each over-limit case also has its case at the limit
    [station("question", { clue: Q, answer: "1", title: long(80) }), ""],
    [station("question", { clue: Q, answer: "1", title: long(81) }), "כותרת התחנה ארוכה מ-80 תווים"],
    [station("question", { clue: Q, answer: "1", title: "🕎".repeat(80) }), ""], // emoji count once
    [station("question", { clue: Q, answer: "1", title: `  ${long(80)}\n` }), ""],
    [station("question", { clue: Q, answer: "1", hide: long(201) }), "מקום ההחבאה ארוך מ-200 תווים"],
    [station("question", { clue: long(600), answer: "1" }), ""],
    [station("question", { clue: long(601), answer: "1" }), "השאלה ארוכה מ-600 תווים"],
    [station("mirror", { clue: long(601), secret: "שלום" }), "השאלה או הרמז שמעל החידה ארוכים מ-600 תווים"],
    [station("gematria", { secret: hebrew(121) }), "המילה שמחשבים ארוכה מ-120 תווים"],
    [station("atbash", { secret: "שלום " + "!".repeat(116) }), "ההודעה הסודית ארוכה מ-120 תווים"],
    [station("question", { clue: Q, secret: long(500), answer: "1" }), ""], // a question has no secret
    [station("question", { clue: Q, answer: long(120) }), ""],
    [station("question", { clue: Q, answer: long(121) }), "התשובה ארוכה מ-120 תווים"],
    [station("question", { clue: Q, answer: "1", hints: ["", long(301)] }), "רמז 2 ארוך מ-300 תווים"],
    [station("question", { clue: Q, answer: "1", hints: [long(300), long(300)] }), ""],
    [station("numbers", { secret: "אב ".repeat(40) }), ""],
    [station("numbers", { secret: "א ".repeat(41) }), "ההודעה ארוכה מדי (עד 40 מילים)"],
    [station("atbash", { secret: "א ".repeat(41) }), ""], // only the numbers key has a word limit
  ];
  for (const [st, want] of cases) assert.equal(EZ.check(st), want, JSON.stringify(st).slice(0, 90));
});

test("roomCheck names the room's own members that break a limit", () => {
  const long = (n) => "ש".repeat(n);
  const cases = [
    // room members, [field, message] pairs
    [{}, []],
    [{ title: long(80), players: long(80), story: long(2000), goal: long(600), message: long(600), finalClue: long(200) }, []],
    [{ title: long(81) }, [["title", "שם החדר ארוך מ-80 תווים"]]],
    [{ players: long(81) }, [["players", "השדה \"למי\" ארוך מ-80 תווים"]]],
    [{ story: long(2001) }, [["story", "סיפור הפתיחה ארוך מ-2000 תווים"]]],
    [{ goal: long(601), message: long(601) }, [["goal", "המשימה ארוכה מ-600 תווים"], ["message", "הודעת הניצחון ארוכה מ-600 תווים"]]],
    [{ finalClue: long(201) }, [["finalClue", "הרמז למילה ארוך מ-200 תווים"]]],
    // the final word counts its Hebrew letters, which is what the kit deals out
    [{ finalWord: hebrew(30) }, []],
    [{ finalWord: "נֵס גָּדוֹל ".repeat(5) }, []], // 30 letters with marks and spaces
    [{ finalWord: hebrew(31) }, [["finalWord", "המילה הסודית ארוכה מ-30 אותיות"]]],
    [{ finalWord: "x".repeat(500) }, []], // no Hebrew letter: no final word at all
    [{ stations: Array(21).fill(station("question")) }, [["stations", "בחדר יש יותר מ-20 תחנות"]]],
    [{ title: 12345678 }, []],
    // the game master's code: 4 to 8 digits, or none
    ...["", "  ", undefined, "1234", "12345678", 5678, " 0042 "].map((gm) => [{ gm }, []]),
    ...["123", "123456789", "12a4", "12 34", "١٢٣٤"].map((gm) => [{ gm }, [["gm", "קוד מנהל המשחק הוא 4 עד 8 ספרות"]]]),
    // teams: up to 8, each name up to 40 characters (blank names take the default)
    [{ teams: ["", "", "", "", "", "", "", ""] }, []],
    [{ teams: [long(40), "🕎".repeat(40), " "] }, []],
    [{ teams: Array(9).fill("") }, [["teams", "אפשר לחלק את הכיתה לעד 8 קבוצות"]]],
    [{ teams: ["א", long(41), long(50)] }, [["teams", "שם הקבוצה 2 ארוך מ-40 תווים"]]],
    [{ teams: "not a list", gm: "1234" }, []],
  ];
  for (const [fields, want] of cases) {
    assert.deepEqual(plain(EZ.roomCheck(fields)).map((p) => [p.field, p.text]), want, JSON.stringify(fields).slice(0, 90));
  }
  assert.deepEqual(plain(EZ.roomCheck(null)), []);
});

test("answerOf: the trimmed answer, else the secret's words; gematria always computes", () => {
  const cases = [
    [station("question", { answer: "  36  " }), "36"],
    [station("scramble", { secret: "  פָּךְ   שֶׁמֶן! ", answer: "" }), "פך שמן"],
    [station("scramble", { secret: "מכבים", answer: "המכבים" }), "המכבים"],
    [station("gematria", { secret: "חנוכה", answer: "שלום" }), "89"],
    [station("gematria", { secret: "" }), "0"],
    [station("question", { secret: "סוד", answer: "" }), ""], // a question has no secret
    [station("riddle", { secret: "סוד", answer: "" }), ""],
    [station("riddle", { secret: "סוד", answer: " x " }), "x"],
    [{}, ""],
  ];
  for (const [st, want] of cases) assert.equal(EZ.answerOf(st), want, JSON.stringify(st));
});

test("the type and theme tables hold every row the editor lists, in order", () => {
  assert.deepEqual(plain(EZ.TYPE_ORDER), [
    "question", "scramble", "atbash", "numbers", "gematria", "grid", "mirror", "morse", "braille", "shift", "symbols",
    "maze", "jigsaw",
  ]);
  assert.deepEqual(Object.keys(EZ.TYPES), plain(EZ.TYPE_ORDER));
  for (const key of EZ.TYPE_ORDER) {
    const row = EZ.TYPES[key];
    for (const m of ["name", "icon", "desc", "how"]) assert.ok(typeof row[m] === "string" && row[m], `${key}.${m}`);
    // the maze and the jigsaw show the answer itself
    assert.equal(row.label === null, ["question", "maze", "jigsaw"].includes(key), `${key} has a secret label`);
  }
  assert.equal(EZ.TYPES.atbash.name, "צופן אתב\"ש");
  assert.deepEqual(Object.keys(EZ.THEMES), ["chanukah", "detective", "treasure", "time", "space"]);
  assert.deepEqual(plain(EZ.THEMES.treasure), {
    name: "מסע אל האוצר", icon: "🗺️", a: "#9a5b1e", b: "#3a2210", c: "#f2c14e", soft: "#fbf1e2",
  });
  assert.equal(EZ.LETTERS, "אבגדהוזחטיכלמנסעפצקרשת");
  assert.deepEqual(plain(EZ.GEM), [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 200, 300, 400]);
});
