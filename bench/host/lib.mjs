// What every benchmark script shares: order statistics, the figure records that bench/run.sh
// gathers into RESULTS.md, the fullest room the editor allows, and the program's start under the
// port lock (the same lock the page tests' harness takes).
//
// A script writes one JSON file into the results folder (BENCH_OUT, default build-bench/results):
//   { "group": "...", "order": n, "figures": [figure...], "notes": ["..."] }
// and a figure is
//   { "name", "unit", "median", "p10", "p90", "min", "max", "n", "goal", "ok", "detail" }
// where "goal" is a text such as "< 4 ms" and "ok" is true, false or null (no goal).
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..", "..");
export const BUILD = process.env.BENCH_BUILD || path.join(ROOT, "build-bench");
export const EXE = process.env.RIDDLEHALL_EXE || path.join(BUILD, "riddlehall");
export const OUT = process.env.BENCH_OUT || path.join(BUILD, "results");

/**
 * The build to compare with, when bench/run.sh was given BENCH_BEFORE=<git ref>: the same
 * benchmarks built from that commit's program ({ ref, build, exe }), else null. Each script then
 * measures both in the same run and names the earlier figures "… (before)".
 */
export const BEFORE = process.env.BENCH_BEFORE_BUILD
  ? { ref: process.env.BENCH_BEFORE || "?", build: process.env.BENCH_BEFORE_BUILD, exe: path.join(process.env.BENCH_BEFORE_BUILD, "riddlehall") }
  : null;

/** A figure of the earlier build: the same name with " (before)", and no goal. */
export function beforeFigure(f) {
  return { ...f, name: `${f.name} (before)`, goal: f.goal ? `was: ${f.goal}` : "", ok: null, detail: [`${BEFORE ? BEFORE.ref : ""}`, f.detail].filter(Boolean).join("; ") };
}

