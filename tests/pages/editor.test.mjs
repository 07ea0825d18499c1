// The editor page's frame in real Chromium against the real program: the first run and its terms,
// the about dialog, the request function, toasts and the busy overlay, the ping, the layout at the
// app window's size and at 1000 px, and accessibility (axe-core) with and without the terms open.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { useProgram, shotDir, until, settle, axeFindings, toastAfter, toastNow, T0 } from '../fixture/index.mjs';

// One program for the whole file, started as on a first run; the tests that need the terms come
// first, and the first-run test accepts them for the rest. Each test opens a fresh editor window.
const app = useProgram();
const editor = (fn, opts) => app.editor(undefined, fn, opts);
const axeSerious = (page) => axeFindings(page);

test('a failed acceptance shows the host message (or "שגיאה") over the terms, which stay', async () => {
  await editor(async ({ page }) => {
    await page.locator('#aboutDlg').waitFor();
    const start = page.getByRole('button', { name: 'מתחילים' });
    await page.getByLabel('קראתי ואני מסכים/ה לתנאי השימוש').check();
    for (const [body, shown] of [['', 'שגיאה'], ['  לא הצלחנו לכתוב  \n', 'לא הצלחנו לכתוב']]) {
      await page.route('**/api/accept', (r) => r.fulfill({ status: 400, body, contentType: 'text/plain', headers: { 'X-Error-Kind': 'user' } }));
      // each round's toast is its own: the second never reads the first one's
      assert.equal((await toastAfter(page, () => start.click(), shown)).bad, true);
      assert.equal(await page.locator('#aboutDlg').isVisible(), true, 'the terms stay');
      assert.equal(await start.isEnabled(), true, 'and can be accepted again');
      await page.unroute('**/api/accept');
    }
    // the toast sits above the terms' veil
    const z = await page.evaluate(() => ['toast', 'aboutDlg'].map((id) => Number(getComputedStyle(document.getElementById(id)).zIndex)));
    assert.ok(z[0] > z[1]);
  });
});

test('accessibility: no serious or critical axe finding with the terms open, closed, and a dialog open', async () => {
  await editor(async ({ page }) => {
    await page.locator('#aboutDlg').waitFor();
    assert.deepEqual(await axeSerious(page), [], 'with the first-run dialog open');
    // the program stays on its first run for the test after this one
    await page.route('**/api/accept', (r) => r.fulfill({ status: 200, body: 'true\n', contentType: 'application/json' }));
    await page.getByLabel('קראתי ואני מסכים/ה לתנאי השימוש').check();
    await page.getByRole('button', { name: 'מתחילים' }).click();
    await page.locator('#aboutDlg').waitFor({ state: 'hidden' });
    assert.deepEqual(await axeSerious(page), [], 'with it closed (station 1 open)');
    await page.getByRole('button', { name: '📂 החדרים שלי' }).click();
    await page.locator('#roomsDlg').waitFor();
    assert.deepEqual(await axeSerious(page), [], 'with the rooms dialog open');
  });
});

test('first run: the terms cover the sample room until accepted, and never show again', async () => {
  await editor(async ({ page }) => {
    const about = page.locator('#aboutDlg');
    await about.waitFor();
    assert.equal(await page.locator('#terms').isVisible(), true, 'the agreement shows');
    assert.equal(await page.locator('#aboutX').isVisible(), false, 'no way to close it');
    const start = page.getByRole('button', { name: 'מתחילים' });
    assert.equal(await start.isDisabled(), true);

    // the sample room is already loaded under it
    assert.equal(await page.inputValue('#title'), 'הסוד של פך השמן');
    assert.equal(await page.locator('#stations .card').count(), 6);

    await page.keyboard.press('Escape');
    assert.equal(await about.isVisible(), true, 'Escape does not close the terms');
    assert.equal(await page.locator('#layout').evaluate((e) => e.inert), true, 'the page under it is inert');

    const agree = page.getByLabel('קראתי ואני מסכים/ה לתנאי השימוש');
    await agree.check();
    assert.equal(await start.isEnabled(), true);
    await agree.uncheck();
    assert.equal(await start.isDisabled(), true, 'unticking disables it again');
    await agree.check();
    await start.click();
    await about.waitFor({ state: 'hidden' });
    assert.equal(JSON.parse(fs.readFileSync(app.host.settingsFile, 'utf8')).accepted, true);

    await page.reload();
    // the terms would open as the state arrives, together with the room
    await until(page, () => ED.st.room !== null);
    assert.equal(await about.isVisible(), false, 'no terms after a reload');
  });
});

