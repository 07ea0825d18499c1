// The game page's lock-style answers and accepted alternatives, in headless Chromium against the
// real program: every lock (digit wheels, arrows, colours, multiple choice) solved by mouse and by
// keyboard alone, a wrong combination refused like a wrong typed answer, the reveal setting the
// lock, axe-core clean on each lock, and screenshots at a laptop's and a phone's size.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { useProgram, settle, shotDir, ROOT } from '../fixture/index.mjs';

const AXE = path.join(ROOT, 'node_modules', 'axe-core', 'axe.min.js');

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

// The sample room with a typed answer that has an alternative, then one station of each lock kind:
// arrows ↑ ↑ ↓ ←, colours red green blue, the digits 89 and the first of three options.
const LOCK_ROOM = {
  stations: [
    { alts: ['חשמונאים', ' '] },
    { lock: 'direction', combo: 'uudl' },
    { lock: 'color', combo: 'rgb' },
    { lock: 'number' },
    { lock: 'choice', choices: ['שמן זית', 'מים', 'יין'], right: 0 },
  ],
};

async function lockGame() {
  const req = await enginePage.evaluate((more) => {
    const room = EZ.sample();
    more.stations.forEach((s, i) => Object.assign(room.stations[i], s));
    const kit = EZ.build(room);
    return { kit, game: EZ.game(kit), options: {} };
  }, LOCK_ROOM);
  const res = await host.api('/api/play', req);
  assert.equal(res.status, 200, res.text);
  return { req, url: `${host.url}${res.json.url}` };
}

async function open(url, viewport = { width: 1366, height: 768 }) {
  const context = await browser.newContext({ viewport, deviceScaleFactor: 1 });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(url);
  await page.locator('.screen--start .btn.gold').click();
  return { context, page, errors };
}

