// A new organizer's whole journey, as a person would take it: the program starts and opens its own
// app window (real Chromium under Xvfb), the terms are accepted, the sample room is changed and the
// preview follows, the room is saved into the library and reopened, written to a room file and
// opened again, the puzzles are mixed again, the kit is printed and saved as PDF and Word, the game
// is played on screen and from an exported file, and when the window closes the program ends by
// itself. Screenshots of every step are kept in test-output/journey/.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { startHost, launchBrowser, shotDir, until as poll, toastAfter } from '../fixture/index.mjs';

const DEBUG_PORT = 9333;
const IDLE = 10; // seconds
const shots = shotDir('journey');

// An X server of our own; -displayfd tells us which display it took.
async function startXvfb() {
  const x = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1366x900x24', '-nolisten', 'tcp'], {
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

// A `chromium` for the program's PATH: the real browser, with a debugging port on the app window
// only, so this test can drive the very window the program opened.
function browserWrapper(dir) {
  const file = path.join(dir, 'chromium');
  fs.writeFileSync(file, `#!/bin/sh
for a in "$@"; do
  case "$a" in --app=*) exec /usr/bin/chromium --remote-debugging-port=${DEBUG_PORT} "$@" ;; esac
done
exec /usr/bin/chromium "$@"
`, { mode: 0o755 });
}

async function connectToWindow() {
  const { chromium } = await import('playwright-core');
  return poll(() => chromium.connectOverCDP(`http://127.0.0.1:${DEBUG_PORT}`).catch(() => null), 'the app window to open',
    { timeout: 20000, every: 200 });
}

// A person's pace on a loaded machine: every wait here allows half a minute.
const until = (fn, what) => poll(fn, what, { timeout: 30000, every: 100 });

// Clicks and waits for the toast the click raised (never one an earlier step left); returns its text.
const toastSays = async (page, locator, pattern) => (await toastAfter(page, () => locator.click(), pattern)).text;

// Plays a game page from the start screen to the victory with the given answers and final word.
async function playToVictory(page, answers, finalWord) {
  await page.locator('.screen--start .btn.gold').click();
  for (const a of answers) {
    await page.locator('.field').fill(a);
    await page.locator('.check').click();
    await page.locator('.overlay').waitFor();
    await page.locator('.ov-actions .btn').click();
    await page.locator('.overlay').waitFor({ state: 'hidden' });
  }
  if (finalWord) {
    await page.locator('.field').fill(finalWord);
    await page.locator('.check').click();
  }
  await page.locator('.screen--win').waitFor();
}

test('an organizer goes from the first start to a printed kit, a played game and a closed program', { timeout: 600000 }, async () => {
  const x = await startXvfb();
  const bin = fs.mkdtempSync(path.join(os.tmpdir(), 'riddlehall-journey-bin-'));
  browserWrapper(bin);
  // No pings from the test itself: the program must live on its window's pings alone.
  // The idle limit shortened to 10 s (RIDDLEHALL_IDLE_SECONDS): the window's presence keeps the
  // program through every step, and the end after the window closes comes sooner.
  const host = await startHost({ path: [bin, '/usr/bin', '/bin'], env: { DISPLAY: x.display, RIDDLEHALL_IDLE_SECONDS: String(IDLE) }, keepAlive: false });
  let browser;
  let failed = true;
  try {
    // 1. The program opens its app window on the editor.
    browser = await connectToWindow();
    const context = browser.contexts()[0];
    const page = await until(() => context.pages().find((p) => p.url() === `${host.url}/`), 'the editor window');
    await page.waitForLoadState('load');
    await page.locator('#aboutDlg').waitFor();
    execFileSync('import', ['-display', x.display, '-window', 'root', path.join(shots, '01-window.png')]);
    assert.equal(await page.title(), 'Riddlehall | Orvalim');

    // 2. The first-run terms.
    await page.locator('#agree').check();
    await page.locator('#startBtn').click();
    await page.locator('#aboutDlg').waitFor({ state: 'hidden' });
    await until(async () => JSON.parse(fs.readFileSync(host.settingsFile, 'utf8')).accepted === true, 'the acceptance on disk');
    await page.screenshot({ path: path.join(shots, '02-terms-accepted.png') });

    // 3. The sample room changed: its title, a station's secret, and a new mirror station.
    const title = 'הבריחה מהמעבדה';
    await page.locator('#title').fill(title);
    await until(() => page.evaluate((t) => ED.st.kit && ED.st.kit.title === t, title), 'the kit to take the title');
    await page.locator('#stations .card[data-i="1"] .card-toggle').click();
    const secretLabel = await page.evaluate(() => EZ.TYPES[ED.st.room.stations[1].type].label);
    const previewBefore = await page.locator('#paper').textContent();
    await page.locator('#stations .card.open').getByLabel(secretLabel, { exact: true }).fill('אור גדול');
    await until(async () => (await page.locator('#paper').textContent()) !== previewBefore, 'the preview to follow the secret');
    await page.locator('#addBtn').click();
    const count = await page.locator('#stations .card').count();
    assert.equal(count, 7);
    await page.locator('#stations .card.open .type[data-type="mirror"]').click();
    await page.locator('#stations .card.open').getByLabel('כותרת התחנה', { exact: true }).fill('המראה הקסומה');
    const mirrorLabel = await page.evaluate(() => EZ.TYPES.mirror.label);
    await page.locator('#stations .card.open').getByLabel(mirrorLabel, { exact: true }).fill('חפשו מתחת למנורה');
    await until(async () => (await page.locator('#paper').textContent()).includes('המראה הקסומה'), 'the mirror station in the preview');
    await until(async () => (await page.locator('#status').textContent()).length > 0, 'the status line');
    await page.screenshot({ path: path.join(shots, '03-room-changed.png') });

    // 4. Saved into the library, then opened again from it.
    await toastSays(page, page.locator('#saveBtn'), /נשמר/);
    await page.locator('#roomsBtn').click();
    await page.locator('#roomsDlg').waitFor();
    assert.match(await page.locator('#roomList').textContent(), new RegExp(title));
    await page.screenshot({ path: path.join(shots, '04-library.png') });
    await toastSays(page, page.locator('#roomList .btn.open').first(), /נפתח/);
    assert.equal(await page.locator('#title').inputValue(), title);

    // 5. A room file, written and opened again through the file chooser.
    await page.locator('#roomsBtn').click();
    const saved = await toastSays(page, page.locator('#fileSaveBtn'), /קובץ החדר נשמר/);
    const roomFile = path.join(host.dirs.output, saved.split('נשמר: ')[1].replace(/פתיחה.*$/, '').trim());
    assert.ok(fs.existsSync(roomFile), roomFile);
    assert.equal(JSON.parse(fs.readFileSync(roomFile, 'utf8')).room.title, title);
    await page.locator('#title').fill('שם זמני');
    await page.locator('#roomsBtn').click();
    await toastAfter(page, async () => {
      const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.locator('#fileOpenBtn').click()]);
      await chooser.setFiles(roomFile);
    }, /החדר נפתח/);
    assert.equal(await page.locator('#title').inputValue(), title);
    await page.screenshot({ path: path.join(shots, '05-room-file-opened.png') });

    // 6. Mixing again changes the puzzles, not the answers.
    const before = await page.evaluate(() => { const k = EZ.build(ED.st.room); return { s: JSON.stringify(k.stations.map((s) => s.show)), a: k.stations.map((s) => s.answer) }; });
    await toastSays(page, page.locator('#mixBtn'), /עורבבו/);
    const after = await page.evaluate(() => { const k = EZ.build(ED.st.room); return { s: JSON.stringify(k.stations.map((s) => s.show)), a: k.stations.map((s) => s.answer) }; });
    assert.notEqual(after.s, before.s);
    assert.deepEqual(after.a, before.a);

    // 7. Printing opens the print window, which prints by itself and closes; PDF and Word files.
    await context.addInitScript(() => {
      window.print = () => {
        window.__printed = true;
        window.dispatchEvent(new Event('afterprint'));
      };
    });
    const [printPage] = await Promise.all([context.waitForEvent('page'), page.locator('#printBtn').click()]);
    assert.match(printPage.url(), /\/print\?k=[0-9a-f]{48}&auto=1$/);
    await printPage.waitForLoadState('load');
    await printPage.screenshot({ path: path.join(shots, '07-print.png') }).catch(() => {});
    await until(() => printPage.isClosed(), 'the print window to close after printing');

    const pdfSaved = await toastSays(page, page.locator('#pdfBtn'), /ה-PDF נשמר/);
    const pdfFile = path.join(host.dirs.output, pdfSaved.split('נשמר: ')[1].replace(/פתיחה.*$/, '').trim());
    const pdfText = execFileSync('pdftotext', [pdfFile, '-']).toString();
    assert.ok(pdfText.includes(title), 'the PDF carries the new title');
    assert.ok(pdfText.includes('המראה הקסומה'), 'the PDF carries the mirror station');
    execFileSync('pdftoppm', ['-png', '-r', '40', '-f', '1', '-l', '3', pdfFile, path.join(shots, '07-pdf')]);

    const wordSaved = await toastSays(page, page.locator('#wordBtn'), /קובץ ה-Word נשמר/);
    const wordFile = path.join(host.dirs.output, wordSaved.split('נשמר: ')[1].replace(/פתיחה.*$/, '').trim());
    const lo = fs.mkdtempSync(path.join(os.tmpdir(), 'riddlehall-journey-lo-'));
    // Its output goes to a file: a helper process of LibreOffice that outlives it would hold a pipe
    // open, and waiting for the pipe would then wait for that helper.
    const logFile = path.join(lo, 'soffice.log');
    const log = fs.openSync(logFile, 'w');
    const converted = spawnSync('soffice', [`-env:UserInstallation=file://${lo}/profile`, '--headless',
      '--infilter=MS Word 2007 XML', '--convert-to', 'pdf', '--outdir', lo, wordFile],
    { stdio: ['ignore', log, log], timeout: 300000 });
    fs.closeSync(log);
    const out = fs.readFileSync(logFile, 'utf8');
    assert.equal(converted.status, 0, `LibreOffice: ${converted.error || ''} ${out}`);
    assert.doesNotMatch(out, /Error:/);
    const wordPdf = path.join(lo, path.basename(wordFile).replace(/\.docx$/, '.pdf'));
    assert.ok(execFileSync('pdftotext', [wordPdf, '-']).toString().includes(title), 'the Word kit carries the new title');
    await page.screenshot({ path: path.join(shots, '07-files-saved.png') });

    // 8. The game on screen, to the victory.
    const { answers, finalWord } = await page.evaluate(() => ({
      answers: EZ.build(ED.st.room).stations.map((s) => s.answer),
      finalWord: ED.st.room.finalWord,
    }));
    const [game] = await Promise.all([context.waitForEvent('page'), page.locator('#playBtn').click()]);
    await game.waitForLoadState('load');
    assert.match(game.url(), /\/play\?k=[0-9a-f]{48}$/);
    await game.screenshot({ path: path.join(shots, '08-game-start.png') });
    await playToVictory(game, answers, finalWord);
    await game.screenshot({ path: path.join(shots, '08-game-won.png') });
    await game.close();

    // 9. The game file, played from disk in another browser without any request.
    const gameSaved = await toastSays(page, page.locator('#exportBtn'), /קובץ המשחק נשמר/);
    const gameFile = path.join(host.dirs.output, gameSaved.split('נשמר: ')[1].replace(/פתיחה.*$/, '').trim());
    const players = await launchBrowser();
    try {
      const ctx = await players.newContext();
      const requests = [];
      ctx.on('request', (r) => { if (!/^(file|data):/.test(r.url())) requests.push(r.url()); });
      const fromDisk = await ctx.newPage();
      await fromDisk.goto(pathToFileURL(gameFile).href);
      await playToVictory(fromDisk, answers, finalWord);
      await fromDisk.screenshot({ path: path.join(shots, '09-game-file-won.png') });
      assert.deepEqual(requests, []);
    } finally {
      await players.close();
    }

    // 10. The window closes; the program notices the silence and ends by itself.
    const closedAt = Date.now();
    await page.close();
    await browser.close().catch(() => {});
    browser = null;
    let timer;
    const ended = await Promise.race([host.exited, new Promise((r) => { timer = setTimeout(() => r(null), (IDLE + 30) * 1000); })]);
    clearTimeout(timer);
    assert.ok(ended, 'the program ended by itself');
    assert.equal(ended.code, 0);
    const seconds = (Date.now() - closedAt) / 1000;
    assert.ok(seconds > IDLE - 1 && seconds < IDLE + 15, `ended ${seconds} s after the window closed`);
    failed = false;
  } finally {
    if (browser) await browser.close().catch(() => {});
    x.stop();
    // A failed step's own error is the one to see, not a clean-up's after it.
    try { await host.stop(); } catch (e) { if (!failed) throw e; }
  }
});
