// The program itself: start to the first byte of "/" (bench_host_startup, one start per sample),
// resident memory when idle, and the size of the executables as shipped (Linux and Windows) with
// every page and image inside them.
//
//   node bench/host/host.mjs [starts]
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { BUILD, BEFORE, EXE, lockPort, releasePort, startHost, memory, figure, beforeFigure, writeGroup, sleep, classRoom, limitRoom } from "./lib.mjs";
import { gbench } from "./gbench.mjs";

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

// ---------------------------------------------------------------- with a full library
// 200 saved rooms, each the largest a save takes (the 20-station room at every limit with every
// newer setting, divided into as many teams as fit in the save route's 128 KiB), saved one by one
// through /api/rooms/save, so the file is exactly as the program writes it.
const libTmp = fs.mkdtempSync(path.join(os.tmpdir(), "riddlehall-library-"));
const library = path.join(libTmp, "settings.json");
let libRoomBytes = 0;
{
  let room = null;
  for (let t = 8; t >= 0; t--) {
    const r = await classRoom(20, t);
    if (Buffer.byteLength(JSON.stringify({ id: "", name: "חדר 200", room: r })) <= 131072) {
      room = r;
      libRoomBytes = Buffer.byteLength(JSON.stringify(r));
      break;
    }
  }
  const host = await startHost();
  try {
    for (let i = 0; i < 200; i++) {
      const r = await host.api("/api/rooms/save", { id: "", name: `חדר ${i + 1}`, room: { ...room, title: room.title.slice(0, -3) + String(i).padStart(3, "0") } });
      if (r.status !== 200) throw new Error(`/api/rooms/save answered ${r.status}: ${r.text}`);
    }
    fs.copyFileSync(path.join(host.dirs.config, "Riddlehall", "settings.json"), library);
  } finally {
    await host.stop();
  }
}
const libMB = fs.statSync(library).size / 1e6;
{
  const r = spawnSync(startup, [`--benchmark_repetitions=${Math.max(5, Math.round(starts / 2))}`, "--benchmark_format=json"], {
    env: { ...process.env, RIDDLEHALL_EXE: EXE, BENCH_SETTINGS_FILE: library }, encoding: "utf8", maxBuffer: 64 << 20,
  });
  if (r.status !== 0) throw new Error("bench_host_startup (library) failed: " + r.stderr);
  const reps = JSON.parse(r.stdout).benchmarks.filter((b) => b.run_type === "iteration" && !b.error_occurred);
  figures.push(figure("start to first byte of /, with a full library", "ms", reps.map((b) => b.real_time), {
    below: 30, detail: `200 saved rooms of ${libRoomBytes.toLocaleString("en-US")} bytes each: a ${libMB.toFixed(1)} MB settings file`,
  }));
}
{
  const rss = [], hwm = [], draftMs = [], draftBytes = [];
  const draftRoom = await limitRoom(20);
  for (let i = 0; i < 3; i++) {
    const host = await startHost({ settingsFile: library });
    try {
      const st = await host.api("/api/state");
      if (st.status !== 200) throw new Error(`/api/state answered ${st.status}`);
      await host.api("/api/ping");
      await sleep(1500);
      const m = memory(host.proc.pid);
      rss.push(m.rss / 1024);
      hwm.push(m.hwm / 1024);
      // Autosaves of the room being edited, a letter apart: the time at the client and what the
      // program wrote for each (write_bytes of /proc/<pid>/io counts what reaches the disk's cache).
      const io = () => Number(fs.readFileSync(`/proc/${host.proc.pid}/io`, "utf8").match(/^wchar:\s+(\d+)/m)[1]);
      for (let k = 0; k < 5; k++) {
        const body = { room: { ...draftRoom, title: draftRoom.title.slice(0, -1) + "אבגדה"[k] }, id: "" };
        await sleep(50);
        const w0 = io();
        const t0 = process.hrtime.bigint();
        const r = await host.api("/api/draft", body);
        draftMs.push(Number(process.hrtime.bigint() - t0) / 1e6);
        if (r.status !== 200) throw new Error(`/api/draft answered ${r.status}: ${r.text}`);
        draftBytes.push((io() - w0) / 1024);
      }
    } finally {
      await host.stop();
    }
  }
  const lib = `${libMB.toFixed(1)} MB settings file`;
  figures.push(figure("memory (RSS) with a full library, after serving /, /api/state and a ping", "MiB", rss, { goal: "≤ 12 MiB", detail: `${lib}; peak (VmHWM) median ${(hwm.sort((a, b) => a - b)[1] || 0).toFixed(1)} MiB` }));
  figures[figures.length - 1].ok = figures[figures.length - 1].median <= 12;
  figures.push(figure("an autosave (/api/draft) with a full library, at the client", "ms", draftMs, { below: 5, detail: `the 20-station room at every limit (${Buffer.byteLength(JSON.stringify(draftRoom)).toLocaleString("en-US")} bytes) as the draft; ${lib}` }));
  figures.push(figure("what an autosave writes with a full library (wchar of /proc/<pid>/io)", "KiB", draftBytes, { goal: "≤ 64 KiB", detail: lib }));
  figures[figures.length - 1].ok = figures[figures.length - 1].median <= 64;
}
// The settings file's own benchmark (its fixture: 200 rooms of just under 128 KiB, about 50 MB).
{
  const program = path.join(BUILD, "bench", "bench_settings_settings");
  if (fs.existsSync(program)) {
    const rows = gbench(program, { repetitions: 5 });
    const file = (name) => ((rows[name] || [])[0] || { counters: {} }).counters.file_MB;
    for (const [name, what] of [["BM_loadSettings", "loadSettings (reading the settings file at start)"], ["BM_state", "/api/state (the first page's first request)"], ["BM_autosave", "an autosave through dispatch (/api/draft)"]]) {
      figures.push(figure(`${what}, 200 rooms of just under 128 KiB, in process`, "ms", (rows[name] || []).map((r) => r.real), {
        detail: `bench_settings_settings${file(name) ? `; ${file(name).toFixed(1)} MB file` : ""}`,
      }));
    }
  } else {
    notes.push("bench_settings_settings is missing: the settings file's own figures were not measured.");
  }
}
fs.rmSync(libTmp, { recursive: true, force: true });

