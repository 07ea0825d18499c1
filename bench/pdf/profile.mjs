// Where a PDF export's time goes: the program stores the kit (/api/print), then a headless Chromium
// driven over its DevTools pipe (playwright-core) loads /print and prints it with Page.printToPDF
// the way the program does, each step timed on its own, several rounds in one browser.
//
//   node bench/pdf/profile.mjs [rounds] [sample|full] [printToPDF options as JSON]
import { chromium } from "playwright-core";
import fs from "node:fs";
import { releasePort, startHost, sampleRequest, kitRequest, limitRoom } from "../host/lib.mjs";

const rounds = Number(process.argv[2]) || 3;
const which = process.argv[3] || "sample";
const extra = JSON.parse(process.argv[4] || "{}");
const out = process.env.PROFILE_PDF || "";

const req = which === "full" ? await kitRequest(await limitRoom(20)) : await sampleRequest();
const host = await startHost();
const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  args: ["--no-sandbox", "--disable-gpu", "--disable-features=WebUIOmniboxPopup,WebUIOmniboxAimPopup"],
});
try {
  const r = await host.api("/api/print", req);
  if (r.status !== 200) throw new Error(`/api/print answered ${r.status}`);
  const context = await browser.newContext();
  for (let i = 0; i < rounds; i++) {
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    const t = [performance.now()];
    await page.goto(`${host.url}/print?k=${host.token}`, { waitUntil: "load" });
    t.push(performance.now());
    await page.evaluate(async () => {
      await document.fonts.ready;
      await Promise.all(Array.from(document.images, (img) => (img.complete ? null : new Promise((d) => { img.onload = img.onerror = d; }))));
    });
    t.push(performance.now());
    const script = await page.evaluate(() => {
      const nav = performance.getEntriesByType("navigation")[0];
      return { domInteractive: nav.domInteractive, domContentLoaded: nav.domContentLoadedEventEnd, load: nav.loadEventEnd, sheets: document.querySelectorAll(".sheet").length };
    });
    const pdf = await cdp.send("Page.printToPDF", {
      printBackground: true, preferCSSPageSize: true, displayHeaderFooter: false, paperWidth: 8.27, paperHeight: 11.69, ...extra,
    });
    t.push(performance.now());
    const bytes = Buffer.from(pdf.data, "base64");
    if (out && i === rounds - 1) fs.writeFileSync(out, bytes);
    t.push(performance.now());
    await page.close();
    const d = (a, b) => (t[b] - t[a]).toFixed(0).padStart(5);
    console.log(`${which} round ${i}: load ${d(0, 1)}  ready ${d(1, 2)}  printToPDF ${d(2, 3)}  decode+write ${d(3, 4)}  | page: domInteractive ${script.domInteractive.toFixed(0)} load ${script.load.toFixed(0)} sheets ${script.sheets} | ${bytes.length} bytes`);
  }
} finally {
  await browser.close();
  await host.stop();
  releasePort();
}
