// Loads the very engine script that the executable embeds into a fresh vm context, as a page
// would run it, and hands back its global EZ.
import fs from "node:fs";
import path from "node:path";
import vm from "node:vm";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
export const enginePath = path.resolve(here, "../../web/engine/engine.js");
export const engineSource = fs.readFileSync(enginePath, "utf8");
// The printed kit's texts, which the program hands the engine as globalThis.EZ_TEXTS.
export const textsPath = path.resolve(here, "../../web/engine/texts.json");
export const textsPrelude = `globalThis.EZ_TEXTS = ${fs.readFileSync(textsPath, "utf8")};\n`;

export function loadEngine(globals = {}) {
  const context = vm.createContext({ ...globals });
  vm.runInContext(textsPrelude, context, { filename: textsPath });
  vm.runInContext(engineSource, context, { filename: enginePath });
  return context.EZ;
}

export const EZ = loadEngine();

// Values made inside the vm carry that context's prototypes; compare them as plain JSON.
export const plain = (v) => (v === undefined ? undefined : JSON.parse(JSON.stringify(v)));

// A room station with every member, as the editor keeps it.
export function station(type, fields = {}) {
  return { type, title: "", clue: "", secret: "", answer: "", hints: ["", ""], hide: "", ...fields };
}

// A room with the given stations and members, as the editor keeps it.
export function room(stations, fields = {}) {
  return {
    title: "", theme: "chanukah", level: "medium", minutes: 45, players: "", story: "", goal: "",
    finalWord: "", finalClue: "", message: "", seed: 12345, stations, ...fields,
  };
}

// The first n letters of a long Hebrew run (regular letters, repeating after 22).
export function hebrew(n) {
  let s = "";
  for (let i = 0; i < n; i++) s += EZ.LETTERS[i % 22];
  return s;
}
