// The program's life as its pages see it: a page whose script is frozen (as a print dialog freezes
// the print window and the editor beside it) keeps the program alive; closing every window ends
// it an idle limit later; and once the program is gone, or a page belongs to an earlier run, every
// page says so in one Hebrew notice instead of the browser's or the server's English words.
// The program is started with a short idle limit (RIDDLEHALL_IDLE_SECONDS) and a short presence
// beat (RIDDLEHALL_LIVE_SECONDS), and nothing pings it but the pages themselves.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { startHost, launchBrowser, sampleKitRequest, shotDir, sleep } from '../fixture/index.mjs';

const IDLE = 8; // seconds
const ENV = { RIDDLEHALL_IDLE_SECONDS: String(IDLE), RIDDLEHALL_LIVE_SECONDS: '2' };
const SETTINGS = { accepted: true, rooms: [] };
const TITLE = 'התוכנה נסגרה';
// English a user must never meet, whatever happened.
const ENGLISH = /Failed to fetch|NetworkError|forbidden|method|not found|TypeError|Load failed/i;

let browser;

before(async () => {
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
});

// The editor, and the print and game windows opened from it as the organizer opens them (so they
// share its script thread). The print dialog is a no-op here, so the print window stays open.
async function openWindows(host, { viewport = { width: 1366, height: 768 } } = {}) {
  const context = await browser.newContext({ viewport });
  await context.addInitScript(() => {
    if (location.pathname === '/print') window.print = () => {};
  });
  const errors = [];
  const editor = await context.newPage();
  editor.on('pageerror', (e) => errors.push(`editor: ${e.message}`));
  await editor.goto(`${host.url}/`);
  await editor.waitForFunction(() => typeof ED === 'object' && typeof ALIVE === 'object');
  const req = await sampleKitRequest(editor);
  const popup = async (route, name) => {
    const res = await host.api(route, req);
    assert.equal(res.status, 200, res.text);
    const [page] = await Promise.all([
      context.waitForEvent('page'),
      editor.evaluate(([u, n]) => { window.open(u, n, 'width=900,height=900'); }, [res.json.url, name]),
    ]);
    page.on('pageerror', (e) => errors.push(`${name}: ${e.message}`));
    await page.waitForLoadState();
    return page;
  };
  const print = await popup('/api/print', 'print');
  const game = await popup('/api/play', 'play');
  await print.locator('.sheet').first().waitFor();
  await game.locator('.screen--start').waitFor();
  return { context, editor, print, game, errors };
}

// Pauses a page's script thread in the debugger, the way a modal print dialog holds it.
async function freeze(context, page) {
  const cdp = await context.newCDPSession(page);
  await cdp.send('Debugger.enable');
  // Pages opened from the editor share its script thread, which may already stand still.
  const paused = new Promise((resolve) => { cdp.once('Debugger.paused', resolve); setTimeout(resolve, 5000); });
  await cdp.send('Debugger.pause');
  cdp.send('Runtime.evaluate', { expression: '0' }).catch(() => {}); // runs into the pause
  await paused;
  return cdp;
}

async function noticeOf(page) {
  const box = page.locator('dialog.alive[open]');
  await box.waitFor({ timeout: 15000 });
  return box.evaluate((d) => ({
    title: d.querySelector('.alive-title').textContent,
    text: d.innerText,
    modal: d.matches(':modal'),
    lang: d.lang,
    dir: d.dir,
  }));
}

async function visibleText(page) {
  return page.evaluate(() => document.body.innerText);
}

