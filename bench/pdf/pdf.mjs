// PDF of the sample kit with every option: the program's /api/pdf (its kept headless Chromium
// printing the program's own print page through the DevTools pipe) against LibreOffice converting
// our Word file of the same kit, alternating in the same run.
//  - warm: a further export in the same run of the program (its browser already running);
//  - cold: the first export after the program's start, with the browser profile removed;
//  - the 20-station kit with every text at its limit and every option, warm;
//  - both kits warm as the editor asks for them: the pages loaded as the pointer reaches the PDF
//    button (/api/pdf/soon), the click a moment later;
//  - the kept browser's PDF against the one-off command line's (the fallback, and what every PDF
//    was before): pages rendered with pdftoppm and compared pixel for pixel, and their sizes.
//
//   node bench/pdf/pdf.mjs [warm runs] [cold runs]
import { spawn, spawnSync, execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { releasePort, startHost, sampleRequest, kitRequest, limitRoom, classRoom, CLASS_OPTIONS, memory, sleep, figure, stats, writeGroup } from "../host/lib.mjs";

const warmRuns = Number(process.argv[2]) || 5;
const coldRuns = Number(process.argv[3]) || 3;
const CHROMIUM = "/usr/bin/chromium";

const tmp = fs.mkdtempSync(path.join(os.tmpdir(), "riddlehall-pdfbench-"));
const bin = path.join(tmp, "bin");
fs.mkdirSync(bin);
fs.symlinkSync(CHROMIUM, path.join(bin, "chromium")); // the program finds the browser on PATH

const req = await sampleRequest();
const full = await kitRequest(await limitRoom(20));
// The heaviest kits: 20 stations at every limit with every newer setting and every option (the
// answer sheet too), for one team and for 8 teams, and the 8 teams' kit two stations a page.
const full20 = await kitRequest(await classRoom(20, 1), CLASS_OPTIONS);
const class8 = await kitRequest(await classRoom(20, 8), CLASS_OPTIONS);
const class8two = { ...class8, options: { ...class8.options, two: true } };
// BENCH_PDF_PARTS: "sample" (the sample and 20-station kits, cold and warm), "big" (the heaviest
// kits, LibreOffice on the 8 teams' kit, and the browser's and the program's memory after them).
const parts = (process.env.BENCH_PDF_PARTS || "sample big").split(/[ ,]+/);
const ms = (t0) => Number(process.hrtime.bigint() - t0) / 1e6;
const figures = [];
const notes = [];

// A PDF must exist, be more than a stub, and hold the kit's title as text.
function checkPdf(file, title) {
  if (!fs.existsSync(file) || fs.statSync(file).size < 1000) throw new Error(`no PDF at ${file}`);
  const text = execFileSync("pdftotext", ["-l", "2", file, "-"], { encoding: "utf8", maxBuffer: 64 << 20 });
  if (!text.replace(/\s+/g, " ").includes(title.split(" ")[0])) throw new Error(`${file} does not hold the kit's title`);
  return Number(execFileSync("pdfinfo", [file], { encoding: "utf8" }).match(/Pages:\s+(\d+)/)[1]);
}

async function ours(host, request) {
  // LibreOffice runs synchronously and blocks this loop for seconds, past the server's keep-alive:
  // let the client's overdue timers drop the connection the server has closed, so the request is
  // not sent into it.
  await new Promise((r) => setTimeout(r, 20));
  const t0 = process.hrtime.bigint();
  const r = await host.api("/api/pdf", request);
  const t = ms(t0);
  if (r.status !== 200) throw new Error(`/api/pdf answered ${r.status}: ${r.text}`);
  const pages = checkPdf(r.json.path, request.kit.title);
  const bytes = fs.statSync(r.json.path).size;
  return { t, pages, bytes, file: r.json.path };
}

// The request with its title's last letter changed by run: a kit the printing tab has not shown
// yet (the program prints a page its tab shows already as it is), of the same length and look.
const edited = (request, run) => ({ ...request, kit: { ...request.kit, title: request.kit.title.slice(0, -1) + "בגדהוזחטכל"[run % 10] } });

// As the editor asks for it: /api/pdf/soon with the export's request as the pointer reaches the
// button (answered once the kit's pages are loaded), and the click HOVER_MS later, timed from the
// click.
async function hovered(host, request) {
  await new Promise((r) => setTimeout(r, 20)); // as in ours(): after LibreOffice, a fresh connection
  const soon = host.api("/api/pdf/soon", request);
  await new Promise((r) => setTimeout(r, HOVER_MS));
  const r = await ours(host, request);
  const s = await soon;
  if (s.status !== 200) throw new Error(`/api/pdf/soon answered ${s.status}: ${s.text}`);
  return r;
}

// Renders every page at 60 dpi and says how many differ.
function differingPages(a, b) {
  const render = (file, prefix) => {
    execFileSync("pdftoppm", ["-r", "60", "-png", file, prefix]);
    return fs.readdirSync(path.dirname(prefix)).filter((n) => n.startsWith(path.basename(prefix))).sort();
  };
  const dir = fs.mkdtempSync(path.join(tmp, "render-"));
  const pa = render(a, path.join(dir, "a"));
  const pb = render(b, path.join(dir, "b"));
  let differ = Math.abs(pa.length - pb.length);
  for (let i = 0; i < Math.min(pa.length, pb.length); i++) {
    // PNG files of identical pixels written by the same tool are identical bytes.
    if (!fs.readFileSync(path.join(dir, pa[i])).equals(fs.readFileSync(path.join(dir, pb[i])))) differ++;
  }
  fs.rmSync(dir, { recursive: true, force: true });
  return { differ, pages: pa.length };
}

const profileOf = (host) => path.join(host.dirs.data, "Riddlehall", "pdf");

// Ends the program, then waits for its browser, which ends once its pipe closes, before the home
// folder that holds the browser's profile is removed.
async function stopHost(host) {
  if (host.proc.exitCode === null && host.proc.signalCode === null) {
    const exited = new Promise((resolve) => host.proc.once("exit", resolve));
    host.proc.kill("SIGKILL");
    await exited;
  }
  const profile = profileOf(host);
  const running = () => fs.readdirSync("/proc").some((pid) => {
    try {
      return /^\d+$/.test(pid) && fs.readFileSync(`/proc/${pid}/cmdline`, "utf8").includes(profile);
    } catch {
      return false;
    }
  });
  for (let i = 0; i < 100 && running(); i++) await new Promise((r) => setTimeout(r, 100));
  await host.stop();
}

// Our Word file of the same kit, for LibreOffice, and LibreOffice itself.
const outDir = path.join(tmp, "out");
fs.mkdirSync(outDir);
const loProfile = path.join(tmp, "lo-profile");
const docx = path.join(tmp, "kit.docx");
const libreoffice = (file = docx, title = req.kit.title) => {
  const t0 = process.hrtime.bigint();
  const r = spawnSync(
    "soffice",
    [`-env:UserInstallation=file://${loProfile}`, "--headless", "--convert-to", "pdf", "--infilter=MS Word 2007 XML", "--outdir", outDir, file],
    { encoding: "utf8", env: { ...process.env, HOME: tmp } },
  );
  const t = ms(t0);
  const said = (r.stdout || "") + (r.stderr || "");
  if (/Error:/.test(said)) throw new Error("LibreOffice: " + said);
  const out = path.join(outDir, path.basename(file).replace(/\.docx$/, ".pdf"));
  const pages = checkPdf(out, title);
  const bytes = fs.statSync(out).size;
  fs.rmSync(out);
  return { t, pages, bytes };
};

const cold = { ours: [], lo: [] };
const coldHover = [];
const HOVER_MS = 500; // from the pointer reaching the PDF button to the click
const warm = { ours: [], lo: [] };
const warmHover = [];
const fullWarm = [];
const fullHover = [];
let pages = {};
let compared = null;
try {
  if (parts.includes("sample")) await sampleKits();
  if (parts.includes("big")) {
    await bigKits();
    await oneTab();
  }
  const version = (cmd, a) => {
    try {
      return execFileSync(cmd, a, { encoding: "utf8", env: { ...process.env, HOME: tmp } }).trim().split("\n")[0];
    } catch {
      return "?";
    }
  };
  notes.push(
    `${version(CHROMIUM, ["--version"])}; ${version("soffice", ["--version"])}.`,
    "/api/pdf is timed at the client: the request, the browser's start when it is not running, its load of /print, the wait for fonts and pictures, Page.printToPDF over the pipe and the file's writing and rename. LibreOffice is timed from the start of soffice --headless --convert-to pdf --infilter=\"MS Word 2007 XML\" to its end.",
    `Warm: ${warmRuns} runs in one run of the program after one unmeasured run, each export of a kit whose title's last letter differs from the one before (a page the printing tab shows already is printed without loading it again), alternating with LibreOffice where it is compared; cold: ${coldRuns} runs, each the first PDF of a fresh start of the program with the profile folders removed.`,
    `Kits: the sample kit is the sample room (${req.kit.stations.length} stations) with every print option; the 20-station kit (limit) is 20 stations with every text at its limit and every print option; the 20-station kit with every option (all settings) adds the stations' locks (digits, direction, colour, a choice of six), five more answers at their limit on each typed answer, next-envelope cards, the game master's code and the answer sheet; the 20 × 8 kit is that room divided into 8 teams (names at their limit, a hiding place of each team's own at every station); two stations a page is the 20 × 8 kit with the "two" option.`,
  );
} finally {
  releasePort();
  fs.rmSync(tmp, { recursive: true, force: true });
}
writeGroup("pdf.json", { group: "PDF", order: 3, figures, notes });

// The kept browser's processes (found by their profile folder) and their memory, in KiB: resident
// (RSS) and proportional (PSS, each shared page divided among the processes that map it), from
// /proc/<pid>/smaps_rollup.
function browserMemory(host) {
  const profile = profileOf(host);
  let rss = 0, pss = 0, anon = 0, n = 0;
  for (const pid of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(pid)) continue;
    try {
      if (!fs.readFileSync(`/proc/${pid}/cmdline`, "utf8").includes(profile)) continue;
      const roll = fs.readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
      rss += Number((roll.match(/^Rss:\s+(\d+)/m) || [])[1] || 0);
      pss += Number((roll.match(/^Pss:\s+(\d+)/m) || [])[1] || 0);
      anon += Number((roll.match(/^Pss_Anon:\s+(\d+)/m) || [])[1] || 0);
      n++;
    } catch {
      // ended meanwhile
    }
  }
  return { rss, pss, anon, n };
}

