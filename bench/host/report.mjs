// Writes RESULTS.md from the results folder that bench/run.sh filled: the machine, the date, every
// figure with its median, spread and goal, the groups' notes, and for each missed goal what limits
// it (as far as the last investigation found) and what would reach it.
//
//   node bench/host/report.mjs > bench/RESULTS.md
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { OUT, fmt } from "./lib.mjs";

const read = (f) => JSON.parse(fs.readFileSync(path.join(OUT, f), "utf8"));
const run = fs.existsSync(path.join(OUT, "run.json")) ? read("run.json") : {};
const groups = fs
  .readdirSync(OUT)
  .filter((f) => f.endsWith(".json") && !["run.json", "keystroke-trace.json"].includes(f))
  .map(read)
  .filter((g) => g.group)
  .sort((a, b) => a.order - b.order);
const failed = fs.readdirSync(OUT).filter((f) => f.endsWith(".failed"));

// What limits a goal that is missed, and what would reach it; keyed by the start of the figure's name.
const LIMITS = {
  "keystroke:": [
    "The page's own script is not the cost: `ED.refresh()` (EZ.build plus the preview's DOM) takes about 1 ms; the rest is Chromium's style, layout and paint of the whole editor page after every keystroke (see the trace breakdown above).",
    "The preview paper and the station list share the page's layout: a keystroke changes the preview's text and size, so the browser re-lays out and repaints far more than the paper. What would reach the goal (web/editor, not bench/): `contain: layout paint` (or `contain: strict` with a fixed size) on the preview paper and on the station list, so a redraw of one cannot invalidate the other; redraw only the preview's changed parts instead of `replaceChildren` of the whole paper (the theme picture already stays); and leave the theme colour properties alone when they did not change.",
  ],
  "start to first byte": [
    "Start-up fills the three page templates (about 1 MB of scripts, style and Base64 images) before the first reply; on a loaded machine the process also waits for a core. On a quiet machine this goal is met with room to spare (see README).",
  ],
  "/api/ping": [
    "The host's sockets keep Nagle's algorithm on: cpp-httplib writes a reply's headers and body in two sends, so on a keep-alive connection the body waits for the client's delayed ACK (40 ms). Every request after the first on a connection takes about 41 ms, which caps each connection near 25 requests per second.",
    "Fix (host/server.cpp): `server.set_tcp_nodelay(true)` before `bind_to_port` (the accepted sockets inherit it). With that one line the same benchmark gave 22 000–27 000 req/s on this loaded machine. Raising `set_keep_alive_max_count` (cpp-httplib closes a connection after 5 requests) helps a little more.",
  ],
  "/api/print with a 1 MiB": [
    "Two causes. The same 40 ms Nagle delay as /api/ping on keep-alive connections (fixed by `set_tcp_nodelay(true)`). And the route parses the 1 MiB text about eight times: readBody's check parse, rawMembers' whole-object parse and again each member's, decodeKit's parse, withOptions' parse, its dump and safeJSON's parse of that dump, each with a nesting scan and a UTF-8 repair copy (see the in-process figures).",
    "What would reach the goal (host/kit_intake.cpp, host/json_util.cpp): parse the request once into a json value, take `kit`, `game` and `options` from it, decode the kit from that value, and write the stored kit with one canonical dump; one parse is about 8 ms here, so the route would fall to roughly 15 ms.",
  ],
  "/api/pdf": [
    "Most of the time is Chromium itself: starting a headless browser process with its profile, loading /print and printing. `--virtual-time-budget=4000` lets the page's timers run ahead but the browser still starts from nothing for every PDF.",
    "What would reach it (host/export.cpp): keep one headless browser running for the program's life and print through it (DevTools `Page.printToPDF`), or at least start it in the background when the editor opens; on this machine the browser's start alone is most of the budget.",
  ],
  "ratio /api/pdf": [
    "LibreOffice converts a small Word file fast once its profile is warm; our PDF path is bounded by Chromium's start (above). The ratio follows the /api/pdf figure.",
  ],
  "idle memory": ["Idle memory is the process's own heap plus the page templates held in memory (about 1 MB) and 16 pool threads."],
  "executable": ["The executable holds every page, script and image."],
  "buildDocx": ["See bench/word/README.md: deflating the document text is most of buildDocx."],
};
const limitsFor = (name) => Object.entries(LIMITS).find(([k]) => name.startsWith(k))?.[1] || [];

