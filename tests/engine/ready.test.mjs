// The ready rooms of the new-room dialog, loaded as the editor loads them: each one is a complete
// room that the engine builds without a problem, that the editor's own reading of a room keeps as
// it is, that deals every letter of its final word, and whose game accepts every answer it lists.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import vm from "node:vm";
import { fileURLToPath } from "node:url";
import { engineSource, enginePath, textsPrelude } from "./load.mjs";

const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../web/editor");

// The engine and the editor's scripts that need no page: the frame (ED), the room and the catalog.
function loadEditor() {
  const context = vm.createContext({});
  vm.runInContext(textsPrelude, context);
  vm.runInContext(engineSource, context, { filename: enginePath });
  for (const name of ["frame.js", "room.js", "ready.js"]) {
    const file = path.join(web, name);
    vm.runInContext(fs.readFileSync(file, "utf8"), context, { filename: file });
  }
  return vm.runInContext("({ EZ, ED })", context);
}

const { EZ, ED } = loadEditor();
const plain = (v) => JSON.parse(JSON.stringify(v));
const READY = plain(ED.READY);

test("there are at least 12 ready rooms, each with its own key, title, subject and emoji", () => {
  assert.ok(READY.length >= 12, `${READY.length} ready rooms`);
  for (const what of ["key", "subject"]) {
    const values = READY.map((r) => r[what]);
    assert.equal(new Set(values).size, values.length, `every ${what} is different`);
  }
  const titles = READY.map((r) => r.room.title);
  assert.equal(new Set(titles).size, titles.length, "every title is different");
  assert.ok(!titles.includes(EZ.sample().title), "none is the sample room");
  for (const r of READY) {
    assert.ok(r.emoji && r.subject && r.room.players, `${r.key} has an emoji, a subject and an age`);
  }
});

for (const item of READY) {
  test(`ready room "${item.room.title}" builds a complete kit and plays every answer`, () => {
    const room = item.room;
    // what the editor keeps of a loaded room is the room itself: no member is dropped or changed
    assert.deepEqual(plain(ED.cleanRoom(room)), room);
    assert.ok(room.stations.length >= 6 && room.stations.length <= 10, `${room.stations.length} stations`);
    assert.ok(Number.isInteger(room.seed) && room.seed >= 0 && room.seed <= 999999999);
    assert.ok(Object.keys(EZ.THEMES).includes(room.theme) && ["easy", "medium", "hard"].includes(room.level));
    assert.ok(room.minutes >= 5 && room.minutes <= 180 && room.minutes % 5 === 0);
    for (const k of ["story", "goal", "finalClue", "message"]) assert.ok(room[k].trim(), `${k} is written`);
    assert.deepEqual(plain(EZ.roomCheck(room)), []);

    const kit = plain(EZ.build(room));
    assert.deepEqual(kit.stations.map((s) => s.problem), room.stations.map(() => ""), "every station is ready");
    assert.equal(kit.problems, 0);

    // several puzzle kinds and several ways of answering
    const kinds = new Set(room.stations.map((s) => s.type));
    const ways = new Set(room.stations.map((s) => s.lock || (s.alts ? "alts" : "text")));
    assert.ok(kinds.size >= 4, `${kinds.size} puzzle kinds`);
    const answers = kit.stations.map((s) => EZ.normalize(s.answer));
    assert.equal(new Set(answers).size, answers.length, `no two stations share an answer: ${answers}`);
    assert.ok(ways.size >= 3, `${ways.size} ways of answering: ${[...ways]}`);

    // the final word: every one of its letters is dealt to a station, in order of the mixed letters
    assert.ok(kit.final, "the room has a final word");
    const letters = EZ.words(room.finalWord).join("").length;
    assert.ok(letters >= 4 && letters <= EZ.LIMITS.finalLetters);
    assert.deepEqual(kit.stations.flatMap((s) => s.piece), kit.final.letters);
    assert.equal(kit.final.letters.length, letters);

    // station 1 is handed out at the start; every other station has a hiding place of its own
    assert.equal(room.stations[0].hide, "ביד, יחד עם דף הפתיחה");
    const hides = room.stations.slice(1).map((s) => s.hide);
    assert.ok(hides.every(Boolean) && new Set(hides).size === hides.length, "every hiding place is written and different");

    // the game accepts each station's answer (and every more answer) and refuses a wrong one
    const game = plain(EZ.game(kit));
    kit.stations.forEach((ks, i) => {
      const gs = game.stations[i];
      const src = room.stations[i];
      if (!ks.lock) {
        for (const a of [ks.answer, ...(src.alts || [])]) assert.ok(EZ.accepts(gs, a), `station ${i + 1} takes "${a}"`);
        assert.ok(!EZ.accepts(gs, "תשובה לא נכונה"), `station ${i + 1} refuses a wrong answer`);
      } else {
        // a choice is entered as the place of the option on the page, where the kit's mixed order put it
        const entry = ks.lock.kind === "choice" ? ks.lock.options.indexOf(src.choices[src.right].trim()) : ks.code;
        assert.ok(EZ.matches(EZ.lockKey(ks.lock.kind, entry), gs.check), `station ${i + 1}'s lock opens`);
      }
      if (src.type === "gematria") assert.equal(ks.answer, String(EZ.gematria(src.secret)));
    });
    assert.ok(EZ.matches(EZ.words(room.finalWord).join(" "), game.final.check), "the final word opens the end");
  });
}

test("the right option of a choice station is not always in the same place", () => {
  const places = READY.flatMap((r) => r.room.stations.filter((s) => s.lock === "choice").map((s) => s.right));
  assert.ok(places.length >= 12);
  assert.ok(new Set(places).size >= 3, `the right options stand at ${[...new Set(places)]}`);
});
