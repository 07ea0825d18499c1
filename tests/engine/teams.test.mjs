// Teams: routes over the room, each team's own draws, the envelope order, next-envelope lines,
// and the game master's code.
import { test } from "node:test";
import assert from "node:assert/strict";
import { EZ, plain, station, room } from "./load.mjs";

const WORDS = ["מכבים", "ירושלים", "חנוכייה", "סביבון", "לביבות"];

// n stations of every drawing kind in turn: scrambles, grids and puzzles that draw nothing.
function stations(n) {
  return Array.from({ length: n }, (_, i) => {
    const word = WORDS[i % WORDS.length];
    if (i % 4 === 0) return station("scramble", { secret: word, hide: `מקום ${i + 1}` });
    if (i % 4 === 1) return station("grid", { secret: word });
    if (i % 4 === 2) return station("atbash", { secret: word, hide: `מקום ${i + 1}` });
    return station("question", { clue: "?", answer: String(i) });
  });
}

// The letters a grid hides, read through its coordinates.
const gridWord = (g) => g.coords.map((c) => g.cells[Number(c.slice(1)) - 1][g.cols.indexOf(c[0])]).join("");
const sorted = (s) => [...s].sort().join("");

test("every team visits every station once, from starts spread over the room, with draws of its own", () => {
  for (const T of [1, 2, 5, 8]) {
    for (const N of [1, 7, 20]) {
      const label = `${T} teams, ${N} stations`;
      const names = Array.from({ length: T }, (_, t) => (t === 1 ? "  הנמרים " : ""));
      const r = room(stations(N), { teams: names, finalWord: "נס גדול היה פה", seed: 4242 });
      const one = JSON.stringify(EZ.build(room(stations(N), { finalWord: "נס גדול היה פה", seed: 4242 })));
      const kit = plain(EZ.build(r));
      assert.deepEqual(plain(EZ.build(r)), kit, `${label}: deterministic`);
      if (T === 1) {
        assert.equal(JSON.stringify(EZ.build(r)), one, `${label}: today's kit`);
        continue;
      }
      const { teams, tag, ...rest } = kit;
      assert.ok(Number.isInteger(tag) && tag >= 0, `${label}: the room's mark for result codes`);
      assert.equal(JSON.stringify(rest), one, `${label}: everything but the teams is today's kit`);
      assert.equal(teams.length, T);
      assert.deepEqual(teams.map((team) => team.name), names.map((n, t) => (t === 1 ? "הנמרים" : EZ.teamName(t))), label);

      const starts = new Set(teams.map((team) => team.start));
      assert.equal(starts.size, Math.min(T, N), `${label}: starts differ as far as the counts allow`);
      teams.forEach((team, t) => {
        assert.deepEqual(Object.keys(team), ["name", "start", "route", "shows", "color", "places"]);
        assert.deepEqual(team.color, plain(EZ.TEAM_COLORS[t]));
        assert.equal(team.route[0], team.start);
        assert.deepEqual([...team.route].sort((a, b) => a - b), Array.from({ length: N }, (_, i) => i + 1), `${label}: team ${t + 1} visits each once`);
        team.route.forEach((n, k) => k > 0 && assert.equal(n, (team.route[k - 1] % N) + 1, `${label}: team ${t + 1} goes on in order`));
        assert.deepEqual(EZ.routeOf(kit, t), team.route);
        assert.equal(team.shows.length, N);
        kit.stations.forEach((st, i) => {
          const show = team.shows[i];
          assert.deepEqual(EZ.showOf(kit, t, i + 1), show);
          assert.equal(show.kind, st.show.kind);
          if (t === 0 || (show.kind !== "scramble" && show.kind !== "grid")) assert.deepEqual(show, st.show, `${label}: team ${t + 1} station ${i + 1}`);
          else if (show.kind === "scramble") assert.equal(sorted(show.text), sorted(st.show.text));
          else assert.equal(gridWord(show.grid), gridWord(st.show.grid));
          for (let u = 0; u < t && show.kind !== "none" && st.show.kind !== "cipher"; u++) {
            if (show.kind === "scramble" || show.kind === "grid") {
              assert.notDeepEqual(show, teams[u].shows[i], `${label}: teams ${u + 1} and ${t + 1} draw station ${i + 1} alike`);
            }
          }
        });
      });
      // The game keeps the teams' routes and draws, which hold no answer; their places it veils.
      const veiled = plain(EZ.game(kit)).teams;
      assert.deepEqual(
        veiled.map(({ places, veiled, ...t }) => t),
        teams.map(({ places, ...t }) => t),
      );
      veiled.forEach((team, t) => assert.deepEqual(team.places.map(EZ.unhide), teams[t].places));
    }
  }
});