test('the "?" button opens the about dialog, which closes with Escape or × and returns the focus', async () => {
  await editor(async ({ page }) => {
    const q = page.getByRole('button', { name: 'אודות ותנאי שימוש' });
    assert.equal(await q.getAttribute('title'), 'אודות ותנאי שימוש');
    const about = page.getByRole('dialog', { name: 'Riddlehall' });
    await q.click();
    await about.waitFor();
    assert.equal(await page.locator('#terms').isVisible(), false, 'no agreement box');
    assert.equal((await about.textContent()).includes('בלי חיבור לאינטרנט'), true);
    await page.keyboard.press('Escape');
    await about.waitFor({ state: 'hidden' });
    assert.equal(await page.evaluate(() => document.activeElement.id), 'aboutBtn');
    await q.click();
    await page.locator('#aboutX').click();
    await about.waitFor({ state: 'hidden' });
    assert.equal(await page.locator('#layout').evaluate((e) => e.inert), false);
  });
});

test('toasts: one at a time, 6 s without buttons, 15 s with them, restarted by a new one', async () => {
  await editor(async ({ page }) => {
    const shown = () => page.locator('#toast').isVisible();
    await page.evaluate(() => ED.toast('ראשון'));
    await page.clock.runFor(5900);
    assert.equal(await shown(), true);
    await page.evaluate(() => ED.toast('שני', true));
    await page.clock.runFor(5900);
    assert.equal(await shown(), true, 'the second toast restarted the count');
    assert.equal(await toastNow(page), 'שני');
    assert.equal(await page.locator('#toast').getAttribute('class'), 'toast bad');
    await page.clock.runFor(200);
    assert.equal(await shown(), false);

    await page.evaluate(() => { window.pressed = 0; ED.toast('עם כפתור', false, [{ label: 'פעולה', gold: true, run: () => window.pressed++ }]); });
    await page.getByRole('button', { name: 'פעולה' }).click();
    assert.equal(await page.evaluate(() => window.pressed), 1);
    await page.clock.runFor(14900);
    assert.equal(await shown(), true, 'a toast with buttons stays 15 s; pressing one does not hide it');
    await page.clock.runFor(200);
    assert.equal(await shown(), false);

    await page.evaluate(() => ED.toast('לסגירה'));
    await page.getByRole('button', { name: 'סגירת ההודעה' }).click();
    assert.equal(await shown(), false, '× hides it at once');
  }, { clock: true });
});

test('request function, busy overlay and failure toast', async () => {
  await editor(async ({ page }) => {
    // a failure status with an empty body, with a message, and a route that answers
    await page.route('**/api/rooms/get', (r) => r.fulfill({ status: 400, body: '' }));
    assert.equal(await page.evaluate(() => ED.call('/api/rooms/get', { id: 'x' }).catch((e) => e.message)), 'שגיאה');
    await page.unroute('**/api/rooms/get');
    assert.equal(await page.evaluate(() => ED.call('/api/rooms/get', { id: 'nope' }).catch((e) => e.message)), 'החדר לא נמצא');
    // Only what the host marks as the user's reaches the organizer, whatever its letters; the
    // host's own words (a path the page may not open) and protocol answers do not.
    assert.equal(await page.evaluate(() => ED.call('/api/open', { path: '/etc' }).catch((e) => e.message)), 'משהו השתבש');
    for (const [status, body, kind, shown] of [
      [400, 'Word: disk full', 'user', 'Word: disk full'],
      [400, 'לא הצלחנו לכתוב', 'internal', 'משהו השתבש'],
      [400, 'לא הצלחנו לכתוב', undefined, 'משהו השתבש'],
      [413, 'payload too large', undefined, 'משהו השתבש'],
    ]) {
      const headers = kind ? { 'X-Error-Kind': kind } : {};
      await page.route('**/api/rooms/get', (r) => r.fulfill({ status, body, contentType: 'text/plain', headers }));
      assert.equal(await page.evaluate(() => ED.call('/api/rooms/get', { id: 'x' }).catch((e) => e.message)), shown, `${status} ${body} ${kind}`);
      await page.unroute('**/api/rooms/get');
    }
    assert.equal(await page.evaluate(() => ED.call('/api/ping')), true);

    await page.evaluate(() => ED.busy('יוצרים PDF...'));
    assert.equal(await page.locator('#busy').isVisible(), true);
    assert.equal(await page.locator('#busyText').textContent(), 'יוצרים PDF...');
    assert.equal(await page.locator('#top').evaluate((e) => e.inert), true, 'nothing else can be pressed');
    await toastAfter(page, () => page.evaluate(() => ED.fail(new Error(''))), 'משהו השתבש');
    assert.equal(await page.locator('#busy').isVisible(), false);
    assert.equal(await page.locator('#top').evaluate((e) => e.inert), false);
  });
});

