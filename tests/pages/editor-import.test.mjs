// Stations from a spreadsheet in real Chromium against the real program: the template download,
// the preview of the rows (with the reason of every row that cannot be used), adding the good ones
// after or instead of the room's stations up to 20, undoing the import, and the one sentence for
// a file that cannot be read. Screenshots of the dialog go to test-output/editor-import.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { useProgram, shotDir, sleep, until, seenAll, openEditor, resetProgram, settle, axeFindings, EZ } from '../fixture/index.mjs';
import { xlsx } from './xlsx.mjs';

// One program and one browser for the whole file.
const app = useProgram({ settings: { accepted: true } });
let host;
let browser;
before(async () => {
  await app.ready();
  ({ host, browser } = app);
});

const blankRoom = () => ({
  title: '', theme: 'chanukah', level: 'medium', minutes: 45, players: '', story: '', goal: '', finalWord: '', finalClue: '',
  message: '', seed: 99, stations: [{ type: 'question', title: '', clue: '', secret: '', answer: '', hints: ['', ''], hide: '' }],
});
const room = (page) => page.evaluate(() => JSON.parse(JSON.stringify(ED.st.room)));
const toast = (page) => page.locator('#toast .toast-text').textContent();
const btn = (page, name) => page.getByRole('button', { name, exact: true });
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'riddlehall-import-'));
after(() => fs.rmSync(tmp, { recursive: true, force: true }));

function file(name, bytes) {
  const p = path.join(tmp, name);
  fs.writeFileSync(p, bytes);
  return p;
}

async function toastSays(page, text) {
  for (let i = 0; i < 200; i++) {
    const shown = (await page.locator('#toast').isVisible()) ? await toast(page) : '';
    if (typeof text === 'string' ? shown === text : text.test(shown)) return shown;
    await sleep(50);
  }
  throw new Error(`the toast never read ${text} (it reads "${await toast(page).catch(() => '')}")`);
}

async function openImport(page) {
  await btn(page, '📥 ייבוא תחנות').click();
  await page.locator('#importDlg').waitFor();
}

async function choose(page, p) {
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), btn(page, '📂 בחירת קובץ').click()]);
  await chooser.setFiles(p);
}

// The preview's rows: [number, text of the reason line or ""].
const preview = (page) => page.locator('#importView .imp-row').evaluateAll((rows) =>
  rows.map((r) => [Number(r.dataset.row), r.querySelector('.imp-why')?.textContent ?? '', r.className.replace('imp-row', '').trim()]));

// The draft the program keeps, once it holds n stations.
async function draftStations(n) {
  for (let i = 0; i < 100; i++) {
    const d = (await host.api('/api/state')).json.draft;
    if (d && d.room && d.room.stations.length === n) return d.room.stations;
    await sleep(50);
  }
  throw new Error(`the draft never held ${n} stations`);
}

