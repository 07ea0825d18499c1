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
import { releasePort, startHost, sampleRequest, kitRequest, limitRoom, figure, stats, writeGroup } from "../host/lib.mjs";

const warmRuns = Number(process.argv[2]) || 5;
const coldRuns = Number(process.argv[3]) || 3;
const CHROMIUM = "/usr/bin/chromium";

const tmp = fs.mkdtempSync(path.join(os.tmpdir(), "riddlehall-pdfbench-"));
const bin = path.join(tmp, "bin");
fs.mkdirSync(bin);
fs.symlinkSync(CHROMIUM, path.join(bin, "chromium")); // the program finds the browser on PATH

const req = await sampleRequest();
const full = await kitRequest(await limitRoom(20));
const ms = (t0) => Number(process.hrtime.bigint() - t0) / 1e6;
const figures = [];
const notes = [];

// A PDF must exist, be more than a stub, and hold the kit's title as text.
function checkPdf(file, title) {
  if (!fs.existsSync(file) || fs.statSync(file).size < 1000) throw new Error(`no PDF at ${file}`);
  const text = execFileSync("pdftotext", [file, "-"], { encoding: "utf8" });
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
const libreoffice = () => {
  const t0 = process.hrtime.bigint();
  const r = spawnSync(
    "soffice",
    [`-env:UserInstallation=file://${loProfile}`, "--headless", "--convert-to", "pdf", "--infilter=MS Word 2007 XML", "--outdir", outDir, docx],
    { encoding: "utf8", env: { ...process.env, HOME: tmp } },
  );
  const t = ms(t0);
  const said = (r.stdout || "") + (r.stderr || "");
  if (/Error:/.test(said)) throw new Error("LibreOffice: " + said);
  const out = path.join(outDir, "kit.pdf");
  const pages = checkPdf(out, req.kit.title);
  fs.rmSync(out);
  return { t, pages };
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
  const version = (cmd, a) => {
    try {
      return execFileSync(cmd, a, { encoding: "utf8", env: { ...process.env, HOME: tmp } }).trim().split("\n")[0];
    } catch {
      return "?";
    }
  };
  notes.push(
    `Sample room (${req.kit.stations.length} stations), every option. ${version(CHROMIUM, ["--version"])}; ${version("soffice", ["--version"])}.`,
    "/api/pdf is timed at the client: the request, the browser's start when it is not running, its load of /print, the wait for fonts and pictures, Page.printToPDF over the pipe and the file's writing and rename. LibreOffice is timed from the start of soffice --headless --convert-to pdf --infilter=\"MS Word 2007 XML\" to its end.",
    `Warm: ${warmRuns} alternating runs in one run of the program after one unmeasured run of each, each export of a kit whose title's last letter differs from the one before (a page the printing tab shows already is printed without loading it again); cold: ${coldRuns} runs, each the first PDF of a fresh start of the program with the profile folders removed.`,
  );
} finally {
  releasePort();
  fs.rmSync(tmp, { recursive: true, force: true });
}
writeGroup("pdf.json", { group: "PDF", order: 3, figures, notes });
