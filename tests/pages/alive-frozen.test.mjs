// A print window frozen by its print dialog keeps the program alive after the editor that opened it
// has closed; pages beyond the browser's few stream slots wait for one and take over when a window
// closes. Started with a short idle limit, nothing pings the program but the pages themselves.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHost, launchBrowser, sampleKitRequest, sleep } from './harness.mjs';

const IDLE = 6; // seconds
const ENV = { RIDDLEHALL_IDLE_SECONDS: String(IDLE), RIDDLEHALL_LIVE_SECONDS: '1' };

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

async function editorOf(host, context) {
  const editor = await context.newPage();
  await editor.goto(`${host.url}/`);
  await editor.waitForFunction(() => typeof ED === 'object' && typeof ALIVE === 'object');
  return editor;
}

// A window opened from the editor as the organizer opens it (sharing its script thread).
async function popup(host, context, editor, route) {
  const res = await host.api(route, await sampleKitRequest(editor));
  assert.equal(res.status, 200, res.text);
  const [page] = await Promise.all([
    context.waitForEvent('page'),
    editor.evaluate((u) => { window.open(u, '_blank', 'width=900,height=900'); }, res.json.url),
  ]);
  await page.waitForLoadState();
  return page;
}

// Pauses a page's script thread in the debugger, the way a modal print dialog holds it.
async function freeze(context, page) {
  const cdp = await context.newCDPSession(page);
  await cdp.send('Debugger.enable');
  const paused = new Promise((resolve) => { cdp.once('Debugger.paused', resolve); setTimeout(resolve, 5000); });
  await cdp.send('Debugger.pause');
  cdp.send('Runtime.evaluate', { expression: '0' }).catch(() => {});
  await paused;
  return cdp;
}

const slots = (page) => page.evaluate(() => navigator.locks.query().then((q) => [q.held.length, q.pending.length]));

test('the editor closes while its print window stands frozen: the program stays until that window closes too', async () => {
  const host = await startHost({ keepAlive: false, settings: { accepted: true, rooms: [] }, env: ENV });
  try {
    const context = await browser.newContext();
    await context.addInitScript(() => { if (location.pathname === '/print') window.print = () => {}; });
    const editor = await editorOf(host, context);
    const print = await popup(host, context, editor, '/api/print');
    await print.locator('.sheet').first().waitFor();
    for (let i = 0; i < 400 && (await slots(print))[0] < 2; i++) await sleep(50);
    assert.deepEqual(await slots(print), [2, 0], 'each holds a stream');
    const cdp = await freeze(context, print);
    await editor.close();
    await sleep((IDLE * 3 + 2) * 1000);
    assert.equal(host.proc.exitCode, null, 'the frozen print window keeps the program');
    await cdp.send('Debugger.resume').catch(() => {});
    const closed = Date.now();
    await context.close();
    const { code } = await host.exited;
    assert.equal(code, 0);
    const seconds = (Date.now() - closed) / 1000;
    assert.ok(seconds >= IDLE - 1 && seconds <= IDLE + 8, `ended ${seconds} s after the last window closed`);
  } finally {
    await host.stop();
  }
});

test('a page beyond the slots waits for one and takes over when a window closes', async () => {
  const host = await startHost({ keepAlive: false, settings: { accepted: true, rooms: [] }, env: ENV });
  try {
    const context = await browser.newContext();
    const pages = [];
    for (let i = 0; i < 4; i++) pages.push(await editorOf(host, context));
    for (let i = 0; i < 400 && (await slots(pages[0])).join() !== '3,1'; i++) await sleep(50);
    assert.deepEqual(await slots(pages[0]), [3, 1], 'three streams, the fourth page waits');
    await pages[0].close();
    for (let i = 0; i < 400 && (await slots(pages[3])).join() !== '3,0'; i++) await sleep(50);
    assert.deepEqual(await slots(pages[3]), [3, 0], 'the waiting page took the slot that was given up');
    await sleep((IDLE + 2) * 1000);
    assert.equal(host.proc.exitCode, null);
    await context.close();
  } finally {
    await host.stop();
  }
});
