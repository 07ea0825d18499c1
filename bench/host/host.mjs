// The program itself: start to the first byte of "/" (bench_host_startup, one start per sample),
// resident memory when idle, and the size of the executables as shipped (Linux and Windows) with
// every page and image inside them.
//
//   node bench/host/host.mjs [starts]
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { ROOT, BUILD, BEFORE, EXE, lockPort, releasePort, startHost, memory, figure, beforeFigure, writeGroup, sleep, classRoom, limitRoom } from "./lib.mjs";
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
// through /api/rooms/save by the program measured, so the settings folder is exactly as that
// program writes it (today: a small index, a file a room; before: one settings file of them all).
// With a before build, the same is measured for it, and today's program also starts once with the
// before build's library (the first start after an update) and moves it into its files.
const libTmp = fs.mkdtempSync(path.join(os.tmpdir(), "riddlehall-library-"));
let libRoom = null;
for (let t = 8; t >= 0 && !libRoom; t--) {
  const r = await classRoom(20, t);
  if (Buffer.byteLength(JSON.stringify({ id: "", name: "חדר 200", room: r })) <= 131072) libRoom = r;
}
const libRoomBytes = Buffer.byteLength(JSON.stringify(libRoom));

// A room whose every text is made of random Hebrew words (seeded): it compresses about as badly as
// Hebrew text can, unlike the benchmark rooms' repeated letters.
function randomText(room, seed) {
  let x = seed >>> 0;
  const next = () => ((x = (Math.imul(x, 1664525) + 1013904223) >>> 0) / 2 ** 32);
  const letters = "אבגדהוזחטיכלמנסעפצקרשתךםןףץ";
  const words = (n) => {
    let out = "";
    while (out.length < n) {
      if (out && out.length < n - 1) out += " ";
      const len = 2 + Math.floor(next() * 6);
      for (let k = 0; k < len && out.length < n; k++) out += letters[Math.floor(next() * letters.length)];
    }
    return out;
  };
  const walk = (v) =>
    typeof v === "string" && /[\u05d0-\u05ea]/.test(v) && v.length > 3 ? words(v.length)
      : Array.isArray(v) ? v.map(walk)
      : v && typeof v === "object" ? Object.fromEntries(Object.entries(v).map(([k, w]) => [k, walk(w)]))
      : v;
  return walk(room);
}
const drafts = [
  { what: "the 20-station room at every limit", room: await limitRoom(20) },
  { what: "the largest room a save takes, every text random Hebrew words", room: randomText(libRoom, 33) },
];
for (const d of drafts) d.bytes = Buffer.byteLength(JSON.stringify({ room: d.room, id: "" }));

// The size of everything in a folder, in MB, and how many files.
function folderSize(dir) {
  let bytes = 0, files = 0;
  for (const e of fs.readdirSync(dir, { withFileTypes: true, recursive: true })) {
    if (!e.isFile()) continue;
    bytes += fs.statSync(path.join(e.path ?? e.parentPath, e.name)).size;
    files++;
  }
  return { mb: bytes / 1e6, files };
}

// Saves 200 rooms through the given program and keeps its settings folder in dir.
async function makeLibrary(exe, dir) {
  const host = await startHost({ exe });
  try {
    for (let i = 0; i < 200; i++) {
      const r = await host.api("/api/rooms/save", { id: "", name: `חדר ${i + 1}`, room: { ...libRoom, title: libRoom.title.slice(0, -3) + String(i).padStart(3, "0") } });
      if (r.status !== 200) throw new Error(`/api/rooms/save answered ${r.status}: ${r.text}`);
    }
    fs.cpSync(path.join(host.dirs.config, "Riddlehall"), dir, { recursive: true });
  } finally {
    await host.stop();
  }
  fs.rmSync(path.join(dir, "settings.backup.json"), { force: true });
}

function startFigure(exe, dir, name, detail, goal, dataDir = "") {
  const r = spawnSync(startup, [`--benchmark_repetitions=${Math.max(5, Math.round(starts / 2))}`, "--benchmark_format=json"], {
    env: { ...process.env, RIDDLEHALL_EXE: exe, BENCH_SETTINGS_DIR: dir, BENCH_DATA_DIR: dataDir }, encoding: "utf8", maxBuffer: 64 << 20,
  });
  if (r.status !== 0) throw new Error(`bench_host_startup (${name}) failed: ` + r.stderr);
  const reps = JSON.parse(r.stdout).benchmarks.filter((b) => b.run_type === "iteration" && !b.error_occurred);
  return figure(name, "ms", reps.map((b) => b.real_time), { ...(goal ? { below: goal } : {}), detail });
}

