// The heaviest kits a teacher can make (twenty stations at every limit, one and eight teams, every
// option, one and two stations a page): the set-up sheet, the answer sheet and every sheet of
// cards (a full sheet of labels aside) print on one page each, and their tables are not shrunk under the footer's 9 pt (the
// team's mark and the other answers are set a little smaller by design): they go on over sheets.
// Real program and Debian's Chromium. PDFs and page images are kept in test-output/print-heavy.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { useProgram, shotDir, BASE } from '../fixture/index.mjs';
import { classRoom, CLASS_OPTIONS, kitRequest } from '../../bench/host/lib.mjs';

const app = useProgram();
let host;
let browser;

before(async () => {
  await app.ready();
  ({ host, browser } = app);
});

async function openPrint(req, page) {
  const res = await host.api('/api/print', req);
  assert.equal(res.status, 200, res.text);
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  await page.goto(BASE + res.json.url.replace('&auto=1', ''), { timeout: 180000 });
  await page.evaluate(() => document.fonts.ready);
  return page;
}

// In the page, laid out for print: the sheets taller than their page, and every text printed
// smaller than 9 pt (with what shrinks it: a sheet fitted to its page, a page several to a sheet).
function measure() {
  const MM = 96 / 25.4;
  const role = (s) => [...s.classList].filter((c) => /^sheet--(?!deco|flow|fit|multi|cards)/.test(c)).join(' ');
  const tall = [];
  const all = [...document.querySelectorAll('#sheets > .sheet')];
  // the sheets whose tables go on over sheets of their own, every sheet of cards (rows of long
  // cards go on to the next sheet) but a full sheet of envelope labels, which runs over two pages
  const own = (s) => s.matches('.sheet--setup, .sheet--answers') || (s.matches('.sheet--cards') && !(s.matches('.sheet--labels') && s.querySelectorAll('.card').length > 8));
  all.forEach((s, i) => {
    if (!own(s)) return;
    // a decorated sheet keeps 11 mm of paper around it; the others are the page's whole height
    const limit = (s.classList.contains('sheet--deco') ? 275 : 297) * MM + 1;
    const h = s.getBoundingClientRect().height;
    if (h > limit) tall.push(`sheet ${i + 1} (${role(s)}): ${(h / MM).toFixed(1)} mm`);
  });
  const small = [];
  const walker = document.createTreeWalker(document.getElementById('sheets'), NodeFilter.SHOW_TEXT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    if (!n.textContent.trim() || n.parentElement.closest('svg')) continue;
    const e = n.parentElement;
    let z = 1;
    for (let a = e; a; a = a.parentElement) if (a.style && a.style.zoom) z *= parseFloat(a.style.zoom);
    const up = e.closest('.sheet--two') ? 0.70476 : e.closest('.sheet--four') ? 0.49832 : 1;
    const pt = parseFloat(getComputedStyle(e).fontSize) * z * up * 0.75;
    const s = e.closest('#sheets > .sheet');
    if (!s.matches('.sheet--setup, .sheet--answers')) continue;
    if (pt < (e.closest('.team-dot, .ans-more') ? 8.3 : 8.99)) small.push(`${role(s)} ${e.className || e.tagName} ${pt.toFixed(1)} pt`);
  }
  // a team's name in a sheet's corner stays on one line
  const wrapped = [...document.querySelectorAll('.sheet > .team-name .team-label')]
    .filter((l) => l.offsetHeight > 1.6 * parseFloat(getComputedStyle(l).fontSize)) // as laid out, before a page is turned
    .map((l) => l.textContent);
  return { sheets: all.length, tall, small: [...new Set(small)], wrapped: [...new Set(wrapped)] };
}


for (const [teams, two] of [[8, false], [8, true], [1, false], [1, true]]) {
  test(`twenty stations at every limit, ${teams} team(s)${two ? ', two stations a page' : ''}: every sheet one page, nothing under 9 pt`, { timeout: 600000 }, async () => {
    const req = await kitRequest(await classRoom(20, teams), { ...CLASS_OPTIONS, two });
    const p = await openPrint(req, await browser.newPage({ viewport: { width: 794, height: 1123 } }));
    await p.emulateMedia({ media: 'print' });
    const m = await p.evaluate(measure);
    assert.deepEqual(p.errors, []);
    assert.deepEqual({ tall: m.tall, small: m.small, wrapped: m.wrapped }, { tall: [], small: [], wrapped: [] });
    // kept for looking at
    const name = `class-${teams}${two ? '-two' : ''}`;
    const file = path.join(shotDir('print-heavy'), `${name}.pdf`);
    fs.writeFileSync(file, await p.pdf({ preferCSSPageSize: true }));
    const continued = await p.$$eval('#sheets .sheet-title', (t) => t.filter((x) => x.textContent.endsWith('(המשך)')).length);
    if (teams > 1 && !two) assert.ok(continued >= 2, 'the set-up and answer sheets go on over sheets of their own');
    await p.close();
  });
}