// ---------------------------------------------------------------- executable size
// The files as shipped: the Linux build's riddlehall and the Windows Riddlehall.exe (bench/run.sh
// cross-builds it), exactly as the build leaves them; every page and image is inside.
const MiB = 1048576;
const sizeFigure = (name, file, detail, goal = true) =>
  figure(name, "MiB", [fs.statSync(file).size / MiB], { ...(goal ? { below: 4 } : {}), detail: `${fs.statSync(file).size.toLocaleString("en-US")} bytes${detail ? "; " + detail : ""}` });
const linuxDetail = (file) => {
  const sections = execFileSync("size", ["-A", file], { encoding: "utf8" });
  const section = (name) => Number((sections.match(new RegExp(`^\\${name}\\s+(\\d+)`, "m")) || [])[1] || 0) / MiB;
  const symbols = /\.symtab/.test(execFileSync("readelf", ["-S", "-W", file], { encoding: "utf8" }));
  return `.text ${section(".text").toFixed(2)} MiB, .rodata ${section(".rodata").toFixed(2)} MiB; ${symbols ? "with" : "without"} a symbol table`;
};
// What the Windows file holds besides code: its resources (icon, version information), and whether
// it still carries a symbol table.
const windowsDetail = (file) => {
  const parts = [];
  try {
    const dump = execFileSync("x86_64-w64-mingw32-objdump", ["-p", file], { encoding: "utf8", maxBuffer: 64 << 20 });
    const flags = execFileSync("x86_64-w64-mingw32-objdump", ["-f", file], { encoding: "utf8" });
    const rsrc = /Resource Directory/.test(dump) || /\.rsrc/.test(dump);
    parts.push(/HAS_SYMS/.test(flags) ? "with a symbol table" : "without a symbol table", rsrc ? "resource directory present" : "NO resource directory");
  } catch {
    parts.push("objdump missing");
  }
  try {
    const list = execFileSync("wrestool", ["-l", file], { encoding: "utf8" });
    const types = (t) => (list.match(new RegExp(`--type=${t}\\b`, "g")) || []).length;
    parts.push(`resources (wrestool): ${types(14)} icon group, ${types(3)} icon images, ${types(16)} version information`);
  } catch {
    parts.push("wrestool missing");
  }
  return parts.join("; ");
};
figures.push(sizeFigure("Linux executable as shipped (build/riddlehall)", EXE, linuxDetail(EXE)));
if (BEFORE && fs.existsSync(BEFORE.exe)) figures.push(beforeFigure(sizeFigure("Linux executable as shipped (build/riddlehall)", BEFORE.exe, linuxDetail(BEFORE.exe))));
const win = process.env.BENCH_WINDOWS_EXE;
if (win && fs.existsSync(win)) {
  figures.push(sizeFigure("Windows executable as shipped (Riddlehall.exe)", win, windowsDetail(win)));
  const winBefore = process.env.BENCH_BEFORE_WINDOWS_EXE;
  if (winBefore && fs.existsSync(winBefore)) {
    const f = beforeFigure(sizeFigure("Windows executable as shipped (Riddlehall.exe)", winBefore, windowsDetail(winBefore)));
    if (process.env.BENCH_BEFORE_WINDOWS_HOW) f.detail = `${process.env.BENCH_BEFORE_WINDOWS_HOW}; ${f.detail.split("; ").slice(1).join("; ")}`;
    figures.push(f);
  }
} else {
  notes.push("The Windows executable was not built in this run (BENCH_WINDOWS=0 or no mingw-w64): its size is not measured.");
}
// For comparison with earlier runs, which measured a stripped copy of the Linux file.
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), "riddlehall-size-"));
const stripped = path.join(tmp, "riddlehall");
fs.copyFileSync(EXE, stripped);
execFileSync("strip", ["--strip-all", stripped]);
figures.push(sizeFigure("Linux executable, a stripped copy (not what ships)", stripped, "", false));
fs.rmSync(tmp, { recursive: true, force: true });
const libs = execFileSync("ldd", [EXE], { encoding: "utf8" })
  .split("\n")
  .map((l) => l.trim().split(" ")[0])
  .filter((l) => l && !l.startsWith("linux-vdso") && !l.startsWith("/lib64"));
notes.push(`Linked dynamically against ${libs.join(", ")} (not counted in the size).`);

releasePort();
writeGroup("host.json", { group: "Host program", order: 4, figures, notes });