// No finding at all inside the answer's form (the lock), and none serious or critical on the page.
async function axe(page, where) {
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.addScriptTag({ path: AXE });
  await settle(page);
  const bad = [];
  for (const [context, any] of [['.answer', true], [undefined, false]]) {
    const result = await page.evaluate((c) => window.axe.run(c || document, { resultTypes: ['violations'] }), context);
    for (const v of result.violations) {
      if (any || v.impact === 'serious' || v.impact === 'critical') {
        bad.push(`${where}: ${v.id} (${v.impact}) at ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
      }
    }
  }
  assert.deepEqual(bad, []);
}

const msg = (page) => page.locator('.msg').textContent();
const ribbon = (page) => page.locator('.ribbon').textContent();
const focused = (page) => page.evaluate(() => document.activeElement?.getAttribute('aria-label') || document.activeElement?.textContent);

// Presses Tab until the focus reaches the control with this name (a keyboard user's only way around).
async function tabTo(page, name, { back = false } = {}) {
  for (let i = 0; i < 20; i++) {
    if ((await focused(page)) === name) return;
    await page.keyboard.press(back ? 'Shift+Tab' : 'Tab');
  }
  assert.fail(`the keyboard never reached "${name}"`);
}

async function next(page) {
  await page.locator('.overlay').waitFor();
  assert.equal(await page.locator('.ov-title').textContent(), 'נכון! כל הכבוד!');
  await page.locator('.ov-actions .btn').click();
  await page.locator('.overlay').waitFor({ state: 'hidden' });
}

async function check(page) {
  await page.getByRole('button', { name: 'בדיקה ✓' }).click();
}

async function refused(page, where) {
  await check(page);
  assert.equal(await msg(page), 'לא נכון. נסו שוב!', where);
  assert.equal(await page.locator('.overlay').isVisible(), false, where);
}

test('each lock is solved by mouse, refuses a wrong combination first, and passes axe', async () => {
  const { url } = await lockGame();
  const { context, page, errors } = await open(url);
  const dir = shotDir('game-locks');
  try {
    // A typed answer opens with an accepted alternative as well.
    assert.equal(await page.locator('.lock').count(), 0);
    await page.locator('.field').fill('חשמונאים');
    await check(page);
    await next(page);

    // Arrows: the pressed sequence shows in boxes; a wrong one is refused, cleared and pressed anew.
    assert.equal(await ribbon(page), 'תחנה 2 מתוך 6');
    const arrows = page.getByRole('group', { name: 'מנעול כיוונים' });
    assert.deepEqual(await arrows.locator('.pad-btn').evaluateAll((b) => b.map((x) => x.getAttribute('aria-label'))),
      ['למעלה', 'למטה', 'ימינה', 'שמאלה']);
    assert.equal(await page.locator('.field').count(), 0, 'the lock stands in place of the typed field');
    await check(page);
    assert.equal(await msg(page), 'עוד לא בחרתם כלום.', 'nothing pressed is not yet an answer');
    for (const a of ['למעלה', 'למעלה', 'למטה', 'ימינה', 'ימינה']) await arrows.getByRole('button', { name: a }).click();
    assert.deepEqual(await page.locator('.seq-box.full').allTextContents(), ['↑', '↑', '↓', '→'], 'no more moves than the lock has');
    await settle(page);
    await page.screenshot({ path: path.join(dir, 'direction-1366.png') });
    await axe(page, 'arrows');
    await refused(page, 'arrows');
    await page.getByRole('button', { name: '✕ ניקוי' }).click();
    assert.equal(await page.locator('.seq-box.full').count(), 0);
    for (const a of ['למעלה', 'למעלה', 'למטה', 'שמאלה']) await arrows.getByRole('button', { name: a }).click();
    await check(page);
    await next(page);

    // Colours: each button carries its name; undo takes back the last one.
    const colors = page.getByRole('group', { name: 'מנעול צבעים' });
    assert.deepEqual(await colors.locator('.pad-btn').allTextContents(), ['אדום', 'כתום', 'צהוב', 'ירוק', 'כחול', 'סגול']);
    for (const c of ['אדום', 'ירוק', 'ירוק']) await colors.getByRole('button', { name: c }).click();
    await settle(page);
    await page.screenshot({ path: path.join(dir, 'color-1366.png') });
    await axe(page, 'colours');
    await refused(page, 'colours');
    await page.getByRole('button', { name: '⌫ מחיקת האחרון' }).click();
    await colors.getByRole('button', { name: 'כחול' }).click();
    assert.deepEqual(await page.locator('.seq-box.full').allTextContents(), ['אדום', 'ירוק', 'כחול']);
    await check(page);
    await next(page);

    // Digit wheels: two wheels for 89, turned by their arrows and by the mouse wheel.
    const wheels = page.getByRole('spinbutton');
    assert.equal(await wheels.count(), 2);
    assert.deepEqual(await wheels.evaluateAll((w) => w.map((x) => x.getAttribute('aria-label'))), ['ספרה 1 מתוך 2', 'ספרה 2 מתוך 2']);
    await page.locator('.wheel').nth(0).locator('.up').click();
    await refused(page, 'wheels at 10');
    await wheels.nth(0).hover();
    for (let i = 0; i < 7; i++) await page.mouse.wheel(0, -100);
    await page.locator('.wheel').nth(1).locator('.down').click();
    await page.waitForFunction(() => [...document.querySelectorAll('[role=spinbutton]')].map((w) => w.getAttribute('aria-valuenow')).join('') === '89');
    await settle(page);
    await page.screenshot({ path: path.join(dir, 'number-1366.png') });
    await axe(page, 'wheels');
    await check(page);
    await next(page);

    // Multiple choice: a radio group of the written options.
    const choice = page.getByRole('group', { name: 'בחרו תשובה אחת' });
    assert.deepEqual(await choice.getByRole('radio').evaluateAll((r) => r.map((x) => x.labels[0].textContent)), ['מים', 'שמן זית', 'יין'],
      'the options in the order mixed from the room\'s seed');
    await check(page);
    assert.equal(await msg(page), 'בחרו אחת מהתשובות.');
    await page.getByText('מים', { exact: true }).click();
    await settle(page);
    await page.screenshot({ path: path.join(dir, 'choice-1366.png') });
    await axe(page, 'choice');
    await refused(page, 'choice');
    await page.getByRole('radio', { name: 'שמן זית' }).check();
    await check(page);
    await next(page);
    assert.equal(await ribbon(page), 'תחנה 6 מתוך 6');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('each lock is solved by keyboard alone', async () => {
  const { url } = await lockGame();
  const { context, page, errors } = await open(url);
  try {
    await page.waitForFunction(() => document.activeElement?.classList.contains('field'));
    await page.keyboard.type('מכבים');
    await page.keyboard.press('Enter');
    await page.locator('.overlay').waitFor();
    await page.keyboard.press('Enter');

    // Arrows: the focus starts on the pad, and the arrow keys press its buttons.
    await page.waitForFunction(() => document.activeElement?.classList.contains('pad-btn'));
    for (const k of ['ArrowUp', 'ArrowUp', 'ArrowDown', 'ArrowLeft']) await page.keyboard.press(k);
    assert.deepEqual(await page.locator('.seq-box.full').allTextContents(), ['↑', '↑', '↓', '←']);
    assert.equal(await page.locator('.lock [aria-live]').textContent(), 'נבחרו 4 מתוך 4: למעלה, למעלה, למטה, שמאלה');
    await tabTo(page, 'בדיקה ✓');
    await page.keyboard.press('Enter');
    await page.locator('.overlay').waitFor();
    await page.keyboard.press('Enter');

    // Colours: Tab to a colour and press it with Enter or Space.
    await page.waitForFunction(() => document.activeElement?.getAttribute('aria-label') === 'אדום');
    await page.keyboard.press('Enter');
    await tabTo(page, 'ירוק');
    await page.keyboard.press('Space');
    await tabTo(page, 'כחול');
    await page.keyboard.press('Enter');
    await tabTo(page, 'בדיקה ✓');
    await page.keyboard.press('Enter');
    await page.locator('.overlay').waitFor();
    await page.keyboard.press('Enter');

    // Wheels: a typed digit sets a wheel and moves on; the arrow keys turn it (0 down is 9).
    await page.waitForFunction(() => document.activeElement?.getAttribute('aria-label') === 'ספרה 1 מתוך 2');
    await page.keyboard.press('8');
    assert.equal(await focused(page), 'ספרה 2 מתוך 2');
    await page.keyboard.press('ArrowDown');
    assert.deepEqual(await page.getByRole('spinbutton').evaluateAll((w) => w.map((x) => x.getAttribute('aria-valuenow'))), ['8', '9']);
    await tabTo(page, 'בדיקה ✓');
    await page.keyboard.press('Enter');
    await page.locator('.overlay').waitFor();
    await page.keyboard.press('Enter');

    // Choice: the arrow keys move through the radio group; a wrong pick is refused.
    await page.waitForFunction(() => document.activeElement?.type === 'radio');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    await tabTo(page, 'בדיקה ✓');
    await page.keyboard.press('Enter');
    assert.equal(await msg(page), 'לא נכון. נסו שוב!');
    await page.keyboard.press('Shift+Tab');
    assert.equal(await page.evaluate(() => document.activeElement.labels[0].textContent), 'יין');
    await page.keyboard.press('ArrowUp');
    await tabTo(page, 'בדיקה ✓');
    await page.keyboard.press('Enter');
    await page.locator('.overlay').waitFor();
    await page.keyboard.press('Enter');
    assert.equal(await ribbon(page), 'תחנה 6 מתוך 6');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('the reveal sets each lock to its combination', async () => {
  const { req, url } = await lockGame();
  const { context, page, errors } = await open(url, { width: 390, height: 844 });
  const dir = shotDir('game-locks');
  const reveal = async () => {
    const hint = page.locator('.tools .btn').first();
    while (!(await hint.isDisabled())) await hint.click();
    await page.getByRole('button', { name: '🏳️ גלו לנו את התשובה (+3 דקות)' }).click();
    assert.equal(await msg(page), 'זו התשובה. לחצו "בדיקה" כדי להמשיך.');
  };
  try {
    await page.locator('.field').fill('מכבים');
    await check(page);
    await next(page);
    const shown = {
      direction: () => page.locator('.seq-box.full').allTextContents(),
      color: () => page.locator('.seq-box.full').allTextContents(),
      number: () => page.getByRole('spinbutton').evaluateAll((w) => w.map((x) => x.getAttribute('aria-valuenow'))),
      choice: () => page.locator('.choice-radio:checked').evaluateAll((r) => r.map((x) => x.labels[0].textContent)),
    };
    const expect = {
      direction: ['↑', '↑', '↓', '←'],
      color: ['אדום', 'ירוק', 'כחול'],
      number: ['8', '9'],
      choice: ['שמן זית'],
    };
    for (const st of req.game.stations.slice(1, 5)) {
      await reveal();
      assert.deepEqual(await shown[st.lock.kind](), expect[st.lock.kind], st.lock.kind);
      await settle(page);
      await page.screenshot({ path: path.join(dir, `${st.lock.kind}-390.png`), fullPage: true });
      await check(page);
      await next(page);
    }
    assert.equal(await ribbon(page), 'תחנה 6 מתוך 6');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('with teams, each team sees a choice in its own order, and its right pick opens the station', async () => {
  const choices = ['ירושלים', 'תל אביב', 'חיפה', 'באר שבע', 'אילת', 'צפת'];
  const req = await enginePage.evaluate((choices) => {
    const room = EZ.sample();
    room.stations = [Object.assign(room.stations[5], { lock: 'choice', choices, right: 0 })];
    room.teams = ['', '', ''];
    const kit = EZ.build(room);
    return { kit, game: EZ.game(kit), options: {} };
  }, choices);
  const res = await host.api('/api/play', req);
  assert.equal(res.status, 200, res.text);
  const seen = [];
  for (let t = 0; t < 3; t++) {
    const context = await browser.newContext({ viewport: { width: 1366, height: 768 } });
    const page = await context.newPage();
    try {
      await page.goto(`${host.url}${res.json.url}`);
      await page.locator('.team-btn').nth(t).click();
      const shown = await page.locator('.choice-text').allTextContents();
      assert.deepEqual(shown, req.kit.teams[t].choices[0], `team ${t + 1}`);
      seen.push(shown.join('|'));
      // a wrong option first (the first one that is not the answer), then the right one
      await page.getByText(shown.find((o) => o !== 'ירושלים'), { exact: true }).click();
      await refused(page, `team ${t + 1}`);
      await page.getByText('ירושלים', { exact: true }).click();
      await check(page);
      await page.locator('.overlay').waitFor();
      assert.equal(await page.locator('.ov-title').textContent(), 'נכון! כל הכבוד!');
    } finally {
      await context.close();
    }
  }
  assert.ok(new Set(seen).size > 1, 'the teams do not all see one order');
});
