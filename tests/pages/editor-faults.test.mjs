// The editor on a settings folder that fills up or is read-only, for real: the program runs in a
// mount namespace of its own (as root) with a small tmpfs, or a read-only bind mount, on its settings
// folder; the test reaches that folder through /proc/<pid>/root. What the editor shows is what the
// file holds, every failure says why in Hebrew once, and the autosave tries again by itself.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { startHost, launchBrowser, shotDir, sleep, EXE } from './harness.mjs';

const root = process.getuid && process.getuid() === 0;
const skip = root ? false : 'needs root for a mount namespace';

let browser;
before(async () => { if (root) browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

// A start of the program in a mount namespace, with `mount` run on its settings folder first.
function wrapper(mount) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'riddlehall-wrap-'));
  const file = path.join(dir, 'riddlehall');
  fs.writeFileSync(file, `#!/bin/sh
set -e
export folder="$XDG_CONFIG_HOME/Riddlehall"
/bin/mkdir -p "$folder"
exec /usr/bin/unshare -m /bin/sh -c '/bin/mount --make-rprivate / && ${mount} && exec "$0"' "$REAL_EXE"
`, { mode: 0o755 });
  return file;
}

async function until(what, check, limitMs = 20000) {
  const start = Date.now();
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() - start > limitMs) assert.fail(`waited in vain: ${what}`);
    await sleep(50);
  }
}

const toast = (page) => page.locator('#toast .toast-text').textContent();

async function openEditor(host) {
  const context = await browser.newContext({ viewport: { width: 1366, height: 768 } });
  const page = await context.newPage();
  await page.goto(`${host.url}/`);
  await page.waitForFunction(() => typeof ED === 'object' && ED.st && ED.st.room);
  return { context, page };
}

