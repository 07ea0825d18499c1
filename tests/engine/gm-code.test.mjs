// The game master's code in the game: a salted, deliberately slow check (PBKDF2-HMAC-SHA-256),
// the same in this script alone and through WebCrypto, while game files made before, with their
// fast check, still open with their code.
import { test } from "node:test";
import assert from "node:assert/strict";
import crypto from "node:crypto";
import { EZ, loadEngine, plain, room } from "./load.mjs";

const pbkdf2 = (code, salt, rounds) =>
  crypto.pbkdf2Sync(Buffer.from(EZ.normalize(code)), Buffer.from(salt, "hex"), rounds, 32, "sha256").toString("hex");

test("the script's own PBKDF2 is the standard one", () => {
  const cases = [
    ["2468", "00112233445566778899aabbccddeeff", 1],
    ["2468", "00112233445566778899aabbccddeeff", 2],
    ["13579", "ab", 4097],
    ["00000000", "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff", 3],
    ["שלום", "01", 5], // a code is digits, but the check takes any text as the engine normalizes it
  ];
  for (const [code, salt, rounds] of cases) {
    assert.equal(EZ.slowCheck(code, salt, rounds), `pbkdf2:${rounds}:${salt}:${pbkdf2(code, salt, rounds)}`, `${code} ${rounds}`);
  }
});

test("the game keeps the code as a slow salted check that only the code opens", async () => {
  const kit = EZ.build(room([], { gm: "7351" }));
  const g = plain(EZ.game(kit));
  const [kind, rounds, salt, key] = g.gm.split(":");
  assert.equal(kind, "pbkdf2");
  assert.equal(Number(rounds), 600000);
  assert.match(salt, /^[0-9a-f]{32}$/);
  assert.equal(key, pbkdf2("7351", salt, 600000));
  assert.equal(EZ.matches("7351", g.gm), true);
  assert.equal(EZ.matches("7350", g.gm), false);
  // Another room, another salt; and the editor's own check (made with a random salt) is kept as given.
  const other = plain(EZ.game(EZ.build(room([], { gm: "7351", title: "אחר" }))));
  assert.notEqual(other.gm.split(":")[2], salt);
  const given = EZ.slowCheck("7351", "0f".repeat(16), 600000);
  assert.equal(plain(EZ.game(kit, given)).gm, given);
  assert.equal(plain(EZ.game(kit, "not a check")).gm, g.gm, "anything else is not taken");
});

test("checking through WebCrypto gives the same answers as the script alone, and old game files still open", async () => {
  const withCrypto = loadEngine({ crypto: globalThis.crypto, Uint8Array, Promise });
  const salt = "a1".repeat(16);
  const check = await withCrypto.slowCheckAsync("24680", salt, 1000);
  assert.equal(check, EZ.slowCheck("24680", salt, 1000));
  assert.equal(await EZ.slowCheckAsync("24680", salt, 1000), check, "without WebCrypto, the same check");
  // A game file made before keeps the fast check of its code (as EZ.hash made it then).
  const old = EZ.hash(EZ.normalize("2468"));
  assert.match(old, /^[0-9a-z]+$/);
  const cases = [
    [check, "24680", true], [check, " 24680 ", true], [check, "24681", false], [check, "", false],
    [old, "2468", true], [old, "2469", false],
    ["pbkdf2:0:ab:" + "0".repeat(64), "1", false], ["pbkdf2:99999999:ab:" + "0".repeat(64), "1", false],
    ["pbkdf2:1:a:" + "0".repeat(64), "1", false], [undefined, "1", false], [7, "7", false],
  ];
  for (const [c, input, want] of cases) {
    for (const engine of [EZ, withCrypto]) {
      assert.equal(await engine.slowMatches(input, c), want, `${String(c).slice(0, 20)} ${input}`);
    }
    assert.equal(EZ.matches(input, c), want, `sync ${String(c).slice(0, 20)} ${input}`);
  }
});
