// A room for a whole class, in real Chromium against the real program: station 1's hiding place
// and a place per team in the editor, the class's results board (codes typed or pasted, ranked,
// printed, saved as CSV and kept with the room), and three teams playing one game file one after
// another on one device, whose codes the board then ranks.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startHost, launchBrowser, sleep } from './harness.mjs';
import { EZ, plain } from '../engine/load.mjs';
import { until, caughtUp, openEditor, resetProgram } from './editor-window.mjs';

let browser;
let host;
before(async () => {
  host = await startHost({ settings: { accepted: true } });
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await host?.stop();
});

const room = (page) => page.evaluate(() => JSON.parse(JSON.stringify(ED.st.room)));
const kitOf = (page) => page.evaluate(() => JSON.parse(JSON.stringify(ED.st.kit)));
const hideField = (page) => page.locator('#stations .card.open [data-key="hide"]').first();

// The sample room for three teams.
function classRoom(fields = {}) {
  return { ...plain(EZ.sample()), teams: ['הנמרים', '', 'האריות'], nextCards: true, ...fields };
}

test('station 1 asks for its hiding place once there is a second team, and a station may have a place per team', async () => {
  const r = classRoom();
  r.stations[0].hide = '';
  await resetProgram(host, { room: r, id: '' });
  await openEditor({ browser, host }, async ({ page }) => {
    const card = page.locator('#stations .card').first();
    const label = page.locator('#stations .card.open label[for]').filter({ hasText: 'תחנה 1' });
    assert.equal(await label.textContent(), 'איפה מחביאים את תחנה 1 (למארגן)');
    assert.match(await card.locator('.card-warn').textContent(), /כתבו איפה מחביאים את תחנה 1/);
    assert.equal(await hideField(page).getAttribute('aria-invalid'), 'true');
    assert.equal((await kitOf(page)).problems, 1);

    await hideField(page).fill('מתחת לשטיח');
    await caughtUp(page);
    assert.equal(await card.locator('.card-warn').textContent(), '');
    assert.equal(await hideField(page).getAttribute('aria-invalid'), null);
    await hideField(page).fill('');
    await caughtUp(page);
    assert.equal(await hideField(page).getAttribute('aria-invalid'), 'true', 'emptied again: marked again');

    // one team: station 1 is handed at the start, as always, and nothing is missing
    await page.selectOption('#teams', '1');
    assert.equal(await page.locator('#stations .card.open label[for]').filter({ hasText: 'תחנה 1' }).textContent(), 'איך נותנים את תחנה 1 בהתחלה (למארגן)');
    assert.equal(await hideField(page).getAttribute('aria-invalid'), null);
    assert.equal((await kitOf(page)).problems, 0);
    assert.equal(await page.locator('.places-toggle').count(), 0, 'one team: no place per team');

    // three teams again; the third station gets a place of its own for every team
    await page.selectOption('#teams', '3');
    await hideField(page).fill('מתחת לשטיח');
    await caughtUp(page);
    await page.locator('.card-toggle').nth(2).click();
    await page.getByLabel('מקום אחר לכל קבוצה').check();
    const fields = page.locator('.place-list input');
    assert.equal(await fields.count(), 3);
    assert.deepEqual(await page.locator('.place-list label').allTextContents(), ['●אדום המקום של הנמרים', '■כחול המקום של קבוצה 2', '▲צהוב המקום של האריות']);
    await fields.nth(0).fill('מתחת לכיסא');
    await fields.nth(2).fill('בארון');
    await caughtUp(page);
    assert.deepEqual((await room(page)).stations[2].hides, ['מתחת לכיסא', '', 'בארון']);
    const kit = await kitOf(page);
    assert.deepEqual(kit.teams.map((t) => t.places[2]), ['מתחת לכיסא', 'מאחורי השעון', 'בארון']);
    // after station 2, the teams that go on to station 3 are sent to their own places
    assert.deepEqual([0, 2].map((t) => EZ.nextLine(kit, t, 2)), ['המעטפה הבאה: מתחת לכיסא', 'המעטפה הבאה: בארון']);
    await page.reload();
    await until(page, () => ED.st.room !== null, undefined, 'the room');
    assert.deepEqual((await room(page)).stations[2].hides, ['מתחת לכיסא', '', 'בארון'], 'kept with the room');
    await page.locator('.card-toggle').nth(2).click();
    await page.getByLabel('מקום אחר לכל קבוצה').uncheck();
    assert.equal('hides' in (await room(page)).stations[2], false, 'switched off: one place again');
  });
});

// Adds the codes typed into the board; gives back the table's rows and the error lines.
async function addCodes(page, text) {
  await page.fill('#boardIn', text);
  await page.click('#boardAdd');
  return board(page);
}

