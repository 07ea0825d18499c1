// The editor's look, before and after: the same steps on the before build's editor and on this
// build's, a screenshot after each, compared pixel by pixel (ImageMagick's compare). A change that
// only makes the page faster must leave every pixel as it was (within the rasteriser's own noise).
// Needs a before build (BENCH_BEFORE).
//
// Steps, for the fullest room and for the sample room: each station opened in turn, a letter typed
// into its title and taken back, the whole page shot (1280 × 860, the theme pictures still); then a
// station's secret emptied (the problem box), the puzzle type changed, and a theme chosen.
//
//   node bench/pages/look.mjs
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { BEFORE, EXE, OUT, releasePort, startHost, fullRoom, engine, figure, writeGroup, sleep } from "../host/lib.mjs";

const { launchBrowser } = await import("../../tests/pages/harness.mjs");
if (!BEFORE || !fs.existsSync(BEFORE.exe)) {
  console.log("look: no before build (BENCH_BEFORE), nothing to compare");
  process.exit(0);
}
const { EZ, plain } = await engine();
const rooms = { full: await fullRoom(), sample: plain(EZ.sample()) };
const dir = path.join(OUT, "look");
fs.mkdirSync(dir, { recursive: true });

async function shoot(exe, tag) {
  const host = await startHost({ exe });
  let browser;
  const files = [];
  try {
    browser = await launchBrowser();
    const page = await browser.newPage({ viewport: { width: 1280, height: 860 }, reducedMotion: "reduce" });
    await page.goto(host.url + "/");
    await page.waitForFunction(() => typeof ED !== "undefined" && ED.st.room !== null);
    const snap = async (name) => {
      await page.evaluate(() => document.activeElement && document.activeElement.blur());
      await sleep(50);
      const file = path.join(dir, `${name}-${tag}.png`);
      await page.screenshot({ path: file, fullPage: true, animations: "disabled", caret: "hide" });
      files.push(name);
    };
    for (const [name, room] of Object.entries(rooms)) {
      await page.evaluate((r) => ED.setRoom(r, ""), room);
      const count = room.stations.length;
      for (let s = 0; s < count; s++) {
        await page.evaluate((s) => {
          ED.st.open = s;
          ED.drawStations();
          ED.refresh();
          window.scrollTo(0, 0);
        }, s);
        const field = page.locator('#stations .card.open .card-body input[type="text"]').first();
        await field.focus();
        await page.keyboard.press("KeyA");
        await page.keyboard.press("Backspace");
        await snap(`${name}-station${String(s + 1).padStart(2, "0")}`);
      }
      // a problem appears and goes; another type; another theme
      await page.evaluate(() => {
        ED.st.open = 1;
        ED.drawStations();
        ED.refresh();
      });
      const secret = page.locator("#stations .card.open .card-body input[type=\"text\"]").nth(2);
      const kept = await secret.inputValue();
      await secret.fill("");
      await snap(`${name}-problem`);
      await secret.fill(kept);
      await snap(`${name}-problem-gone`);
      await page.locator("#stations .card.open .card-body button").nth(0).click();
      await snap(`${name}-type-changed`);
      await page.locator(".tile").nth(4).click();
      await snap(`${name}-theme`);
    }
  } finally {
    if (browser) await browser.close();
    await host.stop();
  }
  return files;
}

const names = await shoot(BEFORE.exe, "before");
await shoot(EXE, "after");
releasePort();

// The page's rasteriser does not give the same pixels twice: the same build shot twice differs by
// a few levels (of 255, at most 5 % here) along some anti-aliased rounded edges. So a pixel counts
// as different when one of its channels moved by more than FUZZ; the exact counts are kept beside.
const FUZZ = "10%";
const compare = (a, b, out, fuzz) => {
  const r = spawnSync("compare", ["-metric", "AE", ...(fuzz ? ["-fuzz", fuzz] : []), a, b, out], { encoding: "utf8" });
  const pixels = Number((r.stderr || "").trim().split(/\s/)[0]);
  return { pixels: Number.isFinite(pixels) ? pixels : Infinity, text: r.stderr.trim() || "compare failed" };
};
const differing = [];
const exact = [];
const counts = [];
for (const name of names) {
  const a = path.join(dir, `${name}-before.png`);
  const b = path.join(dir, `${name}-after.png`);
  const seen = compare(a, b, path.join(dir, `${name}-diff.png`), FUZZ);
  counts.push(seen.pixels);
  if (seen.pixels !== 0) differing.push(`${name} (${seen.text})`);
  const strict = compare(a, b, "null:", "");
  if (strict.pixels !== 0) exact.push(`${name} (${strict.text})`);
}
const f = figure(`editor look: pixels that differ by more than ${FUZZ}, before against after (largest of all screenshots)`, "px", [Math.max(...counts)], {
  goal: "0",
  detail:
    `${names.length} full-page screenshots of each build; ${differing.length ? "differ: " + differing.join(", ") : "every one the same"}; ` +
    `with no tolerance, ${exact.length ? "differ: " + exact.join(", ") : "every one identical"}`,
});
f.ok = differing.length === 0;
writeGroup("look.json", {
  group: "Editor look, before and after",
  order: 1.5,
  figures: [f],
  notes: [`Screenshots in ${path.relative(process.cwd(), dir) || dir} (NAME-before.png, NAME-after.png and, where they differ, NAME-diff.png). Theme pictures still (reduced motion), caret hidden, no element focused.`],
});
