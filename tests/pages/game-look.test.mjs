// The game page's look: axe-core finds no serious or critical fault on the start, station and
// victory screens; screenshots of every screen in several themes (and on a phone) for people to look
// at; and no confetti or motion for players who ask for reduced motion.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { useProgram, settle, shotDir, ROOT } from '../fixture/index.mjs';

const ANSWERS = ['מכבים', 'פך שמן', 'מודיעין', '89', 'שמן זית', '36'];
const AXE = path.join(ROOT, 'node_modules', 'axe-core', 'axe.min.js');

// One program and one browser for the whole file, and a page of it whose engine builds the kits.
const app = useProgram();
let host;
let browser;
let enginePage;
before(async () => {
  await app.ready();
  ({ host, browser } = app);
  enginePage = await app.engine();
});

async function playUrl(room) {
  const req = await enginePage.evaluate((room) => {
    const kit = EZ.build(Object.assign(EZ.sample(), room));
    return { kit, game: EZ.game(kit), options: {} };
  }, room);
  const res = await host.api('/api/play', req);
  assert.equal(res.status, 200, res.text);
  return `${host.url}${res.json.url}`;
}

async function axe(page, where) {
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.addScriptTag({ path: AXE });
  await settle(page);
  const result = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
  const bad = result.violations
    .filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .map((v) => `${where}: ${v.id} (${v.impact}) at ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  assert.deepEqual(bad, []);
}

async function answer(page, value) {
  await page.locator('.field').fill(value);
  await page.locator('.check').click();
}

async function next(page) {
  await page.locator('.ov-actions .btn').click();
  await page.locator('.overlay').waitFor({ state: 'hidden' });
}

const runs = [
  { theme: 'chanukah', viewport: { width: 1280, height: 900 }, axe: true },
  { theme: 'space', viewport: { width: 1280, height: 900 }, axe: true },
  { theme: 'treasure', viewport: { width: 390, height: 844 }, axe: true },
  { theme: 'detective', viewport: { width: 1024, height: 768 }, axe: false },
  { theme: 'time', viewport: { width: 1024, height: 768 }, axe: false },
];

for (const run of runs) {
  test(`every screen in the ${run.theme} theme at ${run.viewport.width}px${run.axe ? ', checked by axe' : ''}`, async () => {
    const dir = shotDir('game');
    const name = (screen) => path.join(dir, `${run.theme}-${run.viewport.width}-${screen}.png`);
    const context = await browser.newContext({ viewport: run.viewport, deviceScaleFactor: 1 });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    try {
      await page.goto(await playUrl({ theme: run.theme, level: run.theme === 'space' ? 'easy' : 'medium' }));
      await settle(page);
      await page.screenshot({ path: name('1-start') });
      if (run.axe) await axe(page, 'start');

      await page.locator('.screen--start .btn.gold').click();
      await settle(page);
      await page.screenshot({ path: name('2-station-scramble') });
      if (run.axe) await axe(page, 'station 1');
      await answer(page, 'לא נכון');
      await page.locator('.tools .btn').first().click();
      await settle(page);
      await answer(page, ANSWERS[0]);
      await page.locator('.overlay').waitFor();
      await settle(page);
      await page.screenshot({ path: name('3-overlay-solved') });
      if (run.axe) await axe(page, 'solved overlay');
      await next(page);
      await settle(page);
      await page.screenshot({ path: name('4-station-atbash') });
      for (const a of ANSWERS.slice(1, 4)) {
        await answer(page, a);
        await next(page);
      }
      await settle(page);
      await page.screenshot({ path: name('5-station-grid'), fullPage: true });
      if (run.axe) await axe(page, 'grid station');
      await page.getByRole('button', { name: 'מפתחות' }).click();
      await settle(page);
      await page.screenshot({ path: name('6-key-cards') });
      await page.keyboard.press('Escape');
      for (const a of ANSWERS.slice(4)) {
        await answer(page, a);
        await next(page);
      }
      await settle(page);
      await page.screenshot({ path: name('7-final-word') });
      await answer(page, 'נס גדול');
      await page.locator('.screen--win').waitFor();
      await settle(page);
      await page.screenshot({ path: name('8-victory'), fullPage: true });
      if (run.axe) await axe(page, 'victory');
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
}

test('confetti flies after a solved station, and nothing flies or slides under reduced motion', async () => {
  const url = await playUrl({});
  for (const reducedMotion of ['no-preference', 'reduce']) {
    const context = await browser.newContext({ reducedMotion });
    const page = await context.newPage();
    try {
      await page.goto(url);
      await page.locator('.screen--start .btn.gold').click();
      assert.equal(await page.locator('.card').evaluate((c) => getComputedStyle(c).animationName), reducedMotion === 'reduce' ? 'none' : 'card-in');
      await answer(page, ANSWERS[0]);
      await page.locator('.overlay').waitFor();
      // Two frames later the pieces are on the drawing surface, or the surface is still empty.
      const painted = await page.evaluate(async () => {
        await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
        const c = document.querySelector('canvas.confetti');
        const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        let n = 0;
        for (let i = 3; i < data.length; i += 4) if (data[i]) n++;
        return n;
      });
      if (reducedMotion === 'reduce') assert.equal(painted, 0);
      else assert.ok(painted > 0, 'confetti on the surface');
      assert.equal(await page.locator('canvas.confetti').evaluate((c) => getComputedStyle(c).pointerEvents), 'none');
    } finally {
      await context.close();
    }
  }
});

test('overlays hold the keyboard: Tab goes round inside, the page behind is inert and hidden from screen readers', async () => {
  const context = await browser.newContext({ viewport: { width: 1366, height: 768 } });
  const page = await context.newPage();
  try {
    await page.goto(await playUrl({}));
    await page.locator('.screen--start .btn.gold').click();
    await page.getByRole('button', { name: 'מפתחות' }).click();
    await page.locator('.overlay').waitFor();
    const card = page.locator('.ov-card');
    assert.equal(await card.getAttribute('role'), 'dialog');
    assert.equal(await card.getAttribute('aria-modal'), 'true');
    assert.equal(await card.getAttribute('aria-labelledby'), await page.locator('.ov-title').getAttribute('id'));
    assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('.app, .sig-bar')].map((n) => [n.inert, n.getAttribute('aria-hidden')])),
      [[true, 'true'], [true, 'true']]);
    // Forwards and backwards, the focus never leaves the card (the signature link least of all).
    for (const key of ['Tab', 'Shift+Tab']) {
      const seen = new Set();
      for (let i = 0; i < 6; i++) {
        await page.keyboard.press(key);
        const at = await page.evaluate(() => {
          const a = document.activeElement;
          return { inside: !!a.closest('.ov-card'), name: a.getAttribute('aria-label') || a.textContent };
        });
        assert.equal(at.inside, true, `${key} ${i}: ${at.name}`);
        seen.add(at.name);
      }
      assert.ok(seen.has('סגירה'), key);
    }
    // Enter on the focused close button closes the overlay, and the page comes back.
    await page.keyboard.press('Enter');
    await page.locator('.overlay').waitFor({ state: 'hidden' });
    assert.equal(context.pages().length, 1, 'no maker site opened');
    assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('.app, .sig-bar')].map((n) => [n.inert, n.getAttribute('aria-hidden')])),
      [[false, null], [false, null]]);
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'מפתחות', 'the focus goes back to the button');
  } finally {
    await context.close();
  }
});

for (const viewport of [{ width: 390, height: 844 }, { width: 360, height: 640 }, { width: 844, height: 390 }, { width: 1366, height: 768 }]) {
  test(`at ${viewport.width}x${viewport.height} the header is compact, nothing covers the check button and the icons are drawn`, async () => {
    const phone = viewport.width <= 600 || viewport.height <= 500;
    const context = await browser.newContext({ viewport, deviceScaleFactor: 1, hasTouch: phone });
    const page = await context.newPage();
    const dir = shotDir('game');
    try {
      await page.goto(await playUrl({ theme: 'space' }));
      await page.locator('.screen--start .btn.gold').click();
      for (const a of ANSWERS.slice(0, 4)) {
        await answer(page, a);
        await next(page);
      }
      await settle(page);
      await page.screenshot({ path: path.join(dir, `header-${viewport.width}x${viewport.height}.png`) });
      const header = await page.locator('header.bar').boundingBox();
      assert.ok(header.height / viewport.height <= (phone ? 0.22 : 0.1), `header ${header.height}px high`);
      if (viewport.width <= 600) assert.ok(header.height <= 84, `header ${header.height}px high`);
      assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= innerWidth), 'no sideways scrolling');

      // Wherever the check button is brought into view, it is the button that takes the tap.
      const uncovered = () => page.locator('.check').evaluate((b) => {
        const r = b.getBoundingClientRect();
        const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
        return b.contains(hit) ? 'ok' : `${hit && hit.className}`;
      });
      for (const block of ['end', 'start']) {
        await page.locator('.check').evaluate((b, block) => b.scrollIntoView({ block }), block);
        assert.equal(await uncovered(), 'ok', `scrolled to the ${block}`);
      }
      await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
      await page.locator('.field').focus();
      assert.equal(await uncovered(), 'ok', 'at the page end');
      await page.screenshot({ path: path.join(dir, `check-${viewport.width}x${viewport.height}.png`) });

      // The header's icons are drawn shapes, not glyphs that some systems show as boxes.
      const icons = await page.evaluate(() => [...document.querySelectorAll('.bar .ico')].map((i) => {
        const s = getComputedStyle(i);
        const r = i.getBoundingClientRect();
        return { mask: /data:image\/svg\+xml/.test(s.maskImage || s.webkitMaskImage), w: r.width, h: r.height };
      }));
      assert.equal(icons.length, 3); // sound, full screen and the game master
      for (const i of icons) assert.deepEqual(i, { mask: true, w: 20, h: 20 });
      assert.equal(await page.evaluate(() => document.body.textContent.includes('⛶')), false);
    } finally {
      await context.close();
    }
  });
}