test('the page pings the program every 10 seconds, from a beat that minimizing does not slow', async () => {
  await editor(async ({ page, calls }) => {
    const pings = () => calls.filter((c) => c.route === '/api/ping');
    // the page's own clock is stopped: the beat must come from elsewhere
    await until(() => pings().length >= 1, 'a ping within half a minute', { timeout: 30000 });
    assert.deepEqual(pings()[0].body, {});
    assert.equal(await page.evaluate(() => Date.now()), T0 + 1000);
  }, { clock: true });
});

test('document, header, signature and the confirm dialog', async () => {
  await editor(async ({ page }) => {
    assert.equal(await page.title(), 'Riddlehall | Orvalim');
    const html = page.locator('html');
    assert.deepEqual([await html.getAttribute('lang'), await html.getAttribute('dir'), await html.getAttribute('translate')], ['he', 'rtl', 'no']);
    assert.match(await page.locator('link[rel=icon]').getAttribute('href'), /^data:image\/png;base64,/);
    assert.equal(await page.locator('meta[name=google]').getAttribute('content'), 'notranslate');
    const sig = page.getByRole('link', { name: 'נבנה על ידי Orvalim. לכל המערכות החינמיות' });
    assert.equal(await sig.getAttribute('target'), '_blank');
    assert.match(await sig.getAttribute('rel'), /noopener/);
    assert.match(await sig.getAttribute('rel'), /noreferrer/);

    // ask: "כן" runs, "ביטול" and Escape do not
    await page.evaluate(() => { window.ran = 0; ED.ask('מחיקה', 'בטוח?', () => window.ran++); });
    const dlg = page.getByRole('alertdialog', { name: 'מחיקה' });
    await dlg.waitFor();
    await page.getByRole('button', { name: 'ביטול' }).click();
    await dlg.waitFor({ state: 'hidden' });
    await page.evaluate(() => ED.ask('מחיקה', 'בטוח?', () => window.ran++));
    await page.keyboard.press('Escape');
    await dlg.waitFor({ state: 'hidden' });
    await page.evaluate(() => ED.ask('מחיקה', 'בטוח?', () => window.ran++));
    await page.getByRole('button', { name: 'כן' }).click();
    await dlg.waitFor({ state: 'hidden' });
    assert.equal(await page.evaluate(() => window.ran), 1);
  });
});

test('layout at 1280 × 860 and at 1000 px, with screenshots of a card and a dialog', async () => {
  const dir = shotDir('editor');
  for (const width of [1280, 1000]) {
    await editor(async ({ page }) => {
      const side = await page.locator('aside.side').boundingBox();
      const main = await page.locator('main').boundingBox();
      const tiles = await page.locator('.tile').evaluateAll((ts) => ts.map((t) => t.getBoundingClientRect().top));
      if (width > 1100) {
        assert.ok(side.x + side.width <= main.x, 'the side panel stands beside the main column (to its left)');
        assert.equal(new Set(tiles.map(Math.round)).size, 1, 'five tiles in one row');
      } else {
        assert.ok(side.y >= main.y + main.height, 'the side panel moves under the main column');
        assert.equal(new Set(tiles.map(Math.round)).size, 2, 'three tiles to a row');
      }
      await page.getByRole('button', { name: /המשבצות הסודיות/ }).click();
      await page.locator('.card.open[data-i="4"]').waitFor();
      await page.locator('.card.open').scrollIntoViewIfNeeded();
      await page.screenshot({ path: path.join(dir, `editor-${width}-card.png`) });
      await page.getByRole('button', { name: '✨ חדר חדש' }).click();
      await page.locator('#newDlg').waitFor();
      await settle(page);
      await page.screenshot({ path: path.join(dir, `editor-${width}-dialog.png`) });
    }, { viewport: { width, height: 860 } });
  }
});
