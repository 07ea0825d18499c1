// A room for a whole class, in real Chromium against the real program: station 1's hiding place
// and a place per team in the editor, the class's results board (codes typed or pasted, ranked,
// printed, saved as CSV and kept with the room), and three teams playing one game file one after
// another on one device, whose codes the board then ranks.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { useProgram, EZ, plain, until, caughtUp, openEditor, resetProgram } from '../fixture/index.mjs';

// One program and one browser for the whole file.
const app = useProgram({ settings: { accepted: true } });
let host;
let browser;
before(async () => {
  await app.ready();
  ({ host, browser } = app);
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
  const age = (f) => fs.statSync(path.join(host.dirs.output, f)).mtimeMs;
  const files = fs.readdirSync(host.dirs.output).filter((f) => f.endsWith('.csv')).sort((a, b) => age(a) - age(b));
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
    // The board's codes reach the autosave before the reload.
    const saved = page.waitForResponse((r) => r.url().endsWith('/api/draft') && r.ok());
    await page.evaluate(() => ED.scheduleSave(0));
    await saved;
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

const ANSWERS = ['מכבים', 'פך שמן', 'מודיעין', '89', 'שמן זית', '36'];
const T0 = Date.parse('2031-03-01T09:00:00Z');

// Answers station n on the game page and gives back the success screen's next-envelope line.
async function solve(page, n) {
  await page.locator('.field').fill(ANSWERS[n - 1]);
  await page.locator('.check').click();
  await page.locator('.overlay').waitFor();
  const line = await page.locator('.overlay .next-line').textContent();
  await page.locator('.ov-actions .btn').click();
  await page.locator('.overlay').waitFor({ state: 'hidden' });
  return line;
}

test('three teams play one game file one after another on one device, and the board ranks their codes', async () => {
  await resetProgram(host, { room: classRoom(), id: '' });
  let game;
  let file;
  await openEditor({ browser, host }, async ({ page }) => {
    const req = await page.evaluate(() => ED.req());
    game = req.game;
    const res = await host.api('/api/export', req);
    assert.equal(res.status, 200, res.text);
    file = 'file://' + res.json.path;
  });
  const routes = [0, 1, 2].map((t) => plain(EZ.routeOf(game, t)));
  assert.deepEqual(routes.map((r) => r[0]), [1, 3, 5]);

  const device = await browser.newContext({ viewport: { width: 1366, height: 768 } });
  const page = await device.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.clock.install({ time: T0 });
  await page.clock.pauseAt(T0 + 1000);
  const chooser = () => page.getByRole('group', { name: 'איזו קבוצה אתם?' }).getByRole('button').allTextContents();
  const pick = (t) => page.locator('.team-btn').nth(t).click();
  // Plays the team's route from position `from` to its end and the final word; checks every card.
  async function play(t, from, extra) {
    for (let k = from; k < 6; k++) {
      const n = routes[t][k];
      assert.equal(await page.locator('.ribbon').textContent(), `תחנה ${n} · ${k + 1} מתוך 6`);
      if (extra.hint === k) await page.getByRole('button', { name: /💡 רמז/ }).click();
      if (extra.skip === k) {
        await page.getByRole('button', { name: 'מנהל המשחק' }).click();
        assert.match(await page.locator('.gm-result').textContent(), /^קוד התוצאה עד עכשיו: [2-9A-HJ-NP-Z]{5} [2-9A-HJ-NP-Z]{5}$/);
        await page.getByRole('button', { name: /דילוג על התחנה/ }).click();
        await page.getByRole('button', { name: 'חזרה למשחק' }).click();
        continue;
      }
      const line = await solve(page, n);
      assert.equal(line, EZ.nextLine(game, t, n), `team ${t + 1} after station ${n}`);
      if (k < 5) assert.equal(line, 'המעטפה הבאה: ' + EZ.placeOf(game, t, routes[t][k + 1]));
      await page.clock.fastForward(extra.step);
    }
    if (extra.reveal) await page.getByRole('button', { name: /גלו לנו את המילה/ }).click();
    await page.locator('.field').fill('נס גדול');
    await page.locator('.check').click();
    await page.locator('.screen--win').waitFor();
    const code = (await page.locator('.win-code-value').textContent()).replace(' ', '');
    const time = (await page.locator('.win-team-time').textContent()).trim();
    await page.getByRole('button', { name: 'קבוצה אחרת' }).click();
    return { code, time };
  }

  try {
    await page.goto(file);
    assert.deepEqual(await chooser(), ['●הנמרים אדום', '■קבוצה 2 כחול', '▲האריות צהוב']);
    // the tigers play two stations, and the device is handed over in the middle of their game
    await pick(0);
    assert.equal(await page.locator('.bar-team').textContent(), '●הנמרים אדום');
    await solve(page, 1);
    await solve(page, 2);
    await page.reload();
    await page.getByRole('button', { name: 'קבוצה אחרת' }).click();
    assert.deepEqual(await chooser(), ['●הנמרים אדוםבאמצע המשחק', '■קבוצה 2 כחול', '▲האריות צהוב']);
    assert.equal(await page.locator('.bar-team').isHidden(), true);

    await pick(1);
    const second = await play(1, 0, { step: '03:00', hint: 1 });
    await pick(2);
    const lions = await play(2, 0, { step: '02:00', skip: 3, reveal: true });
    assert.deepEqual(await chooser(), ['●הנמרים אדוםבאמצע המשחק', '■קבוצה 2 כחול✓ סיימה', '▲האריות צהוב✓ סיימה']);
    // the tigers go on where they were
    await pick(0);
    assert.equal(await page.locator('.ribbon').textContent(), 'תחנה 3 · 3 מתוך 6');
    const tigers = await play(0, 2, { step: '00:30' });
    assert.deepEqual(await chooser(), ['●הנמרים אדום✓ סיימה', '■קבוצה 2 כחול✓ סיימה', '▲האריות צהוב✓ סיימה']);
    const kept = await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith('ez:')).map((k) => k.slice(-2)).sort());
    assert.deepEqual(kept, ['#0', '#1', '#2'], "three teams' games, and no team playing now");

    const results = [[0, tigers], [1, second], [2, lions]].map(([t, r]) => ({ t, ...r, read: plain(EZ.readResult(game, r.code)) }));
    assert.deepEqual(results.map((r) => [r.read.team, r.read.hints, r.read.reveals, r.read.skips]), [[0, 0, 0, 0], [1, 1, 0, 0], [2, 0, 1, 1]]);
    results.forEach((r) => assert.equal(ED_clock(r.read.seconds), r.time.replace(/^0/, '')));

    // the teacher types the three codes into the class board at once
    await openEditor({ browser, host }, async ({ page: ed }) => {
      const got = await addCodes(ed, results.map((r) => r.code).join('\n'));
      assert.deepEqual(got.errors, []);
      const NAMES = ['●אדום הנמרים', '■כחול קבוצה 2', '▲צהוב האריות'];
      const ranked = results.slice().sort((a, b) => a.read.seconds - b.read.seconds);
      assert.deepEqual(got.rows, ranked.map((r, i) => [String(i + 1), NAMES[r.t], ED_clock(r.read.seconds), String(r.read.hints), String(r.read.reveals), String(r.read.skips)]));
      await checkBoard(ed, ranked.map((r) => [NAMES[r.t], ED_clock(r.read.seconds), String(r.read.hints), String(r.read.reveals), String(r.read.skips)]));
    });
    assert.deepEqual(errors, []);
  } finally {
    await device.close();
  }
});