test('a frozen editor and print window keep the program alive; closing every window ends it an idle limit later', async () => {
  const host = await startHost({ keepAlive: false, settings: SETTINGS, env: ENV });
  try {
    const { context, editor, print, game, errors } = await openWindows(host);
    await game.locator('.screen--start .btn.gold').click();
    // A stream for each of the three pages, each through a shared slot of its own.
    const slots = () => editor.evaluate(() => navigator.locks.query().then((q) => [q.held.length, q.pending.length]));
    for (let i = 0; i < 100 && (await slots()).join() !== '3,0'; i++) await sleep(50);
    assert.deepEqual(await slots(), [3, 0]);

    const pings = [];
    context.on('request', (r) => { if (r.url().endsWith('/api/ping')) pings.push(r.url()); });
    const frozen = [await freeze(context, editor), await freeze(context, print), await freeze(context, game)];
    pings.length = 0;
    // Three idle limits without a single script running: the time itself is what is tested, with
    // the limit shortened to IDLE seconds.
    await sleep((IDLE * 3 + 2) * 1000);
    assert.equal(host.proc.exitCode, null, 'the program still runs');
    assert.equal(host.proc.signalCode, null);
    assert.deepEqual(pings, [], 'no page could ping: the open stream alone kept the program');
    for (const cdp of frozen) await cdp.send('Debugger.resume').catch(() => {});

    // Thawed, everything works as before and nobody shows a notice.
    assert.equal(await editor.evaluate(() => ED.call('/api/state', {}).then((r) => typeof r.accepted)), 'boolean');
    for (const page of [editor, print, game]) assert.equal(await page.locator('dialog.alive').count(), 0);
    assert.deepEqual(errors, []);

    // The print window closes after printing; the game and the editor stay: still alive.
    await print.close();
    await sleep((IDLE + 4) * 1000);
    assert.equal(host.proc.exitCode, null, 'a window is still open');

    // Every window closed: the program ends by itself about an idle limit later.
    const closed = Date.now();
    await context.close();
    const { code, signal } = await host.exited;
    const seconds = (Date.now() - closed) / 1000;
    assert.equal(signal, null);
    assert.equal(code, 0);
    assert.ok(seconds >= IDLE - 1 && seconds <= IDLE + 8, `ended ${seconds} s after the last window closed`);
  } finally {
    await host.stop();
  }
});

test('when the program is killed, the editor, print and game windows each say so in Hebrew', async () => {
  const host = await startHost({ keepAlive: false, settings: SETTINGS, env: ENV });
  const dir = shotDir('alive');
  let context;
  try {
    const w = await openWindows(host);
    context = w.context;
    await w.game.locator('.screen--start .btn.gold').click();
    host.proc.kill('SIGKILL');
    await host.exited;

    // A request of the editor rejects with the notice's short Hebrew sentence, never the browser's.
    const message = await w.editor.evaluate(() => ED.call('/api/state', {}).then(() => 'answered', (e) => e.message));
    assert.equal(message, await w.editor.evaluate(() => ALIVE.message));
    assert.match(message, /^התוכנה נסגרה\./);

    const editor = await noticeOf(w.editor);
    assert.equal(editor.title, TITLE);
    assert.deepEqual([editor.lang, editor.dir, editor.modal], ['he', 'rtl', true]);
    assert.match(editor.text, /הפעילו שוב את Riddlehall/);
    assert.match(editor.text, /שום דבר ממה שכתבתם לא אבד: הטיוטה נשמרה/);
    // Escape cannot take the notice away: nothing under it works any more.
    await w.editor.keyboard.press('Escape');
    assert.equal(await w.editor.locator('dialog.alive').evaluate((d) => d.open && d.matches(':modal')), true);
    // "Reload" does not lead to the browser's English error page while the program is away.
    await w.editor.getByRole('button', { name: 'טעינה מחדש' }).click();
    await w.editor.locator('.alive-status').filter({ hasText: 'עדיין לא פועלת' }).waitFor();
    assert.equal(w.editor.url(), `${host.url}/`);
    await w.editor.screenshot({ path: path.join(dir, 'editor-closed-1366.png') });

    const print = await noticeOf(w.print);
    assert.equal(print.title, TITLE);
    assert.equal(print.modal, false, 'the kit already shown can still be printed');
    assert.match(print.text, /אפשר עדיין להדפיס/);
    assert.equal(await w.print.locator('dialog.alive').evaluate((d) => {
      // never on paper
      const rule = [...document.styleSheets].flatMap((s) => [...s.cssRules]).find((r) => r.media && r.media.mediaText === 'print' && r.cssText.includes('.alive'));
      return !!rule;
    }), true);
    await w.print.screenshot({ path: path.join(dir, 'print-closed.png') });

    const game = await noticeOf(w.game);
    assert.equal(game.title, TITLE);
    assert.equal(game.modal, false, 'the game goes on from the browser\'s storage');
    assert.match(game.text, /אפשר להמשיך לשחק/);
    await w.game.screenshot({ path: path.join(dir, 'game-closed.png') });
    await w.game.getByRole('button', { name: 'הבנתי' }).click();
    assert.equal(await w.game.locator('dialog.alive[open]').count(), 0);
    assert.equal(await w.game.locator('.ribbon').textContent(), 'תחנה 1 מתוך 6');

    for (const page of [w.editor, w.print, w.game]) {
      assert.doesNotMatch(await visibleText(page), ENGLISH);
      assert.equal(await page.locator('dialog.alive').count(), 1, 'one notice, however many requests failed');
    }
    assert.deepEqual(w.errors, []);
  } finally {
    await context?.close();
    await host.stop();
  }
});

