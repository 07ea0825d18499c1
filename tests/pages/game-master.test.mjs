// The game master's panel and team games, in headless Chromium against the real program: the
// code, pause and resume, minutes added and taken off, a skipped station, hints and the reveal
// switched off, a restart after its confirmation, every state surviving a reload; and two teams
// playing one exported game file from disk, each along its own route, with no network at all.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { useProgram, until, settle, seenAll, SEEN, shotDir, ROOT } from '../fixture/index.mjs';

const ANSWERS = ['מכבים', 'פך שמן', 'מודיעין', '89', 'שמן זית', '36'];
const AXE = path.join(ROOT, 'node_modules', 'axe-core', 'axe.min.js');
const T0 = Date.parse('2031-03-01T09:00:00Z');
const CODE = '2468';

// One program and one browser for the whole file, and a page of it whose engine builds the kits.
const app = useProgram();
let host;
let browser;
let enginePage;
before(async () => {
  await app.ready();
  ({ host, browser } = app);
  enginePage = await app.engine();
});

async function kitRequest(room) {
  return enginePage.evaluate((room) => {
    const kit = EZ.build(Object.assign(EZ.sample(), room));
    return { kit, game: EZ.game(kit), options: {} };
  }, room);
}

async function playUrl(req) {
  const res = await host.api('/api/play', req);
  assert.equal(res.status, 200, res.text);
  return `${host.url}${res.json.url}`;
}

async function openGame(url, viewport = { width: 1366, height: 768 }) {
  const context = await browser.newContext({ viewport, deviceScaleFactor: 1 });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.clock.install({ time: T0 });
  await page.clock.pauseAt(T0 + 1000);
  await page.goto(url);
  return { context, page, errors };
}