async function board(page) {
  return page.evaluate(() => ({
    rows: [...document.querySelectorAll('#boardTable tbody tr')].map((tr) => [...tr.cells].slice(0, 6).map((c) => c.textContent)),
    errors: document.getElementById('boardErr').hidden ? [] : document.getElementById('boardErr').textContent.split('\n'),
    left: document.getElementById('boardIn').value,
  }));
}

// Checks the board against the results it should rank, saves it as CSV and prints it.
async function checkBoard(page, want) {
  const got = await board(page);
  assert.deepEqual(got.rows, want.map((w, i) => [String(i + 1), ...w]));
  await page.click('#boardCsv');
  await until(page, () => /טבלת התוצאות נשמרה/.test(document.getElementById('toast').textContent), undefined, 'the CSV toast');
  const files = fs.readdirSync(host.dirs.output).filter((f) => f.endsWith('.csv')).sort();
  const csv = fs.readFileSync(path.join(host.dirs.output, files.at(-1)), 'utf8');
  assert.equal(files.at(-1).startsWith('הסוד של פך השמן - תוצאות הכיתה'), true, files.at(-1));
  const lines = csv.replace(/^\uFEFF/, '').trim().split('\r\n');
  assert.equal(lines[0], 'מקום,קבוצה,צבע,זמן,רמזים,גילויי תשובה,דילוגים,קוד');
  assert.equal(lines.length, want.length + 1);
  lines.slice(1).forEach((line, i) => {
    const [colour, ...name] = want[i][0].slice(1).split(' ');
    assert.deepEqual(line.split(',').slice(0, 7), [String(i + 1), name.join(' '), colour, ...want[i].slice(1)]);
  });
  // printed alone: only the title and the table show
  await page.evaluate(() => document.body.classList.add('print-board'));
  await page.emulateMedia({ media: 'print' });
  const shown = await page.evaluate(() =>
    [...document.querySelectorAll('body *')].filter((e) => e.checkVisibility() && e.children.length === 0 && e.textContent.trim() && !e.closest('#board')).length,
  );
  assert.equal(shown, 0, 'nothing but the board prints');
  assert.equal(await page.locator('#boardTable').isVisible(), true);
  await page.emulateMedia({ media: 'screen' });
  await page.evaluate(() => document.body.classList.remove('print-board'));
}

test('the class board reads codes typed or pasted, refuses slips and other rooms, ranks by time and is kept with the room', async () => {
  const r = classRoom();
  const kit = EZ.build(r);
  const code = (team, seconds, hints = 0, reveals = 0, skips = 0) => EZ.resultCode(kit, { team, seconds, hints, reveals, skips });
  const lions = code(2, 1500, 2, 1, 0);
  const tigers = code(0, 1740, 0, 0, 1);
  const two = code(1, 1500, 4, 0, 0);
  const slip = lions.slice(0, 4) + (lions[4] === 'A' ? 'B' : 'A') + lions.slice(5);
  const foreign = EZ.resultCode(EZ.build({ ...r, seed: r.seed + 1 }), { team: 1, seconds: 60 });
  await resetProgram(host, { room: r, id: '' });
  await openEditor({ browser, host }, async ({ page }) => {
    assert.equal(await page.locator('#board').isVisible(), true);
    let got = await addCodes(page, `${lions.slice(0, 5).toLowerCase()} ${lions.slice(5)}\n${slip}, ${foreign}\n${tigers} ${two}`);
    assert.deepEqual(got.errors, [
      `${slip}: הקוד לא נכון: אולי נפלה טעות בהקלדה. בדקו אותו שוב`,
      `${foreign}: הקוד הזה שייך לחדר אחר`,
    ]);
    assert.equal(got.left, `${slip}\n${foreign}`, 'the refused codes stay for mending');
    const want = [
      ['▲צהוב האריות', '25:00', '2', '1', '0'],
      ['■כחול קבוצה 2', '25:00', '4', '0', '0'],
      ['●אדום הנמרים', '29:00', '0', '0', '1'],
    ];
    assert.deepEqual(got.rows, want.map((w, i) => [String(i + 1), ...w]));
    assert.deepEqual((await room(page)).results, [lions, tigers, two]);
    got = await addCodes(page, tigers);
    assert.deepEqual(got.errors, [`${tigers}: הקוד הזה כבר בטבלה`]);
    // a team's new result replaces its old one
    got = await addCodes(page, code(0, 1200));
    assert.deepEqual(got.rows.map((row) => row.slice(1, 3)), [['●אדום הנמרים', '20:00'], ['▲צהוב האריות', '25:00'], ['■כחול קבוצה 2', '25:00']]);
    await sleep(400);
    await page.reload();
    await until(page, () => ED.st.room !== null, undefined, 'the room');
    assert.equal((await board(page)).rows.length, 3, 'the board is kept with the room');
    await page.getByRole('button', { name: 'הסרת התוצאה של הנמרים' }).click();
    await checkBoard(page, want.slice(0, 2));
    // one team: no board
    await page.selectOption('#teams', '1');
    assert.equal(await page.locator('#board').isVisible(), false);
  });
});