// The CPU time of all the program's threads so far, in ms (the first field of each thread's
// /proc/<pid>/task/<tid>/schedstat, in ns): steadier than the time at the client on a busy machine.
function cpuOf(pid) {
  let ns = 0;
  for (const tid of fs.readdirSync(`/proc/${pid}/task`)) {
    try {
      ns += Number(fs.readFileSync(`/proc/${pid}/task/${tid}/schedstat`, "utf8").split(" ")[0]);
    } catch {
      // the thread ended meanwhile
    }
  }
  return ns / 1e6;
}

// What a request makes the program write (wchar of /proc/<pid>/io: every write, the reply's
// included), in KiB, its time at the client and the program's CPU for it, in ms.
async function measured(host, route, body) {
  const text = JSON.stringify(body); // the page's work, not the program's: outside the time
  const io = () => Number(fs.readFileSync(`/proc/${host.proc.pid}/io`, "utf8").match(/^wchar:\s+(\d+)/m)[1]);
  const w0 = io();
  const c0 = cpuOf(host.proc.pid);
  const t0 = process.hrtime.bigint();
  const r = await host.api(route, text);
  const ms = Number(process.hrtime.bigint() - t0) / 1e6;
  if (r.status !== 200) throw new Error(`${route} answered ${r.status}: ${r.text}`);
  return { ms, cpu: cpuOf(host.proc.pid) - c0, kib: (io() - w0) / 1024, reply: r };
}

