// The game page's pattern lock (a line through 3 x 3 dots) and word lock (a letter wheel per
// letter), in headless Chromium against the real program: each opened by mouse, by touch (a finger
// drawing the line, tapping and swiping the wheels) and by keyboard alone, a wrong combination
// refused first, the reveal setting both, axe-core clean, and screenshots at a laptop's and two
// phones' sizes, in colour and in greyscale.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { useProgram, settle, shotDir, axeFindings, until } from '../fixture/index.mjs';

const app = useProgram();
let host;
let browser;
let enginePage;
before(async () => {
  await app.ready();
  ({ host, browser } = app);
  enginePage = await app.engine();
});

// The sample room's first two stations opened by a line 1-2-3-6-9 and by the word שלום.
async function lockGame() {
  const req = await enginePage.evaluate(() => {
    const room = EZ.sample();
    Object.assign(room.stations[0], { lock: 'pattern', combo: '12369' });
    Object.assign(room.stations[1], { lock: 'word', answer: 'שלום' });
    const kit = EZ.build(room);
    return { kit, game: EZ.game(kit), options: {} };
  });
  assert.deepEqual(req.kit.stations.slice(0, 2).map((s) => s.problem), ['', '']);
  const res = await host.api('/api/play', req);
  assert.equal(res.status, 200, res.text);
  return `${host.url}${res.json.url}`;
}

async function open(url, { viewport = { width: 1366, height: 768 }, touch = false } = {}) {
  const context = await browser.newContext({ viewport, deviceScaleFactor: 1, hasTouch: touch, isMobile: touch });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(url);
  await page.locator('.screen--start .btn.gold').click();
  return { context, page, errors };
}

const msg = (page) => page.locator('.msg').textContent();
const dotButton = (page, k) => page.locator(`.pp-dot[data-dot="${k}"]`);
// The line on the dots, in its order, as the dots' names say it ("נקודה 6, מקום 4 בקו").
const line = (page) => page.locator('.pp-dot.on').evaluateAll((dots) => dots
  .map((d) => [Number(/מקום (\d)/.exec(d.getAttribute('aria-label'))[1]), d.dataset.dot])
  .sort((a, b) => a[0] - b[0]).map((p) => p[1]).join(''));
const letters = (page) => page.getByRole('spinbutton').evaluateAll((w) => w.map((x) => x.getAttribute('aria-valuetext')).join(''));

async function check(page) {
  await page.getByRole('button', { name: 'בדיקה ✓' }).click();
}

async function refused(page, where) {
  await check(page);
  assert.equal(await msg(page), 'לא נכון. נסו שוב!', where);
  assert.equal(await page.locator('.overlay').isVisible(), false, where);
}

async function solved(page, where) {
  await check(page);
  await page.locator('.overlay').waitFor();
  assert.equal(await page.locator('.ov-title').textContent(), 'נכון! כל הכבוד!', where);
  await page.locator('.ov-actions .btn').click();
  await page.locator('.overlay').waitFor({ state: 'hidden' });
}

async function centres(page, dots) {
  // a touch outside the window reaches nothing: the whole field in view first
  await page.locator('.pp-field').evaluate((e) => e.scrollIntoView({ block: 'center' }));
  const out = [];
  for (const k of dots) {
    const b = await dotButton(page, k).boundingBox();
    out.push([b.x + b.width / 2, b.y + b.height / 2]);
  }
  return out;
}

// The points of a hand's line through the given points, six steps between each two.
function stroke(points) {
  const out = [points[0]];
  for (let i = 1; i < points.length; i++) {
    const [x0, y0] = points[i - 1];
    const [x1, y1] = points[i];
    for (let s = 1; s <= 6; s++) out.push([x0 + ((x1 - x0) * s) / 6, y0 + ((y1 - y0) * s) / 6]);
  }
  return out;
}

async function mouseLine(page, dots) {
  const points = stroke(await centres(page, dots));
  await page.mouse.move(...points[0]);
  await page.mouse.down();
  for (const p of points.slice(1)) await page.mouse.move(...p);
  await page.mouse.up();
}

// A finger on the screen, through the browser's own touch input.
async function fingerLine(cdp, points) {
  const at = ([x, y]) => ({ x: Math.round(x), y: Math.round(y) });
  const all = stroke(points);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [at(all[0])] });
  for (const p of all.slice(1)) await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [at(p)] });
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

