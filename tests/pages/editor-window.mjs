// Shared by the editor's page tests: a fresh editor window on the running program that records the
// API requests the page makes and fails the test on any script error.
import assert from 'node:assert/strict';
import { sleep } from './harness.mjs';

export const T0 = Date.parse('2025-03-05T09:00:00Z');

export function parse(text) {
  try { return JSON.parse(text); } catch { return text; }
}

// Polls a page function until it gives a truthy value.
export async function until(page, fn, arg, what = 'condition') {
  for (let i = 0; i < 200; i++) {
    const v = await page.evaluate(fn, arg);
    if (v) return v;
    await sleep(50);
  }
  throw new Error(`timed out waiting for ${what}`);
}

// After typing: the editor shows the typed letter first and brings the card head, the marks at the
// fields, the preview and the status line up to date right after that frame. This waits for them.
export async function caughtUp(page) {
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0))));
}

// Opens the editor in a fresh window and runs fn with { host, page, calls, ctx }, where calls lists
// every API request the page made. With clock, the page's timers run only when the test moves the
// clock (paused at T0 + 1 s).
export async function openEditor({ browser, host, viewport = { width: 1280, height: 860 }, clock = false }, fn) {
  const ctx = await browser.newContext({ viewport });
  try {
    const page = await ctx.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    const calls = [];
    page.on('request', (r) => {
      const u = new URL(r.url());
      if (u.pathname.startsWith('/api/')) calls.push({ route: u.pathname, body: parse(r.postData()) });
    });
    if (clock) {
      await page.clock.install({ time: T0 });
      await page.clock.pauseAt(T0 + 1000);
    }
    await page.goto(`${host.url}/`);
    await until(page, () => ED.st.room !== null, undefined, 'the room to load');
    await fn({ host, page, calls, ctx });
    assert.deepEqual(errors, [], 'the page raised no script error');
  } finally {
    await ctx.close();
  }
}

// Starts from the given autosaved draft (null: none, so the sample room) and an empty library.
export async function resetProgram(host, draft) {
  await sleep(300); // a window closed by the last test may still have an autosave on its way
  for (const r of (await host.api('/api/state')).json.rooms) await host.api('/api/rooms/delete', { id: r.id });
  await host.api('/api/draft', draft);
}