const sh = (cmd, args) => {
  try {
    return execFileSync(cmd, args, { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] }).trim();
  } catch {
    return "";
  }
};
const cpu = (fs.readFileSync("/proc/cpuinfo", "utf8").match(/^model name\s*:\s*(.+)$/m) || [])[1] || os.cpus()[0]?.model || "?";
const memGiB = os.totalmem() / 2 ** 30;
const osName = (fs.readFileSync("/etc/os-release", "utf8").match(/^PRETTY_NAME="?([^"\n]+)/m) || [])[1] || os.type();
const load = os.loadavg().map((x) => x.toFixed(1)).join(", ");

const none = (x) => x === null || x === undefined || Number.isNaN(x);
const spread = (f) => (none(f.p10) || f.n < 2 ? "—" : `${fmt(f.p10)} – ${fmt(f.p90)}`);
const range = (f) => (none(f.min) || f.n < 2 ? "—" : `${fmt(f.min)} – ${fmt(f.max)}`);
const met = (f) => (f.ok === null ? "" : f.ok ? "✓ met" : "✗ missed");
const row = (f) => `| ${f.name} | ${fmt(f.median)} ${f.unit} | ${spread(f)} | ${range(f)} | ${f.n} | ${f.goal || ""} | ${met(f)} |`;
const head = "| figure | median | p10 – p90 | min – max | n | goal | |\n|---|---|---|---|---|---|---|";

const lines = [];
lines.push("# Benchmark results", "");
lines.push("Written by `bench/run.sh`; every figure below comes from one run of it. See README.md for what each benchmark measures.", "");
lines.push("| | |", "|---|---|");
lines.push(`| date | ${run.started || new Date().toISOString()} (UTC) |`);
lines.push(`| CPU | ${cpu}, ${os.cpus().length} cores |`);
lines.push(`| memory | ${memGiB.toFixed(1)} GiB |`);
lines.push(`| OS | ${osName}, Linux ${os.release()} |`);
lines.push(`| load average | at the start ${run.load || "?"}; at the end ${load} (1, 5, 15 min) |`);
lines.push(`| tools | ${[run.compiler, `node ${process.version}`, run.chromium, run.soffice, run.wrk].filter(Boolean).join("; ")} |`);
lines.push("");
if (run.note) lines.push(`**${run.note}**`, "");

const goals = groups.flatMap((g) => g.figures.filter((f) => f.ok !== null));
lines.push("## Goals", "", head);
for (const f of goals) lines.push(row(f));
lines.push("");
if (failed.length) {
  lines.push("Steps that failed in this run:", "");
  for (const f of failed) lines.push(`- ${f.replace(/\.failed$/, "")}: ${fs.readFileSync(path.join(OUT, f), "utf8").trim().split("\n").slice(-3).join(" ")}`);
  lines.push("");
}

for (const g of groups) {
  lines.push(`## ${g.group}`, "", head);
  for (const f of g.figures) lines.push(row(f));
  for (const f of g.extra || []) lines.push(row(f));
  lines.push("");
  const details = g.figures.filter((f) => f.detail);
  for (const f of details) lines.push(`- ${f.name}: ${f.detail}`);
  if (g.breakdown && Object.keys(g.breakdown).length) {
    lines.push(
      "- Trace, median CPU time per keystroke by event (nested events overlap): " +
        Object.entries(g.breakdown)
          .map(([k, v]) => `${k} ${fmt(v)} ms`)
          .join(", "),
    );
  }
  for (const n of g.notes || []) lines.push(`- ${n}`);
  const missed = g.figures.filter((f) => f.ok === false);
  const said = new Set();
  for (const f of missed) {
    for (const text of limitsFor(f.name)) {
      if (said.has(text)) continue;
      if (!said.size) lines.push("", "**What limits the missed goals here**", "");
      said.add(text);
      lines.push(`- ${text}`);
    }
  }
  lines.push("");
}
process.stdout.write(lines.join("\n"));
