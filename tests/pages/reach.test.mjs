// Every control within reach, at a laptop's and two phones' sizes, in headless Chromium against the
// real program: on every station of a room with each puzzle type and each answer style, with a long
// web address in a clue and an 8-digit wheel lock, every button, field and lock control is what a
// click at its centre lands on, wherever the page is scrolled to show it (nothing fixed lies over
// it), and no page is wider than its window. The editor likewise, with its outputs in view.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { useProgram, shotDir, openEditor, resetProgram, until } from '../fixture/index.mjs';

const SIZES = [
  { width: 1366, height: 768 },
  { width: 390, height: 844 },
  { width: 360, height: 640 },
];
const URL_CLUE = 'כמה כוכבים יש בדגל? הכתובת: https://example.org/a/very/long/path/that/never/ends/with-no-spaces-at-all/index.html';
const LONG = 'סופרקליפרגיליסטיאקספיאלידושס'.repeat(2);

// Each puzzle type once, then each lock kind; a long word and a long address where text must wrap.
const ROOM = {
  title: 'כל הסוגים',
  gm: '2468',
  finalWord: '',
  stations: [
    { type: 'question', clue: URL_CLUE, answer: '8' },
    { type: 'scramble', secret: 'מכבים', clue: LONG },
    { type: 'atbash', secret: 'פך שמן' },
    { type: 'numbers', secret: 'מודיעין', lock: 'number', answer: '12345678' },
    { type: 'gematria', secret: 'חנוכה' },
    { type: 'grid', secret: 'שמן זית', level: 'hard' },
    { type: 'mirror', secret: 'אור גדול' },
    { type: 'question', clue: 'לאן הולכים?', lock: 'direction', combo: 'uudlrlrudl' },
    { type: 'question', clue: 'איזה צבע?', lock: 'color', combo: 'rgbyopgb' },
    { type: 'question', clue: 'מה נכון?', lock: 'choice', choices: ['תשובה ראשונה ארוכה מאוד מאוד', LONG, 'ג', 'ד', 'ה', 'ו'], right: 2 },
  ],
};

// One program and one browser for the whole file.
const app = useProgram({ settings: { accepted: true } });
let host;
let browser;
before(async () => {
  await app.ready();
  ({ host, browser } = app);
});

// In the page: every visible control under root that cannot be clicked at its centre once the page
// (and any scrolling box it sits in) is scrolled to show it at the top, at the bottom and in the
// middle of the window; and how wide the page is.
async function unreachable(rootSel) {
  const root = document.querySelector(rootSel) || document.body;
  const sel = 'button, input, select, textarea, a[href], [role="spinbutton"], [tabindex="0"]';
  const shown = (e) => {
    const r = e.getBoundingClientRect();
    if (r.width < 2 || r.height < 2) return false;
    const s = getComputedStyle(e);
    return s.visibility !== 'hidden' && !e.closest('[hidden], [inert], .sr-only');
  };
  const boxOf = (e) => {
    for (let p = e.parentElement; p && p !== document.body; p = p.parentElement) {
      const s = getComputedStyle(p);
      if (/(auto|scroll)/.test(s.overflowY) && p.scrollHeight > p.clientHeight + 1) return p;
    }
    return null;
  };
  const topEdge = () => {
    // the sticky header (when there is one) is not where anything is meant to be clicked
    let top = 0;
    for (const h of document.querySelectorAll('header, .top, .bar')) {
      const s = getComputedStyle(h);
      if ((s.position === 'sticky' || s.position === 'fixed') && !h.hidden) top = Math.max(top, h.getBoundingClientRect().bottom);
    }
    return top;
  };
  const bad = [];
  const name = (e) => (e.getAttribute('aria-label') || e.textContent || e.placeholder || e.className || e.tagName).trim().slice(0, 40);
  const controls = [...root.querySelectorAll(sel)].filter(shown);
  for (const e of controls) {
    const box = boxOf(e);
    for (const where of ['bottom', 'middle', 'top']) {
      const r0 = e.getBoundingClientRect();
      if (box) {
        const b = box.getBoundingClientRect();
        const within = r0.top - b.top + box.scrollTop;
        const view = Math.min(b.bottom, innerHeight) - Math.max(b.top, topEdge());
        box.scrollTop = where === 'top' ? within : where === 'middle' ? within - view / 2 : within + r0.height - view;
      }
      const r1 = e.getBoundingClientRect();
      const top = topEdge();
      const want = where === 'top' ? top : where === 'middle' ? (top + innerHeight - r1.height) / 2 : innerHeight - r1.height;
      window.scrollTo(0, scrollY + r1.top - want);
      const r = e.getBoundingClientRect();
      const x = r.left + r.width / 2;
      const y = r.top + r.height / 2;
      if (y < topEdge() || y > innerHeight || x < 0 || x > innerWidth) {
        if (x < 0 || x > innerWidth) bad.push(`${name(e)}: outside the window across (${Math.round(x)})`);
        continue;
      }
      const label = e.closest('label');
      const reached = (hit) => hit && (hit === e || e.contains(hit) || (label && label.contains(hit)));
      let hit = document.elementFromPoint(x, y);
      // what the scroll brought into the window is drawn (and so hit) from the next frame on, as
      // the person scrolling sees it: a card whose contents the browser skips while out of sight
      // (a few frames at most)
      for (let frames = 0; !reached(hit) && frames < 10; frames++) {
        await new Promise((done) => requestAnimationFrame(done));
        hit = document.elementFromPoint(x, y);
      }
      if (!reached(hit)) {
        bad.push(`${name(e)} (${where}): covered by ${hit ? hit.className || hit.tagName : 'nothing'}`);
      }
    }
  }
  window.scrollTo(0, 0);
  // what stays on top of the page when it scrolls must leave most of the window to the page
  const header = topEdge() / innerHeight;
  if (header > 0.2) bad.push(`the header that stays on top takes ${Math.round(header * 100)}% of the window`);
  return { bad, count: controls.length, width: document.documentElement.scrollWidth, window: innerWidth };
}