test("team draws stay put while the room's seed decides them", () => {
  const r = (seed, teams) => plain(EZ.build(room(stations(4), { seed, teams })));
  const three = r(77, ["", "", ""]);
  // a team's draws do not depend on how many teams come after it
  assert.deepEqual(r(77, ["", ""]).teams[1].shows, three.teams[1].shows);
  assert.notDeepEqual(r(78, ["", "", ""]).teams[1].shows, three.teams[1].shows);
  // a word of five other orders: three teams still get three different ones, whatever the seed
  for (let seed = 1; seed <= 8; seed++) {
    const few = plain(EZ.build(room([station("scramble", { secret: "אבג" })], { seed, teams: ["", "", ""] })));
    assert.equal(new Set(few.teams.map((t) => t.shows[0].text)).size, 3, `seed ${seed}`);
  }
  // a word with only one other order: every team gets that order, nothing better exists
  const two = plain(EZ.build(room([station("scramble", { secret: "אב" })], { teams: ["", "", ""] })));
  assert.deepEqual(two.teams.map((t) => t.shows[0].text), ["בא", "בא", "בא"]);
  // one name, or none, is one team as today; more than eight names keep the first eight
  for (const teams of [[], ["לבד"], "two", null]) assert.ok(!("teams" in r(77, teams)), JSON.stringify(teams));
  assert.equal(r(77, Array(10).fill("")).teams.length, 8);
  // no stations: empty routes
  assert.deepEqual(plain(EZ.build(room([], { teams: ["", ""] }))).teams.map((t) => [t.start, t.route]), [[0, []], [0, []]]);
});

test("envelope order and next-envelope lines for a small room, on the kit and on the game", () => {
  // Four stations, the third hidden nowhere; two teams start at 1 and 3.
  const r = room(
    ["מתחת לשטיח", "בארון", "", "ליד החלון"].map((hide, i) => station("question", { clue: "?", answer: String(i + 1), hide })),
    { teams: ["אדומים", "כחולים"], nextCards: true, finalWord: "אור" },
  );
  const kit = EZ.build(r);
  const g = EZ.game(kit);
  assert.deepEqual(plain(kit.stations).map((st) => st.next), ["בארון", undefined, "ליד החלון", "מתחת לשטיח"]);
  assert.equal(kit.nextCards, true);
  assert.ok(!JSON.stringify(g).includes("בארון"), "the hiding places are veiled in the game");
  const LAST = "זו התחנה האחרונה: חברו את כל האותיות למילה הסודית.";
  const want = [
    // team, station, opens after, next line
    [0, 1, 0, "המעטפה הבאה: בארון"],
    [0, 2, 1, ""],
    [0, 3, 2, "המעטפה הבאה: ליד החלון"],
    [0, 4, 3, LAST],
    [1, 3, 0, "המעטפה הבאה: ליד החלון"],
    [1, 4, 3, "המעטפה הבאה: מתחת לשטיח"],
    [1, 1, 4, "המעטפה הבאה: בארון"],
    [1, 2, 1, LAST],
    [0, 9, 0, ""],
  ];
  for (const [team, n, after, line] of want) {
    assert.equal(EZ.opensAfter(kit, team, n), after, `team ${team + 1} station ${n}`);
    assert.equal(EZ.opensAfter(g, team, n), after);
    assert.equal(EZ.nextLine(kit, team, n), line, `team ${team + 1} station ${n}`);
    assert.equal(EZ.nextLine(g, team, n), line, `game: team ${team + 1} station ${n}`);
  }
  assert.deepEqual(plain(EZ.routeOf(g, 1)), [3, 4, 1, 2]);
  // The kit carries every team's lines, aligned with the stations, for the print page and the Word
  // kit to print as they are; the game has none of them (its hiding places stay veiled).
  for (const team of [0, 1]) {
    assert.deepEqual(plain(kit.teams[team].nextLines), [1, 2, 3, 4].map((n) => EZ.nextLine(kit, team, n)));
    assert.ok(!("nextLines" in g.teams[team]));
  }

  // Without teams: the stations in order; without a final word the last station has no line.
  const single = EZ.game(EZ.build({ ...r, teams: undefined, finalWord: "" }));
  assert.deepEqual(plain(EZ.routeOf(single, 0)), [1, 2, 3, 4]);
  assert.deepEqual([1, 2, 3, 4].map((n) => EZ.opensAfter(single, 5, n)), [0, 1, 2, 3]);
  assert.deepEqual([1, 2, 3, 4].map((n) => EZ.nextLine(single, 0, n)), ["המעטפה הבאה: בארון", "", "המעטפה הבאה: ליד החלון", ""]);
  assert.deepEqual(plain(EZ.showOf(single, 0, 2)), { kind: "none" });
  const one = plain(EZ.build({ ...r, teams: undefined, finalWord: "" }));
  assert.deepEqual(one.stations.map((st) => st.nextLine), ["המעטפה הבאה: בארון", "", "המעטפה הבאה: ליד החלון", ""]);
  assert.ok(single.stations.every((st) => !("nextLine" in st)));

  // Without the cards: no lines and no members.
  const off = plain(EZ.build({ ...r, nextCards: false }));
  assert.ok(!("nextCards" in off) && off.stations.every((st) => !("next" in st) && !("nextLine" in st)));
  assert.ok(off.teams.every((t) => !("nextLines" in t)));
  assert.deepEqual([1, 2, 3, 4].map((n) => EZ.nextLine(off, 0, n)), ["", "", "", ""]);
  for (const odd of [null, undefined, {}, { stations: "x", nextCards: true }]) {
    assert.deepEqual(plain([EZ.routeOf(odd, 0), EZ.opensAfter(odd, 0, 1), EZ.nextLine(odd, 0, 1)]), [[], 0, ""]);
  }
});