// In how many parts the program prints a kit on this machine (host/export.cpp, pdfParts): one a
// processor, up to four, at least 30 station pages a part.
function partsOf(request) {
  const stations = request.kit.stations.length;
  const sets = request.kit.teams && request.kit.teams.length ? request.kit.teams.length : 1;
  const pages = request.options && request.options.pages ? stations * sets : 0;
  return Math.max(1, Math.min(4, os.cpus().length, Math.floor(pages / 30)));
}

// The 20 × 8 kit printed whole by one tab, as before the program printed large kits in parts.
async function oneTab() {
  const host = await startHost({ path: [bin], env: { RIDDLEHALL_PDF_PARTS: "1" } });
  try {
    await ours(host, class8); // unmeasured
    const one = [];
    let last = null;
    for (let i = 0; i < Math.min(warmRuns, 3); i++) {
      last = await ours(host, edited(class8, i));
      one.push(last.t);
    }
    figures.push(figure("/api/pdf, 20 × 8 kit, warm, printed whole by one tab (for comparison)", "ms", one, {
      detail: `${last.pages} pages, ${(last.bytes / 1048576).toFixed(2)} MiB; the program started with RIDDLEHALL_PDF_PARTS=1`,
    }));
  } finally {
    await stopHost(host);
  }
}

