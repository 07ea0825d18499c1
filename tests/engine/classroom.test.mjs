// A room for a whole class: every team's envelope of every station has a place, the cards name the
// place of the team's own next station, teams have colours, and results travel as short codes.
import { test } from "node:test";
import assert from "node:assert/strict";
import { EZ, plain, station, room } from "./load.mjs";

const LAST = "זו התחנה האחרונה: חברו את כל האותיות למילה הסודית.";

// n stations, each hidden somewhere; every third one has a place of its own for every team
// (the second team's left empty, so that it falls back on the station's one place).
function stations(n, teams) {
  return Array.from({ length: n }, (_, i) => {
    const st = station("question", { clue: "?", answer: String(i + 1), hide: `מקום ${i + 1}` });
    if (i % 3 === 2) st.hides = Array.from({ length: teams }, (_, t) => (t === 1 ? "" : `מקום ${i + 1} של ${t + 1}`));
    return st;
  });
}

test("every station has a place for every team, and every card names the team's next one", () => {
  for (const T of [1, 2, 3, 8]) {
    for (const N of [1, 7, 20]) {
      const label = `${T} teams, ${N} stations`;
      const r = room(stations(N, T), { teams: Array(T).fill(""), nextCards: true, finalWord: "אור" });
      const kit = EZ.build(r);
      const g = EZ.game(kit);
      assert.equal(kit.problems, 0, label);
      if (T === 1) {
        assert.ok(!("teams" in kit) && !("tag" in kit), label);
        assert.equal(EZ.resultCode(kit, { team: 0, seconds: 60 }), "");
        assert.match(EZ.readResult(kit, "ABCDEFGHJK").error, /לא מחולק לקבוצות/);
        continue;
      }
      for (const [which, k] of [["kit", kit], ["game", g]]) {
        for (let t = 0; t < T; t++) {
          const want = (n) => (n % 3 === 0 && t !== 1 ? `מקום ${n} של ${t + 1}` : `מקום ${n}`);
          for (let n = 1; n <= N; n++) assert.equal(EZ.placeOf(k, t, n), want(n), `${label}, ${which}: team ${t + 1} station ${n}`);
          const route = EZ.routeOf(k, t);
          route.forEach((n, p) => {
            const line = p === N - 1 ? LAST : "המעטפה הבאה: " + want(route[p + 1]);
            assert.equal(EZ.nextLine(k, t, n), line, `${label}, ${which}: team ${t + 1} after station ${n}`);
          });
          assert.equal(EZ.opensAfter(k, t, route[0]), 0, `${label}: the team's first station is handed at the start`);
        }
      }
      assert.ok(!JSON.stringify(plain(g)).includes("של 3"), `${label}: the team's places are veiled in the game`);
      assert.deepEqual(
        plain(kit.teams).map((t) => t.color.key),
        plain(EZ.TEAM_COLORS).slice(0, T).map((c) => c.key),
      );
    }
  }
});

test("station 1 needs a hiding place once a second team comes", () => {
  const MISSING = /כתבו איפה מחביאים את תחנה 1/;
  const first = (fields) => station("question", { clue: "?", answer: "1", ...fields });
  const cases = [
    // station 1, teams, missing?
    [first({ hide: "" }), 1, false],
    [first({ hide: "" }), 2, true],
    [first({ hide: "   " }), 3, true],
    [first({ hide: "ביד" }), 2, false],
    // the first team always starts there: only the others need a place
    [first({ hide: "", hides: ["", "בארון", "במגירה"] }), 3, false],
    [first({ hide: "", hides: ["במדף", "בארון", ""] }), 3, true],
    [first({ hide: "בכיור", hides: ["", "", ""] }), 3, false],
  ];
  for (const [st, T, missing] of cases) {
    const label = `${JSON.stringify([st.hide, st.hides])} with ${T} teams`;
    assert.equal(MISSING.test(EZ.check(st, { n: 1, teams: T })), missing, label);
    assert.equal(EZ.check(st, { n: 2, teams: T }), "", `${label}: another station may stay unhidden`);
    assert.equal(EZ.check(st), "", label);
    const teams = T > 1 ? Array(T).fill("") : undefined;
    const kit = EZ.build(room([st, station("question", { clue: "?", answer: "2" })], { teams }));
    assert.equal(kit.problems, missing ? 1 : 0, label);
    assert.equal(MISSING.test(kit.stations[0].problem), missing, label);
  }
  assert.match(EZ.check(station("question", { clue: "?", answer: "1", hides: ["", "א".repeat(201)] })), /ארוך מ-200/);
});