// The library figures of one build: start, memory, autosaves, saving and opening a room. With
// opts.pictures, the same for a library whose rooms name the pictures of a store (opts.pictures:
// { dataDir, room, drafts, what }), and whether any of that rewrote the store's files.
async function libraryFigures(exe, dir, opts = {}) {
  const out = [];
  const pic = opts.pictures || null;
  const saveRoom = pic ? pic.room : libRoom;
  const draftsOf = pic ? pic.drafts : drafts;
  const tag = pic ? `, ${pic.what}` : "";
  const size = folderSize(dir);
  const roomBytes = Buffer.byteLength(JSON.stringify(saveRoom));
  let lib = `${size.mb.toFixed(1)} MB in ${size.files} file${size.files > 1 ? "s" : ""}, 200 rooms of ${roomBytes.toLocaleString("en-US")} bytes`;
  if (pic) {
    const store = folderSize(path.join(pic.dataDir, "pictures"));
    lib += `; the picture store ${store.mb.toFixed(1)} MB in ${store.files} files`;
  }
  out.push(startFigure(exe, dir, `start to first byte of /, with a full library${tag}`, lib, 30, pic ? pic.dataDir : ""));
  const rss = [], hwm = [], save = [], saveKiB = [], get = [];
  const draftMs = draftsOf.map(() => []), draftKiB = draftsOf.map(() => []), draftCpu = draftsOf.map(() => []), saveCpu = [];
  const rewritten = [];
  for (let i = 0; i < 3; i++) {
    const host = await startHost({ exe, settingsDir: dir, ...(pic ? { dataDir: pic.dataDir } : {}) });
    const storeDir = path.join(host.dirs.data, "Riddlehall", "pictures");
    const before = pic ? storeState(storeDir) : null;
    try {
      const st = await host.api("/api/state");
      if (st.status !== 200) throw new Error(`/api/state answered ${st.status}`);
      await host.api("/api/ping");
      await sleep(1500);
      const m = memory(host.proc.pid);
      rss.push(m.rss / 1024);
      hwm.push(m.hwm / 1024);
      // Autosaves of the room being edited, a letter apart.
      for (let k = 0; k < 5; k++) {
        for (const [j, d] of draftsOf.entries()) {
          await sleep(50);
          const r = await measured(host, "/api/draft", { room: { ...d.room, title: d.room.title.slice(0, -1) + "אבגדה"[k] }, id: "" });
          draftMs[j].push(r.ms);
          draftKiB[j].push(r.kib);
          draftCpu[j].push(r.cpu);
        }
      }
      // One of the 200 saved again, and opened.
      const rooms = st.json.rooms;
      for (let k = 0; k < 3; k++) {
        await sleep(50);
        const target = rooms[(i * 3 + k) * 17 % rooms.length];
        const r = await measured(host, "/api/rooms/save", { id: target.id, name: target.name, room: { ...saveRoom, title: saveRoom.title.slice(0, -1) + "אבג"[k] } });
        save.push(r.ms);
        saveKiB.push(r.kib);
        saveCpu.push(r.cpu);
        const g = await measured(host, "/api/rooms/get", { id: rooms[(i * 3 + k) * 29 % rooms.length].id });
        get.push(g.ms);
        if (pic && !g.reply.text.includes(saveRoom.stations[19].picture.id)) throw new Error("an opened room lost its pictures");
      }
      if (pic) rewritten.push(storeChanged(before, storeState(storeDir)));
    } finally {
      await host.stop();
    }
  }
  const median = (v) => v.slice().sort((a, b) => a - b)[Math.floor(v.length / 2)] || 0;
  out.push({ ...figure(`memory (RSS) with a full library${tag}, after serving /, /api/state and a ping`, "MiB", rss, { goal: "≤ 12 MiB", detail: `${lib}; peak (VmHWM) median ${median(hwm).toFixed(1)} MiB` }), ok: median(rss) <= 12 });
  for (const [j, d] of draftsOf.entries()) {
    const detail = `${d.what} (${d.bytes.toLocaleString("en-US")} bytes) as the draft; ${lib}`;
    out.push(figure(`an autosave (/api/draft) with a full library${tag}, at the client: ${d.what}`, "ms", draftMs[j], { below: 5, detail }));
    out.push(figure(`the program's CPU for that autosave (all threads, schedstat)${tag}: ${d.what}`, "ms", draftCpu[j], { detail }));
    const f = figure(`what that autosave writes (wchar of /proc/<pid>/io)${tag}: ${d.what}`, "KiB", draftKiB[j], { goal: "≤ 64 KiB", detail });
    out.push({ ...f, ok: f.median <= 64 });
  }
  const saved = pic ? "the library's room" : "the largest room a save takes";
  out.push(figure(`saving one of the 200 rooms again (/api/rooms/save)${tag}, at the client`, "ms", save, { detail: `${saved}; ${lib}` }));
  out.push(figure(`the program's CPU for that save (schedstat)${tag}`, "ms", saveCpu, { detail: lib }));
  out.push(figure(`what that save writes (wchar)${tag}`, "KiB", saveKiB, { detail: `${lib}; the room, its file and the index are what it must write` }));
  out.push(figure(`opening one of the 200 rooms (/api/rooms/get)${tag}, at the client`, "ms", get, { detail: lib }));
  if (pic) out.push(storeFigure(`the store's files changed by these starts, autosaves, saves and openings${tag}`, rewritten, lib));
  return out;
}

const libNow = path.join(libTmp, "now");
await makeLibrary(EXE, libNow);
figures.push(...(await libraryFigures(EXE, libNow)));

// ---------------------------------------------------------------- a full library with pictures
// The same with pictures: a store of 20 distinct JPEG pictures of about 300 KB (the editor's
// largest, and together under a room's 6 MB of pictures: a real small JPEG with comment segments
// of seeded random bytes, which compress no better than a photograph's data), posted through
// /api/pictures, and 200 rooms saved through /api/rooms/save whose 20 stations each name one of
// them ({id, w, h}). The rooms and the draft hold only those references, so the figures should be
// the library's own; the store's files must not be written again by any start, autosave, save
// or opening (their inode, size and mtime).
const jpegBase = fs.readFileSync(path.join(ROOT, "tests", "word", "fixtures", "picture.jpg"));
function paddedJpeg(seed, total) {
  let x = seed >>> 0;
  const parts = [jpegBase.subarray(0, 2)]; // the start marker, then comment segments
  let pad = total - jpegBase.length;
  while (pad > 4) {
    const n = Math.min(65533, pad - 4);
    const seg = Buffer.alloc(n + 4);
    seg[0] = 0xff;
    seg[1] = 0xfe;
    seg.writeUInt16BE(n + 2, 2);
    for (let k = 4; k < seg.length; k++) seg[k] = (x = (Math.imul(x, 1664525) + 1013904223) >>> 0) >>> 24;
    parts.push(seg);
    pad -= seg.length;
  }
  parts.push(jpegBase.subarray(2));
  return Buffer.concat(parts);
}
const pictureBytes = Array.from({ length: 20 }, (_, i) => paddedJpeg(1000 + i, 300000 - i * 512));

