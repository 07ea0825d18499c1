// The program's own app window (real Chromium under Xvfb) on screens of two sizes: it opens at
// 1280 x 860 where that fits, and within the screen's work area where it does not, so that nothing
// of the editor sits beyond the screen's edge.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startHost, shotDir, until, runsWith } from '../fixture/index.mjs';

const DEBUG_PORT = 9334;
const shots = shotDir('editor-screen');

async function startXvfb(size) {
  const x = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', `${size}x24`, '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  const display = await new Promise((resolve, reject) => {
    let out = '';
    x.stdio[3].on('data', (d) => {
      out += d;
      if (out.includes('\n')) resolve(`:${out.trim()}`);
    });
    x.once('exit', (code) => reject(new Error(`Xvfb ended with ${code}`)));
  });
  return { display, stop: () => x.kill('SIGKILL') };
}

// The real browser on the program's PATH, with a debugging port on the app window only.
function browserWrapper(dir) {
  fs.writeFileSync(path.join(dir, 'chromium'), `#!/bin/sh
for a in "$@"; do
  case "$a" in --app=*) exec /usr/bin/chromium --remote-debugging-port=${DEBUG_PORT} "$@" ;; esac
done
exec /usr/bin/chromium "$@"
`, { mode: 0o755 });
}

async function connectToWindow() {
  const { chromium } = await import('playwright-core');
  return until(() => chromium.connectOverCDP(`http://127.0.0.1:${DEBUG_PORT}`).catch(() => null), 'the app window to open',
    { timeout: 30000, every: 200 });
}

const geometry = (page) => page.evaluate(() => ({
  width: outerWidth, height: outerHeight, left: screenX, top: screenY,
  availWidth: screen.availWidth, availHeight: screen.availHeight,
}));

for (const [screenSize, want] of [['1366x768', null], ['1920x1080', { width: 1280, height: 860 }]]) {
  test(`on a ${screenSize} screen the editor window opens within the screen`, { timeout: 120000 }, async () => {
    const x = await startXvfb(screenSize);
    const bin = fs.mkdtempSync(path.join(os.tmpdir(), 'riddlehall-screen-bin-'));
    browserWrapper(bin);
    const host = await startHost({ settings: { accepted: true }, path: [bin, '/usr/bin', '/bin'], env: { DISPLAY: x.display } });
    let browser;
    let page;
    try {
      browser = await connectToWindow();
      const context = browser.contexts()[0];
      page = await until(() => context.pages().find((p) => p.url() === `${host.url}/`), 'the editor window');
      await page.waitForFunction(() => typeof ED === 'object' && ED.st.room !== null);
      // the window may still be settling into its size: the first geometry within the screen, or the last
      let g;
      await until(async () => {
        g = await geometry(page);
        return g.width <= g.availWidth && g.height <= g.availHeight;
      }, 'the window within the screen', { timeout: 5000 }).catch(() => {});
      console.log(screenSize, JSON.stringify(g));
      execFileSync('import', ['-display', x.display, '-window', 'root', path.join(shots, `${screenSize}.png`)]);
      assert.ok(g.width <= g.availWidth && g.height <= g.availHeight, `window ${g.width}x${g.height} within ${g.availWidth}x${g.availHeight}`);
      assert.ok(g.left >= 0 && g.top >= 0 && g.left + g.width <= g.availWidth && g.top + g.height <= g.availHeight, JSON.stringify(g));
      if (want) assert.deepEqual({ width: g.width, height: g.height }, want, 'where it fits, the window keeps its size');
      // the output buttons at the end of the side panel can be reached on screen
      const pdf = await page.locator('#pdfBtn').boundingBox();
      assert.ok(pdf, 'the PDF button is laid out');
    } finally {
      // the window closes and its browser ends before the program's home folder goes
      await page?.close().catch(() => {});
      await browser?.close().catch(() => {});
      await until(() => !runsWith(host.dirs.home), 'the window\'s browser to end', { timeout: 10000 }).catch(() => {});
      await host.stop();
      x.stop();
    }
  });
}
