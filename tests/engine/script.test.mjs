// The engine as a script that pages embed: what it may contain, what it defines, what it touches.
import { test } from "node:test";
import assert from "node:assert/strict";
import vm from "node:vm";
import { EZ, engineSource, enginePath, loadEngine, plain, textsPrelude } from "./load.mjs";

test("the script can be pasted into a page template", () => {
  // The host fills templates by replacing __NAME__ placeholders, and a page ends the script at </script.
  assert.doesNotMatch(engineSource, /__[A-Z0-9_]+__/);
  assert.doesNotMatch(engineSource, /<\/script/i);
  assert.match(engineSource, /^(?:\s*\/\/[^\n]*\n)*\s*\(function \(\) \{\s*"use strict";/, "strict mode inside its own function");
});

test("it defines the one global EZ with exactly the engine's members", () => {
  const context = vm.createContext({});
  vm.runInContext(textsPrelude, context);
  vm.runInContext(engineSource, context, { filename: enginePath });
  assert.deepEqual(Object.keys(context), ["EZ"]);
  assert.deepEqual(Object.keys(context.EZ).sort(), [
    "ARROWS", "CIPHERS", "COLORS", "GEM", "LETTERS", "LIMITS", "LOCKS", "TEAM_COLORS", "TEXTS", "THEMES", "TYPES", "TYPE_ORDER",
    "accepts", "answerOf", "atbash", "between", "build", "chars", "check", "choicesOf", "game", "gematria", "grid", "hash", "lockKey",
    "matches",
    "nextLine", "normalize", "numbers", "opensAfter", "pictureIds", "pictureOf", "placeOf", "readResult", "resultCode", "reverse", "rng", "roomCheck",
    "routeOf", "sample", "say", "scramble", "showOf", "slowCheck", "slowCheckAsync", "slowMatches", "teamColor", "teamName", "unhide", "withFinals", "words",
  ]);
});

test("it uses no clock and no randomness of its own", () => {
  const context = vm.createContext({});
  vm.runInContext(
    `Math.random = function () { throw new Error("Math.random"); };
     Date = function () { throw new Error("Date"); }; Date.now = Date;`,
    context,
  );
  vm.runInContext(textsPrelude, context);
  vm.runInContext(engineSource, context, { filename: enginePath });
  const kit = context.EZ.build(context.EZ.sample());
  assert.deepEqual(plain(kit), plain(EZ.build(EZ.sample())));
  assert.deepEqual(plain(context.EZ.game(kit)), plain(EZ.game(EZ.build(EZ.sample()))));
});

test("a page cannot change the engine's tables, and a kit's colours are its own copy", () => {
  const ez = loadEngine();
  const tamper = [
    () => { ez.THEMES.chanukah.a = "#000000"; },
    () => { ez.TYPES.question.how = "x"; },
    () => { ez.TYPE_ORDER.push("x"); },
    () => { ez.GEM[0] = 1000; },
    () => { ez.COLORS[0].hex = "#000000"; },
    () => { ez.LIMITS.choices.max = 10; },
    () => { ez.build = null; },
  ];
  for (const f of tamper) assert.throws(f, { name: "TypeError" });

  const kit = ez.build(ez.sample());
  kit.colors.a = "#000000";
  assert.equal(ez.build(ez.sample()).colors.a, "#1d4fb8");
  assert.equal(ez.gematria("א"), 1);
});
