// The print kit page of the heaviest kit, from its load to ready: the 20 × 8 kit with every option
// (classRoom(20, 8) with CLASS_OPTIONS), and the 20-station kit with every option
// (classRoom(20, 1)), loaded in Chromium from the real program the way its printing browser loads
// it, at full speed and with the CPU slowed 4 × (a school laptop: CDP
// Emulation.setCPUThrottlingRate). "Ready" is what the program's printing browser waits for before
// it prints: the page loaded (its sheets built and fitted, one printed page each), the fonts in use
// and every picture ready; the figure is the time from the navigation's start to then.
//
//   node bench/pages/print.mjs [runs]
//
// BENCH_PRINT_JS=file runs the page with that file in place of its own print.js, BENCH_PRINT_CSS=file
// with that file in place of its print.css (to try a change before building it, or to measure an
// earlier page with the same program; the figures then say so).
import fs from "node:fs";
import { releasePort, startHost, classRoom, CLASS_OPTIONS, kitRequest, figure, writeGroup } from "../host/lib.mjs";

const runs = Number(process.argv[2]) || 5;
const { launchBrowser } = await import("../../tests/pages/harness.mjs");
const swap = process.env.BENCH_PRINT_JS ? fs.readFileSync(process.env.BENCH_PRINT_JS, "utf8") : "";
const swapCss = process.env.BENCH_PRINT_CSS ? fs.readFileSync(process.env.BENCH_PRINT_CSS, "utf8") : "";
const builtCss = fs.readFileSync(new URL("../../web/print/print.css", import.meta.url), "utf8");

const READY = `(async () => {
  await document.fonts.ready;
  await Promise.all(Array.from(document.images, (img) => img.complete ? null :
    new Promise((done) => { img.addEventListener("load", done); img.addEventListener("error", done); })));
  const nav = performance.getEntriesByType("navigation")[0];
  return { ready: performance.now(), load: nav.loadEventEnd, elements: document.getElementsByTagName("*").length,
    sheets: document.querySelectorAll(".sheet").length };
})()`;

const kits = [
  { name: "20 × 8 kit with every option", req: await kitRequest(await classRoom(20, 8), CLASS_OPTIONS) },
  { name: "20-station kit with every option", req: await kitRequest(await classRoom(20, 1), CLASS_OPTIONS) },
];
const host = await startHost();
let browser;
const results = [];
try {
  browser = await launchBrowser();
  for (const kit of kits) {
    const r = await host.api("/api/print", kit.req);
    if (r.status !== 200) throw new Error(`/api/print answered ${r.status}: ${r.text}`);
    for (const [rate, kept] of [[1, false], [4, false], [1, true], [4, true]]) {
      const ready = [];
      const load = [];
      let seen = null;
      const keptPage = kept ? await browser.newPage({ viewport: { width: 1280, height: 860 } }) : null;
      for (let i = 0; i <= runs; i++) {
        const page = keptPage || (await browser.newPage({ viewport: { width: 1280, height: 860 } }));
        if (keptPage) {
          await page.unrouteAll();
          await page.goto("about:blank");
        }
        if (swap || swapCss) {
          await page.route("**/print?*", async (route) => {
            const res = await route.fetch();
            let html = await res.text();
            if (swapCss) {
              if (!html.includes(builtCss)) throw new Error("the page's print.css is not web/print/print.css: rebuild the program");
              html = html.replace(builtCss, () => swapCss);
            }
            if (!swap) return route.fulfill({ response: res, body: html });
            const at = html.lastIndexOf("<script>");
            const end = html.lastIndexOf("</script>");
            await route.fulfill({ response: res, body: html.slice(0, at + 8) + "\n" + swap + "\n" + html.slice(end) });
          });
        }
        const cdp = await page.context().newCDPSession(page);
        await cdp.send("Emulation.setCPUThrottlingRate", { rate });
        await page.goto(`${host.url}/print?k=${host.token}`, { waitUntil: "load", timeout: 300000 });
        const m = await page.evaluate(READY);
        if (!keptPage) await page.close();
        if (i === 0) continue; // the first load warms the browser's caches
        ready.push(m.ready);
        load.push(m.load);
        seen = m;
      }
      if (keptPage) await keptPage.close();
      results.push({ kit: kit.name, rate, kept, ready, load, seen });
      console.log(`${kit.name}, CPU ÷${rate}${kept ? ", kept tab" : ""}: ready ${ready.map((x) => x.toFixed(0)).join(" ")} ms (${seen.sheets} sheets, ${seen.elements} elements)`);
    }
  }
} finally {
  if (browser) await browser.close();
  await host.stop();
  releasePort();
}

const goal = (kit, rate) => (kit.startsWith("20 × 8") ? (rate === 1 ? 1000 : 4000) : undefined);
writeGroup("print.json", {
  group: "Print kit page (Chromium)",
  order: 2.5,
  figures: results.map((r) =>
    figure(`print page, ${r.kit}: load → ready${r.rate === 1 ? "" : `, CPU slowed ${r.rate} ×`}${r.kept ? ", in the kept tab" : ", in a new tab"}`, "ms", r.ready, {
      below: goal(r.kit, r.rate),
      detail: `${r.seen.sheets} sheets, ${r.seen.elements} elements; from the navigation's start to the page loaded (sheets built and fitted), fonts and pictures ready; the load event alone: ${Math.round(r.load.slice().sort((a, b) => a - b)[r.load.length >> 1])} ms (median)`,
    })),
  notes: [
    `Each figure: ${runs} loads of /print in one Chromium, after one unmeasured load: "in a new tab" each load in a tab of its own (as the editor's print window opens it), "in the kept tab" each load in the same tab after about:blank (as the program's printing browser prints one kit after another: the tab's renderer and its font caches stay); the kit stored with /api/print and every print option and the answer sheet (CLASS_OPTIONS).`,
    ...(swap ? [`EXPERIMENT: the page ran ${process.env.BENCH_PRINT_JS} in place of its own print.js`] : []),
    ...(swapCss ? [`EXPERIMENT: the page had ${process.env.BENCH_PRINT_CSS} in place of its own print.css`] : []),
  ],
});