test('the template downloads, shows in the preview, and its two stations take the place of a blank room\'s blank station; the import undoes', async () => {
  await resetProgram(host, { room: blankRoom(), id: '' });
  await openEditor({ browser, host, viewport: { width: 1366, height: 768 } }, async ({ page, ctx }) => {
    await openImport(page);
    const [download] = await Promise.all([page.waitForEvent('download'), btn(page, '⬇ תבנית לייבוא').click()]);
    assert.equal(download.suggestedFilename(), 'תבנית לייבוא תחנות.csv');
    const saved = path.join(tmp, download.suggestedFilename());
    await download.saveAs(saved);
    const text = fs.readFileSync(saved, 'utf8');
    assert.ok(text.startsWith('\ufeffסוג,כותרת,שאלה,מילה או הודעה סודית,תשובה,רמז 1,רמז 2,איפה מחביאים,תשובות נוספות\r\n'), text);
    assert.equal(text.trim().split('\r\n').length, 3, 'the header row and two example rows');

    await choose(page, saved);
    await page.locator('#importGo').waitFor();
    assert.deepEqual(await preview(page), [[2, '', ''], [3, '', '']]);
    assert.equal(await page.locator('#importView input[name=importMode]').count(), 0, 'a blank room has nothing to keep');
    assert.equal(await page.locator('#importGo').textContent(), 'הוספת 2 תחנות');
    await page.screenshot({ path: path.join(shotDir('editor-import'), 'template-1366.png') });

    await page.locator('#importGo').click();
    assert.equal(await page.locator('#importDlg').isHidden(), true);
    const r = await room(page);
    assert.deepEqual(r.stations.map((s) => [s.type, s.title, EZ.answerOf(s)]), [['question', 'השנה של המדינה', '1948'], ['scramble', 'מי ניצחו?', 'מכבים']]);
    assert.deepEqual(r.stations[0].alts, ['תש"ח']);
    assert.equal(await page.evaluate(() => ED.st.kit.problems), 0);
    assert.equal(await toastSays(page, 'נוספו 2 תחנות מהקובץ.'), 'נוספו 2 תחנות מהקובץ.');
    assert.equal((await draftStations(2))[1].secret, 'מכבים', 'the import is autosaved');

    await btn(page, 'ביטול הייבוא').click();
    await toastSays(page, 'הייבוא בוטל: התחנות חזרו להיות כמו קודם.');
    assert.deepEqual((await room(page)).stations, blankRoom().stations);
    await draftStations(1);
  });
});

test('a sheet with bad rows: each reason in the preview, after or instead of the room\'s stations, at most 20, and what was left out', async () => {
  await resetProgram(host, null); // the sample room, 6 stations
  const head = ['סוג', 'שאלה', 'מילה או הודעה סודית', 'תשובה'];
  const rows = [head];
  for (let i = 1; i <= 20; i++) rows.push(['', `כמה זה ${i} ועוד ${i}?`, '', String(2 * i)]);
  rows[4] = ['', 'שאלה בלי תשובה', '', '']; // row 5
  rows[8] = ['חידת היגיון', 'מה?', '', 'זה']; // row 9
  const p = file('תחנות.xlsx', xlsx([{ name: 'תחנות', rows }]));
  await openEditor({ browser, host, viewport: { width: 1366, height: 768 } }, async ({ page }) => {
    const before = await room(page);
    await openImport(page);
    await choose(page, p);
    await page.locator('#importGo').waitFor();
    const shown = await preview(page);
    assert.equal(shown.length, 20);
    assert.deepEqual(shown.filter((r) => r[2] === 'bad'), [[5, '⚠ שורה 5: חסרה תשובה', 'bad'], [9, '⚠ שורה 9: סוג החידה "חידת היגיון" לא מוכר', 'bad']]);
    // 6 stations in the room leave room for 14 of the 18 good rows
    assert.deepEqual(shown.filter((r) => r[2] === 'out').map((r) => r[0]), [18, 19, 20, 21]);
    assert.equal(await page.locator('.imp-left').textContent(), '4 שורות טובות נשארות בחוץ, כי בחדר אפשר עד 20 תחנות (שורות 18, 19, 20, 21).');
    assert.equal(await page.locator('#importGo').textContent(), 'הוספת 14 תחנות');
    assert.match(await page.locator('.imp-sum').textContent(), /^בקובץ "תחנות\.xlsx" 20 שורות של תחנות: 18 טובות, ו-2 עם בעיה/);

    await page.getByText('במקום 6 התחנות שבחדר').click();
    assert.equal(await page.locator('#importGo').textContent(), 'הוספת 18 תחנות');
    assert.equal(await page.locator('.imp-left').count(), 0);
    await page.screenshot({ path: path.join(shotDir('editor-import'), 'rows-1366.png') });
    await page.getByText('להוסיף אחרי 6 התחנות שבחדר').click();
    await page.locator('#importGo').click();

    const r = await room(page);
    assert.equal(r.stations.length, 20);
    assert.deepEqual(r.stations.slice(0, 6), before.stations, 'the room\'s own stations stay first');
    assert.deepEqual(r.stations.slice(6).map((s) => s.answer), ['2', '4', '6', '10', '12', '14', '18', '20', '22', '24', '26', '28', '30', '32']);
    assert.equal(await page.evaluate(() => ED.st.open), 6, 'the first new station is open');
    assert.equal(await page.locator('#addBtn').isDisabled(), true);
    assert.equal(await toast(page), 'נוספו 14 תחנות מהקובץ. 4 שורות טובות נשארו בחוץ, כי בחדר אפשר עד 20 תחנות (שורות 18, 19, 20, 21). 2 שורות עם בעיה לא נוספו.');
    await draftStations(20);
    await btn(page, 'ביטול הייבוא').click();
    await toastSays(page, /^הייבוא בוטל/);
    assert.deepEqual(await room(page), before);
  });
});

