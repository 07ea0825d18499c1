// Rooms saved with their kits and games by an earlier version of the engine: a room that uses
// none of the newer settings must still give the very same kit and game, byte for byte, since
// printed kits, game files and saved progress depend on them.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { EZ } from "./load.mjs";

const dir = path.join(path.dirname(fileURLToPath(import.meta.url)), "fixtures");

test("saved rooms give byte-identical kits and games", () => {
  // sample: the sample room; every: each station type with hints and hiding places, an unknown
  // type and a blank station; limits: twenty stations with every text at its limit.
  for (const name of ["sample", "every", "limits"]) {
    const saved = JSON.parse(fs.readFileSync(path.join(dir, `${name}.json`), "utf8"));
    const kit = EZ.build(saved.room);
    assert.equal(JSON.stringify(kit), JSON.stringify(saved.kit), `${name}: kit`);
    assert.equal(JSON.stringify(EZ.game(kit)), JSON.stringify(saved.game), `${name}: game`);
  }
});
