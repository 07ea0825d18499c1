// Runs bench/engine/build.bench.mjs (EZ.build and EZ.game in node, another folder's benchmark) and
// records its figures, for comparison with the same build inside Chromium on the editor page.
//
//   node bench/host/engine.mjs [builds]
import { spawnSync } from "node:child_process";
import path from "node:path";
import { ROOT, writeGroup } from "./lib.mjs";

const builds = process.argv[2] || "2000";
const r = spawnSync(process.execPath, [path.join(ROOT, "bench", "engine", "build.bench.mjs"), builds], { encoding: "utf8" });
if (r.status !== 0) throw new Error("build.bench.mjs failed: " + r.stderr);
const lines = r.stdout.trim().split("\n");
const figures = [];
for (const line of lines) {
  // "EZ.build   median   512 µs   p10   483   p90   605   min   473   max   2977"
  const m = line.match(/^(\S+)\s+median\s+([\d.]+) µs\s+p10\s+([\d.]+)\s+p90\s+([\d.]+)\s+min\s+([\d.]+)\s+max\s+([\d.]+)/);
  if (!m) continue;
  const [median, p10, p90, min, max] = m.slice(2).map((x) => Number(x) / 1000);
  figures.push({ name: `${m[1]} in node, full 20-station room`, unit: "ms", n: Number(builds), median, p10, p90, min, max, goal: "", ok: null, detail: `one call of ${m[1]} on the full room in node's V8, ${builds} calls after a warm-up` });
}
writeGroup("engine.json", { group: "Engine in node (bench/engine)", order: 6, figures, notes: [lines[0]] });