// The board's clock: m:ss, h:mm:ss from an hour.
function ED_clock(seconds) {
  const two = (n) => String(n).padStart(2, '0');
  const h = Math.floor(seconds / 3600);
  const m = Math.floor((seconds % 3600) / 60);
  return h ? `${h}:${two(m)}:${two(seconds % 60)}` : `${m}:${two(seconds % 60)}`;
}

test("a team's game kept on the device before each team had its own goes on, and becomes that team's", async () => {
  const kit = EZ.build(classRoom());
  const game = plain(EZ.game(kit));
  const res = await host.api('/api/export', { kit: plain(kit), game, options: {} });
  assert.equal(res.status, 200, res.text);
  const key = 'ez:' + EZ.hash(JSON.stringify(game.stations.map((s) => s.check))) + game.title;
  const old = { at: 2, started: T0 - 60000, penalty: 1, hints: { 2: 1 }, letters: [], done: false, finishedAt: 0, team: 1 };
  const device = await browser.newContext();
  try {
    const page = await device.newPage();
    await page.clock.install({ time: T0 });
    await page.goto('file://' + res.json.path);
    await page.evaluate(([k, v]) => localStorage.setItem(k, v), [key, JSON.stringify(old)]);
    await page.reload();
    assert.equal(await page.locator('.team-line').textContent(), 'הקבוצה: ■קבוצה 2 כחול');
    const store = await page.evaluate(() => Object.fromEntries(Object.keys(localStorage).map((k) => [k, localStorage.getItem(k)])));
    assert.deepEqual(store, { [key + '#1']: JSON.stringify(old), [key + '#now']: '1' });
    await page.getByRole('button', { name: /ממשיכים/ }).click();
    assert.equal(await page.locator('.ribbon').textContent(), 'תחנה 5 · 3 מתוך 6');
  } finally {
    await device.close();
  }
});
