// Station pictures in the kit: a valid reference passes into the kit's station and the game as it
// is, anything else is left out, and a room with more pictures than it may hold says what to do.
import { test } from "node:test";
import assert from "node:assert/strict";
import { EZ, plain, station, room } from "./load.mjs";

const ID = "a".repeat(63) + "1";
const other = (n) => n.toString(16).padStart(64, "0");

test("a station's valid picture goes into its kit station and on into the game; any other is left out", () => {
  const cases = [
    [{ id: ID, w: 1600, h: 900 }, { id: ID, w: 1600, h: 900 }],
    [{ id: ID, w: 3, h: 2, src: "data:x", note: "more" }, { id: ID, w: 3, h: 2 }],
    [{ id: ID.toUpperCase(), w: 3, h: 2 }, undefined],
    [{ id: ID.slice(1), w: 3, h: 2 }, undefined],
    [{ id: "../../settings.json", w: 3, h: 2 }, undefined],
    [{ id: ID, w: 0, h: 2 }, undefined],
    [{ id: ID, w: 2.5, h: 2 }, undefined],
    [{ id: ID, w: "3", h: 2 }, undefined],
    [{ id: ID }, undefined],
    ["picture.png", undefined],
    [null, undefined],
  ];
  for (const [picture, want] of cases) {
    const st = station("question", { clue: "כמה?", answer: "2", picture });
    const kit = plain(EZ.build(room([st])));
    assert.deepEqual(kit.stations[0].picture, want, JSON.stringify(picture));
    assert.equal(kit.stations[0].problem, "");
    const game = plain(EZ.game(EZ.build(room([st]))));
    assert.deepEqual(game.stations[0].picture, want);
  }
});

test("a station without a picture builds the same kit as before, member for member", () => {
  const plainRoom = room([station("question"), station("atbash")]);
  const withOne = structuredClone(plainRoom);
  withOne.stations[1].picture = { id: ID, w: 10, h: 20 };
  const a = plain(EZ.build(plainRoom));
  const b = plain(EZ.build(withOne));
  assert.equal(JSON.stringify(a.stations[0]), JSON.stringify(b.stations[0]));
  delete b.stations[1].picture;
  assert.equal(JSON.stringify(a), JSON.stringify(b));
  assert.ok(!("picture" in a.stations[1]));
});

test("a room counts each picture once, and one of more than 20 pictures says how many to take away", () => {
  const withPictures = (ids) => room(ids.map((id) => station("question", { picture: { id, w: 4, h: 3 } })));
  const cases = [
    // pictures, the room check's words about them
    [Array.from({ length: 20 }, (_, i) => other(i)), undefined],
    [Array.from({ length: 24 }, (_, i) => other(i % 20)), undefined],
    [Array.from({ length: 21 }, (_, i) => other(i)), "בחדר אפשר עד 20 תמונות: הסירו את התמונה מתחנה אחת"],
    [Array.from({ length: 23 }, (_, i) => other(i)), "בחדר אפשר עד 20 תמונות: הסירו את התמונה מ-3 תחנות"],
  ];
  for (const [ids, want] of cases) {
    const r = withPictures(ids);
    assert.deepEqual(plain(EZ.pictureIds(r)), [...new Set(ids)]);
    const said = plain(EZ.roomCheck(r)).filter((f) => /תמונות/.test(f.text));
    assert.deepEqual(said.map((f) => f.text), want ? [want] : [], `${ids.length} stations`);
    if (want) assert.equal(said[0].field, "stations");
  }
});