async function bigKits() {
  const host = await startHost({ path: [bin] });
  const bigDocx = path.join(tmp, "class.docx");
  try {
    const d = await host.api("/api/docx", class8);
    if (d.status !== 200) throw new Error(`/api/docx answered ${d.status}: ${d.text}`);
    fs.copyFileSync(d.json.path, bigDocx);
    const kits = [
      { key: "full20", name: "20-station kit with every option", request: full20 },
      { key: "class8", name: "20 × 8 kit (8 teams, every option)", request: class8 },
      { key: "two", name: "20 × 8 kit, two stations a page", request: class8two },
    ];
    const lo = [];
    let loLast = null;
    for (const k of kits) {
      await ours(host, k.request); // unmeasured
      const straight = [], hover = [];
      let last = null;
      for (let i = 0; i < warmRuns; i++) {
        last = await ours(host, edited(k.request, i));
        straight.push(last.t);
        if (k.key === "class8") {
          loLast = libreoffice(bigDocx, k.request.kit.title);
          lo.push(loLast.t);
        }
      }
      for (let i = 0; i < warmRuns; i++) hover.push((await hovered(host, edited(k.request, warmRuns + i))).t);
      const perPage = stats(straight).median / last.pages;
      figures.push(figure(`/api/pdf, ${k.name}, warm, straight through /api/pdf`, "ms", straight, {
        below: k.key === "full20" ? 2000 : undefined,
        detail: `${last.pages} pages, ${(last.bytes / 1048576).toFixed(2)} MiB, ${perPage.toFixed(1)} ms a page; printed in ${partsOf(k.request)} part(s) at once`,
      }));
      figures.push(figure(`/api/pdf, ${k.name}, warm, as the editor asks for it (beside the straight figure)`, "ms", hover, {
        detail: `/api/pdf/soon with the export's request, then the export ${HOVER_MS} ms later, timed from the click`,
      }));
      k.last = last;
      k.straight = straight;
    }
    const c8 = kits[1];
    figures.push(figure("LibreOffice .docx → PDF, 20 × 8 kit, warm profile", "ms", lo, {
      detail: `${loLast.pages} pages, ${(loLast.bytes / 1048576).toFixed(2)} MiB; our .docx of the same kit`,
    }));
    const tr = stats(c8.straight).median / stats(lo).median;
    figures.push({
      name: "ratio /api/pdf ÷ LibreOffice, 20 × 8 kit, time (warm, medians; straight through /api/pdf)", unit: "×", n: warmRuns, median: tr,
      p10: NaN, p90: NaN, min: Math.min(...c8.straight) / Math.max(...lo), max: Math.max(...c8.straight) / Math.min(...lo),
      goal: "≤ 0.5 ×", ok: tr <= 0.5, detail: "min–max: best against worst pairing",
    });
    const sr = c8.last.bytes / loLast.bytes;
    figures.push({
      name: "ratio /api/pdf ÷ LibreOffice, 20 × 8 kit, file size", unit: "×", n: 1, median: sr, p10: NaN, p90: NaN, min: NaN, max: NaN,
      goal: "≤ 3 ×", ok: sr <= 3, detail: `${c8.last.bytes.toLocaleString("en-US")} against ${loLast.bytes.toLocaleString("en-US")} bytes`,
    });

    // Memory after one more export of the 20 × 8 kit: the kept browser's and the program's, at once
    // and 30 s later.
    await ours(host, edited(class8, 99));
    await sleep(1000);
    const b0 = browserMemory(host);
    const p0 = memory(host.proc.pid);
    await sleep(30000);
    const b1 = browserMemory(host);
    const p1 = memory(host.proc.pid);
    const MiB = (kb) => kb / 1024;
    figures.push(figure("kept browser after a 20 × 8 PDF, proportional (PSS of all its processes), 1 s after", "MiB", [MiB(b0.pss)], {
      goal: "≤ 300 MiB", detail: `${b0.n} processes; resident (RSS, shared pages counted in each) ${MiB(b0.rss).toFixed(0)} MiB; of the PSS, ${MiB(b0.anon).toFixed(0)} MiB are the processes' own memory (anonymous) and the rest file pages, mostly of Chromium's executable, which a Chromium running beside it shares (and so halves)`,
    }));
    figures[figures.length - 1].ok = MiB(b0.pss) <= 300;
    figures.push(figure("kept browser, 30 s after that export, proportional (PSS)", "MiB", [MiB(b1.pss)], {
      goal: "≤ 300 MiB, given back", detail: b1.n ? `${b1.n} processes; resident ${MiB(b1.rss).toFixed(0)} MiB` : "the browser has ended",
    }));
    figures[figures.length - 1].ok = MiB(b1.pss) <= 300;
    figures.push(figure("the program after a 20 × 8 PDF, resident (RSS), 1 s after", "MiB", [MiB(p0.rss)], {
      goal: "≤ 12 MiB", detail: `peak (VmHWM) ${MiB(p0.hwm).toFixed(1)} MiB; 30 s later ${MiB(p1.rss).toFixed(1)} MiB`,
    }));
    figures[figures.length - 1].ok = MiB(p0.rss) <= 12;
  } finally {
    await stopHost(host);
  }
}

