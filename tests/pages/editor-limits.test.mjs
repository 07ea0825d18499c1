// The editor knows every limit the program keeps on a kit before anything is sent: a table of rooms
// that go over one limit each (marked at the field or the station, counted by the status line, and
// no output attempted), checked against the program's own refusal of the same kit; a room file with
// over-limit texts opens whole; the minutes field says what the game will use; Hebrew counts; the
// first station's hiding place; the program's notice; the ink-saving box; the icons.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { useProgram, until, caughtUp, toastAfter, toastNow, EZ, plain, sample, withDraft } from '../fixture/index.mjs';

// One program for the whole file; each test opens a fresh editor window on it.
const app = useProgram({ settings: { accepted: true } });
const KIT_ROUTES = ['/api/play', '/api/export', '/api/print', '/api/pdf', '/api/docx'];
const status = (page) => page.locator('#status').textContent();
const btn = (page, name) => page.getByRole('button', { name, exact: true });
const long = (n, letter = 'ש') => letter.repeat(n);
const invalid = (what) => `החדר לא תקין: ${what}`;

const editor = (draft, fn, opts) => app.editor(draft, fn, opts);

// The kit request the editor would send for the room it holds.
const kitRequest = (page) => page.evaluate(() => ({ kit: ED.st.kit, game: EZ.game(ED.st.kit), options: ED.options() }));

// Each case changes the sample room so that it breaks one limit. `field` is the room field that must
// be marked, `station` the index of the station card that must be; `host` is the program's own
// refusal of that kit (for a station, of its kit with the station counted as ready).
const roomCases = [
  { what: 'a title of 81', change: (r) => { r.title = long(81); }, field: 'title', host: invalid('שם החדר ארוך מ-80 תווים') },
  { what: 'players of 81', change: (r) => { r.players = long(81); }, field: 'players', host: invalid('השדה "למי" ארוך מ-80 תווים') },
  { what: 'a story of 2001', change: (r) => { r.story = long(2001); }, field: 'story', host: invalid('סיפור הפתיחה ארוך מ-2000 תווים') },
  { what: 'a goal of 601', change: (r) => { r.goal = long(601); }, field: 'goal', host: invalid('המשימה ארוכה מ-600 תווים') },
  { what: 'a victory message of 601', change: (r) => { r.message = long(601); }, field: 'message', host: invalid('הודעת הניצחון ארוכה מ-600 תווים') },
  { what: 'a final word of 31 letters', change: (r) => { r.finalWord = 'אבגדהוזחטי '.repeat(3) + 'כ'; }, field: 'finalWord', host: invalid('המילה הסודית ארוכה מ-30 אותיות') },
  { what: 'a final clue of 201', change: (r) => { r.finalClue = long(201); }, field: 'finalClue', host: invalid('הרמז למילה הסודית ארוך מ-200 תווים') },
];
const stationCases = [
  { what: 'station 3 titled with 81', change: (r) => { r.stations[2].title = long(81); }, station: 2, host: invalid('שם תחנה 3 ארוך מ-80 תווים') },
  { what: 'a hiding place of 201', change: (r) => { r.stations[1].hide = long(201); }, station: 1, host: invalid('מקום ההחבאה של תחנה 2 ארוך מ-200 תווים') },
  { what: 'a question of 601', change: (r) => { r.stations[5].clue = long(601); }, station: 5, host: invalid('השאלה של תחנה 6 ארוכה מ-600 תווים') },
  { what: 'an answer of 121', change: (r) => { r.stations[5].answer = long(121); }, station: 5, host: invalid('התשובה של תחנה 6 ארוכה מ-120 תווים') },
  { what: 'a hint of 301', change: (r) => { r.stations[1].hints[0] = long(301); }, station: 1, host: invalid('רמז 1 של תחנה 2 ארוך מ-300 תווים') },
  { what: 'a numbers message of 41 words', change: (r) => { r.stations[2].secret = 'א '.repeat(41); }, station: 2, host: invalid('ההודעה של תחנה 3 ארוכה מ-40 מילים') },
];