test("result codes round-trip, stay in ten clear characters, and refuse a slip or another room", () => {
  const kit = EZ.build(room(stations(7, 3), { teams: ["אדומים", "", ""], seed: 9001 }));
  const g = EZ.game(kit);
  const other = EZ.game(EZ.build(room(stations(7, 3), { teams: ["אדומים", "", ""], seed: 9002 })));
  const results = [
    // given, read back
    [{ team: 0, seconds: 0, hints: 0, reveals: 0, skips: 0 }, null],
    [{ team: 2, seconds: 2710, hints: 9, reveals: 2, skips: 1 }, null],
    [{ team: 1, seconds: 10800, hints: 80, reveals: 21, skips: 20 }, null],
    [{ team: 1, seconds: 99999, hints: 500, reveals: 99, skips: -4 }, { team: 1, seconds: 16383, hints: 127, reveals: 31, skips: 0 }],
    [{ team: 2, seconds: 61.7 }, { team: 2, seconds: 61, hints: 0, reveals: 0, skips: 0 }],
  ];
  const seen = new Set();
  for (const [given, back] of results) {
    const code = EZ.resultCode(kit, given);
    assert.equal(EZ.resultCode(g, given), code, "the game gives the code the kit gives");
    assert.match(code, /^[2-9A-HJ-NP-Z]{10}$/);
    seen.add(code);
    const want = { ...(back || given), code };
    assert.deepEqual(plain(EZ.readResult(g, code)), want);
    assert.deepEqual(plain(EZ.readResult(kit, ` ${code.slice(0, 5).toLowerCase()}-${code.slice(5)} `)), want, "read as people type it");
    // every single changed character is caught
    for (let i = 0; i < 10; i++) {
      for (const ch of "23456789ABCDEFGHJKLMNPQRSTUVWXYZ") {
        if (ch === code[i]) continue;
        const slip = code.slice(0, i) + ch + code.slice(i + 1);
        assert.match(EZ.readResult(kit, slip).error || "", /טעות בהקלדה/, `${code} → ${slip}`);
      }
    }
    assert.match(EZ.readResult(other, code).error || "", /לחדר אחר/, `${code} in another room`);
  }
  assert.equal(seen.size, results.length);
  const bad = [
    ["", /כתבו את קוד התוצאה/],
    ["ABCDE", /10 תווים, ובזה 5/],
    ["ABCDEFGHJKL", /10 תווים, ובזה 11/],
    ["ABCD0FGHJK", /תו שלא יכול להיות בו: 0/],
    ["ABCDOFGHJK", /תו שלא יכול להיות בו: O/],
    ["ABCDאFGHJK", /תו שלא יכול להיות בו/],
  ];
  for (const [typed, error] of bad) assert.match(EZ.readResult(kit, typed).error, error, typed);
  // a team the room does not have (a code of a room with more teams, same seed) is another room's
  const eight = EZ.build(room(stations(7, 8), { teams: Array(8).fill(""), seed: 9001 }));
  assert.equal(kit.tag, eight.tag);
  assert.match(EZ.readResult(kit, EZ.resultCode(eight, { team: 6, seconds: 5 })).error, /לחדר אחר/);
});

test("team colours: eight, each with its own name, mark and colour", () => {
  const rows = plain(EZ.TEAM_COLORS);
  assert.equal(rows.length, EZ.LIMITS.teams);
  for (const k of ["key", "name", "hex", "mark"]) assert.equal(new Set(rows.map((c) => c[k])).size, 8, k);
  // in black and white the marks tell them apart; the greys still run from dark to light
  const grey = (hex) => {
    const [r, g, b] = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16) / 255);
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const levels = rows.map((c) => grey(c.hex)).sort((a, b) => a - b);
  assert.ok(levels[7] - levels[0] > 0.5, "from dark to light");
  // the mark's ink stands out from its colour at 4.5:1 at least
  const lum = (hex) => {
    const [r, g, b] = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16) / 255).map((v) => (v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4));
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  for (const c of rows) {
    const [hi, lo] = [lum(c.hex), lum(c.ink)].sort((a, b) => b - a);
    assert.ok((hi + 0.05) / (lo + 0.05) >= 4.5, `${c.name}: ${(hi + 0.05) / (lo + 0.05)}`);
  }
  assert.deepEqual(plain(EZ.teamColor(3)), rows[3]);
  assert.deepEqual(plain(EZ.teamColor(99)), rows[0]);
});