// The store's files: name → inode, size, mtime (ns).
function storeState(dir) {
  const out = {};
  for (const name of fs.readdirSync(dir)) {
    const st = fs.statSync(path.join(dir, name), { bigint: true });
    out[name] = `${st.ino}/${st.size}/${st.mtimeNs}`;
  }
  return out;
}
// How many of the store's files were changed, added or removed between two states.
function storeChanged(a, b) {
  let n = 0;
  for (const name of new Set([...Object.keys(a), ...Object.keys(b)])) if (a[name] !== b[name]) n++;
  return n;
}
function storeFigure(name, counts, detail) {
  const f = figure(name, "files", counts, { goal: "0", detail: `${detail}; inode, size and mtime of each file` });
  return { ...f, ok: counts.every((c) => c === 0) };
}

const pictured = (room, ids) => ({ ...room, stations: room.stations.map((st, i) => ({ ...st, picture: { id: ids[i % ids.length], w: 1600, h: 1200 } })) });

// Posts the pictures, saves 200 rooms naming them, and keeps the settings folder in dir and the
// data folder (the store) in dataDir; gives the ids, the room saved, and the store's figures.
async function makePictureLibrary(exe, dir, dataDir) {
  const host = await startHost({ exe });
  try {
    const post = async (bytes) => {
      const res = await fetch(`${host.url}/api/pictures`, { method: "POST", headers: { "X-Token": host.token, "Content-Type": "image/jpeg" }, body: bytes });
      const text = await res.text();
      if (res.status !== 200) throw new Error(`/api/pictures answered ${res.status}: ${text}`);
      return JSON.parse(text);
    };
    const ids = [];
    for (const b of pictureBytes) ids.push((await post(b)).id);
    if (new Set(ids).size !== 20) throw new Error("the 20 pictures are not 20 distinct ids");
    let room = null;
    for (let t = 8; t >= 0 && !room; t--) {
      const r = pictured(await classRoom(20, t), ids);
      if (Buffer.byteLength(JSON.stringify({ id: "", name: "חדר 200", room: r })) <= 131072) room = r;
    }
    const storeDir = path.join(host.dirs.data, "Riddlehall", "pictures");
    const first = storeState(storeDir);
    for (let i = 0; i < 200; i++) {
      const r = await host.api("/api/rooms/save", { id: "", name: `חדר ${i + 1}`, room: { ...room, title: room.title.slice(0, -3) + String(i).padStart(3, "0") } });
      if (r.status !== 200) throw new Error(`/api/rooms/save answered ${r.status}: ${r.text}`);
    }
    const afterSaves = storeChanged(first, storeState(storeDir));
    for (const b of pictureBytes) await post(b); // the same pictures again: already stored
    const afterRepost = storeChanged(first, storeState(storeDir));
    fs.cpSync(path.join(host.dirs.config, "Riddlehall"), dir, { recursive: true });
    fs.cpSync(path.join(host.dirs.data, "Riddlehall"), dataDir, { recursive: true, preserveTimestamps: true });
    return { ids, room, afterSaves, afterRepost };
  } finally {
    await host.stop();
  }
}

