// Rooms that use none of the newer settings (no teams, no locks, no other answers, no game
// master's code, no next-envelope cards) and print options that leave the newer choices out must
// print exactly as they always did. The kits and the sheets' markup as the page built them were
// kept in fixtures/print-plain.json; the page must build the same markup, byte for byte, from the
// same kits. Set RIDDLEHALL_WRITE_PRINT_FIXTURE=1 to write the markup anew (only on purpose).
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { useProgram, BASE, ROOT } from '../fixture/index.mjs';

const FIXTURE = path.join(ROOT, 'tests', 'pages', 'fixtures', 'print-plain.json');
const cases = JSON.parse(fs.readFileSync(FIXTURE, 'utf8'));

// One program and one browser for the whole file.
const app = useProgram();
let host;
let browser;
before(async () => {
  await app.ready();
  ({ host, browser } = app);
});

/**
 * The sheets' markup with the emblem picture (a long data address) left out, and the page's class.
 * The dashed outlines drawn over rounded dashed borders are drawing, not content: they are left out
 * too (the print tests check them).
 */
async function printed(p, req) {
  const res = await host.api('/api/print', req);
  assert.equal(res.status, 200, res.text);
  await p.goto(BASE + res.json.url.replace('&auto=1', ''));
  await p.evaluate(() => document.fonts.ready);
  return p.evaluate(() => ({
    root: document.documentElement.className,
    title: document.title,
    sheets: (() => {
      const copy = document.getElementById('sheets').cloneNode(true);
      copy.querySelectorAll('.dash-frame').forEach((frame) => frame.remove());
      copy.querySelectorAll('.dash-framed').forEach((box) => box.classList.remove('dash-framed'));
      return copy.innerHTML.replace(/src="data:image\/png;base64,[^"]*"/g, 'src="(emblem)"');
    })(),
  }));
}

test('rooms without the newer settings print the very sheets they printed before', async () => {
  const p = await browser.newPage();
  const errors = [];
  p.on('pageerror', (e) => errors.push(e.message));
  if (process.env.RIDDLEHALL_WRITE_PRINT_FIXTURE === '1') {
    for (const c of cases) c.out = await printed(p, c.req);
    fs.writeFileSync(FIXTURE, JSON.stringify(cases, null, 1) + '\n');
  }
  for (const c of cases) {
    assert.ok(c.out, `${c.name}: the fixture holds the sheets`);
    const now = await printed(p, c.req);
    assert.equal(now.root, c.out.root, c.name);
    assert.equal(now.title, c.out.title, c.name);
    assert.equal(now.sheets.length, c.out.sheets.length, `${c.name}: the length of the markup`);
    assert.ok(now.sheets === c.out.sheets, `${c.name}: the same markup`);
  }
  assert.deepEqual(errors, []);
  await p.close();
});
