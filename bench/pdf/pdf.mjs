// PDF of the sample kit with every option: the program's /api/pdf (headless Chromium printing the
// program's own print page) against LibreOffice converting our Word file of the same kit, with warm
// profiles (one unmeasured run first) and with cold ones (the profile folder removed before each
// run). The two are measured side by side, alternating, in the same run.
//
//   node bench/pdf/pdf.mjs [warm runs] [cold runs]
import { spawnSync, execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { releasePort, startHost, sampleRequest, figure, stats, writeGroup } from "../host/lib.mjs";

const warmRuns = Number(process.argv[2]) || 5;
const coldRuns = Number(process.argv[3]) || 3;
const CHROMIUM = "/usr/bin/chromium";

const tmp = fs.mkdtempSync(path.join(os.tmpdir(), "riddlehall-pdfbench-"));
const bin = path.join(tmp, "bin");
fs.mkdirSync(bin);
fs.symlinkSync(CHROMIUM, path.join(bin, "chromium")); // the program finds the browser on PATH

const req = await sampleRequest();
const title = req.kit.title;
const ms = (t0) => Number(process.hrtime.bigint() - t0) / 1e6;
const figures = [];
const notes = [];

// A PDF must exist, be more than a stub, and hold the kit's title as text.
function checkPdf(file) {
  if (!fs.existsSync(file) || fs.statSync(file).size < 1000) throw new Error(`no PDF at ${file}`);
  const text = execFileSync("pdftotext", [file, "-"], { encoding: "utf8" });
  if (!text.replace(/\s+/g, " ").includes(title.split(" ")[0])) throw new Error(`${file} does not hold the kit's title`);
  return execFileSync("pdfinfo", [file], { encoding: "utf8" }).match(/Pages:\s+(\d+)/)[1];
}

const host = await startHost({ path: [bin] });
try {
  const profile = path.join(host.dirs.data, "Riddlehall", "pdf");
  const ours = async () => {
    const t0 = process.hrtime.bigint();
    const r = await host.api("/api/pdf", req);
    const t = ms(t0);
    if (r.status !== 200) throw new Error(`/api/pdf answered ${r.status}: ${r.text}`);
    const pages = checkPdf(r.json.path);
    fs.rmSync(r.json.path);
    return { t, pages };
  };

  // Our Word file of the same kit, for LibreOffice.
  const d = await host.api("/api/docx", req);
  if (d.status !== 200) throw new Error(`/api/docx answered ${d.status}: ${d.text}`);
  const docx = path.join(tmp, "kit.docx");
  fs.copyFileSync(d.json.path, docx);
  const outDir = path.join(tmp, "out");
  fs.mkdirSync(outDir);
  const loProfile = path.join(tmp, "lo-profile");
  const libreoffice = () => {
    const t0 = process.hrtime.bigint();
    const r = spawnSync(
      "soffice",
      [`-env:UserInstallation=file://${loProfile}`, "--headless", "--convert-to", "pdf", '--infilter=MS Word 2007 XML', "--outdir", outDir, docx],
      { encoding: "utf8", env: { ...process.env, HOME: tmp } },
    );
    const t = ms(t0);
    const said = (r.stdout || "") + (r.stderr || "");
    if (/Error:/.test(said)) throw new Error("LibreOffice: " + said);
    const out = path.join(outDir, "kit.pdf");
    const pages = checkPdf(out);
    fs.rmSync(out);
    return { t, pages };
  };

  // Cold: the profile folders are removed before each run.
  const cold = { ours: [], lo: [] };
  for (let i = 0; i < coldRuns; i++) {
    fs.rmSync(profile, { recursive: true, force: true });
    cold.ours.push((await ours()).t);
    fs.rmSync(loProfile, { recursive: true, force: true });
    cold.lo.push(libreoffice().t);
  }
  // Warm: the profiles stay; one unmeasured run each first.
  await ours();
  libreoffice();
  const warm = { ours: [], lo: [] };
  let pages = {};
  for (let i = 0; i < warmRuns; i++) {
    const a = await ours();
    warm.ours.push(a.t);
    const b = libreoffice();
    warm.lo.push(b.t);
    pages = { ours: a.pages, lo: b.pages };
  }

  const ratio = (a, b) => stats(a).median / stats(b).median;
  const warmRatio = ratio(warm.ours, warm.lo);
  figures.push(figure("/api/pdf, sample kit, warm profile", "ms", warm.ours, { below: 3000, detail: `${pages.ours} pages` }));
  figures.push(figure("LibreOffice .docx → PDF, same kit, warm profile", "ms", warm.lo, { detail: `${pages.lo} pages` }));
  figures.push({
    name: "ratio /api/pdf ÷ LibreOffice (warm, medians)",
    unit: "×",
    n: warmRuns,
    median: warmRatio,
    p10: NaN,
    p90: NaN,
    min: Math.min(...warm.ours) / Math.max(...warm.lo),
    max: Math.max(...warm.ours) / Math.min(...warm.lo),
    goal: "≤ 0.5 ×",
    ok: warmRatio <= 0.5,
    detail: "min–max: best against worst pairing",
  });
  figures.push(figure("/api/pdf, sample kit, cold profile", "ms", cold.ours));
  figures.push(figure("LibreOffice .docx → PDF, cold profile", "ms", cold.lo));
  figures.push({
    name: "ratio /api/pdf ÷ LibreOffice (cold, medians)",
    unit: "×",
    n: coldRuns,
    median: ratio(cold.ours, cold.lo),
    p10: NaN,
    p90: NaN,
    min: NaN,
    max: NaN,
    goal: "",
    ok: null,
    detail: "",
  });
  const version = (cmd, args) => {
    try {
      return execFileSync(cmd, args, { encoding: "utf8", env: { ...process.env, HOME: tmp } }).trim().split("\n")[0];
    } catch {
      return "?";
    }
  };
  notes.push(
    `Sample room (${req.kit.stations.length} stations), every option. ${version(CHROMIUM, ["--version"])}; ${version("soffice", ["--version"])}.`,
    `/api/pdf is timed at the client: the request, Chromium's start, its load of /print, layout, printing and the rename. LibreOffice is timed from the start of soffice --headless --convert-to pdf --infilter="MS Word 2007 XML" to its end.`,
    `Warm: ${warmRuns} alternating runs after one unmeasured run of each; cold: ${coldRuns} runs, profile folders removed before each.`,
  );
} finally {
  await host.stop();
  releasePort();
  fs.rmSync(tmp, { recursive: true, force: true });
}
writeGroup("pdf.json", { group: "PDF", order: 3, figures, notes });