test('a full disk: failed autosaves, saves and deletes change nothing, say why once, and the autosave comes back by itself', { skip }, async () => {
  const host = await startHost({
    exe: wrapper('/bin/mount -t tmpfs -o size=256k tmpfs "$folder"'),
    env: { REAL_EXE: EXE },
  });
  try {
    // The folder as the program sees it.
    const folder = path.join(`/proc/${host.proc.pid}/root`, host.dirs.config, 'Riddlehall');
    const file = () => {
      try {
        const draft = zlib.gunzipSync(fs.readFileSync(path.join(folder, 'draft.json.gz'))).toString('utf8');
        return { ...JSON.parse(fs.readFileSync(path.join(folder, 'settings.json'), 'utf8')), draft: JSON.parse(draft) };
      } catch { return null; }
    };
    assert.equal((await host.api('/api/accept')).status, 200);
    assert.equal((await host.api('/api/rooms/save', { name: 'נשמר קודם', room: { title: 'נשמר קודם' } })).status, 200);
    const { context, page } = await openEditor(host);
    await page.fill('#title', 'לפני');
    await until('the autosave', () => file()?.draft?.room?.title === 'לפני');

    // The disk fills up.
    const filler = path.join(folder, 'filler');
    const fd = fs.openSync(filler, 'w');
    try { for (;;) fs.writeSync(fd, Buffer.alloc(4096, 120)); } catch (e) { assert.equal(e.code, 'ENOSPC'); }
    fs.closeSync(fd);
    const before = fs.readFileSync(path.join(folder, 'settings.json'), 'utf8');
    const why = 'כי אין מספיק מקום פנוי בדיסק: פנו מקום (מחקו קבצים שאינכם צריכים או רוקנו את סל המחזור) ונסו שוב.';

    await page.fill('#title', 'אחרי');
    await until('the autosave failure shown', async () => (await page.locator('#toast.bad').isVisible()) && (await toast(page)).includes('לא נשמרו'));
    assert.equal(await toast(page), `השינויים האחרונים לא נשמרו ${why} ננסה לשמור שוב בעצמנו כל כמה שניות, ונודיע כשזה יצליח.`);
    for (const width of [1366, 390]) {
      await page.setViewportSize({ width, height: width > 1000 ? 768 : 760 });
      await until('the toast drawn', () => page.evaluate(() => getComputedStyle(document.getElementById('toast')).opacity === '1'));
      await page.screenshot({ path: path.join(shotDir('editor-faults'), `autosave-failed-${width}.png`) });
    }
    await page.setViewportSize({ width: 1366, height: 768 });
    // The retries do not show it again while it shows.
    const shownAt = await page.evaluate(() => document.getElementById('toast').textContent);
    // A retry fails, and its answer has been handled once the retry after it is asked for.
    await page.waitForResponse((r) => r.url().endsWith('/api/draft') && r.status() === 400);
    await page.waitForRequest((r) => r.url().endsWith('/api/draft'));
    assert.equal(await page.evaluate(() => document.getElementById('toast').textContent), shownAt);

    // Saving the room fails and lists nothing new; deleting the saved one fails and keeps it.
    await page.locator('#saveBtn').click();
    await until('the save failure', async () => (await toast(page)) === `החדר לא נשמר ${why}`);
    await page.locator('#roomsBtn').click();
    await page.locator('#roomsDlg .room-row').first().waitFor();
    const names = () => page.locator('#roomsDlg .room-name').allTextContents();
    assert.deepEqual(await names(), ['נשמר קודם']);
    await page.locator('#roomsDlg .room-row .del').first().click();
    await page.locator('#askYes').click();
    await until('the delete failure', async () => (await toast(page)) === `החדר לא נמחק ${why}`);
    assert.deepEqual(await names(), ['נשמר קודם'], 'the room whose delete failed is still listed');
    assert.deepEqual((await host.api('/api/state')).json.rooms.map((r) => r.name), ['נשמר קודם']);
    assert.equal(fs.readFileSync(path.join(folder, 'settings.json'), 'utf8'), before);
    await page.keyboard.press('Escape');

    // Room again: the next try writes the latest title and says so.
    fs.unlinkSync(filler);
    await page.fill('#title', 'אחרי שוב');
    await until('the autosave back', async () => (await toast(page)) === 'השינויים נשמרים שוב: כל מה שכתבתם עד עכשיו שמור.');
    await until('the latest title on disk', () => file()?.draft?.room?.title === 'אחרי שוב');
    assert.deepEqual(file().rooms.map((r) => r.name), ['נשמר קודם']);
    await context.close();
  } finally {
    await host.stop();
  }
});

test('a read-only settings folder is said at start, before any change is made', { skip }, async () => {
  const host = await startHost({
    settings: { accepted: true, rooms: [] },
    exe: wrapper('/bin/mount --bind "$folder" "$folder" && /bin/mount -o remount,bind,ro "$folder"'),
    env: { REAL_EXE: EXE },
  });
  try {
    const { context, page } = await openEditor(host);
    const folder = path.join(host.dirs.config, 'Riddlehall');
    const notice = `שום שינוי לא יישמר כי התיקייה ${folder} נמצאת בכונן שמוגן מפני כתיבה: בטלו את ההגנה או חברו את הכונן מחדש, ונסו שוב.`;
    await until('the notice', async () => (await page.locator('#toast.bad').isVisible()) && (await toast(page)) === notice);
    // The autosaves that fail meanwhile leave it as it is: it said so already.
    const failed = await page.waitForResponse((r) => r.url().endsWith('/api/draft') && r.status() === 400);
    assert.match(await failed.text(), /^השינויים האחרונים לא נשמרו כי התיקייה /);
    // Its answer has been handled once the retry after it is asked for.
    await page.waitForRequest((r) => r.url().endsWith('/api/draft'));
    assert.equal(await toast(page), notice);
    await until('the toast drawn', () => page.evaluate(() => getComputedStyle(document.getElementById('toast')).opacity === '1'));
    await page.screenshot({ path: path.join(shotDir('editor-faults'), 'read-only-at-start.png') });
    await context.close();
  } finally {
    await host.stop();
  }
});
