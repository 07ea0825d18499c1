// The maze and the jigsaw on the game page, in headless Chromium against the real program: each
// played by mouse, by touch and by keyboard alone; the maze's trace following the one way to the
// exit (and stopping at walls) before the answer is typed or the direction lock set; the jigsaw's
// pieces swapped until the picture is whole; axe-core finding nothing serious; and screenshots of
// the game and the printed pages at a laptop's and phones' sizes, in greyscale too.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { useProgram, settle, shotDir, axeFindings, until, ROOT } from '../fixture/index.mjs';

const app = useProgram();
let host;
let browser;
let enginePage;
before(async () => {
  await app.ready();
  ({ host, browser } = app);
  enginePage = await app.engine();
});

const dir = shotDir('game-maze-jigsaw');

// A room of the given stations (room station members), built by the engine in a page of the program.
async function play(stations, fields = {}) {
  const req = await enginePage.evaluate(
    ([list, more]) => {
      const room = Object.assign(EZ.sample(), { finalWord: '', seed: 4242 }, more);
      room.stations = list.map((s) => Object.assign({ title: '', clue: '', secret: '', answer: '', hints: ['', ''], hide: '' }, s));
      const kit = EZ.build(room);
      return { kit, game: EZ.game(kit), options: { guide: true, pages: true, keys: true, hints: true, labels: true, diploma: true } };
    },
    [stations, fields]
  );
  for (const st of req.kit.stations) assert.equal(st.problem, '', st.title);
  const res = await host.api('/api/play', req);
  assert.equal(res.status, 200, res.text);
  return { req, url: `${host.url}${res.json.url}` };
}

async function open(url, { viewport = { width: 1366, height: 768 }, touch = false } = {}) {
  const context = await browser.newContext({ viewport, deviceScaleFactor: 1, hasTouch: touch });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(url);
  await page.locator('.screen--start .btn.gold').click();
  await page.locator('.screen--station .card').waitFor();
  // the station hands its answer (or lock) the focus a moment after it shows, which may scroll
  await until(page, () => document.activeElement && document.activeElement !== document.body);
  return { context, page, errors };
}

const STEP = { u: [-1, 0, 1], r: [0, 1, 2], d: [1, 0, 4], l: [0, -1, 8] };
const KEY = { u: 'ArrowUp', d: 'ArrowDown', r: 'ArrowRight', l: 'ArrowLeft' };

// The one way of a maze show from its entry to its exit, as cells, by a breadth-first search.
function wayOf(show) {
  const n = show.size;
  const prev = new Map([[show.entry.r * n + show.entry.c, null]]);
  const queue = [[show.entry.r, show.entry.c]];
  while (queue.length) {
    const [r, c] = queue.shift();
    for (const [dr, dc, bit] of Object.values(STEP)) {
      const k = (r + dr) * n + c + dc;
      if (show.open[r][c] & bit && !prev.has(k)) (prev.set(k, r * n + c), queue.push([r + dr, c + dc]));
    }
  }
  const way = [];
  for (let k = show.exit.r * n + show.exit.c; k !== null; k = prev.get(k)) way.unshift([Math.floor(k / n), k % n]);
  return way;
}

const moves = (way) => way.slice(1).map(([r, c], i) => (r < way[i][0] ? 'u' : r > way[i][0] ? 'd' : c > way[i][1] ? 'r' : 'l'));

// Where a maze cell is on the screen.
const cellPoint = (page, [r, c]) =>
  page.evaluate(([r, c]) => {
    const svg = document.querySelector('svg.pz-maze');
    // the whole maze in sight, below the page's fixed header
    const box = svg.getBoundingClientRect();
    if (box.top < 90 || box.bottom > innerHeight) window.scrollBy({ top: box.top - 90, behavior: 'instant' });
    const cell = Number(svg.dataset.cell);
    const m = Number(svg.dataset.margin);
    const p = svg.createSVGPoint();
    p.x = m + (c + 0.5) * cell;
    p.y = m + (r + 0.5) * cell;
    const q = p.matrixTransform(svg.getScreenCTM());
    return { x: q.x, y: q.y };
  }, [r, c]);

// The trace as drawn: the cells it covers, from the entry.
const traced = (page) =>
  page.evaluate(() => {
    const svg = document.querySelector('svg.pz-maze');
    const cell = Number(svg.dataset.cell);
    const m = Number(svg.dataset.margin);
    return [...svg.querySelectorAll('.mz-cell')].map((r) => [Math.round((Number(r.getAttribute('y')) - m - 0.6) / cell), Math.round((Number(r.getAttribute('x')) - m - 0.6) / cell)]);
  });