test("the game master's code is plain in the kit and only a check in the game", () => {
  const cases = [
    // room gm, kit gm
    [undefined, undefined], ["", undefined], ["   ", undefined], ["2468", "2468"], [" 13579 ", "13579"], [97531, "97531"],
  ];
  for (const [gm, want] of cases) {
    const kit = plain(EZ.build(room([], { gm })));
    const g = plain(EZ.game(kit));
    assert.equal(kit.gm, want, String(gm));
    if (want === undefined) {
      assert.ok(!("gm" in kit) && !("gm" in g));
      continue;
    }
    assert.ok(!JSON.stringify(g).includes(want));
    assert.ok(EZ.matches(want, g.gm) && !EZ.matches("0000", g.gm), String(gm));
  }
  assert.equal(EZ.teamName(0), "קבוצה 1");
  assert.equal(EZ.teamName(7), "קבוצה 8");
});

test("each team sees the choice options in an order of its own, and every order opens the station's one check", () => {
  const choices = ["ירושלים", "תל אביב", "חיפה", "באר שבע", "אילת", "צפת"];
  const r = room([station("question", { clue: "מה הבירה?", lock: "choice", choices, right: 0 }), station("scramble", { secret: "מכבים" })],
    { teams: ["", "", "", ""], seed: 77 });
  const kit = plain(EZ.build(r));
  const game = plain(EZ.game(kit));
  const orders = kit.teams.map((t, i) => EZ.choicesOf(kit, i, 1));
  assert.deepEqual(orders[0], kit.stations[0].lock.options, "team 1 keeps the kit's order");
  assert.equal(new Set(orders.map((o) => o.join("|"))).size, 4, "four teams, four orders");
  orders.forEach((order, t) => {
    assert.deepEqual([...order].sort(), [...choices].sort(), `team ${t + 1} has every option`);
    // the game page maps the team's pick to the station's own order before checking
    const at = kit.stations[0].lock.options.indexOf(order[order.indexOf("ירושלים")]);
    assert.ok(EZ.matches(EZ.lockKey("choice", at), game.stations[0].check), `team ${t + 1}`);
    assert.deepEqual(EZ.choicesOf(game, t, 1), order, `the game record keeps team ${t + 1}'s order`);
  });
  assert.deepEqual(kit.teams.map((t) => t.choices[1]), [null, null, null, null], "no order for a station without a choice");
  assert.deepEqual(plain(EZ.build(r)), kit, "the same room gives the same orders");
  // a room without a choice keeps its teams as they were; an order that is not the station's own is not used
  assert.ok(!("choices" in plain(EZ.build(room([station("scramble", { secret: "מכבים" })], { teams: ["", ""] }))).teams[1]));
  const odd = JSON.parse(JSON.stringify(kit));
  odd.teams[1].choices[0] = ["x", ...choices.slice(1)];
  assert.deepEqual(EZ.choicesOf(odd, 1, 1), kit.stations[0].lock.options);
});
