// The program itself: start to the first byte of "/" (bench_host_startup, one start per sample),
// resident memory when idle, and the size of the stripped executable with every page and image
// inside it.
//
//   node bench/host/host.mjs [starts]
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { BUILD, EXE, lockPort, releasePort, startHost, memory, figure, writeGroup, sleep } from "./lib.mjs";

const starts = Number(process.argv[2]) || 30;
const figures = [];
const notes = [];

// ---------------------------------------------------------------- start to first byte
const startup = path.join(BUILD, "bench", "bench_host_startup");
if (!fs.existsSync(startup)) throw new Error(`no ${startup}: build the benchmarks first`);
await lockPort(); // held for the whole script
const run = spawnSync(
  startup,
  [`--benchmark_repetitions=${starts}`, "--benchmark_format=json"],
  { env: { ...process.env, RIDDLEHALL_EXE: EXE }, encoding: "utf8", maxBuffer: 64 << 20 },
);
if (run.status !== 0) throw new Error("bench_host_startup failed: " + run.stderr);
const reps = JSON.parse(run.stdout).benchmarks.filter((b) => b.run_type === "iteration");
const skipped = reps.find((b) => b.error_occurred);
if (skipped) throw new Error("bench_host_startup: " + skipped.error_message);
figures.push(figure("start to first byte of /", "ms", reps.map((b) => b.real_time), { below: 50, detail: "fresh home folder each start" }));

// ---------------------------------------------------------------- idle memory
const rss = [];
const hwm = [];
let threads = 0;
for (let i = 0; i < 5; i++) {
  const host = await startHost(); // fetches "/" until the page answers
  try {
    await host.api("/api/ping");
    await sleep(1500);
    const m = memory(host.proc.pid);
    rss.push(m.rss / 1024);
    hwm.push(m.hwm / 1024);
    threads = m.threads;
  } finally {
    await host.stop();
  }
}
figures.push(figure("idle memory (RSS) after serving / and a ping", "MiB", rss, { below: 8, detail: `${threads} threads` }));
figures.push(figure("peak memory (VmHWM) at that point", "MiB", hwm));

// ---------------------------------------------------------------- executable size
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), "riddlehall-size-"));
const stripped = path.join(tmp, "riddlehall");
fs.copyFileSync(EXE, stripped);
execFileSync("strip", ["--strip-all", stripped]);
const size = fs.statSync(stripped).size / 1048576;
const sections = execFileSync("size", ["-A", stripped], { encoding: "utf8" });
const section = (name) => Number((sections.match(new RegExp(`^\\${name}\\s+(\\d+)`, "m")) || [])[1] || 0) / 1048576;
fs.rmSync(tmp, { recursive: true, force: true });
figures.push(
  figure("executable, stripped, assets inside", "MiB", [size], {
    below: 4,
    detail: `.text ${section(".text").toFixed(2)} MiB, .rodata ${section(".rodata").toFixed(2)} MiB`,
  }),
);
const libs = execFileSync("ldd", [EXE], { encoding: "utf8" })
  .split("\n")
  .map((l) => l.trim().split(" ")[0])
  .filter((l) => l && !l.startsWith("linux-vdso") && !l.startsWith("/lib64"));
notes.push(`Linked dynamically against ${libs.join(", ")} (not counted in the size).`);

releasePort();
writeGroup("host.json", { group: "Host program", order: 4, figures, notes });