/** Order statistics of a list of numbers (nearest rank). */
export function stats(values) {
  const v = Float64Array.from(values).sort();
  const n = v.length;
  if (!n) return { n: 0, median: NaN, p10: NaN, p90: NaN, min: NaN, max: NaN };
  const at = (q) => v[Math.min(n - 1, Math.max(0, Math.ceil(q * n) - 1))];
  const median = n % 2 ? v[(n - 1) / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  return { n, median, p10: at(0.1), p90: at(0.9), min: v[0], max: v[n - 1] };
}

/** A figure record from raw samples; `below`/`above` set the goal (median below or above it). */
export function figure(name, unit, samples, { below, above, goal, detail } = {}) {
  const s = stats(samples);
  let ok = null;
  if (below !== undefined) ok = s.median < below;
  if (above !== undefined) ok = s.median >= above;
  return { name, unit, ...s, goal: goal || (below !== undefined ? `< ${below} ${unit}` : above !== undefined ? `≥ ${above} ${unit}` : ""), ok, detail: detail || "" };
}

/** Writes a group's results file. */
export function writeGroup(file, group) {
  fs.mkdirSync(OUT, { recursive: true });
  fs.writeFileSync(path.join(OUT, file), JSON.stringify(group, null, 2));
  for (const f of group.figures) {
    const mark = f.ok === null ? " " : f.ok ? "✓" : "✗";
    console.log(`${mark} ${f.name}: median ${fmt(f.median)} ${f.unit} (p10 ${fmt(f.p10)}, p90 ${fmt(f.p90)}, n ${f.n}) goal ${f.goal || "—"}`);
  }
}

export function fmt(x) {
  if (x === null || x === undefined || Number.isNaN(x)) return "—";
  const a = Math.abs(x);
  if (a >= 1000) return Math.round(x).toLocaleString("en-US");
  if (a >= 100) return x.toFixed(0);
  if (a >= 10) return x.toFixed(1);
  return x.toFixed(2);
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// ---------------------------------------------------------------- the program on its port

const LOCK = process.env.RIDDLEHALL_PORT_LOCK || "/tmp/riddlehall-port.lock";
const PORT_URL = "http://127.0.0.1:47823";
let lockRelease = null;

/**
 * Takes the port lock (the one the page tests' harness takes) for the rest of this process, or
 * until releasePort(). A benchmark script takes it once, so that its many starts of the program
 * do not queue behind other users of the port one by one.
 */
export async function lockPort() {
  if (lockRelease) return;
  const watch = `echo locked; while kill -0 ${process.pid} 2>/dev/null; do sleep 0.5; done`;
  const holder = spawn("flock", ["-x", LOCK, "sh", "-c", watch], { stdio: ["ignore", "pipe", "ignore"], detached: true });
  await new Promise((resolve, reject) => {
    holder.stdout.once("data", resolve);
    holder.once("exit", (code) => reject(new Error(`flock ended with ${code}`)));
  });
  holder.unref();
  lockRelease = () => {
    try {
      process.kill(-holder.pid, "SIGKILL");
    } catch {
      // already gone
    }
  };
}

export function releasePort() {
  if (lockRelease) lockRelease();
  lockRelease = null;
}

async function portFree() {
  try {
    await fetch(`${PORT_URL}/api/ping`, { method: "POST", signal: AbortSignal.timeout(500) });
    return false;
  } catch {
    return true;
  }
}

/**
 * Starts the program with a home folder of its own (settings: terms accepted), under the port
 * lock, which it takes when this process does not hold it yet. opts.exe: another build of the
 * program (default EXE); opts.settingsFile: a settings file to start with; opts.settingsDir: a
 * whole settings folder to start with (a library: the index, the room files, the draft's file);
 * opts.dataDir: a data folder to start with (the picture store in its pictures/, say), copied with
 * its files' times; opts.path: folders put on PATH
 * (by default PATH holds only an empty folder, so no browser opens); opts.env: more variables.
 * Returns
 * { url, token, dirs, proc, api(route, body), stop() }.
 */
export async function startHost(opts = {}) {
  const exe = opts.exe || EXE;
  if (!fs.existsSync(exe)) throw new Error(`no program at ${exe}: build it first (bench/run.sh does)`);
  await lockPort();
  for (let i = 0; i < 100 && !(await portFree()); i++) await sleep(100);
  if (!(await portFree())) throw new Error("port 47823 is taken by a program that nobody locked");
  const home = fs.mkdtempSync(path.join(os.tmpdir(), "riddlehall-bench-"));
  const dirs = { home, config: path.join(home, ".config"), data: path.join(home, ".local", "share"), bin: path.join(home, "bin") };
  for (const d of [dirs.config, dirs.data, dirs.bin]) fs.mkdirSync(d, { recursive: true });
  fs.mkdirSync(path.join(dirs.config, "Riddlehall"));
  const settingsFile = path.join(dirs.config, "Riddlehall", "settings.json");
  if (opts.settingsDir) fs.cpSync(opts.settingsDir, path.dirname(settingsFile), { recursive: true });
  else if (opts.settingsFile) fs.copyFileSync(opts.settingsFile, settingsFile);
  else fs.writeFileSync(settingsFile, JSON.stringify({ accepted: true }));
  if (opts.dataDir) fs.cpSync(opts.dataDir, path.join(dirs.data, "Riddlehall"), { recursive: true, preserveTimestamps: true });
  const env = {
    HOME: home,
    XDG_CONFIG_HOME: dirs.config,
    XDG_DATA_HOME: dirs.data,
    TMPDIR: os.tmpdir(),
    PATH: [dirs.bin, ...(opts.path || [])].join(":"),
    LANG: "C.UTF-8",
    ...JSON.parse(process.env.BENCH_HOST_ENV || "{}"), // to try a changed build's switches
    ...(opts.env || {}),
  };
  const proc = spawn(exe, [], { env, stdio: "ignore" });
  const exited = new Promise((resolve) => proc.once("exit", resolve));
  let token = "";
  for (let i = 0; i < 200 && !token && proc.exitCode === null; i++) {
    try {
      const m = (await (await fetch(`${PORT_URL}/`, { signal: AbortSignal.timeout(2000) })).text()).match(/[0-9a-f]{48}/);
      if (m) token = m[0];
    } catch {
      await sleep(50);
    }
  }
  if (!token) {
    proc.kill("SIGKILL");
    throw new Error("the program did not start");
  }
  const pinger = setInterval(() => host.api("/api/ping").catch(() => {}), 10000);
  const host = {
    url: PORT_URL,
    token,
    dirs,
    proc,
    async api(route, body) {
      const res = await fetch(`${PORT_URL}${route}`, {
        method: "POST",
        headers: { "X-Token": token, "Content-Type": "application/json" },
        body: body === undefined ? undefined : typeof body === "string" ? body : JSON.stringify(body),
      });
      const text = await res.text();
      let json;
      try {
        json = JSON.parse(text);
      } catch {
        json = undefined;
      }
      return { status: res.status, text, json };
    },
    async stop() {
      clearInterval(pinger);
      if (proc.exitCode === null && proc.signalCode === null) {
        proc.kill("SIGKILL");
        await exited;
      }
      fs.rmSync(home, { recursive: true, force: true });
    },
  };
  return host;
}

/** Resident memory of a process, in KiB, from /proc (VmRSS and VmHWM). */
export function memory(pid) {
  const text = fs.readFileSync(`/proc/${pid}/status`, "utf8");
  const kb = (key) => Number((text.match(new RegExp(`^${key}:\\s+(\\d+) kB`, "m")) || [])[1]);
  return { rss: kb("VmRSS"), hwm: kb("VmHWM"), threads: Number((text.match(/^Threads:\s+(\d+)/m) || [])[1]) };
}

// ---------------------------------------------------------------- the rooms

/** The engine, loaded from the very script the executable embeds (node vm context). */
export async function engine() {
  const load = await import("../../tests/engine/load.mjs");
  return load;
}

/**
 * The fullest room the editor allows, as in bench/engine: 20 stations of all seven types, every
 * secret at its length limit, two hints of the organizer's own on each, a 30-letter final word.
 */
export async function fullRoom() {
  const { station, room, hebrew } = await engine();
  const message = (letters) => hebrew(letters).replace(/(.{5})(?=.)/g, "$1 ");
  const hints = ["רמז ראשון של המארגן, ארוך מספיק כדי להיראות אמיתי.", "רמז שני."];
  const kinds = [
    (i) => station("question", { clue: "שאלה ארוכה ".repeat(50), answer: "תשובה " + i, hints }),
    () => station("scramble", { secret: hebrew(30), hints }),
    () => station("atbash", { secret: message(80), hints }),
    () => station("numbers", { secret: message(80), hints }),
    () => station("gematria", { secret: message(80), hints }),
    () => station("grid", { secret: message(24), hints }),
    () => station("mirror", { secret: message(80), hints }),
  ];
  return room(
    Array.from({ length: 20 }, (_, i) => ({ ...kinds[i % kinds.length](i), title: "תחנה מספר " + (i + 1) })),
    { title: "חדר מלא", level: "easy", finalWord: message(30), seed: 424242, story: "סיפור ".repeat(300) },
  );
}

/**
 * A room of `n` stations (1–20) with every text at its limit: the room's and each station's texts
 * at the length the editor's fields allow (title 80, story 2000, goal and message 600, players 80,
 * final clue 200; station title 80, clue 600, answer 120, hide 200, two hints of 300), each secret
 * at its type's letter limit, a 30-letter final word. The heaviest document the editor can ask for.
 */
export async function limitRoom(n) {
  const { station, room, hebrew } = await engine();
  const text = (length) => {
    let s = "";
    for (let i = 0; s.length < length; i++) s += i % 6 === 5 ? " " : hebrew(22)[(i * 7) % 22];
    return s.slice(0, length - 1) + "א";
  };
  const message = (letters) => hebrew(letters).replace(/(.{5})(?=.)/g, "$1 ");
  const common = { clue: text(600), answer: text(120), hide: text(200), hints: [text(300), text(300)] };
  const kinds = [
    () => station("question", common),
    () => station("scramble", { ...common, secret: hebrew(30) }),
    () => station("atbash", { ...common, secret: message(80) }),
    () => station("numbers", { ...common, secret: message(80) }),
    () => station("gematria", { ...common, secret: message(80) }),
    () => station("grid", { ...common, secret: message(24) }),
    () => station("mirror", { ...common, secret: message(80) }),
  ];
  return room(
    Array.from({ length: n }, (_, i) => ({ ...kinds[i % kinds.length](), title: text(80) })),
    {
      title: text(80),
      level: "easy",
      minutes: 180,
      players: text(80),
      story: text(2000),
      goal: text(600),
      finalWord: message(30),
      finalClue: text(200),
      message: text(600),
      seed: 424242,
    },
  );
}

/**
 * The heaviest kit a teacher can make: limitRoom(n) divided into `teams` teams (names at their
 * limit, a hiding place of its own for every team at every station), with every newer setting
 * the kit carries: the stations' locks (a digits lock, a direction lock, a colour lock, a choice
 * of six), five more answers at their limit on every typed answer, next-envelope cards and the
 * game master's code. Printed with every option and the answer sheet (classOptions).
 */
export async function classRoom(n, teams) {
  const r = await limitRoom(n);
  const text = (length, c) => (c.repeat(Math.ceil(length / c.length))).slice(0, length);
  r.teams = Array.from({ length: teams }, (_, t) => text(39, "קבוצה ") + "אבגדהוזח"[t]);
  r.nextCards = true;
  r.gm = "12345678";
  const locks = [
    { lock: "number", answer: "12345678" },
    { lock: "direction", combo: "udlrudlrudlr" },
    { lock: "color", combo: "roygbpro" },
    { lock: "choice", choices: Array.from({ length: 6 }, (_, k) => text(119, "אפשרות ") + "אבגדהו"[k]), right: 2 },
  ];
  r.stations = r.stations.map((st, i) => {
    const out = { ...st, hides: Array.from({ length: teams }, (_, t) => text(199, "מקום ") + "אבגדהוזח"[t]) };
    if (i % 3 === 2) Object.assign(out, locks[Math.floor(i / 3) % locks.length]);
    else out.alts = Array.from({ length: 5 }, (_, k) => text(119, "תשובה ") + "אבגדה"[k]);
    return out;
  });
  return r;
}

/** Every print option, the answer sheet included. */
export const CLASS_OPTIONS = { guide: true, pages: true, keys: true, hints: true, labels: true, diploma: true, answers: true };

export const ALL_OPTIONS = { guide: true, pages: true, keys: true, hints: true, labels: true, diploma: true };

/** A kit request (kit, game, every option) for a room, built by the engine. */
export async function kitRequest(room, options = ALL_OPTIONS) {
  const { EZ, plain } = await engine();
  const kit = EZ.build(room);
  if (kit.problems !== 0) {
    const what = kit.stations.map((s) => s.problem).filter(Boolean).concat((kit.roomProblems || []).map((p) => p.text || p));
    throw new Error("the benchmark room has problems: " + what.slice(0, 3).join("; "));
  }
  return { kit: plain(kit), game: plain(EZ.game(kit)), options: { ...options } };
}

/** The sample room's kit request. */
export async function sampleRequest() {
  const { EZ } = await engine();
  return kitRequest(EZ.sample());
}
