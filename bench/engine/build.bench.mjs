// How long EZ.build takes for the fullest room the editor allows: 20 stations of every type with
// secrets at their length limits and a 30-letter final word. The editor rebuilds the kit on every
// keystroke, so this is the figure that decides whether typing stays smooth.
//
//   node bench/engine/build.bench.mjs [builds]
import { performance } from "node:perf_hooks";
import { EZ, plain, station, room, hebrew } from "../../tests/engine/load.mjs";

const builds = Number(process.argv[2]) || 2000;
const warmup = Math.min(200, builds);

// Words of 5 letters, so that long secrets look like real messages.
const message = (letters) => hebrew(letters).replace(/(.{5})(?=.)/g, "$1 ");
const hints = ["רמז ראשון של המארגן, ארוך מספיק כדי להיראות אמיתי.", "רמז שני."];
const kinds = [
  (i) => station("question", { clue: "שאלה ארוכה ".repeat(50), answer: "תשובה " + i, hints }),
  (i) => station("scramble", { secret: hebrew(30), hints }),
  (i) => station("atbash", { secret: message(80), hints }),
  (i) => station("numbers", { secret: message(80), hints }),
  (i) => station("gematria", { secret: message(80), hints }),
  (i) => station("grid", { secret: message(24), hints }),
  (i) => station("mirror", { secret: message(80), hints }),
];
const full = room(
  Array.from({ length: 20 }, (_, i) => ({ ...kinds[i % kinds.length](i), title: "תחנה מספר " + (i + 1) })),
  { title: "חדר מלא", level: "easy", finalWord: message(30), seed: 424242, story: "סיפור ".repeat(300) },
);

const kit = EZ.build(full);
if (kit.problems !== 0 || kit.stations.length !== 20 || kit.final.letters.length !== 30) {
  throw new Error("the benchmark room is not a full, ready room: " + JSON.stringify(plain(kit.stations.map((s) => s.problem))));
}

function measure(f) {
  for (let i = 0; i < warmup; i++) f(i);
  const times = new Float64Array(builds);
  for (let i = 0; i < builds; i++) {
    const t0 = performance.now();
    f(i);
    times[i] = performance.now() - t0;
  }
  times.sort();
  const at = (q) => times[Math.min(builds - 1, Math.floor(q * builds))] * 1000;
  return { median: at(0.5), p10: at(0.1), p90: at(0.9), min: times[0] * 1000, max: times[builds - 1] * 1000 };
}

// A different seed each time, so that no two builds are the same work.
const build = measure((i) => EZ.build({ ...full, seed: 1000 + i }));
const game = measure(() => EZ.game(kit));
const size = JSON.stringify(kit).length;

const line = (name, r) =>
  `${name.padEnd(10)} median ${r.median.toFixed(0).padStart(5)} µs   p10 ${r.p10.toFixed(0).padStart(5)}   p90 ${r.p90
    .toFixed(0)
    .padStart(5)}   min ${r.min.toFixed(0).padStart(5)}   max ${r.max.toFixed(0).padStart(6)}`;
console.log(`node ${process.version}, ${builds} runs after ${warmup} warm-up, kit JSON ${size} characters`);
console.log(line("EZ.build", build));
console.log(line("EZ.game", game));