// axe-core needs the page's timers, so the test clock runs meanwhile: only ever on a paused game,
// whose clock stands whatever the time.
async function axe(page, where) {
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.addScriptTag({ path: AXE });
  await settle(page);
  await page.clock.resume();
  const result = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
  await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
  const bad = result.violations
    .filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .map((v) => `${where}: ${v.id} (${v.impact}) at ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  assert.deepEqual(bad, []);
}

const text = (page, sel) => page.locator(sel).first().textContent();
const stored = (page) => page.evaluate(() => {
  const k = Object.keys(localStorage).find((x) => x.startsWith('ez:') && !x.endsWith('#now'));
  return JSON.parse(localStorage.getItem(k));
});

async function start(page) {
  await page.locator('.screen--start .btn.gold').first().click();
}

async function solve(page, value) {
  await page.locator('.field').fill(value);
  await page.locator('.check').click();
  await page.locator('.overlay').waitFor();
  await page.locator('.ov-actions .btn').click();
  await page.locator('.overlay').waitFor({ state: 'hidden' });
}

// Opens the panel, typing the code when the page asks for it.
async function openPanel(page, code = CODE) {
  await page.getByRole('button', { name: 'מנהל המשחק' }).click();
  const field = page.getByLabel('קוד מנהל המשחק');
  if (await field.count()) {
    await field.fill(code);
    await page.keyboard.press('Enter');
  }
  await page.locator('.gm-status').waitFor();
}

const panelButton = (page, name) => page.locator('.ov-card').getByRole('button', { name, exact: true });

test('the game master pauses, adds minutes, skips, switches hints off and restarts, and every state survives a reload', async () => {
  const req = await kitRequest({ gm: CODE });
  assert.notEqual(req.game.gm, CODE, 'the game keeps only a hash of the code');
  const url = await playUrl(req);
  const { context, page, errors } = await openGame(url);
  const dir = shotDir('game-master');
  try {
    await start(page);

    // The code comes first; a wrong one opens nothing.
    await page.getByRole('button', { name: 'מנהל המשחק' }).click();
    assert.equal(await text(page, '.ov-title'), 'מנהל המשחק');
    await until(page, () => document.activeElement?.type === 'password');
    await page.keyboard.type('1111');
    await page.keyboard.press('Enter');
    await page.locator('.ov-body .msg', { hasText: 'הקוד שגוי.' }).waitFor(); // the check is slow on purpose
    assert.equal(await text(page, '.ov-body .msg'), 'הקוד שגוי.');
    assert.equal(await page.locator('.gm-status').count(), 0);
    await page.getByLabel('קוד מנהל המשחק').fill(CODE);
    await page.keyboard.press('Enter');
    assert.equal(await text(page, '.gm-status'), 'תחנה 1 מתוך 6 · נשארו 45:00');
    await settle(page);
    await page.screenshot({ path: path.join(dir, 'panel-1366.png') });

    // Paused: the clock stands, the note shows, the answer takes nothing.
    await panelButton(page, '⏸ עצירת השעון').click();
    assert.equal(await panelButton(page, '▶ המשך השעון').getAttribute('aria-pressed'), 'true');
    await axe(page, 'panel');
    await panelButton(page, 'חזרה למשחק').click();
    assert.equal(await text(page, '.pause-note'), '⏸המשחק בהפסקה');
    assert.equal(await text(page, '.clock-label'), 'בהפסקה');
    await page.clock.fastForward('10:00');
    assert.equal(await text(page, '.clock-time'), '45:00');
    const answered = await page.evaluate((a) => {
      document.querySelector('.field').value = a;
      document.querySelector('.answer').requestSubmit();
      return !document.querySelector('.overlay').hidden;
    }, ANSWERS[0]);
    assert.equal(answered, false, 'no answer while paused');
    assert.equal(await page.locator('.screen--station').evaluate((s) => s.inert), true);
    await settle(page);
    await page.screenshot({ path: path.join(dir, 'paused-1366.png') });
    await axe(page, 'paused');

    // A paused game stays paused when it is opened again, and its start screen says so; the code
    // is asked again, by the start screen's restart as well.
    await page.reload();
    assert.equal(await text(page, '.start-pause'), '⏸המשחק בהפסקה: השעון עומד עד שמנהל המשחק ימשיך אותו.');
    await page.locator('.screen--start').getByRole('button', { name: '↺ התחלה מחדש' }).click();
    assert.equal(await text(page, '.ov-title'), 'מנהל המשחק');
    await page.getByLabel('קוד מנהל המשחק').fill('1357');
    await page.keyboard.press('Enter');
    await page.locator('.ov-body .msg', { hasText: 'הקוד שגוי.' }).waitFor();
    assert.equal(await text(page, '.ov-body .msg'), 'הקוד שגוי.');
    await page.keyboard.press('Escape');
    assert.equal((await stored(page)).started > 0, true, 'a wrong code restarts nothing');
    await start(page);
    assert.equal(await page.locator('.pause-note').isVisible(), true);
    await page.clock.fastForward('05:00');
    assert.equal(await text(page, '.clock-time'), '45:00');
    await openPanel(page);
    await panelButton(page, '▶ המשך השעון').click();
    await page.clock.fastForward('01:00');
    assert.equal(await text(page, '.clock-time'), '44:00');

    // Minutes: +5, +1, −1 (the step buttons are named for screen readers).
    for (const name of ['להוסיף 5 דקות', 'להוסיף דקה', 'להוריד דקה']) await panelButton(page, name).click();
    assert.equal(await text(page, '.gm-minutes'), 'זמן המשחק: 50 דקות');
    assert.equal(await text(page, '.clock-time'), '49:00');

    // Hints off leaves the reveal at once; then the reveal off too.
    await page.getByRole('checkbox', { name: 'רמזים' }).uncheck();
    assert.equal(await page.locator('.screen--station .tools .btn').evaluateAll((b) => b.filter((x) => !x.hidden).map((x) => x.textContent)).then(String),
      '🏳️ גלו לנו את התשובה (+3 דקות)');
    await page.getByRole('checkbox', { name: 'כפתור גילוי התשובה' }).uncheck();

    // Skipping counts as a reveal (3 minutes) and hands out the station's letter.
    await panelButton(page, '⏭ דילוג על התחנה (+3 דקות)').click();
    assert.equal(await text(page, '.gm-status'), 'תחנה 2 מתוך 6 · נשארו 46:00');
    await page.keyboard.press('Escape');
    assert.equal(await text(page, '.ribbon'), 'תחנה 2 מתוך 6');
    assert.equal(await page.locator('.slot.filled').count(), 1);
    assert.equal(await page.locator('.screen--station .tools .btn:visible').count(), 0, 'no hint and no reveal');

    const check = async (where) => {
      assert.equal(await text(page, '.ribbon'), 'תחנה 2 מתוך 6', where);
      assert.equal(await text(page, '.clock-time'), '46:00', where);
      assert.equal(await page.locator('.slot.filled').count(), 1, where);
      assert.equal(await page.locator('.screen--station .tools .btn:visible').count(), 0, where);
      assert.equal(await page.locator('.pause-note').isVisible(), false, where);
    };
    await check('before the reload');
    const rec = await stored(page);
    assert.deepEqual({ at: rec.at, penalty: rec.penalty, extra: rec.extra, held: rec.held >= 15 * 60000, noHints: rec.noHints, noReveal: rec.noReveal, paused: rec.paused },
      { at: 1, penalty: 3, extra: 5, held: true, noHints: true, noReveal: true, paused: undefined });
    await page.reload();
    await start(page);
    await check('after the reload');

    // Hints back on, then the restart: "no" goes back to the panel, "yes" starts afresh.
    await openPanel(page);
    await page.getByRole('checkbox', { name: 'רמזים' }).check();
    assert.equal(await page.locator('.screen--station .tools .btn:visible').count(), 1);
    await panelButton(page, '↺ התחלה מחדש').click();
    assert.equal(await text(page, '.ov-title'), 'להתחיל מחדש?');
    await page.getByRole('button', { name: 'לא, חוזרים למשחק' }).click();
    assert.equal(await text(page, '.ov-title'), 'מנהל המשחק');
    assert.equal((await stored(page)).at, 1);
    await panelButton(page, '↺ התחלה מחדש').click();
    await page.getByRole('button', { name: 'כן, להתחיל מחדש' }).click();
    assert.deepEqual(await page.locator('.screen--start .btn').allTextContents(), ['▶ מתחילים!']);
    assert.deepEqual(await stored(page), { at: 0, started: 0, penalty: 0, hints: {}, letters: [], done: false, finishedAt: 0 });
    await page.reload();
    assert.deepEqual(await page.locator('.screen--start .btn').allTextContents(), ['▶ מתחילים!']);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('without a code the panel opens at once; skipping the secret word ends the game; the phone view', async () => {
  const { context, page, errors } = await openGame(await playUrl(await kitRequest({})), { width: 390, height: 844 });
  const dir = shotDir('game-master');
  try {
    await start(page);
    await page.getByRole('button', { name: 'מנהל המשחק' }).click();
    assert.equal(await page.getByLabel('קוד מנהל המשחק').count(), 0);
    await page.locator('.gm-status').waitFor();
    // Taking off more than the game has is refused: the game keeps at least a minute.
    for (let i = 0; i < 8; i++) await panelButton(page, 'להוריד 5 דקות').click();
    assert.equal(await text(page, '.gm-minutes'), 'זמן המשחק: 5 דקות');
    assert.equal(await panelButton(page, 'להוריד 5 דקות').isDisabled(), true);
    for (let i = 0; i < 4; i++) await panelButton(page, 'להוריד דקה').click();
    assert.equal(await text(page, '.gm-minutes'), 'זמן המשחק: 1 דקה');
    assert.equal(await panelButton(page, 'להוריד דקה').isDisabled(), true);
    for (let i = 0; i < 4; i++) await panelButton(page, 'להוסיף דקה').click();
    assert.equal(await text(page, '.gm-minutes'), 'זמן המשחק: 5 דקות');
    await settle(page);
    await page.screenshot({ path: path.join(dir, 'panel-390.png') });
    await panelButton(page, '⏸ עצירת השעון').click();
    await page.keyboard.press('Escape');
    await settle(page);
    await page.screenshot({ path: path.join(dir, 'paused-390.png') });
    await page.getByRole('button', { name: 'מנהל המשחק' }).click();
    for (let i = 0; i < 6; i++) await panelButton(page, '⏭ דילוג על התחנה (+3 דקות)').click();
    assert.equal(await text(page, '.gm-status'), 'החידה האחרונה · בהפסקה +13:00');
    await panelButton(page, '⏭ דילוג על המילה הסודית (+3 דקות)').click();
    assert.equal(await text(page, '.gm-status'), 'המשחק הסתיים');
    assert.equal(await page.locator('.gm-skip').isDisabled(), true);
    await page.keyboard.press('Escape');
    await page.locator('.screen--win').waitFor();
    assert.deepEqual(await page.locator('.result-value').allTextContents(), ['21:00', '+16:00', '0', 'עם זמן נוסף']);
    assert.equal((await page.locator('.result-caption').allTextContents())[3], 'מתוך 5 דקות');
    assert.equal(await page.locator('.pause-note').isVisible(), false);
    assert.equal((await stored(page)).paused, undefined, 'the end of the game ends the pause');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('two teams play the same game file from disk, each along its own route to its own victory', async () => {
  const req = await kitRequest({ teams: ['האריות', ''], nextCards: true, theme: 'space' });
  const res = await host.api('/api/export', req);
  assert.equal(res.status, 200, res.text);
  const file = pathToFileURL(res.json.path).href;
  const plan = await enginePage.evaluate((g) => [0, 1].map((t) => ({
    route: EZ.routeOf(g, t),
    lines: EZ.routeOf(g, t).map((n) => EZ.nextLine(g, t, n)),
    scramble: Array.from(EZR.show({ show: EZ.showOf(g, t, 1) }).querySelectorAll('.pz-tile')).map((x) => x.textContent),
  })), req.game);
  assert.deepEqual(plan.map((p) => p.route[0]), [1, 4]);
  assert.notDeepEqual(plan[0].scramble, plan[1].scramble, 'the teams draw different scrambles');
  const dir = shotDir('game-master');

  for (const [t, name, colour] of [[0, 'האריות', 'אדום'], [1, 'קבוצה 2', 'כחול']]) {
    const context = await browser.newContext({ viewport: { width: 1366, height: 768 }, deviceScaleFactor: 1 });
    const requests = [];
    context.on('request', (r) => { if (!/^(file|data):/.test(r.url()) && !r.url().includes(SEEN)) requests.push(r.url()); });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.clock.install({ time: T0 });
    await page.clock.pauseAt(T0 + 1000);
    try {
      await page.goto(file);
      // The start screen asks which team plays.
      assert.equal(await text(page, '.teams-title'), 'איזו קבוצה אתם?');
      assert.deepEqual(await page.getByRole('group', { name: 'איזו קבוצה אתם?' }).getByRole('button').allTextContents(), ['●האריות אדום', '■קבוצה 2 כחול']);
      if (t === 1) await page.screenshot({ path: path.join(dir, 'teams-start-1366.png') });
      await page.getByRole('button', { name: `${name} ${colour}`, exact: true }).click();
      const route = plan[t].route;
      for (let k = 0; k < route.length; k++) {
        const n = route[k];
        assert.equal(await text(page, '.ribbon'), `תחנה ${n} · ${k + 1} מתוך 6`, name);
        if (n === 1) assert.deepEqual(await page.locator('.puzzle .pz-tile').allTextContents(), plan[t].scramble, name);
        await page.locator('.field').fill(ANSWERS[n - 1]);
        await page.locator('.check').click();
        await page.locator('.overlay').waitFor();
        // The success screen says where the next envelope waits.
        assert.equal(await page.locator('.next-line').textContent(), plan[t].lines[k], `${name} at station ${n}`);
        if (t === 1 && k === 0) {
          await settle(page);
          await page.screenshot({ path: path.join(dir, 'teams-next-line-1366.png') });
        }
        await page.locator('.ov-actions .btn').click();
        await page.locator('.overlay').waitFor({ state: 'hidden' });
        if (k === 2) {
          await page.reload();
          assert.equal(await text(page, '.team-line'), `הקבוצה: ${'●■'[t]}${name} ${colour}`);
          assert.equal(await text(page, '.bar-team'), `${'●■'[t]}${name} ${colour}`, 'the header names the team');
          await start(page);
        }
      }
      assert.match(plan[t].lines[5], /^זו התחנה האחרונה/);
      await page.clock.fastForward('12:34');
      await page.locator('.field').fill('נס גדול');
      await page.locator('.check').click();
      await page.locator('.screen--win').waitFor();
      assert.equal(await text(page, '.win-team'), `${name} · 12:34`);
      if (t === 1) {
        await settle(page);
        await page.screenshot({ path: path.join(dir, 'teams-victory-1366.png') });
      }
      assert.equal((await stored(page)).team, t);
      await seenAll(page, host);
      assert.deepEqual(requests, []);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  }
});