async function shots(page, dir, name) {
  await settle(page);
  await page.screenshot({ path: path.join(dir, `${name}.png`) });
  await page.addStyleTag({ content: 'html.grey-shot { filter: grayscale(1); }' });
  await page.evaluate(() => document.documentElement.classList.add('grey-shot'));
  await page.screenshot({ path: path.join(dir, `${name}-grey.png`) });
  await page.evaluate(() => document.documentElement.classList.remove('grey-shot'));
}

test('by mouse: a line dragged through the dots and wheels turned by their buttons, each wrong first', async () => {
  const { context, page, errors } = await open(await lockGame());
  const dir = shotDir('game-pattern-word');
  try {
    const pad = page.getByRole('group', { name: 'מנעול תבנית' });
    await pad.waitFor();
    assert.equal(await page.locator('.field').count(), 0, 'the lock stands in place of the typed field');
    await check(page);
    assert.equal(await msg(page), 'עוד לא בחרתם כלום.');
    await mouseLine(page, [1, 3, 6]); // over 2, taken on the way
    assert.equal(await line(page), '1236');
    await refused(page, 'a line one dot short');
    // a new press starts a new line
    await mouseLine(page, [1, 3, 9]);
    assert.equal(await line(page), '12369');
    assert.equal(await pad.getByRole('button', { name: 'נקודה 9, מקום 5 בקו' }).getAttribute('aria-pressed'), 'true');
    await shots(page, dir, 'pattern-1366');
    assert.deepEqual(await axeFindings(page, 'pattern'), []);
    await solved(page, 'pattern');

    const word = page.getByRole('group', { name: 'מנעול מילה' });
    assert.equal(await word.getByRole('spinbutton').count(), 4);
    assert.equal(await letters(page), 'אאאא');
    await refused(page, 'the wheels as they start');
    const turn = async (i, dir, times) => {
      const btn = word.locator('.wheel').nth(i).locator(dir > 0 ? '.wheel-btn.up' : '.wheel-btn.down');
      for (let k = 0; k < times; k++) await btn.click();
    };
    await turn(0, -1, 2); // א, ת, ש
    await turn(1, 1, 11); // ל
    await turn(2, 1, 5); // ו
    await turn(3, 1, 12); // מ, the wheel's ם
    assert.equal(await letters(page), 'שלומ');
    // the first letter's wheel stands on the right, as the word reads
    const xs = await word.getByRole('spinbutton').evaluateAll((w) => w.map((x) => x.getBoundingClientRect().x));
    assert.ok(xs[0] > xs[1] && xs[1] > xs[2] && xs[2] > xs[3], `wheels at ${xs}`);
    await shots(page, dir, 'word-1366');
    assert.deepEqual(await axeFindings(page, 'word'), []);
    await solved(page, 'word');
    assert.equal(await page.locator('.ribbon').textContent(), 'תחנה 3 מתוך 6');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('by touch on a phone: a finger draws the line, taps and swipes turn the wheels, and the reveal sets both', async () => {
  const dir = shotDir('game-pattern-word');
  for (const width of [390, 360]) {
    const { context, page, errors } = await open(await lockGame(), { viewport: { width, height: 780 }, touch: true });
    const cdp = await context.newCDPSession(page);
    try {
      await page.getByRole('group', { name: 'מנעול תבנית' }).waitFor();
      await fingerLine(cdp, await centres(page, [9, 3, 1]));
      assert.equal(await line(page), '96321');
      await refused(page, `${width}: the line backwards`);
      await fingerLine(cdp, await centres(page, [1, 3, 9]));
      assert.equal(await line(page), '12369');
      await shots(page, dir, `pattern-${width}`);
      await solved(page, `${width}: pattern`);

      const wheels = page.locator('.lock--word .wheel');
      await wheels.first().evaluate((e) => e.scrollIntoView({ block: 'center' }));
      // taps: the first wheel down twice to ש
      for (let k = 0; k < 2; k++) await wheels.nth(0).locator('.wheel-btn.down').tap();
      // a swipe up of three steps turns the second wheel three letters on: ד
      const box = await wheels.nth(1).locator('.wheel-window').boundingBox();
      const x = box.x + box.width / 2;
      const y = box.y + box.height / 2;
      await fingerLine(cdp, [[x, y + 45], [x, y + 45 - 3 * 28 - 10]]);
      assert.equal(await letters(page), 'שדאא');
      await refused(page, `${width}: half the word`);
      // a swipe down turns it back, by one letter a step
      await fingerLine(cdp, [[x, y - 40], [x, y - 40 + 2 * 28 + 10]]);
      assert.equal(await letters(page), 'שבאא');

      // the reveal puts the word on the wheels
      const hint = page.locator('.tools .btn').first();
      while (!(await hint.isDisabled())) await hint.tap();
      await page.getByRole('button', { name: '🏳️ גלו לנו את התשובה (+3 דקות)' }).tap();
      assert.equal(await letters(page), 'שלומ');
      await shots(page, dir, `word-${width}`);
      assert.deepEqual(await axeFindings(page, `word ${width}`), []);
      await solved(page, `${width}: word`);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  }
});

test('by keyboard alone: arrows and Enter on the dots, letters typed on the wheels, and a revealed line', async () => {
  const { context, page, errors } = await open(await lockGame());
  const focused = () => page.evaluate(() => document.activeElement?.getAttribute('aria-label') || document.activeElement?.textContent || '');
  const tabTo = async (name) => {
    for (let i = 0; i < 30; i++) {
      if ((await focused()).startsWith(name)) return;
      await page.keyboard.press('Tab');
    }
    assert.fail(`the keyboard never reached "${name}"`);
  };
  // a key of a Hebrew keyboard, as the browser's own input gets it (playwright knows only a US one)
  const cdp = await context.newCDPSession(page);
  const hebrewKey = async (key) => {
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', key, text: key, unmodifiedText: key });
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key });
  };
  // the game hands a station's lock the focus a moment after showing it: keys go there after that
  const landed = (name) => until(page, (n) => document.activeElement?.getAttribute('aria-label') === n, name, `the focus on ${name}`);
  try {
    await page.getByRole('group', { name: 'מנעול תבנית' }).waitFor();
    await landed('נקודה 5');
    // 5, then 6 and 3: a line that is not the lock's
    for (const key of ['Enter', 'ArrowRight', 'Space', 'ArrowUp', 'Enter']) await page.keyboard.press(key);
    assert.equal(await line(page), '563');
    await tabTo('בדיקה');
    await page.keyboard.press('Enter');
    assert.equal(await msg(page), 'לא נכון. נסו שוב!');
    // clear, then 1 (Home), across to 3 over 2, and down to 9 over 6
    await page.getByRole('button', { name: '✕ ניקוי' }).focus();
    await page.keyboard.press('Enter');
    assert.equal(await line(page), '');
    assert.match(await focused(), /^נקודה/, 'the focus goes back to the dots');
    for (const key of ['Home', 'Enter', 'ArrowRight', 'ArrowRight', 'Enter', 'ArrowDown', 'ArrowDown', 'Enter']) await page.keyboard.press(key);
    assert.equal(await line(page), '12369');
    await page.keyboard.press('Backspace');
    assert.equal(await line(page), '1236');
    await page.keyboard.press('Enter');
    assert.equal(await line(page), '12369');
    await tabTo('בדיקה');
    await page.keyboard.press('Enter');
    await page.locator('.overlay').waitFor();
    await page.keyboard.press('Enter');
    await page.locator('.overlay').waitFor({ state: 'hidden' });

    // the word: letters typed (the final ם as מ) move from wheel to wheel; arrows turn and move
    await page.getByRole('group', { name: 'מנעול מילה' }).waitFor();
    await landed('אות 1 מתוך 4');
    for (const letter of 'שלוב') await hebrewKey(letter);
    assert.equal(await letters(page), 'שלוב');
    await tabTo('בדיקה');
    await page.keyboard.press('Enter');
    assert.equal(await msg(page), 'לא נכון. נסו שוב!');
    await page.getByRole('spinbutton', { name: 'אות 3 מתוך 4' }).focus();
    await page.keyboard.press('ArrowLeft'); // to the fourth wheel, on the left
    assert.equal(await focused(), 'אות 4 מתוך 4');
    await hebrewKey('ם');
    assert.equal(await letters(page), 'שלומ');
    await page.keyboard.press('ArrowUp');
    assert.equal(await letters(page), 'שלונ');
    await page.keyboard.press('ArrowDown');
    await tabTo('בדיקה');
    await page.keyboard.press('Enter');
    await page.locator('.overlay').waitFor();
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('the reveal draws the line on the dots', async () => {
  const { context, page, errors } = await open(await lockGame());
  try {
    await page.getByRole('group', { name: 'מנעול תבנית' }).waitFor();
    const hint = page.locator('.tools .btn').first();
    while (!(await hint.isDisabled())) await hint.click();
    await page.getByRole('button', { name: '🏳️ גלו לנו את התשובה (+3 דקות)' }).click();
    assert.equal(await line(page), '12369');
    assert.equal(await page.locator('.pp-dot.first').getAttribute('data-dot'), '1');
    await solved(page, 'revealed pattern');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
