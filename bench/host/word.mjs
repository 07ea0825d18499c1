// Runs the Word kit benchmarks that live in bench/word (bench_word_docx and python_docx.py) and
// records their figures: buildDocx on the /api/docx route's own path (a fresh output string per
// call), its first call in a fresh process, the rooms with every text at its limit (10 and 20
// stations, to see how the cost grows), the reused-buffer figure for comparison, python-docx and the
// ratio. With a before build (BENCH_BEFORE), the same figures of that build, in the same run.
//
//   node bench/host/word.mjs [repetitions] [python runs] [first-call processes]
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { BUILD, BEFORE, OUT, ROOT, figure, beforeFigure, writeGroup, fmt, stats, engine, limitRoom, classRoom, CLASS_OPTIONS, kitRequest, sampleRequest, startHost, releasePort, sleep } from "./lib.mjs";
import { gbench } from "./gbench.mjs";

const repetitions = Number(process.argv[2]) || 20;
const pythonRuns = Number(process.argv[3]) || 9;
const firstRuns = Number(process.argv[4]) || 20;
const figures = [];
const notes = [];
const script = path.join(ROOT, "bench", "word", "python_docx.py");

// The kits with every text at its limit, as the editor would send them.
const kitDir = path.join(OUT, "kits");
fs.mkdirSync(kitDir, { recursive: true });
{
  const { EZ, plain } = await engine();
  for (const n of [10, 20]) {
    const kit = EZ.build(await limitRoom(n));
    if (kit.problems) throw new Error("the limit room has problems");
    fs.writeFileSync(path.join(kitDir, `limit${n}.json`), JSON.stringify(plain(kit)));
  }
}

// All figures of one build of bench_word_docx.
function measure(program) {
  const rows = gbench(program, { filter: "BM_(docxFresh|docxReused|documentXML)/", repetitions, env: { BENCH_KIT_DIR: kitDir } });
  const of = (name) => rows[name] || [];
  const first = (kit) => {
    const xs = [];
    for (let i = 0; i < firstRuns; i++) {
      const r = spawnSync(program, ["--first", kit], { encoding: "utf8" });
      if (r.status !== 0) throw new Error(`${program} --first failed: ${r.stderr}`);
      xs.push(JSON.parse(r.stdout));
    }
    return xs;
  };
  return { of, first20: first(path.join(kitDir, "limit20.json")), firstFull: first(path.join(ROOT, "tests", "word", "fixtures", "full.json")) };
}

const programs = [{ label: "", program: path.join(BUILD, "bench", "bench_word_docx") }];
if (BEFORE) programs.push({ label: "before", program: path.join(BEFORE.build, "bench", "bench_word_docx") });

// The package's bytes must not depend on how the build deflates them: compare with the before build.
const packages = {};
for (const { label, program } of programs) {
  if (!fs.existsSync(program)) continue;
  for (const kit of ["limit10", "limit20"]) {
    const file = path.join(OUT, `${kit}${label ? "-" + label : ""}.docx`);
    if (spawnSync(program, ["--write", path.join(kitDir, `${kit}.json`), file]).status === 0) (packages[kit] = packages[kit] || []).push(fs.readFileSync(file));
  }
}
if (BEFORE) {
  const same = Object.entries(packages).map(([kit, [a, b]]) => `${kit}: ${!b ? "not compared (the before build wrote no package)" : a.equals(b) ? "identical" : "DIFFERENT"} (${a.length} bytes)`);
  notes.push(`Package bytes against the before build, every option on: ${same.join("; ")}.`);
}