test('a file that cannot be read shows one sentence and changes nothing', async () => {
  await resetProgram(host, null);
  const M = await (async () => {
    const page = await browser.newPage();
    await page.goto(`${host.url}/`);
    const m = await page.evaluate(() => ED.SHEET.MSG);
    await page.goto('about:blank');
    await page.close();
    return m;
  })();
  const cases = [
    ['huge.csv', Buffer.alloc(2 * 1024 * 1024 + 1, 0x41), M.huge],
    ['empty.csv', Buffer.alloc(0), M.empty],
    ['locked.xlsx', Buffer.concat([Buffer.from([0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1]), Buffer.alloc(512)]), M.locked],
    ['broken.xlsx', Buffer.from('PK\x03\x04 broken'), M.broken],
  ];
  await openEditor({ browser, host }, async ({ page, calls }) => {
    const before = await room(page);
    // The load's own autosave, sent and seen, before counting.
    await until(page, () => ED.st.saveTimer === 0, undefined, 'the load\'s own autosave');
    await seenAll(page, host);
    const drafts = calls.filter((c) => c.route === '/api/draft').length;
    await openImport(page);
    for (const [name, bytes, message] of cases) {
      await choose(page, file(name, bytes));
      assert.equal(await toastSays(page, message), message, name);
      assert.match(await page.locator('#toast').getAttribute('class'), /\bbad\b/);
      assert.equal(await page.locator('#importView').textContent(), '', 'no preview');
      await page.evaluate(() => ED.hideToast());
    }
    // An autosave that any of them had started would be pending or seen by now.
    await until(page, () => ED.st.saveTimer === 0, undefined, 'no pending autosave');
    await seenAll(page, host);
    assert.deepEqual(await room(page), before);
    assert.equal(calls.filter((c) => c.route === '/api/draft').length, drafts, 'nothing was autosaved');
  });
});

test('the import dialog and its preview fit a phone-wide window, with no serious accessibility finding', async () => {
  await resetProgram(host, null);
  const rows = [['שאלה', 'תשובה'], ['שאלה ארוכה מאוד שממשיכה וממשיכה עוד ועוד ועוד כדי לראות שהיא נחתכת יפה בשורה אחת', '1'], ['', '']];
  rows.push(['שאלה בלי תשובה', '']);
  await openEditor({ browser, host, viewport: { width: 390, height: 844 } }, async ({ page }) => {
    await openImport(page);
    await choose(page, file('narrow.csv', '\ufeff' + rows.map((r) => r.join(',')).join('\n')));
    await page.locator('#importGo').waitFor();
    const overflow = await page.locator('#importDlg .dlg').evaluate((d) => d.scrollWidth - d.clientWidth);
    assert.ok(overflow <= 0, `the dialog is ${overflow}px too wide`);
    await settle(page);
    await page.screenshot({ path: path.join(shotDir('editor-import'), 'rows-390.png') });
    assert.deepEqual(await axeFindings(page, 'the import preview'), []);
  });
});