const msg = (page) => page.locator('.msg').textContent();

async function solvedNext(page, where) {
  await page.locator('.overlay').waitFor();
  assert.equal(await page.locator('.ov-title').textContent(), 'נכון! כל הכבוד!', where);
  await page.locator('.ov-actions .btn').click();
  await page.locator('.overlay').waitFor({ state: 'hidden' });
}

async function noFindings(page, where) {
  await settle(page);
  assert.deepEqual(await axeFindings(page, where), []);
}

async function typeAnswer(page, answer) {
  await page.getByLabel('התשובה', { exact: true }).fill(answer);
  await page.getByRole('button', { name: 'בדיקה ✓' }).click();
}

// The turning points of a way: its first and last cells and every cell where it changes direction.
function corners(way) {
  const m = moves(way);
  return way.filter((_, i) => i === 0 || i === way.length - 1 || m[i - 1] !== m[i]);
}

test('a letters maze is traced by mouse clicks, a drag and touch taps to its exit, then its answer typed', async () => {
  const { req, url } = await play([
    { type: 'maze', title: 'מבוך בעכבר', answer: 'שמן זית' },
    { type: 'maze', title: 'מבוך בגרירה', answer: 'פך' },
  ]);
  const [one, two] = req.kit.stations.map((s) => s.show);
  const way = wayOf(one);
  const { context, page, errors } = await open(url);
  try {
    // clicks, cell after cell along the way; a click on a cell behind a wall does nothing
    const [r0, c0] = way[0];
    const blocked = Object.values(STEP)
      .filter(([dr, dc, bit]) => !(one.open[r0][c0] & bit) && r0 + dr >= 0 && c0 + dc >= 0 && r0 + dr < one.size && c0 + dc < one.size)
      .map(([dr, dc]) => [r0 + dr, c0 + dc])[0];
    if (blocked) {
      const p = await cellPoint(page, blocked);
      await page.mouse.click(p.x, p.y);
      assert.deepEqual(await traced(page), [way[0]], 'no step through a wall');
    }
    for (const cell of way.slice(1)) {
      const p = await cellPoint(page, cell);
      await page.mouse.click(p.x, p.y);
    }
    assert.deepEqual(await traced(page), way);
    assert.equal(await page.locator('.mz-status').textContent(), 'הגעתם ליציאה!');
    assert.match(await page.locator('.mz-say').textContent(), /הגעתם ליציאה! עכשיו כתבו את האותיות שאספתם בדרך\.$/);
    // a click back on the way cuts the trace there
    const mid = way[Math.floor(way.length / 2)];
    let p = await cellPoint(page, mid);
    await page.mouse.click(p.x, p.y);
    assert.deepEqual(await traced(page), way.slice(0, Math.floor(way.length / 2) + 1));
    await settle(page);
    await page.screenshot({ path: path.join(dir, 'maze-traced-1366.png') });
    await noFindings(page, 'letters maze');
    await typeAnswer(page, 'שמן זית');
    await solvedNext(page, 'letters maze');

    // a drag from the entry through the way
    const way2 = wayOf(two);
    p = await cellPoint(page, way2[0]);
    await page.mouse.move(p.x, p.y);
    await page.mouse.down();
    for (const cell of way2.slice(1)) {
      p = await cellPoint(page, cell);
      await page.mouse.move(p.x, p.y, { steps: 3 });
    }
    await page.mouse.up();
    assert.deepEqual(await traced(page), way2);
    await page.getByRole('button', { name: '↺ מחיקת הדרך' }).click();
    assert.deepEqual(await traced(page), [way2[0]]);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }

  // touch: a tap on each turning point runs the trace down the straight corridor to it
  const phone = await open(url, { viewport: { width: 390, height: 844 }, touch: true });
  try {
    for (const cell of corners(way).slice(1)) {
      const p = await cellPoint(phone.page, cell);
      await phone.page.touchscreen.tap(p.x, p.y);
    }
    assert.deepEqual(await traced(phone.page), way);
    await settle(phone.page);
    await phone.page.screenshot({ path: path.join(dir, 'maze-touch-390.png'), fullPage: true });
    assert.deepEqual(phone.errors, []);
  } finally {
    await phone.context.close();
  }
});

