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
  .filter((f) => f.endsWith(".json") && f !== "run.json" && !f.startsWith("keystroke-trace"))
  .map(read)
  .filter((g) => g.group)
  .sort((a, b) => a.order - b.order);
const failed = fs.readdirSync(OUT).filter((f) => f.endsWith(".failed"));
const skipped = fs.readdirSync(OUT).filter((f) => f.endsWith(".skipped")).map((f) => f.replace(/\.skipped$/, ""));

// What limits a goal that is missed, and what would reach it; keyed by the start of the figure's name.
const LIMITS = {
  "keystroke:": [
    "The key's cost is mostly the browser's: the text field's own editing with layouts of the whole document (a bare text field on an empty page already costs the \"floor\" figure above), style and layout of what the key changed, and the frame (pre-paint, paint, layerize, commit). See the breakdown by event above.",
    "The preview is drawn in place (web/editor/preview.js): only the texts that changed are written and the puzzle is drawn again only when its drawing changed; the theme pictures pause while the organizer types (the `typing` class). What is left is the station list's card head update and the text field itself.",
    "Latency adds to the CPU time whatever the main thread waits for: on a shared, loaded machine the renderer waits for a core, so the share of keys over one frame is the figure most inflated by the load; compare it with the floor's latency in the same run.",
  ],
  "keystroke, 20 × 8 room": [
    "The whole key in the 20 × 8 room is the letter's frame (the text area's editing, its layout, paint and layerize of a long page: 4–6 ms, keyup and the caret's frames included), then the editor's follow-up (web/editor/room.js `settle`: 1.5–2.5 ms, the kit now taking every station but the one typed in from the build before), then the follow-up's frame. Typing at a station's limit, each key puts the mark under the field on or off and moves everything under it: that frame repaints the open card and the page below it (3–5 ms of paint). While keys keep coming the follow-up comes at most every 150 ms. What is left is the browser's: paint of what the mark moved, and the letter's own frame.",
    "The share of keys over one frame counts, from the key's timestamp to the end of the first frame after the field changed, the follow-up task as well when the browser runs it before the measuring message: in the big room that is most keys, though the letter itself is on the screen after the first frame's commit.",
  ],
  "print page, 20 × 8": [
    "What is left of the load (web/print/print.js): building the sheets' elements (about 0.1 s); the long tables and the card sheets, each laid out once, alone or together, to be shared out over their pages (0.1 s and 0.15 s); the first style and layout of the sheets fitted (one of each twin group) and their fitting passes (each pass lays out again the sheets it scales, at new font sizes; 0.5 s in a new tab, 0.3 s in the kept one); the fitted sheets at their sizes with the parts that the teams draw their own way (0.15 s); and the first sheets on the screen. Every sheet waits out of layout until it is measured; the others are laid out on the screen only as they come near. Chromium's layout of a sheet at a new scale costs several times its layout at a scale seen before (new font sizes to set up and shape), the more so in a new renderer: that is most of what the new tab costs over the kept one.",
  ],
  "/api/docx path": [
    "The deflate writes into a 16 KiB buffer on the stack and appends the pieces (host/word/zip.cpp); before, each entry's output was sized to deflateBound and zero-filled, which for the 20-station document meant mapping and faulting in several hundred KiB on every request. What is left is the document text (documentXML, see its row) and deflate itself at zlib's fastest level.",
  ],
  "Windows executable": [
    "The Windows build links with -s (CMakeLists.txt): without its symbol tables the file is about half the size; the icon and version information are resources and stay (see the row's detail).",
  ],
  "start to first byte": [
    "Start-up on this machine: loading the shared libraries, then filling the three page templates (about 1 MB of scripts, style and Base64 images) and creating the 16 pool threads before the first accept. On a loaded machine the process also waits for a core.",
  ],
  "/api/ping": [
    "Since the host set TCP_NODELAY and a large keep-alive count (commit c1d488b) the route is no longer held back: before it, every keep-alive request after the first waited 40 ms for the client's delayed ACK (300 req/s). What is left is CPU: wrk and the program share the 2 cores with whatever else runs; in runs at a similar load this figure fell on both sides of 20 000 (19 000–25 000 req/s). Rerun on a quiet machine before changing anything.",
    "If it still misses on a quiet machine: cpp-httplib costs per request (a header map, a Request and Response copy into the host's own records, two sends per reply); writing the reply's headers and body in one send would save a system call per request.",
  ],
  "/api/print with a 1 MiB": [
    "Since commit c1d488b the request is parsed once (it was parsed about eight times: 136 ms). The route's own CPU is the in-process figure (one parse, the kit decoded from the parsed value, a deep copy of the kit's value in withOptions and one canonical dump); the rest is moving 1 MiB through the socket and cpp-httplib reading it in 4 KiB pieces. On a busy machine both stretch; runs at a similar load gave 24–32 ms.",
    "Left to gain in the host if a quiet machine still misses: withOptions copies the whole parsed kit (`json kit = kr.kitValue`) where it could move it, and the text passes through a nesting scan and a UTF-8 repair copy before the parse.",
  ],
  "/api/pdf": [
    "Chromium's own work, measured with the same command line by hand: starting a headless browser and printing an empty page takes about 2.4 s here; loading /print with its scripts about 1 s more; printing the 15 A4 pages (a 1.4 MB PDF, with the emblem on every page and the emoji as Type 3 bitmap fonts) about 3 s.",
    "What would reach it (host/export.cpp): keep one headless browser running for the program's life (started in the background when the editor first asks for a PDF or at start) and print through its DevTools connection (`Page.printToPDF`); that removes the browser's start from every PDF. The print itself would shrink with fewer bitmap glyphs (the emoji) in the sheets.",
  ],
  "ratio /api/pdf": [
    "LibreOffice needs about as long as our PDF path for this kit; the ratio follows the /api/pdf figure and the browser's start (above).",
  ],
  "buildDocx": ["buildDocx's CPU time is the steadier figure on a busy machine (see its row); bench/word/README.md: deflating the document text is most of it."],
  "ratio python-docx": ["The ratio compares wall times; on a busy machine both stretch. The CPU ratio is in the row's detail."],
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
lines.push(
  "Kits and rooms (bench/host/lib.mjs), as each figure's name says: the **sample kit** (the engine's sample room, every print option); the **full room** (`fullRoom`: 20 stations, every secret at its limit, a 30-letter final word; the keystroke figures without a room in their name); the **20-station kit at every limit** (`limitRoom(20)`, every print option); the **20-station kit with every option** (`classRoom(20, 1)`: every text at its limit, the stations' locks, five more answers on each typed answer, next-envelope cards, a game master's code, every print option and the answer sheet); the **20 × 8 kit** or room (`classRoom(20, 8)`: the same for 8 teams), also two stations a page; the **full library** (200 saved rooms of the largest a save takes).",
  ""
);
if (run.note) lines.push(`**${run.note}**`, "");

const goals = groups.flatMap((g) => g.figures.filter((f) => f.ok !== null));
lines.push("## Goals", "", head);
for (const f of goals) lines.push(row(f));
lines.push("");
// Each figure measured on the before build too (bench/run.sh with BENCH_BEFORE), side by side.
const all = groups.flatMap((g) => g.figures);
const pairs = all
  .filter((f) => f.name.endsWith(" (before)"))
  .map((b) => [b, all.find((f) => f.name === b.name.slice(0, -" (before)".length))])
  .filter(([, a]) => a);
if (pairs.length) {
  const ref = (pairs[0][0].detail || "").split(";")[0];
  lines.push(`## Before and after, in this run`, "", `Before: the program built from ${ref}, with the same benchmark programs; after: this tree.`, "");
  lines.push("| figure | before (median) | after (median) | after ÷ before | goal | |", "|---|---|---|---|---|---|");
  for (const [b, a] of pairs) lines.push(`| ${a.name} | ${fmt(b.median)} ${b.unit} | ${fmt(a.median)} ${a.unit} | ${fmt(a.median / b.median)} × | ${a.goal || ""} | ${met(a)} |`);
  lines.push("");
}
if (skipped.length) lines.push(`Steps not run in this run (BENCH_STEPS): ${skipped.join(", ")}; their figures are missing here.`, "");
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
  const bd = (label, b) => {
    if (!b || !Object.keys(b).length) return;
    lines.push(`- ${label}: ` + Object.entries(b).map(([k, v]) => `${k} ${fmt(v)} ms`).join(", "));
  };
  bd("Trace, median CPU time per keystroke by event (nested events overlap)", g.breakdown);
  bd("The same with the theme pictures still", g.breakdownStill);
  bd("The same for the before build", g.breakdownBefore);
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
