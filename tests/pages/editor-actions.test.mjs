// How many actions it takes a new organizer, from the program's very first start, to a printed
// kit: from a ready room, and from the import template filled in with 10 stations. Each click, tick,
// typed field and file choice counts as one action; what is typed into the spreadsheet itself does
// not. The counts are reported with the test (goals: 5 from a ready room, 15 from the template).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startHost, launchBrowser, until } from '../fixture/index.mjs';
import { xlsx } from './xlsx.mjs';

// A first start (no settings at all) in a fresh window; print() only records that it was called.
async function firstStart(fn) {
  const host = await startHost();
  const browser = await launchBrowser();
  try {
    const ctx = await browser.newContext({ viewport: { width: 1366, height: 768 }, acceptDownloads: true });
    await ctx.addInitScript(() => {
      window.print = () => {
        window.printed = (window.printed || 0) + 1;
      };
    });
    const page = await ctx.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    await page.goto(`${host.url}/`);
    await until(page, () => ED.st.room !== null && !document.getElementById('aboutDlg').hidden, undefined, 'the terms');
    let actions = 0;
    const act = async (run) => {
      actions++;
      return run();
    };
    await fn({ page, act, host });
    assert.deepEqual(errors, []);
    return actions;
  } finally {
    await browser.close();
    await host.stop();
  }
}

const btn = (page, name) => page.getByRole('button', { name, exact: true });

async function acceptTerms(page, act) {
  await act(() => page.getByLabel('קראתי ואני מסכים/ה לתנאי השימוש').check());
  await act(() => btn(page, 'מתחילים').click());
  await page.locator('#aboutDlg').waitFor({ state: 'hidden' });
}

// Presses "הדפסת הערכה" and waits until the print window has drawn the kit and asked to print it.
async function printKit(page, act, stations) {
  const [print] = await Promise.all([page.waitForEvent('popup'), act(() => btn(page, 'הדפסת הערכה').click())]);
  await print.waitForFunction(() => window.printed === 1, undefined, { timeout: 20000 });
  const sheets = await print.locator('#sheets > .sheet').count();
  assert.ok(sheets > stations, `${sheets} sheets for ${stations} stations`);
  const titles = await page.evaluate(() => ED.st.kit.stations.map((s) => s.title));
  const text = await print.locator('#sheets').textContent();
  for (const t of titles) assert.ok(text.includes(t), `the kit shows "${t}"`);
}

test('from the first start to a printed kit of a ready room', async (t) => {
  const actions = await firstStart(async ({ page, act }) => {
    await acceptTerms(page, act);
    await act(() => btn(page, '✨ חדר חדש').click());
    await act(() => page.locator('.ready-card[data-ready="pesach"]').click());
    await printKit(page, act, 9);
  });
  t.diagnostic(`actions from the first start to a printed ready room: ${actions} (and the browser's own print button)`);
  assert.ok(actions <= 5, `${actions} actions`);
});

test('from the first start to a printed 10-station kit from the import template', async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'riddlehall-actions-'));
  try {
    const actions = await firstStart(async ({ page, act }) => {
      await acceptTerms(page, act);
      await act(() => btn(page, '✨ חדר חדש').click());
      await act(() => page.locator('#newBlank').click());
      await act(() => page.locator('#title').fill('חידון סוף השנה'));
      await act(() => btn(page, '📥 ייבוא תחנות').click());
      const [download] = await Promise.all([page.waitForEvent('download'), act(() => btn(page, '⬇ תבנית לייבוא').click())]);
      const template = path.join(dir, 'template.csv');
      await download.saveAs(template);

      // In the spreadsheet program: the example rows are written over, and the sheet saved as .xlsx.
      const head = fs.readFileSync(template, 'utf8').replace(/^\ufeff/, '').split('\r\n')[0].split(',');
      const col = (name) => head.indexOf(name);
      const rows = [
        ['שאלה', 'כמה זה 7 כפול 8?', '', '56'], ['שאלה', 'מהי בירת ישראל?', '', 'ירושלים'],
        ['אותיות מבולבלות', 'בעל חיים שנובח', 'כלב', ''], ['צופן אתב"ש', '', 'ספר', ''],
        ['צופן מספרים', '', 'מחברת', ''], ['גימטריה', 'מה כותבים על הלוח?', 'גיר', ''],
        ['לוח אותיות נסתרות', '', 'קלמר', ''], ['כתב ראי', '', 'חופש גדול', ''],
        ['שאלה', 'כמה ימים יש בשבוע?', '', '7'], ['', 'מה ההפך של "קר"?', '', 'חם'],
      ].map(([kind, ask, secret, answer], i) => {
        const row = head.map(() => null);
        row[col('סוג')] = kind;
        row[col('שאלה')] = ask;
        row[col('מילה או הודעה סודית')] = secret;
        row[col('תשובה')] = answer;
        row[col('איפה מחביאים')] = i ? `מקום ${i + 1}` : 'ביד, יחד עם דף הפתיחה';
        return row;
      });
      const sheet = path.join(dir, 'התחנות שלי.xlsx');
      fs.writeFileSync(sheet, xlsx([{ name: 'גיליון1', rows: [head, ...rows] }]));

      const [chooser] = await Promise.all([page.waitForEvent('filechooser'), act(() => btn(page, '📂 בחירת קובץ').click())]);
      await act(() => chooser.setFiles(sheet));
      await act(() => page.locator('#importGo').click());
      assert.equal(await page.evaluate(() => ED.st.room.stations.length), 10);
      await printKit(page, act, 10);
    });
    t.diagnostic(`actions from the first start to a printed 10-station kit from the template: ${actions} (and the browser's own print button)`);
    assert.ok(actions <= 15, `${actions} actions`);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