{
  const dir = path.join(libTmp, "pictures-settings");
  const dataDir = path.join(libTmp, "pictures-data");
  const made = await makePictureLibrary(EXE, dir, dataDir);
  fs.rmSync(path.join(dir, "settings.backup.json"), { force: true });
  const limit = pictured(await limitRoom(20), made.ids);
  const what = "20 pictures of about 300 KB in the store";
  const picDrafts = [{ what: "the 20-station room at every limit, each station with a picture", room: limit }];
  for (const d of picDrafts) d.bytes = Buffer.byteLength(JSON.stringify({ room: d.room, id: "" }));
  const store = folderSize(path.join(dataDir, "pictures"));
  const detail = `the store ${store.mb.toFixed(1)} MB in ${store.files} files; 200 rooms of ${Buffer.byteLength(JSON.stringify(made.room)).toLocaleString("en-US")} bytes, each naming all 20`;
  figures.push(storeFigure(`the store's files changed by saving 200 rooms that name them${", " + what}`, [made.afterSaves], detail));
  figures.push(storeFigure(`the store's files changed by posting the same 20 pictures again${", " + what}`, [made.afterRepost], detail));
  figures.push(...(await libraryFigures(EXE, dir, { pictures: { dataDir, room: made.room, drafts: picDrafts, what } })));
}
if (BEFORE && fs.existsSync(BEFORE.exe)) {
  const libBefore = path.join(libTmp, "before");
  await makeLibrary(BEFORE.exe, libBefore);
  figures.push(...(await libraryFigures(BEFORE.exe, libBefore)).map(beforeFigure));
  // The first start after an update: today's program with the before build's library of one file,
  // and the first change, which moves every room and the draft into files of their own.
  const size = folderSize(libBefore);
  const lib = `the before build's library: ${size.mb.toFixed(1)} MB in ${size.files} file${size.files > 1 ? "s" : ""}`;
  figures.push(startFigure(EXE, libBefore, "start to first byte of /, the first start after an update (a library of one file)", lib));
  const first = [], firstKiB = [], next = [], nextKiB = [];
  for (let i = 0; i < 3; i++) {
    const host = await startHost({ settingsDir: libBefore });
    try {
      for (const [ms, kib, k] of [[first, firstKiB, 0], [next, nextKiB, 1]]) {
        const r = await measured(host, "/api/draft", { room: { ...drafts[0].room, title: drafts[0].room.title.slice(0, -1) + "אב"[k] }, id: "" });
        ms.push(r.ms);
        kib.push(k === 0 ? r.kib / 1024 : r.kib);
      }
    } finally {
      await host.stop();
    }
  }
  figures.push(figure("the first change after an update (an autosave that moves the library into its files)", "ms", first, { detail: `${lib}; once` }));
  figures.push(figure("what that first change writes (wchar)", "MiB", firstKiB, { detail: lib }));
  figures.push(figure("the autosave after it, at the client", "ms", next, { detail: lib }));
  figures.push(figure("what the autosave after it writes (wchar)", "KiB", nextKiB, { detail: lib }));
} else {
  notes.push("No before build (BENCH_BEFORE): the library was not measured with the earlier program, nor the first start after an update.");
}
// The settings' own benchmark (its fixture: 200 rooms of just under 128 KiB, about 26 MB of room
// files; or the same as one file of about 42 MB, as earlier versions wrote it).
{
  const program = path.join(BUILD, "bench", "bench_settings_settings");
  if (fs.existsSync(program)) {
    const rows = gbench(program, { repetitions: 5 });
    const file = (name) => ((rows[name] || [])[0] || { counters: {} }).counters.file_MB;
    const counter = (name, key) => ((rows[name] || [])[0] || { counters: {} }).counters[key];
    for (const [name, what] of [
      ["BM_loadSettings", "loadSettings (reading the settings at start)"],
      ["BM_state", "/api/state (the first page's first request)"],
      ["BM_autosave", "an autosave of a small draft through dispatch (/api/draft)"],
      ["BM_autosaveLargest", "an autosave of a 127 KiB draft of random Hebrew words through dispatch"],
      ["BM_roomSave", "saving one of the rooms again through dispatch (/api/rooms/save)"],
      ["BM_roomGet", "opening one of the rooms through dispatch (/api/rooms/get)"],
      ["BM_onePieceLoad", "loadSettings of the same library as one file, as earlier versions wrote it"],
      ["BM_onePieceFirstChange", "the first change of that file (an autosave that moves every room into its file)"],
    ]) {
      const parts = ["bench_settings_settings"];
      if (file(name)) parts.push(`${file(name).toFixed(1)} MB on disk`);
      if (counter(name, "written_KiB") !== undefined) parts.push(`writes ${counter(name, "written_KiB").toFixed(1)} KiB`);
      if (counter(name, "written_MB") !== undefined) parts.push(`writes ${counter(name, "written_MB").toFixed(1)} MB`);
      figures.push(figure(`${what}, 200 rooms of just under 128 KiB, in process`, "ms", (rows[name] || []).map((r) => r.real), { detail: parts.join("; ") }));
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