test('every limit the program keeps is marked in the editor first, and the program names the same one', async () => {
  await editor(null, async ({ page, calls }) => {
    for (const c of [...roomCases, ...stationCases]) {
      const r = sample();
      c.change(r);
      await page.evaluate((room) => ED.setRoom(room, ''), r);

      // marked where it is wrong, and counted by the status line
      if (c.field) {
        const line = page.locator(`#${c.field} ~ .lim`);
        assert.match(await line.textContent(), /^⚠ עד \d+ (תווים|אותיות), ועכשיו יש \d+\. צריך לקצר\.$/, c.what);
        assert.equal(await page.locator(`#${c.field}`).getAttribute('aria-invalid'), 'true', c.what);
        assert.equal(await page.locator('.lim').count(), 1, `${c.what}: only that field`);
        assert.equal(await status(page), `⚠ ${c.host.slice(invalid('').length).replace('הרמז למילה הסודית', 'הרמז למילה')}`, c.what);
      } else {
        const problem = await page.evaluate((i) => EZ.check(ED.st.room.stations[i]), c.station);
        assert.ok(problem, c.what);
        assert.equal(await page.locator(`#stations .card[data-i="${c.station}"] .card-warn`).textContent(), `⚠ ${problem}`, c.what);
        assert.equal(await status(page), '⚠ תחנה אחת עוד לא מוכנה', c.what);
      }
      assert.match(await page.locator('#status').getAttribute('class'), /\bbad\b/);

      // no output is attempted
      await toastAfter(page, () => btn(page, 'הדפסת הערכה').click(), c.field ? /^עוד לא אפשר להפיק את החדר: / : /^תחנה \d+ עוד לא מוכנה: /);
      if (c.field) assert.equal(await page.evaluate(() => document.activeElement.id), c.field, `${c.what}: the field has the focus`);

      // the program, given the same kit, refuses it for the same reason
      const req = await kitRequest(page);
      if (c.station !== undefined) req.kit.problems = 0;
      const res = await app.host.api('/api/print', req);
      assert.equal(res.status, 400, c.what);
      assert.equal(res.text, `${c.host}\n`, c.what);
    }
    assert.deepEqual(calls.filter((x) => KIT_ROUTES.includes(x.route)), [], 'nothing was sent');
  });
});

test('a room at every limit is ready, and the program takes it', async () => {
  const r = sample();
  Object.assign(r, { title: long(80), players: long(80), story: long(2000), goal: long(600), message: long(600), finalClue: long(200) });
  r.finalWord = 'אבגדהוזחטי '.repeat(3); // 30 letters
  r.stations[0].title = long(80);
  r.stations[1].hide = long(200);
  r.stations[1].hints = [long(300), long(300)];
  r.stations[2].secret = 'א '.repeat(40);
  r.stations[5].clue = ` ${long(600)} `; // the spaces around a text are not counted
  r.stations[5].answer = long(120);
  await editor(withDraft(r), async ({ page }) => {
    assert.equal(await page.locator('.lim').count(), 0);
    assert.match(await status(page), /^✓ 6 תחנות מוכנות · 45 דקות · מילה סודית: /);
    const res = await app.host.api('/api/print', await kitRequest(page));
    assert.equal(res.status, 200, res.text);
  });
});

test('a pasted phrase is never cut, and a room file with over-limit texts opens whole, marked', async () => {
  const r = sample();
  r.story = 'סיפור ארוך מאוד. '.repeat(150); // 2550 characters
  r.stations[3].title = 'כותרת שאין לה סוף '.repeat(6).trim();
  r.stations = r.stations.concat(Array.from({ length: 19 }, () => plain(EZ.sample()).stations[5])); // 25 in all
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'riddlehall-limits-')), 'long.json');
  fs.writeFileSync(file, JSON.stringify({ program: 'Riddlehall', room: r }));
  await editor(null, async ({ page }) => {
    // typing and pasting past a limit: the whole text stays, the field says so
    const phrase = 'חדר הבריחה הגדול של כיתה ה׳ ביום שישי בבוקר אחרי ההפסקה הגדולה בחצר';
    await page.locator('#title').fill(phrase + ' ' + phrase);
    await caughtUp(page);
    assert.equal(await page.inputValue('#title'), phrase + ' ' + phrase);
    assert.equal(await page.evaluate(() => ED.st.room.title.length), phrase.length * 2 + 1);
    assert.equal(await page.locator('#title ~ .lim').textContent(), `⚠ עד 80 תווים, ועכשיו יש ${phrase.length * 2 + 1}. צריך לקצר.`);
    await page.locator('#title').fill(phrase);
    await caughtUp(page);
    assert.equal(await page.locator('.lim').count(), 0, 'the mark goes once the text is short enough');
    assert.equal(await page.locator('#title').getAttribute('aria-invalid'), null);

    const [chooser] = await Promise.all([
      page.waitForEvent('filechooser'),
      page.evaluate(() => document.getElementById('fileInput').click()),
    ]);
    await chooser.setFiles(file);
    await until(page, () => ED.st.room.story.length > 2000, undefined, 'the room file to open');
    assert.equal(await page.inputValue('#story'), r.story, 'the story opens whole');
    assert.equal(await page.locator('#story ~ .lim').textContent(), `⚠ עד 2000 תווים, ועכשיו יש ${r.story.trim().length}. צריך לקצר.`);
    assert.equal(await page.evaluate(() => ED.st.room.stations[3].title), r.stations[3].title);
    assert.equal(await page.locator('#stations .card[data-i="3"] .card-warn').textContent(), '⚠ כותרת התחנה ארוכה מ-80 תווים');
    assert.equal(await status(page), '⚠ תחנה אחת עוד לא מוכנה · סיפור הפתיחה ארוך מ-2000 תווים');
    assert.equal(await page.locator('#stations .card').count(), 20);
    assert.equal(await toastNow(page), 'החדר נפתח עם 20 התחנות הראשונות שבקובץ (5 תחנות נשארו בחוץ). כדי לשמור אותו אצלכם, לחצו על "שמירה".');

    // in the open card, the field over its limit is marked too
    await page.locator('#stations .card[data-i="3"] .card-toggle').click();
    const titleField = page.locator('#stations .card.open').getByLabel('כותרת התחנה', { exact: true });
    assert.equal(await titleField.inputValue(), r.stations[3].title);
    assert.equal(await titleField.getAttribute('aria-invalid'), 'true');
    await titleField.fill('כותרת קצרה');
    await caughtUp(page);
    assert.equal(await page.locator('#stations .card.open .lim').count(), 0);
    assert.equal(await status(page), '⚠ סיפור הפתיחה ארוך מ-2000 תווים');
  });
});