test('a page of an earlier run says so in Hebrew, and the earlier run\'s print and game addresses answer a Hebrew page', async () => {
  // Pages of an earlier run are no sign of life: the test itself keeps this run going.
  const host = await startHost({ settings: SETTINGS });
  const context = await browser.newContext({ viewport: { width: 390, height: 844 } });
  try {
    const old = 'ab'.repeat(24);
    assert.notEqual(old, host.token);
    const req = await (async () => {
      const p = await context.newPage();
      await p.goto(`${host.url}/`);
      const r = await sampleKitRequest(p);
      await p.close();
      return r;
    })();
    assert.equal((await host.api('/api/play', req)).status, 200);
    assert.equal((await host.api('/api/print', req)).status, 200);

    // The editor and game pages as an earlier run served them: the same pages with another token.
    const served = {
      '/': (await (await fetch(`${host.url}/`)).text()).replaceAll(host.token, old),
      '/play': (await (await fetch(`${host.url}/play?k=${host.token}`)).text()).replaceAll(host.token, old),
    };
    await context.route(/\/(\?.*)?$|\/play\?k=ab/, (route) => {
      const u = new URL(route.request().url());
      return route.fulfill({ status: 200, contentType: 'text/html; charset=utf-8', body: served[u.pathname] });
    });
    for (const [where, address, words] of [
      ['editor', `${host.url}/`, /הופעלה מחדש, והחלון הזה שייך להפעלה הקודמת/],
      ['game', `${host.url}/play?k=${old}`, /אפשר להמשיך לשחק/],
    ]) {
      const page = await context.newPage();
      const errors = [];
      page.on('pageerror', (e) => errors.push(e.message));
      await page.goto(address);
      const notice = await noticeOf(page);
      assert.equal(notice.title, TITLE, where);
      assert.match(notice.text, words, where);
      assert.doesNotMatch(await visibleText(page), ENGLISH, where);
      if (where === 'editor') {
        // Every request of the old page gets the same Hebrew sentence.
        assert.match(await page.evaluate(() => ED.call('/api/state', {}).catch((e) => e.message)), /^התוכנה נסגרה\./);
        await page.screenshot({ path: path.join(shotDir('alive'), 'editor-earlier-run-390.png') });
      } else {
        await page.screenshot({ path: path.join(shotDir('alive'), 'game-earlier-run-390.png') });
      }
      assert.deepEqual(errors, [], where);
      await page.close();
    }
    await context.unroute(/\/(\?.*)?$|\/play\?k=ab/);

    // Reopened with the earlier run's address, /print and /play answer a small Hebrew page (403).
    for (const [route, button] of [['/print', 'הדפסת הערכה'], ['/play', 'לשחק עכשיו על המסך']]) {
      for (const query of [`?k=${old}&auto=1`, '']) {
        const page = await context.newPage();
        const res = await page.goto(`${host.url}${route}${query}`);
        assert.equal(res.status(), 403);
        assert.equal(await page.locator('h1').textContent(), TITLE);
        assert.equal(await page.evaluate(() => [document.documentElement.lang, document.dir].join()), 'he,rtl');
        const words = await visibleText(page);
        assert.ok(words.includes(`"${button}"`), words);
        assert.doesNotMatch(words, ENGLISH);
        if (route === '/print' && query) await page.screenshot({ path: path.join(shotDir('alive'), 'print-refused-390.png') });
        await page.close();
      }
    }
  } finally {
    await context.close();
    await host.stop();
  }
});
