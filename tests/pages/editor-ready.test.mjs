// The ready rooms of the new-room dialog in real Chromium against the real program: every card
// tells the room's title, age, subject, length and station count, a card opens its room as a new
// unsaved room, and every ready room goes through the program's own outputs: the print page draws
// its kit without a script error, the game starts and takes station 1's answer, and the game file
// and the Word document are made.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { useProgram, shotDir, sleep, BASE, openEditor, resetProgram, settle, axeFindings, ALL_OPTIONS as ALL } from '../fixture/index.mjs';

// One program and one browser for the whole file.
const app = useProgram({ settings: { accepted: true } });
let host;
let browser;
before(async () => {
  await app.ready();
  ({ host, browser } = app);
});

test('the new-room dialog shows every ready room with its age, subject, length and stations, and a card opens it', async () => {
  await resetProgram(host, null);
  await openEditor({ browser, host, viewport: { width: 1366, height: 768 } }, async ({ page, calls }) => {
    const ready = await page.evaluate(() => ED.READY);
    await page.getByRole('button', { name: '✨ חדר חדש', exact: true }).click();
    await page.locator('#newDlg').waitFor();
    const cards = await page.locator('#readyList .ready-card').evaluateAll((all) => all.map((b) => [
      b.querySelector('.ready-title').textContent, b.querySelector('.ready-who').textContent, b.querySelector('.ready-size').textContent]));
    assert.ok(cards.length >= 12, `${cards.length} cards`);
    assert.deepEqual(cards, ready.map((r) => [r.room.title, `${r.room.players} · ${r.subject}`, `${r.room.stations.length} תחנות · ${r.room.minutes} דקות`]));
    await settle(page); // the dialog's opening animation
    await page.screenshot({ path: path.join(shotDir('editor-ready'), 'new-room-1366.png') });

    const pick = ready.find((r) => r.key === 'purim');
    await page.locator(`.ready-card[data-ready="${pick.key}"]`).click();
    assert.equal(await page.locator('#newDlg').isHidden(), true);
    assert.deepEqual(await page.evaluate(() => JSON.parse(JSON.stringify(ED.st.room))), pick.room);
    assert.equal(await page.evaluate(() => ED.st.roomId), '');
    assert.equal(await page.locator('#title').inputValue(), pick.room.title);
    assert.equal(await page.locator('#toast .toast-text').textContent(), `נפתח החדר המוכן "${pick.room.title}". אפשר לשנות בו הכול, ולשמור אותו אצלכם.`);
    assert.match(await page.locator('#status').textContent(), /^✓ 8 תחנות מוכנות · 45 דקות · מילה סודית: פורים שמח$/);
    for (let i = 0; i < 40; i++) {
      const d = (await host.api('/api/state')).json.draft;
      if (d?.room?.title === pick.room.title) break;
      await sleep(50);
    }
    assert.equal((await host.api('/api/state')).json.draft.room.title, pick.room.title, 'the opened room is autosaved');
    // the catalog itself is untouched by edits to the opened room
    await page.locator('#title').fill('שונה');
    assert.equal(await page.evaluate(() => ED.READY.find((r) => r.key === 'purim').room.title), pick.room.title);
  });
});

test('the new-room dialog fits a phone-wide window, with no serious accessibility finding', async () => {
  await resetProgram(host, null);
  await openEditor({ browser, host, viewport: { width: 390, height: 844 } }, async ({ page }) => {
    await page.getByRole('button', { name: '✨ חדר חדש', exact: true }).click();
    await page.locator('#newDlg').waitFor();
    const overflow = await page.locator('#newDlg .dlg').evaluate((d) => d.scrollWidth - d.clientWidth);
    assert.ok(overflow <= 0, `the dialog is ${overflow}px too wide`);
    await settle(page);
    await page.screenshot({ path: path.join(shotDir('editor-ready'), 'new-room-390.png') });
    assert.deepEqual(await axeFindings(page, 'the new-room dialog'), []);
  });
});

test('every ready room prints, plays and makes its game file and Word document through the program', async () => {
  const maker = await browser.newPage();
  const printer = await browser.newPage();
  const errors = [];
  printer.on('pageerror', (e) => errors.push(e.message));
  try {
    await maker.goto(`${host.url}/`);
    await maker.waitForFunction(() => ED.st.room !== null);
    const keys = await maker.evaluate(() => ED.READY.map((r) => r.key));
    for (const key of keys) {
      const req = await maker.evaluate(({ key, options }) => {
        const kit = EZ.build(ED.readyRoom(key));
        return { kit, game: EZ.game(kit), options };
      }, { key, options: ALL });
      const { kit } = req;
      assert.equal(kit.problems, 0, key);

      const word = await host.api('/api/docx', req);
      assert.equal(word.status, 200, `${key}: ${word.text}`);
      const xml = execFileSync('/usr/bin/python3', ['-c',
        'import sys, zipfile; print(zipfile.ZipFile(sys.argv[1]).read("word/document.xml").decode("utf-8"))', word.json.path]).toString();
      for (const st of kit.stations) assert.ok(xml.includes(st.title.replace(/&/g, '&amp;').replace(/"/g, '&quot;')) || xml.includes(st.title), `${key}: the Word kit names station "${st.title}"`);
      fs.rmSync(word.json.path);

      const game = await host.api('/api/export', req);
      assert.equal(game.status, 200, `${key}: ${game.text}`);
      fs.rmSync(game.json.path);

      // the game: its start screen, and station 1 opens with its answer typed in
      const play = await host.api('/api/play', req);
      assert.equal(play.status, 200, `${key}: ${play.text}`);
      const ctx = await browser.newContext({ viewport: { width: 1100, height: 900 } });
      try {
        const gp = await ctx.newPage();
        const gameErrors = [];
        gp.on('pageerror', (e) => gameErrors.push(e.message));
        await gp.goto(host.url + play.json.url);
        assert.equal(await gp.locator('.screen--start .card-title').first().textContent(), kit.title, key);
        await gp.locator('.screen--start .btn.gold').click();
        if (!kit.stations[0].lock) {
          await gp.locator('.field').fill(kit.stations[0].answer);
          await gp.locator('.check').click();
          await gp.locator('.overlay').waitFor();
        }
        assert.deepEqual(gameErrors, [], `${key}: the game raised no script error`);
      } finally {
        await ctx.close();
      }

      const print = await host.api('/api/print', req);
      assert.equal(print.status, 200, `${key}: ${print.text}`);
      errors.length = 0;
      await printer.goto(BASE + print.json.url.replace('&auto=1', ''));
      await printer.waitForFunction((n) => document.querySelectorAll('#sheets > .sheet').length > n, kit.stations.length);
      const text = await printer.locator('#sheets').textContent();
      for (const st of kit.stations) assert.ok(text.includes(st.title), `${key}: the print kit shows station "${st.title}"`);
      assert.ok(text.includes(kit.final.word), `${key}: and the final word in the guide`);
      assert.deepEqual(errors, [], `${key}: the print page raised no script error`);
      if (key === 'independence') await printer.screenshot({ path: path.join(shotDir('editor-ready'), `print-${key}.png`), fullPage: false });
    }
  } finally {
    await maker.close();
    await printer.close();
  }
});