test('the minutes field says what the game will use when it is not what was typed', async () => {
  await editor(null, async ({ page }) => {
    const cases = [
      ['500', 'אפשר עד 180 דקות, ולכן המשחק יהיה 180 דקות.', 180],
      ['3', 'צריך לפחות 5 דקות, ולכן המשחק יהיה 5 דקות.', 5],
      ['', 'בלי זמן, המשחק יהיה 45 דקות.', 45],
      ['7.5', 'המשחק יהיה 8 דקות.', 8],
      ['60', null, 60],
      ['180', null, 180],
    ];
    for (const [typed, note, used] of cases) {
      await page.locator('#minutes').fill(typed);
      await caughtUp(page);
      const line = page.locator('#minutes ~ .fix');
      if (note) assert.equal(await line.textContent(), note, typed);
      else assert.equal(await line.count(), 0, typed);
      assert.equal(await page.evaluate(() => ED.st.kit.minutes), used, typed);
      assert.match(await status(page), new RegExp(` · ${used} דקות`), typed);
    }
  });
});

test('counts read in Hebrew: one station, two stations', async () => {
  const one = { ...sample(), finalWord: '', stations: [sample().stations[5]] };
  await editor(withDraft(one), async ({ page }) => {
    assert.equal(await status(page), '✓ תחנה אחת מוכנה · 45 דקות');
    await page.evaluate(() => {
      const r = JSON.parse(JSON.stringify(ED.st.room));
      r.stations.push(ED.blankStation('question'), ED.blankStation('atbash'));
      ED.setRoom(r, '');
    });
    assert.equal(await status(page), '⚠ 2 תחנות עוד לא מוכנות');
    await page.evaluate(() => {
      const r = JSON.parse(JSON.stringify(ED.st.room));
      r.stations = [r.stations[0], r.stations[0]];
      r.title = 'ש'.repeat(81);
      r.goal = 'ש'.repeat(601);
      ED.setRoom(r, '');
    });
    assert.equal(await status(page), '⚠ 2 שדות ארוכים מדי');
  });
});

test("station 1's hiding place asks how it is given at the start, as the guide says", async () => {
  await editor(null, async ({ page }) => {
    const open = page.locator('#stations .card.open');
    const hide = open.getByLabel('איך נותנים את תחנה 1 בהתחלה (למארגן)', { exact: true });
    assert.equal(await hide.inputValue(), 'מתחת לשטיח');
    const note = await page.locator(`#${await hide.getAttribute('aria-describedby')}`).textContent();
    assert.equal(note, 'את תחנה 1 לא מחביאים: המשתתפים מקבלים אותה בהתחלה, יחד עם דף הפתיחה.');
    // the guide shows station 1's text in brackets after "נותנים בהתחלה"; other stations are hidden
    await page.locator('#stations .card[data-i="1"] .card-toggle').click();
    assert.equal(await open.getByLabel('איפה מחביאים את התחנה הזו (למארגן)', { exact: true }).inputValue(), 'בתוך הספר הכי גבוה במדף');
    // moved up to first place, a station takes the first station's question
    await page.locator('#stations .card[data-i="1"] .tool.up').click();
    assert.equal(await open.getByLabel('איך נותנים את תחנה 1 בהתחלה (למארגן)', { exact: true }).inputValue(), 'בתוך הספר הכי גבוה במדף');
  });
});