async function gameRequest() {
  const page = await browser.newPage();
  try {
    await page.goto(`${host.url}/`);
    await page.waitForFunction(() => typeof EZ === 'object');
    return await page.evaluate((room) => {
      const r = Object.assign(EZ.sample(), room);
      r.stations = room.stations.map((s) => Object.assign({ title: '', clue: '', secret: '', answer: '', hints: ['', ''], hide: '' }, s));
      const kit = EZ.build(r);
      return { kit, game: EZ.game(kit), options: {} };
    }, ROOM);
  } finally {
    await page.close();
  }
}

test('every control of every station kind is reachable by a click at its centre, and no game page is wider than its window', async () => {
  const req = await gameRequest();
  assert.equal(req.kit.problems, 0, JSON.stringify(req.kit.stations.map((s) => s.problem)));
  const res = await host.api('/api/play', req);
  assert.equal(res.status, 200, res.text);
  const url = `${host.url}${res.json.url}`;
  const dir = shotDir('reach');
  const N = ROOM.stations.length;
  for (const size of SIZES) {
    const context = await browser.newContext({ viewport: size, deviceScaleFactor: 1 });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    try {
      await page.goto(url);
      const start = await page.evaluate(unreachable, '.screen--start');
      assert.deepEqual([start.bad, start.width], [[], start.window], `${size.width}: start screen`);
      await page.locator('.screen--start .btn.gold').click();
      for (let k = 0; k < N; k++) {
        // Straight to station k: the stored progress says it is the current one.
        if (k > 0) {
          await page.evaluate((k) => {
            const key = Object.keys(localStorage).find((x) => x.startsWith('ez:'));
            const p = JSON.parse(localStorage.getItem(key));
            localStorage.setItem(key, JSON.stringify(Object.assign(p, { at: k })));
          }, k);
          await page.reload();
          await page.locator('.screen--start .btn.gold').click();
        }
        await page.locator('.screen--station:not([hidden]) .ribbon').waitFor();
        assert.match(await page.locator('.ribbon').first().textContent(), new RegExp(`^תחנה ${k + 1} מתוך ${N}`));
        // open the hints, so that they and the reveal button are on the page too
        for (let i = 0; i < 4; i++) {
          const hint = page.locator('.screen--station .tools .btn:not([disabled])').first();
          if (!(await hint.count()) || !(await hint.textContent()).startsWith('💡')) break;
          await hint.click();
        }
        const got = await page.evaluate(unreachable, 'body');
        assert.ok(got.count >= 8, `${size.width}, station ${k + 1}: ${got.count} controls`);
        assert.deepEqual(got.bad, [], `${size.width}, station ${k + 1}`);
        assert.equal(got.width, got.window, `${size.width}, station ${k + 1}: the page is as wide as the window`);
        if (size.width !== 390 && [0, 3, 7, 9].includes(k)) {
          await page.evaluate(() => window.scrollTo(0, 0));
          await page.screenshot({ path: path.join(dir, `station${k + 1}-${size.width}.png`), fullPage: true });
        }
      }
      // The game master's panel, over the last station.
      await page.getByRole('button', { name: 'מנהל המשחק' }).click();
      await page.getByLabel('קוד מנהל המשחק').fill('2468');
      await page.keyboard.press('Enter');
      await page.locator('.gm-status').waitFor();
      const panel = await page.evaluate(unreachable, '.ov-card');
      assert.deepEqual([panel.bad, panel.width], [[], panel.window], `${size.width}: the game master's panel`);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  }
});

test('the editor: every field and button within reach at each size, none under the signature, and the outputs in view at 1366 × 768', async () => {
  const blank = { title: '', clue: '', secret: '', answer: '', hints: ['', ''], hide: '' };
  await resetProgram(host, {
    theme: 'space', level: 'medium', minutes: 45, players: '', story: '', goal: '', finalClue: '', message: '', seed: 7,
    ...ROOM, stations: ROOM.stations.map((s) => ({ ...blank, ...s })),
  });
  const dir = shotDir('reach');
  for (const viewport of SIZES) {
    await openEditor({ browser, host, viewport }, async ({ page }) => {
      await until(page, () => document.querySelector('.veil:not([hidden])') === null, undefined, 'no dialog');
      if (viewport.width === 1366) {
        const outs = await page.evaluate(() => ['printBtn', 'pdfBtn', 'wordBtn'].map((id) => {
          const r = document.getElementById(id).getBoundingClientRect();
          const s = document.querySelector('.side').getBoundingClientRect();
          return r.top >= s.top && r.bottom <= Math.min(s.bottom, innerHeight);
        }));
        assert.deepEqual(outs, [true, true, true], 'print, PDF and Word show without scrolling');
        await page.screenshot({ path: path.join(dir, 'editor-1366.png') });
      }
      const got = await page.evaluate(unreachable, 'body');
      assert.ok(got.count > 30, `${viewport.width}: ${got.count} controls`);
      assert.deepEqual(got.bad, [], `${viewport.width}`);
      assert.equal(got.width, got.window, `${viewport.width}: the editor is as wide as the window`);
    });
  }
});