let oursFull = null;
for (const { label, program } of programs) {
  if (!fs.existsSync(program)) {
    notes.push(`bench_word_docx is missing (${program}): ${label || "this build"} was not measured.`);
    continue;
  }
  const m = measure(program);
  const cpu = (name) => m.of(name).map((r) => r.cpu);
  const counter = (name, c) => stats(m.of(name).map((r) => r.counters[c])).median;
  const out = [];
  const f20 = figure("/api/docx path: buildDocx, fresh buffers, 20 stations every text at its limit, CPU", "ms", cpu("BM_docxFresh/limit20"), {
    below: 3,
    detail: `steady state; ${fmt(counter("BM_docxFresh/limit20", "faults"))} page faults per call; ${counter("BM_documentXML/limit20", "xml_bytes")} bytes of document text, ${counter("BM_docxFresh/limit20", "docx_bytes")}-byte package`,
  });
  const f10 = figure("/api/docx path: buildDocx, fresh buffers, 10 stations every text at its limit, CPU", "ms", cpu("BM_docxFresh/limit10"), {
    detail: `${fmt(counter("BM_docxFresh/limit10", "faults"))} page faults per call; ${counter("BM_documentXML/limit10", "xml_bytes")} bytes of document text`,
  });
  const sizeRatio = counter("BM_documentXML/limit20", "xml_bytes") / counter("BM_documentXML/limit10", "xml_bytes");
  const cpuRatio = f20.median / f10.median;
  const scaling = {
    name: "/api/docx path: CPU 20 ÷ 10 stations at the limit, against the document's growth",
    unit: "×",
    n: 1,
    median: cpuRatio,
    p10: NaN,
    p90: NaN,
    min: NaN,
    max: NaN,
    goal: `≤ ${fmt(sizeRatio)} × (the text's growth), no step above linear`,
    ok: cpuRatio <= sizeRatio * 1.1,
    detail: `the document text grows ${fmt(sizeRatio)} ×; within 10 % of that counts as linear`,
  };
  const first20 = figure("/api/docx path: first buildDocx in a process, 20 stations at the limit, CPU", "ms", m.first20.map((x) => x.cpu_ms), {
    detail: `${firstRuns} processes; wall median ${fmt(stats(m.first20.map((x) => x.wall_ms)).median)} ms; ${fmt(stats(m.first20.map((x) => x.faults)).median)} page faults`,
  });
  const firstFull = figure("/api/docx path: first buildDocx in a process, full kit, CPU", "ms", m.firstFull.map((x) => x.cpu_ms), {
    detail: `wall median ${fmt(stats(m.firstFull.map((x) => x.wall_ms)).median)} ms; ${fmt(stats(m.firstFull.map((x) => x.faults)).median)} page faults`,
  });
  const fresh = figure("buildDocx, fresh buffers, full kit, CPU", "ms", cpu("BM_docxFresh/full"), {
    detail: `the route's steady state; ${fmt(counter("BM_docxFresh/full", "faults"))} page faults per call; ${counter("BM_docxFresh/full", "docx_bytes")}-byte package`,
  });
  const freshWall = figure("buildDocx, fresh buffers, full kit, wall", "ms", m.of("BM_docxFresh/full").map((r) => r.real), { below: 2 });
  const reused = figure("buildDocx, one output string reused across calls, full kit, CPU", "ms", cpu("BM_docxReused/full"), {
    detail: `what this benchmark used to report; the route never reuses a string; ${fmt(counter("BM_docxReused/full", "faults"))} page faults per call`,
  });
  const reused20 = figure("buildDocx, reused output string, 20 stations at the limit, CPU", "ms", cpu("BM_docxReused/limit20"));
  const xml20 = figure("documentXML alone, 20 stations at the limit, CPU", "ms", cpu("BM_documentXML/limit20"), {
    detail: `${fmt(counter("BM_documentXML/limit20", "faults"))} page faults per call`,
  });
  out.push(f20, f10, scaling, first20, fresh, freshWall, firstFull, reused, reused20, xml20);
  if (label) figures.push(...out.map(beforeFigure));
  else {
    figures.push(...out);
    oursFull = freshWall;
  }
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
    figures.push({ ...one("python-docx, full kit", wall), detail: `${bytes || "?"} bytes; the script reports its median only` });
    figures.push(one("python-docx, CPU time", cpu));
    if (oursFull) {
      const ratio = wall / oursFull.median;
      const oursCpu = figures.find((f) => f.name === "buildDocx, fresh buffers, full kit, CPU");
      figures.push({
        name: "ratio python-docx ÷ buildDocx (fresh buffers, wall, medians)",
        unit: "×",
        n: 1,
        median: ratio,
        p10: NaN,
        p90: NaN,
        min: NaN,
        max: NaN,
        goal: "≥ 50 ×",
        ok: ratio >= 50,
        detail: `CPU against CPU: ${fmt(cpu / oursCpu.median)} ×`,
      });
    }
  }
} else {
  notes.push("bench/word/python_docx.py is missing: python-docx was not measured and there is no ratio.");
}
// /api/docx as the editor meets it, timed at the client: the request with its kit, the route's
// reading and checks, the document and the file's writing, and the answer. Warm: further exports in
// one run of the program; first: the first export after a start.
{
  const kits = [
    { name: "sample kit", request: await sampleRequest() },
    { name: "20-station kit at every limit", request: await kitRequest(await limitRoom(20)) },
    { name: "20 × 8 kit (8 teams, every option)", request: await kitRequest(await classRoom(20, 8), CLASS_OPTIONS) },
  ];
  const exportOnce = async (host, request) => {
    await sleep(20);
    const t0 = process.hrtime.bigint();
    const r = await host.api("/api/docx", request);
    const t = Number(process.hrtime.bigint() - t0) / 1e6;
    if (r.status !== 200) throw new Error(`/api/docx answered ${r.status}: ${r.text}`);
    return { t, bytes: fs.statSync(r.json.path).size };
  };
  const starts = Math.max(3, Math.min(firstRuns, 10));
  for (const k of kits) {
    const first = [];
    for (let i = 0; i < starts; i++) {
      const host = await startHost();
      try {
        first.push((await exportOnce(host, k.request)).t);
      } finally {
        await host.stop();
      }
    }
    const host = await startHost();
    const warm = [];
    let bytes = 0;
    try {
      await exportOnce(host, k.request);
      for (let i = 0; i < repetitions; i++) {
        const r = await exportOnce(host, k.request);
        warm.push(r.t);
        bytes = r.bytes;
      }
    } finally {
      await host.stop();
    }
    figures.push(figure(`/api/docx at the client, ${k.name}, warm`, "ms", warm, { detail: `${bytes.toLocaleString("en-US")}-byte file; ${JSON.stringify(k.request).length.toLocaleString("en-US")}-byte request` }));
    figures.push(figure(`/api/docx at the client, ${k.name}, first after the start`, "ms", first, { detail: `${starts} starts of the program` }));
  }
  releasePort();
}

notes.push(
  "/api/docx at the client: the program started with a fresh home folder, the request sent by node's fetch, timed to the answer's end. Kits: the sample room; 20 stations with every text at its limit (limitRoom); the same room with every newer setting (locks, more answers, next-envelope cards, the game master's code) divided into 8 teams, every print option and the answer sheet (classRoom).",
  "Kits: \"full\" is tests/word/fixtures/full.json (20 stations of every type, a final word); \"at the limit\" are rooms built by the engine with every text at the length the editor allows and every secret at its type's letter limit (bench/host/lib.mjs limitRoom). Every section on. buildDocx is the whole export: document text, footer, deflate, ZIP.",
  "\"Fresh buffers\": every call builds into a new output string that is dropped after it, as the /api/docx route does (it then writes the bytes to a file, which is not counted). CPU is the process's CPU time per call (Google Benchmark), the steadier figure on a busy machine; page faults are counted with getrusage.",
  `"First call in a process": bench_word_docx --first, started ${firstRuns} times; one call after the kit is decoded, as the first /api/docx of a run.`,
);
writeGroup("word.json", { group: "Word document", order: 2, figures, notes });
