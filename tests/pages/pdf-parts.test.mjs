// A large kit's PDF is printed in parts at once, each by a tab of its own, and the parts are joined:
// the file is the one a single print of the whole page gives, page for page (the same text on each
// page, and the same picture of it at 60 dpi, as the eye sees it), in order, and still tagged.
// Real program, Debian's Chromium and poppler's tools. Files are kept in test-output/pdf-parts.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { useProgram, shotDir, BASE } from '../fixture/index.mjs';
import { classRoom, CLASS_OPTIONS, kitRequest } from '../../bench/host/lib.mjs';

const out = shotDir('pdf-parts');
const bin = fs.mkdtempSync(path.join(out, 'bin-'));
fs.symlinkSync('/usr/bin/chromium', path.join(bin, 'chromium'));
const app = useProgram({ path: [bin], settings: { accepted: true }, env: { RIDDLEHALL_PDF_PARTS: '3' } });
let host;
let browser;

before(async () => {
  await app.ready();
  ({ host, browser } = app);
});

const run = (cmd, args) => execFileSync(cmd, args, { encoding: 'utf8', maxBuffer: 1 << 28 });
const pagesOf = (file) => Number(/^Pages:\s+(\d+)/m.exec(run('pdfinfo', [file]))[1]);
const textsOf = (file) => run('pdftotext', ['-layout', file, '-']).split('\f').slice(0, -1);

// Every page at 60 dpi, as the pixels of a binary PPM file (P6, 8 bits a channel).
function picturesOf(file, name) {
  const dir = fs.mkdtempSync(path.join(out, name + '-'));
  run('pdftoppm', ['-r', '60', file, path.join(dir, 'p')]);
  return fs.readdirSync(dir).sort().map((f) => {
    const b = fs.readFileSync(path.join(dir, f));
    const m = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(b.subarray(0, 40).toString('latin1'));
    return { w: Number(m[1]), h: Number(m[2]), px: b.subarray(m[0].length) };
  });
}

// The pixels of two pictures of a page that the eye may tell apart: a channel moved by more than a
// tenth. A page whose place in the document differs (a later part starts its own document) may
// have a line drawn one pixel up or down, as the browser rounds its edge to the pixel.
function seenApart(a, b) {
  if (a.w !== b.w || a.h !== b.h) return Infinity;
  let n = 0;
  for (let i = 0; i < a.px.length; i += 3) {
    if (Math.abs(a.px[i] - b.px[i]) > 25 || Math.abs(a.px[i + 1] - b.px[i + 1]) > 25 || Math.abs(a.px[i + 2] - b.px[i + 2]) > 25) n++;
  }
  return n;
}

// The same page printed whole by one tab, the way the program's printing tab prints it.
async function printedWhole() {
  const page = await browser.newPage();
  try {
    await page.emulateMedia({ reducedMotion: 'reduce' });
    await page.goto(`${BASE}/print?k=${host.token}`, { timeout: 180000 });
    await page.evaluate(() => document.fonts.ready);
    const cdp = await page.context().newCDPSession(page);
    const r = await cdp.send('Page.printToPDF', {
      printBackground: true, preferCSSPageSize: true, displayHeaderFooter: false, paperWidth: 8.27, paperHeight: 11.69,
    });
    const file = path.join(out, 'whole.pdf');
    fs.writeFileSync(file, Buffer.from(r.data, 'base64'));
    return file;
  } finally {
    await page.close();
  }
}

test('a kit of three teams printed in three parts is the whole print, page for page, in order', { timeout: 600000 }, async () => {
  const req = await kitRequest(await classRoom(20, 3), CLASS_OPTIONS);
  const res = await host.api('/api/pdf', req);
  assert.equal(res.status, 200, res.text);
  const parted = path.join(out, 'parts.pdf');
  fs.copyFileSync(res.json.path, parted);
  const whole = await printedWhole(); // /print shows the kit the export stored

  assert.ok(pagesOf(whole) > 100, 'a kit long enough to be printed in parts');
  assert.equal(pagesOf(parted), pagesOf(whole));
  assert.match(run('pdfinfo', [parted]), /^Tagged:\s+yes/m);
  assert.match(run('pdfinfo', [parted]), new RegExp(`^Title:\\s+${req.kit.title.slice(0, 10)}`, 'm'));
  const [a, b] = [textsOf(parted), textsOf(whole)];
  assert.equal(a.length, b.length);
  a.forEach((t, i) => assert.equal(t, b[i], `the text of page ${i + 1}`));
  const [pa, pb] = [picturesOf(parted, 'parts'), picturesOf(whole, 'whole')];
  assert.equal(pa.length, pb.length);
  // at most a line's width of pixels: under half a percent of the page
  const apart = pa.map((p, i) => [i + 1, seenApart(p, pb[i])]).filter(([, n]) => n > 0.005 * pb[0].w * pb[0].h);
  assert.deepEqual(apart, [], 'pages (and pixels) that look different');
  // the first part is printed as the whole page prints its first pages: exactly
  assert.equal(seenApart(pa[0], pb[0]), 0);
});