test('a turns maze is traced with the arrow keys, stopping at walls, and its turns open the direction lock', async () => {
  const combo = 'rdrulurd';
  const { req, url } = await play([{ type: 'maze', title: 'מבוך הפניות', lock: 'direction', combo }], { level: 'easy' });
  const show = req.kit.stations[0].show;
  const way = wayOf(show);
  const { context, page, errors } = await open(url);
  try {
    for (let i = 0; i < 12 && !(await page.evaluate(() => document.activeElement?.matches('svg.pz-maze'))); i++) await page.keyboard.press('Shift+Tab');
    assert.ok(await page.evaluate(() => document.activeElement?.matches('svg.pz-maze')), 'the maze takes the focus');
    // a key into a wall is said and goes nowhere
    const shut = Object.keys(STEP).find((s) => !(show.open[way[0][0]][way[0][1]] & STEP[s][2]));
    await page.keyboard.press(KEY[shut]);
    assert.match(await page.locator('.mz-say').textContent(), /^קיר\./);
    assert.deepEqual(await traced(page), [way[0]]);
    for (const m of moves(way)) await page.keyboard.press(KEY[m]);
    assert.deepEqual(await traced(page), way);
    assert.match(await page.locator('.mz-say').textContent(), /הגעתם ליציאה! עכשיו הקישו את החצים של הדרך במנעול\.$/);
    assert.equal(await page.locator('.mz-status').textContent(), 'הגעתם ליציאה!');
    // Backspace takes a step back
    await page.keyboard.press('Backspace');
    assert.deepEqual(await traced(page), way.slice(0, -1));
    await noFindings(page, 'turns maze');
    await page.screenshot({ path: path.join(dir, 'maze-turns-1366.png') });
    // the way's stretches, pressed on the lock's pad
    const names = { u: 'למעלה', d: 'למטה', r: 'ימינה', l: 'שמאלה' };
    const arrows = page.getByRole('group', { name: 'מנעול כיוונים' });
    for (const k of combo) await arrows.getByRole('button', { name: names[k] }).click();
    await page.getByRole('button', { name: 'בדיקה ✓' }).click();
    await solvedNext(page, 'turns maze');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

// The pieces as they lie: at[k] is the piece at place k; whole when every piece is at its place.
const board = (page) => page.locator('.jg-place').evaluateAll((b) => b.map((x) => Number(x.querySelector('svg').dataset.piece)));

// Swaps that put every piece at its place, as pairs of places (selection sort).
function swaps(at) {
  const a = at.slice();
  const out = [];
  for (let k = 0; k < a.length; k++) {
    if (a[k] === k) continue;
    const j = a.indexOf(k);
    out.push([k, j]);
    [a[k], a[j]] = [a[j], a[k]];
  }
  return out;
}

// Each place shows the part of the picture that belongs there: its crop's corner in the picture.
async function whole(page, cols) {
  const crops = await page.locator('.jg-place > svg').evaluateAll((s) => s.map((x) => x.getAttribute('viewBox').split(' ').map(Number)));
  const [, , w, h] = crops[0];
  crops.forEach(([x, y], k) => {
    assert.equal(Math.round(y / h), Math.floor(k / cols), `place ${k} row`);
    assert.equal(Math.round(x / w), cols - 1 - (k % cols), `place ${k} column (rows run from the right)`);
  });
  assert.equal(await page.locator('.jg-board.jg-whole').count(), 1);
}

test('a jigsaw is put together by clicks, drags, touch and keys until the picture is whole, then its answer typed', async () => {
  const { req, url } = await play([
    { type: 'jigsaw', title: 'פאזל בעכבר', answer: 'פך שמן', pieces: 6 },
    { type: 'jigsaw', title: 'פאזל במקלדת', answer: 'מכבים', pieces: 9, art: 'space' },
    { type: 'jigsaw', title: 'פאזל בגרירה', answer: 'נס גדול', pieces: 12, art: 'time' },
  ]);
  const shows = req.kit.stations.map((s) => s.show);
  const { context, page, errors } = await open(url);
  try {
    // clicks: a piece, then another swaps them; the same piece twice puts it down again
    assert.deepEqual(await board(page), shows[0].order, 'the pieces lie in the kit\'s mixed order');
    const places = page.locator('.jg-place');
    await places.nth(0).click();
    assert.equal(await places.nth(0).getAttribute('aria-pressed'), 'true');
    await places.nth(0).click();
    assert.equal(await places.nth(0).getAttribute('aria-pressed'), 'false');
    await settle(page);
    await page.screenshot({ path: path.join(dir, 'jigsaw-mixed-1366.png') });
    await noFindings(page, 'jigsaw');
    for (const [a, b] of swaps(await board(page))) {
      await places.nth(a).click();
      await places.nth(b).click();
    }
    await whole(page, shows[0].cols);
    assert.equal(await page.locator('.jg-say').textContent(), 'התמונה שלמה! קראו מה כתוב עליה, וכתבו את התשובה.');
    assert.equal(await page.locator('.jg-status').textContent(), 'התמונה שלמה! קראו מה כתוב עליה.');
    assert.equal(await msg(page), '', 'the message line is left for the answer');
    await settle(page);
    await page.screenshot({ path: path.join(dir, 'jigsaw-whole-1366.png') });
    await typeAnswer(page, 'פך שמן');
    await solvedNext(page, 'jigsaw by clicks');

    // keys: the arrows go between the places as they stand (a row from the right), Enter and
    // Space pick and swap, and every swap is said
    const cols = shows[1].cols;
    // the station gives its answer field the focus first; then the keys start on the board
    await until(page, () => document.activeElement?.matches('input'));
    await places.nth(0).focus();
    let at = 0;
    const go = async (to) => {
      const [r0, c0] = [Math.floor(at / cols), at % cols];
      const [r1, c1] = [Math.floor(to / cols), to % cols];
      for (let i = r0; i < r1; i++) await page.keyboard.press('ArrowDown');
      for (let i = r0; i > r1; i--) await page.keyboard.press('ArrowUp');
      for (let i = c0; i < c1; i++) await page.keyboard.press('ArrowLeft');
      for (let i = c0; i > c1; i--) await page.keyboard.press('ArrowRight');
      at = to;
      assert.equal(await page.evaluate(() => document.activeElement.dataset.place), String(to));
    };
    let first = true;
    for (const [a, b] of swaps(await board(page))) {
      await go(a);
      await page.keyboard.press(first ? 'Enter' : 'Space');
      await go(b);
      await page.keyboard.press('Enter');
      if (first) assert.match(await page.locator('.jg-say').textContent(), /הוחלפו\.$|^$/);
      first = false;
    }
    await whole(page, cols);
    await typeAnswer(page, 'מכבים');
    await solvedNext(page, 'jigsaw by keys');

    // a drag from one piece onto another swaps them
    for (const [a, b] of swaps(await board(page))) await places.nth(a).dragTo(places.nth(b));
    await whole(page, shows[2].cols);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }

  // touch: tap a piece, tap another
  const phone = await open(url, { viewport: { width: 360, height: 740 }, touch: true });
  try {
    const places = phone.page.locator('.jg-place');
    await settle(phone.page);
    await phone.page.screenshot({ path: path.join(dir, 'jigsaw-touch-360.png'), fullPage: true });
    for (const [a, b] of swaps(await board(phone.page))) {
      await places.nth(a).tap();
      await places.nth(b).tap();
    }
    await whole(phone.page, shows[0].cols);
    assert.deepEqual(phone.errors, []);
  } finally {
    await phone.context.close();
  }
});

test('the printed maze and jigsaw are one drawing each, in black lines, shown at 1366 and in greyscale', async () => {
  const { req } = await play([
    { type: 'maze', title: 'מבוך', answer: 'שמן זית' },
    { type: 'maze', title: 'מבוך פניות', lock: 'direction', combo: 'rdrulurd' },
    { type: 'jigsaw', title: 'פאזל', answer: 'פך שמן', pieces: 12 },
  ], { level: 'hard' });
  req.options.ink = true;
  const res = await host.api('/api/print', req);
  assert.equal(res.status, 200, res.text);
  const context = await browser.newContext({ viewport: { width: 1366, height: 768 } });
  const page = await context.newPage();
  try {
    await page.goto(`${host.url}${res.json.url.replace('&auto=1', '')}`);
    await until(page, () => document.querySelectorAll('.sheet--station').length === 3);
    const drawn = await page.locator('.sheet--station .pz-area').evaluateAll((areas) =>
      areas.map((a) => [a.querySelectorAll(':scope > .pz > svg').length, a.querySelector('svg').getAttribute('class')]));
    assert.deepEqual(drawn, [[1, 'pz-maze'], [1, 'pz-maze'], [1, 'pz-jigsaw']]);
    // the maze's letters, its doors' words and its rule, and the answer across the jigsaw
    const words = (i) => page.locator('.sheet--station').nth(i).locator('svg text').allTextContents();
    const letters = req.kit.stations[0].show.letters.flat().filter(Boolean);
    const first = await words(0);
    assert.deepEqual(first.slice(0, letters.length), letters);
    assert.deepEqual(first.slice(letters.length), ['כניסה', 'יציאה', 'אספו לפי הסדר את האותיות שעל הדרך, מהכניסה עד היציאה.']);
    assert.deepEqual(await words(1), ['כניסה', 'יציאה', 'כל קטע ישר בדרך הוא חץ אחד (↑ ↓ ← →): רשמו את החצים לפי הסדר מהכניסה.']);
    const across = await page.locator('.sheet--station').nth(2).locator('svg.jg-piece text').allTextContents();
    assert.equal(across.length, 12);
    assert.ok(across.every((t) => t === 'פך שמן'), across.join('|'));
    // each drawing fits its sheet's puzzle area
    const fits = await page.locator('.sheet--station').evaluateAll((sheets) =>
      sheets.map((s) => s.querySelector('.pz-area svg').getBoundingClientRect().width <= s.querySelector('.pz-area').getBoundingClientRect().width + 0.5));
    assert.deepEqual(fits, [true, true, true]);
    await page.addStyleTag({ content: 'html { filter: grayscale(1); }' });
    await page.evaluate(() => document.fonts.ready);
    const sheets = page.locator('.sheet--station');
    for (let i = 0; i < 3; i++) await sheets.nth(i).screenshot({ path: path.join(dir, `print-grey-${i + 1}.png`) });
  } finally {
    await context.close();
  }
});

test('the editor paints the maze and the jigsaw as the Word file\'s pictures, at their printed size, not blank', async () => {
  const { host: h } = app;
  await h.api('/api/accept', {});
  await app.editor(undefined, async ({ page }) => {
    const painted = await page.evaluate(async () => {
      const room = Object.assign(EZ.sample(), {
        stations: [
          { type: 'maze', answer: 'שמן זית' },
          { type: 'jigsaw', answer: 'פך שמן', pieces: 12 },
        ],
      });
      const built = EZ.build(room);
      const kit = await ED.FIGURES.withFigures(built);
      const out = [];
      for (const st of kit.stations) {
        const f = st.show.figure;
        const img = new Image();
        img.src = f.png;
        await img.decode();
        const c = document.createElement('canvas');
        c.width = img.width;
        c.height = img.height;
        const g = c.getContext('2d');
        g.drawImage(img, 0, 0);
        const px = g.getImageData(0, 0, c.width, c.height).data;
        let dark = 0;
        for (let i = 0; i < px.length; i += 4) if (px[i] + px[i + 1] + px[i + 2] < 300) dark++;
        const svg = EZR.show(built.stations[out.length]).querySelector('svg');
        out.push({ kind: st.show.kind, mm: f.mm, want: [svg.getAttribute('width'), svg.getAttribute('height')], size: [img.width, img.height], dark: dark / (px.length / 4) });
      }
      return out;
    });
    for (const p of painted) {
      assert.deepEqual(p.mm.map((v) => v + 'mm'), p.want, p.kind);
      assert.ok(Math.abs(p.size[0] - (p.mm[0] / 25.4) * 200) < 2, `${p.kind}: about 200 dpi`);
    }
    // the maze's walls and letters; the jigsaw's night sky behind its picture
    assert.ok(painted[0].dark > 0.03 && painted[0].dark < 0.4, `maze ink ${painted[0].dark}`);
    assert.ok(painted[1].dark > 0.3, `jigsaw ink ${painted[1].dark}`);

    // a jigsaw of the station's own picture (blue above, yellow below) takes it from the store
    const jpeg = fs.readFileSync(path.join(ROOT, 'tests', 'word', 'fixtures', 'picture.jpg'));
    const stored = await h.api('/api/pictures', new Uint8Array(jpeg), { headers: { 'Content-Type': 'image/jpeg' } });
    assert.equal(stored.status, 200, stored.text);
    const colours = await page.evaluate(async (id) => {
      const room = Object.assign(EZ.sample(), { stations: [{ type: 'jigsaw', answer: 'שמש', picture: { id, w: 320, h: 200 } }] });
      const kit = await ED.FIGURES.withFigures(EZ.build(room));
      const img = new Image();
      img.src = kit.stations[0].show.figure.png;
      await img.decode();
      const c = document.createElement('canvas');
      c.width = img.width;
      c.height = img.height;
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      const px = g.getImageData(0, 0, c.width, c.height).data;
      let blue = 0;
      let yellow = 0;
      for (let i = 0; i < px.length; i += 4) {
        if (px[i + 2] > px[i] + 80) blue++;
        if (px[i] > px[i + 2] + 80) yellow++;
      }
      return { blue: blue / (px.length / 4), yellow: yellow / (px.length / 4) };
    }, stored.json.id);
    assert.ok(colours.blue > 0.1 && colours.yellow > 0.1, JSON.stringify(colours));
  });
});