async function sampleKits() {
  // Cold: a fresh run of the program for each, its browser profile removed.
  for (let i = 0; i < coldRuns; i++) {
    const host = await startHost({ path: [bin] });
    try {
      if (i === 0) {
        const d = await host.api("/api/docx", req);
        if (d.status !== 200) throw new Error(`/api/docx answered ${d.status}: ${d.text}`);
        fs.copyFileSync(d.json.path, docx);
      }
      fs.rmSync(profileOf(host), { recursive: true, force: true });
      cold.ours.push((await ours(host, req)).t);
    } finally {
      await stopHost(host);
    }
    fs.rmSync(loProfile, { recursive: true, force: true });
    cold.lo.push(libreoffice().t);
  }
  // Cold as the editor meets it: the editor asks for the printing browser and the kit's pages as
  // soon as the pointer or the keyboard reaches its PDF button (/api/pdf/soon); the click follows
  // a moment later.
  for (let i = 0; i < coldRuns; i++) {
    const host = await startHost({ path: [bin] });
    try {
      fs.rmSync(profileOf(host), { recursive: true, force: true });
      await new Promise((r) => setTimeout(r, 1000)); // the editor's window opens first
      coldHover.push((await hovered(host, req)).t);
    } finally {
      await stopHost(host);
    }
  }

  // Warm: one run of the program; one unmeasured export and conversion first.
  const host = await startHost({ path: [bin] });
  try {
    await ours(host, req);
    libreoffice();
    let last, lastReq;
    for (let i = 0; i < warmRuns; i++) {
      lastReq = edited(req, i);
      last = await ours(host, lastReq);
      warm.ours.push(last.t);
      const b = libreoffice();
      warm.lo.push(b.t);
      pages = { ours: last.pages, lo: b.pages, bytes: last.bytes };
    }
    for (let i = 0; i < warmRuns; i++) warmHover.push((await hovered(host, edited(req, warmRuns + i))).t);
    await ours(host, full);
    for (let i = 0; i < warmRuns; i++) fullWarm.push((await ours(host, edited(full, i))).t);
    for (let i = 0; i < warmRuns; i++) fullHover.push((await hovered(host, edited(full, warmRuns + i))).t);

    // The same kit printed by the one-off command line, from the same /print.
    const p = await host.api("/api/print", lastReq);
    if (p.status !== 200) throw new Error(`/api/print answered ${p.status}`);
    const oneOff = path.join(tmp, "one-off.pdf");
    const args = ["--headless=new", "--disable-gpu", "--no-first-run", "--no-pdf-header-footer", `--user-data-dir=${path.join(tmp, "one-off-profile")}`,
      "--virtual-time-budget=4000", `--print-to-pdf=${oneOff}`];
    if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
    args.push(`${host.url}/print?k=${host.token}`);
    await new Promise((resolve) => spawn(CHROMIUM, args, { stdio: "ignore" }).once("exit", resolve));
    compared = { ...differingPages(last.file, oneOff), kept: last.bytes, oneOff: fs.statSync(oneOff).size };
  } finally {
    await stopHost(host);
  }

  const ratio = (a, b) => stats(a).median / stats(b).median;
  const warmRatio = ratio(warm.ours, warm.lo);
  const coldRatio = ratio(cold.ours, cold.lo);
  const ratioFigure = (name, n, median, a, b) => ({
    name, unit: "×", n, median, p10: NaN, p90: NaN,
    min: Math.min(...a) / Math.max(...b), max: Math.max(...a) / Math.min(...b),
    goal: "≤ 0.3 ×", ok: median <= 0.3, detail: "min–max: best against worst pairing",
  });
  figures.push(figure("/api/pdf, sample kit, warm (browser kept)", "ms", warm.ours, { below: 1000, detail: `${pages.ours} pages, ${(pages.bytes / 1048576).toFixed(2)} MiB` }));
  figures.push(figure("LibreOffice .docx → PDF, same kit, warm profile", "ms", warm.lo, { detail: `${pages.lo} pages` }));
  figures.push(ratioFigure("ratio /api/pdf ÷ LibreOffice (warm, medians)", warmRuns, warmRatio, warm.ours, warm.lo));
  figures.push(figure("/api/pdf, sample kit, cold (first PDF of a run, no profile)", "ms", cold.ours, { below: 3000 }));
  figures.push(figure("/api/pdf, sample kit, cold, as the editor asks for it (the browser started and the pages loaded as the pointer reaches the button)", "ms", coldHover, {
    detail: `first PDF of a fresh start, no profile; 1 s after the start /api/pdf/soon with the export's request, then the export ${HOVER_MS} ms later, timed from the click`,
  }));
  figures.push(figure("LibreOffice .docx → PDF, cold profile", "ms", cold.lo));
  figures.push({ ...ratioFigure("ratio /api/pdf ÷ LibreOffice (cold, medians)", coldRuns, coldRatio, cold.ours, cold.lo), goal: "", ok: null });
  const hoverDetail = `/api/pdf/soon with the export's request, then the export ${HOVER_MS} ms later, timed from the click`;
  figures.push(figure("/api/pdf, sample kit, warm, as the editor asks for it (the pages loaded as the pointer reaches the button)", "ms", warmHover, {
    detail: hoverDetail,
  }));
  figures.push(figure("/api/pdf, 20-station kit at every limit, every option, warm", "ms", fullWarm, { below: 2000 }));
  figures.push(figure("/api/pdf, 20-station kit, warm, as the editor asks for it (the pages loaded as the pointer reaches the button)", "ms", fullHover, {
    below: 2000, detail: hoverDetail,
  }));
  figures.push({
    name: "pages that differ from the one-off command line's PDF (pdftoppm, 60 dpi)", unit: "pages", n: 1,
    median: compared.differ, p10: NaN, p90: NaN, min: NaN, max: NaN, goal: "0", ok: compared.differ === 0,
    detail: `${compared.pages} pages; ${compared.kept} bytes kept browser, ${compared.oneOff} bytes command line`,
  });
  notes.push(`Sample kit against LibreOffice: our .docx of the sample kit. Warm sample exports alternate with LibreOffice.`);
}