test("the program's notice shows once, and stays until it is closed", async () => {
  const notice = 'קובץ ההגדרות היה פגום. שמרנו עותק שלו בשם settings.json.bad והתחלנו מחדש.';
  await editor(null, async ({ page }) => {
    // (the window is already open: reload it with a state that carries a notice)
    await page.route('**/api/state', async (route) => {
      const res = await route.fetch();
      const json = await res.json();
      await route.fulfill({ response: res, json: { ...json, notice } });
    });
    await page.reload();
    await until(page, () => ED.st.room !== null, undefined, 'the room');
    assert.equal(await toastNow(page), notice);
    await page.clock.runFor(60000);
    assert.equal(await page.locator('#toast').isVisible(), true, 'still there a minute later');
    await page.getByRole('button', { name: 'סגירת ההודעה' }).click();
    assert.equal(await page.locator('#toast').isVisible(), false);
    // opening the rooms dialog asks for the state again, and shows no notice
    await btn(page, '📂 החדרים שלי').click();
    await page.locator('#roomsDlg').waitFor();
    await page.clock.runFor(500);
    assert.equal(await page.locator('#toast').isVisible(), false);
  }, { clock: true });
  // without a notice, no toast at all
  // (a notice shows as the state arrives, together with the room the window waited for)
  await editor(null, async ({ page }) => {
    assert.equal(await page.locator('#toast').isVisible(), false);
  });
});

test('the ink-saving box: unticked at first, sent as ink, remembered in this browser', async () => {
  await editor(null, async ({ page, calls }) => {
    const ink = page.getByLabel('חסכוני בדיו', { exact: true });
    assert.equal(await ink.isChecked(), false);
    await ink.check();
    const [print] = await Promise.all([page.waitForEvent('popup'), btn(page, 'הדפסת הערכה').click()]);
    await print.close();
    const sentOptions = calls.filter((c) => c.route === '/api/print').map((c) => c.body.options);
    assert.deepEqual(sentOptions, [{ guide: true, pages: true, keys: true, hints: true, labels: true, diploma: true, ink: true }]);
    await page.reload();
    await until(page, () => ED.st.room !== null, undefined, 'the room');
    assert.equal(await ink.isChecked(), true, 'remembered');
    for (const k of ['guide', 'pages', 'keys', 'hints', 'labels', 'diploma']) {
      assert.equal(await page.locator(`#opt-${k}`).isChecked(), true, `${k} keeps its own behaviour`);
    }
    await ink.uncheck();
    await page.reload();
    await until(page, () => ED.st.room !== null, undefined, 'the room');
    assert.equal(await ink.isChecked(), false);
  });
});

test('icons are drawn, not taken from rare characters, and the plus stands on the line of its text', async () => {
  await editor(null, async ({ page }) => {
    const tools = await page.locator('#stations .card[data-i="1"] .tool').evaluateAll((bs) =>
      bs.map((b) => ({ text: b.textContent.trim(), svg: b.querySelectorAll('svg path').length, name: b.getAttribute('aria-label') })));
    assert.deepEqual(tools.map((t) => t.name), ['להזיז למעלה את תחנה 2', 'להזיז למטה את תחנה 2', 'שכפול תחנה 2', 'מחיקת תחנה 2']);
    for (const t of tools) {
      assert.equal(t.text, '', `${t.name}: no character`);
      assert.ok(t.svg > 0, `${t.name}: a drawn icon`);
    }
    const [plus, label] = await page.locator('#addBtn').evaluate((b) => {
      const range = document.createRange();
      const text = [...b.childNodes].find((n) => n.nodeType === 3 && n.textContent.trim());
      range.selectNodeContents(text);
      const r = range.getBoundingClientRect();
      const p = b.querySelector('.plus').getBoundingClientRect();
      return [p.top + p.height / 2, r.top + r.height / 2];
    });
    assert.ok(Math.abs(plus - label) <= 2, `the plus (${plus}) and its text (${label}) share a line`);
  });
});
