// Runs the Word kit benchmarks that live in bench/word (bench_word_docx and python_docx.py) side by
// side and records their figures and the ratio; whichever is missing is skipped with a note.
//
//   node bench/host/word.mjs [repetitions] [python runs]
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { BUILD, ROOT, figure, writeGroup, fmt } from "./lib.mjs";
import { gbench } from "./gbench.mjs";

const repetitions = Number(process.argv[2]) || 20;
const pythonRuns = Number(process.argv[3]) || 9;
const figures = [];
const notes = [];

const program = path.join(BUILD, "bench", "bench_word_docx");
const script = path.join(ROOT, "bench", "word", "python_docx.py");

let ours = null;
if (fs.existsSync(program)) {
  const rows = gbench(program, { filter: "BM_buildDocx$", repetitions });
  const wall = rows.BM_buildDocx.map((r) => r.real);
  const cpu = rows.BM_buildDocx.map((r) => r.cpu);
  const bytes = rows.BM_buildDocx[0].counters.docx_bytes;
  ours = { wall: figure("buildDocx, 20-station kit, every option", "ms", wall, { below: 2, detail: `${bytes} bytes; each sample the mean of one repetition` }), cpu: figure("buildDocx, CPU time", "ms", cpu) };
  figures.push(ours.wall, ours.cpu);
} else {
  notes.push(`bench_word_docx is missing (${program}): buildDocx was not measured.`);
}

if (fs.existsSync(script)) {
  const r = spawnSync("/usr/bin/python3", [script, "--runs", String(pythonRuns)], { encoding: "utf8" });
  // "python-docx 0.8.11: 2530.0 ms per document (median of 9, CPU 503.0 ms, 60617 bytes)"
  const m = (r.stdout || "").match(/([\d.]+) ms per document \(median of (\d+), CPU ([\d.]+) ms(?:, (\d+) bytes)?/);
  if (r.status !== 0 || !m) {
    notes.push(`python_docx.py did not give a figure: ${(r.stderr || r.stdout || "").trim().split("\n").pop()}`);
  } else {
    const [wall, runs, cpu, bytes] = [Number(m[1]), Number(m[2]), Number(m[3]), m[4]];
    const one = (name, x) => ({ ...figure(name, "ms", [x]), n: runs, p10: NaN, p90: NaN, min: NaN, max: NaN });
    figures.push({ ...one("python-docx, same document", wall), detail: `${bytes || "?"} bytes; the script reports its median only` });
    figures.push(one("python-docx, CPU time", cpu));
    if (ours) {
      const ratio = wall / ours.wall.median;
      figures.push({
        name: "ratio python-docx ÷ buildDocx (wall, medians)",
        unit: "×",
        n: 1,
        median: ratio,
        p10: NaN,
        p90: NaN,
        min: NaN,
        max: NaN,
        goal: "≥ 50 ×",
        ok: ratio >= 50,
        detail: `CPU against CPU: ${fmt(cpu / ours.cpu.median)} ×`,
      });
    }
  }
} else {
  notes.push("bench/word/python_docx.py is missing: python-docx was not measured and there is no ratio.");
}
notes.push(
  "Kit: tests/word/fixtures/full.json (20 stations of every type, a final word), every section on. buildDocx is the whole export: document text, footer, deflate, ZIP.",
);
writeGroup("word.json", { group: "Word document", order: 2, figures, notes });
