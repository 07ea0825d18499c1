// The game page, played in headless Chromium against the real program: the whole sample room, a
// reload that resumes, a room without a final word, the time running out, hints and reveals, key
// cards, sounds, stored progress, the stand-alone game file (no network at all) and the pings.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { useProgram, until, seenAll, SEEN } from '../fixture/index.mjs';

const ANSWERS = ['מכבים', 'פך שמן', 'מודיעין', '89', 'שמן זית', '36'];
const ALL_OPTIONS = { guide: true, pages: true, keys: true, hints: true, labels: true, diploma: true };
const T0 = Date.parse('2031-03-01T09:00:00Z');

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

// The sample room with some members replaced, built by the engine of the running program.
async function kitRequest(room = {}) {
  return enginePage.evaluate(({ room, options }) => {
    const kit = EZ.build(Object.assign(EZ.sample(), room));
    return { kit, game: EZ.game(kit), options };
  }, { room, options: ALL_OPTIONS });
}

// Stores the game with /api/play and returns the address of the game page.
async function playUrl(req) {
  const res = await host.api('/api/play', req);
  assert.equal(res.status, 200, res.text);
  return `${host.url}${res.json.url}`;
}

// A fresh browser (own storage) on the game; `clock` pauses the page's time at T0 + 1 s.
async function openGame(url, { clock = false, init } = {}) {
  const context = await browser.newContext({ viewport: { width: 1100, height: 900 } });
  const errors = [];
  const page = await context.newPage();
  page.on('pageerror', (e) => errors.push(e.message));
  if (init) await context.addInitScript(...(Array.isArray(init) ? init : [init]));
  if (clock) {
    await page.clock.install({ time: T0 });
    await page.clock.pauseAt(T0 + 1000);
  }
  await page.goto(url);
  return { context, page, errors };
}

const visible = (page, sel) => page.locator(sel).isVisible();
const text = (page, sel) => page.locator(sel).first().textContent();
const texts = (page, sel) => page.locator(sel).allTextContents();

async function start(page) {
  await page.locator('.screen--start .btn.gold').click();
}

async function answer(page, value) {
  await page.locator('.field').fill(value);
  await page.locator('.check').click();
}

// Answers a station rightly and moves on with the overlay's button.
async function solve(page, value) {
  await answer(page, value);
  await page.locator('.overlay').waitFor();
  await page.locator('.ov-actions .btn').click();
  await page.locator('.overlay').waitFor({ state: 'hidden' });
}

async function stored(page) {
  return page.evaluate(() => {
    const keys = Object.keys(localStorage).filter((k) => k.startsWith('ez:'));
    return keys.length === 1 ? { key: keys[0], value: JSON.parse(localStorage.getItem(keys[0])) } : { keys };
  });
}

test('the sample room plays from the story to the victory, with a wrong answer, hints, a reveal and the final word', async () => {
  const req = await kitRequest();
  const url = await playUrl(req);
  const { context, page, errors } = await openGame(url);
  // Time stands still in this test, so the clock moves only by the penalties.
  await page.clock.setFixedTime(T0);
  try {
    assert.equal(await page.title(), 'הסוד של פך השמן · חדר בריחה');
    assert.equal(await text(page, '.screen--start .card-title'), 'הסוד של פך השמן');
    assert.equal(await text(page, '.screen--start .meta'), 'חדר בריחה · 6 תחנות · 45 דקות');
    assert.equal(await text(page, '.screen--start .story'), req.kit.story);
    assert.equal(await text(page, '.screen--start .goal'), req.kit.goal);
    assert.deepEqual(await texts(page, '.screen--start .btn'), ['▶ מתחילים!']);
    assert.equal(await visible(page, 'header.bar'), false, 'no header on the start screen');
    assert.equal(await visible(page, '.bars'), false);
    // The signature opens the maker's site in a new tab; its last words unfold on hover.
    const sig = page.getByRole('link', { name: 'נבנה על ידי Orvalim. לכל המערכות החינמיות' });
    assert.equal(await sig.getAttribute('target'), '_blank');
    assert.match(await sig.getAttribute('rel'), /noopener/);
    assert.match(await sig.locator('img').getAttribute('src'), /^data:image\/png;base64,/);
    await sig.hover();
    await page.waitForFunction(() => getComputedStyle(document.querySelector('.sig-more')).opacity === '1');

    await start(page);
    assert.equal(await text(page, '.ribbon'), 'תחנה 1 מתוך 6');
    assert.equal(await text(page, '.card-title'), 'מי ניצחו?');
    assert.equal(await text(page, '.type-line'), '🔀 אותיות מבולבלות');
    assert.equal(await text(page, '.clue'), 'המעטים שניצחו את הרבים');
    assert.equal(await page.locator('.puzzle .pz-tile').count(), 5);
    await page.waitForFunction(() => document.activeElement?.classList.contains('field'));
    assert.equal(await page.locator('.field').getAttribute('placeholder'), 'התשובה שלכם');
    assert.equal(await page.getByLabel('התשובה', { exact: true }).count(), 1);
    assert.equal(await text(page, '.clock-time'), '45:00');
    assert.equal(await text(page, '.clock-label'), 'נשארו', 'the clock says it counts down the time left');
    assert.equal(await page.locator('.clock').getAttribute('aria-label'), 'הזמן שנשאר 45:00');
    assert.equal(await page.locator('.slot').count(), 6);
    assert.equal(await page.locator('.slot.filled').count(), 0);
    assert.deepEqual(await page.locator('.pbar').evaluateAll((b) => b.map((x) => x.className)),
      ['pbar current', 'pbar', 'pbar', 'pbar', 'pbar', 'pbar', 'pbar final']);

    // A wrong answer: red line, the card shakes, the text is selected for retyping.
    await answer(page, 'יוונים');
    assert.equal(await text(page, '.msg'), 'לא נכון. נסו שוב!');
    assert.match(await page.locator('.card').getAttribute('class'), /shake/);
    assert.deepEqual(await page.locator('.field').evaluate((f) => [f.selectionStart, f.selectionEnd, f === document.activeElement]), [0, 6, true]);

    // Two hints (+1 minute each), then the reveal (+3 minutes) with the answer in the field.
    const hintBtn = page.locator('.tools .btn').first();
    const revealBtn = page.getByRole('button', { name: '🏳️ גלו לנו את התשובה (+3 דקות)' });
    assert.equal(await hintBtn.textContent(), '💡 רמז (+1 דקה) · נשארו 2');
    assert.equal(await revealBtn.isVisible(), false, 'the reveal waits for the last hint');
    await hintBtn.click();
    assert.deepEqual(await texts(page, '.hint'), ['💡 רמז 1: יהודה היה אחד מהם.']);
    assert.equal(await text(page, '.clock-time'), '44:00');
    await hintBtn.click();
    assert.deepEqual(await texts(page, '.hint .hint-label'), ['💡 רמז 1: ', '💡 רמז 2: ']);
    assert.equal(await text(page, '.hint:nth-child(2) .hint-text'), 'המילה מתחילה באות מ.');
    assert.equal(await hintBtn.textContent(), '💡 רמז (+1 דקה) · נשארו 0');
    assert.equal(await hintBtn.isDisabled(), true);
    await revealBtn.click();
    assert.equal(await page.locator('.field').inputValue(), 'מכבים');
    assert.equal(await text(page, '.msg'), 'זו התשובה. לחצו "בדיקה" כדי להמשיך.');
    assert.match(await page.locator('.msg').getAttribute('class'), /\bok\b/);
    assert.equal(await text(page, '.clock-time'), '40:00', 'two hints and a reveal cost 5 minutes at once');
    await page.locator('.check').click();

    // The solved overlay hands out the station's letter and takes the focus to its button.
    await page.locator('.overlay').waitFor();
    assert.equal(await text(page, '.ov-title'), 'נכון! כל הכבוד!');
    assert.equal(await text(page, '.ov-text'), 'קיבלתם אות סודית:');
    assert.deepEqual(await texts(page, '.tile--prize'), req.game.stations[0].piece);
    await page.waitForFunction(() => document.activeElement?.textContent === 'לתחנה הבאה ←');
    assert.deepEqual(await page.locator('.slot').evaluateAll((s) => s.map((x) => x.textContent)),
      [req.game.stations[0].piece[0], '', '', '', '', '']);
    await page.keyboard.press('Enter');
    await page.locator('.overlay').waitFor({ state: 'hidden' });

    // Station 2: an empty answer does nothing; the overlay closes with Escape as well.
    assert.equal(await text(page, '.ribbon'), 'תחנה 2 מתוך 6');
    await answer(page, '   ');
    assert.equal(await text(page, '.msg'), '');
    await answer(page, ANSWERS[1]);
    await page.locator('.overlay').waitFor();
    await page.keyboard.press('Escape');
    // Station 3: closed by a click on the backdrop.
    assert.equal(await text(page, '.ribbon'), 'תחנה 3 מתוך 6');
    await answer(page, ANSWERS[2]);
    await page.locator('.overlay').waitFor();
    await page.locator('.overlay').click({ position: { x: 5, y: 5 } });
    // Station 4, numeric, closed by the close button.
    assert.equal(await text(page, '.ribbon'), 'תחנה 4 מתוך 6');
    assert.equal(await page.locator('.field').getAttribute('inputmode'), 'numeric');
    await answer(page, ANSWERS[3]);
    await page.getByRole('button', { name: 'סגירה' }).click();
    assert.equal(await text(page, '.ribbon'), 'תחנה 5 מתוך 6');
    assert.equal(await page.locator('.pz-grid').count(), 1);
    await solve(page, ANSWERS[4]);
    // The last station's answer may be typed with a space between the digits.
    await answer(page, '3 6');
    await page.locator('.overlay').waitFor();
    assert.equal(await text(page, '.ov-actions .btn'), 'לחידה האחרונה ←');
    await page.locator('.ov-actions .btn').click();

    // The final word: every letter collected, in the game's own mixed order.
    assert.equal(await text(page, '.ribbon'), 'החידה האחרונה');
    assert.equal(await text(page, '.card-title'), 'המילה הסודית');
    assert.equal(await text(page, '.final-clue'), 'רמז: מה היה שם?');
    assert.deepEqual(await texts(page, '.screen--final .tile'), req.game.final.letters);
    assert.deepEqual((await texts(page, '.slot')).sort(), [...req.game.final.letters].sort());
    assert.deepEqual(await page.locator('.pbar').evaluateAll((b) => b.map((x) => x.className)),
      [...Array(6).fill('pbar solved'), 'pbar final current']);
    for (const wrong of ['', 'גדול נס']) {
      await answer(page, wrong);
      assert.equal(await text(page, '.msg'), 'עוד לא. נסו לסדר אחרת!');
    }
    await answer(page, 'נֵס גָּדוֹל!');

    // Victory: the word in its Hebrew words, and the figures of this game.
    await page.locator('.screen--win').waitFor();
    assert.equal(await text(page, '.card-title'), 'ברחתם!');
    assert.equal(await text(page, '.screen--win .story'), req.kit.message);
    assert.deepEqual(await page.locator('.final-word .tiles').evaluateAll((w) => w.map((x) => x.textContent)), ['נס', 'גדול']);
    // The time taken and the time left add up to the room's minutes, and the time left is the
    // header clock's figure.
    assert.deepEqual(await texts(page, '.result-value'), ['05:00', '40:00', '2', 'בזמן!']);
    assert.deepEqual(await texts(page, '.result-caption'), ['הזמן שלכם, כולל 5 דקות תוספת', 'נשארו בשעון', 'רמזים', 'מתוך 45 דקות']);
    assert.equal(await visible(page, '.bars'), false);
    assert.equal(await text(page, '.clock-time'), '40:00');
    assert.equal(await text(page, '.clock-label'), 'נשארו');
    const rec = (await stored(page)).value;
    assert.equal(rec.done, true);
    assert.equal(rec.at, 6);
    assert.equal(rec.penalty, 5);
    assert.deepEqual(rec.hints, { 0: 2 });
    assert.deepEqual(rec.letters, req.game.stations.flatMap((s) => s.piece));
    assert.equal(rec.finishedAt, T0);

    // "Play again" starts afresh.
    await page.getByRole('button', { name: '↺ לשחק שוב' }).click();
    assert.deepEqual(await texts(page, '.screen--start .btn'), ['▶ מתחילים!']);
    assert.deepEqual((await stored(page)).value, { at: 0, started: 0, penalty: 0, hints: {}, letters: [], done: false, finishedAt: 0 });
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('a reload resumes at the next station with the clock still running from the first start', async () => {
  const url = await playUrl(await kitRequest());
  const { context, page, errors } = await openGame(url, { clock: true });
  try {
    await start(page);
    await solve(page, ANSWERS[0]);
    await solve(page, ANSWERS[1]);
    await page.clock.fastForward('02:00');
    await page.reload();

    assert.deepEqual(await texts(page, '.screen--start .btn'), ['▶ ממשיכים מאיפה שעצרנו', '↺ התחלה מחדש']);
    await start(page);
    assert.equal(await text(page, '.ribbon'), 'תחנה 3 מתוך 6');
    assert.equal(await page.locator('.slot.filled').count(), 2);
    assert.equal(await text(page, '.clock-time'), '43:00');
    await page.clock.fastForward('00:10');
    assert.equal(await text(page, '.clock-time'), '42:50');

    // Starting over asks first, inside the page; "no" (the focused choice), Escape and the
    // backdrop keep the progress.
    await page.reload();
    page.on('dialog', (d) => { errors.push(`a browser dialog: ${d.message()}`); d.dismiss(); });
    const restart = page.getByRole('button', { name: '↺ התחלה מחדש' });
    for (const close of ['no', 'Escape', 'backdrop']) {
      await restart.click();
      await page.locator('.overlay').waitFor();
      assert.equal(await text(page, '.ov-title'), 'להתחיל מחדש?');
      assert.equal(await page.evaluate(() => document.activeElement.textContent), 'לא, חוזרים למשחק');
      if (close === 'no') await page.keyboard.press('Enter');
      else if (close === 'Escape') await page.keyboard.press('Escape');
      else await page.locator('.overlay').click({ position: { x: 5, y: 5 } });
      await page.locator('.overlay').waitFor({ state: 'hidden' });
      assert.equal((await stored(page)).value.at, 2, close);
      assert.deepEqual(await texts(page, '.screen--start .btn'), ['▶ ממשיכים מאיפה שעצרנו', '↺ התחלה מחדש'], close);
    }
    await restart.click();
    await page.getByRole('button', { name: 'כן, להתחיל מחדש' }).click();
    assert.deepEqual(await texts(page, '.screen--start .btn'), ['▶ מתחילים!']);
    assert.equal(await page.evaluate(() => document.activeElement.textContent), '▶ מתחילים!');
    await start(page);
    assert.equal(await text(page, '.ribbon'), 'תחנה 1 מתוך 6');
    assert.equal(await text(page, '.clock-time'), '45:00');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('a room without a final word has no slots and no final bar, and ends after the last station', async () => {
  const req = await kitRequest({ finalWord: '' });
  assert.equal(req.game.final, null);
  const { context, page, errors } = await openGame(await playUrl(req));
  try {
    await start(page);
    assert.equal(await page.locator('.slot').count(), 0);
    assert.equal(await visible(page, '.slots'), false);
    assert.equal(await page.locator('.pbar').count(), 6);
    for (const a of ANSWERS.slice(0, 5)) await solve(page, a);
    await answer(page, ANSWERS[5]);
    await page.locator('.overlay').waitFor();
    assert.equal(await text(page, '.ov-actions .btn'), 'לסיום ←');
    assert.equal(await page.locator('.ov-body .tile').count(), 0, 'no letters to hand out');
    await page.locator('.ov-actions .btn').click();
    await page.locator('.screen--win').waitFor();
    assert.equal(await page.locator('.final-word').count(), 0);
    assert.deepEqual(await texts(page, '.result-caption'), ['הזמן שלכם', 'נשארו בשעון', 'רמזים', 'מתוך 45 דקות']);
    assert.equal((await texts(page, '.result-value'))[3], 'בזמן!');
    // A finished game reopened goes from its start button straight to the victory screen.
    await page.reload();
    assert.deepEqual(await texts(page, '.screen--start .btn'), ['▶ מתחילים!', '↺ התחלה מחדש']);
    await start(page);
    assert.equal(await visible(page, '.screen--win'), true);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('when the time runs out the message shows once, the clock counts the overtime and the victory says so', async () => {
  const req = await kitRequest();
  const { context, page, errors } = await openGame(await playUrl(req), { clock: true });
  try {
    await start(page);
    await page.clock.fastForward('40:30');
    assert.equal(await text(page, '.clock-time'), '04:30');
    assert.match(await page.locator('.clock').getAttribute('class'), /\blow\b/);
    await page.clock.fastForward('04:31');
    await page.locator('.overlay').waitFor();
    assert.equal(await text(page, '.ov-title'), 'הזמן נגמר!');
    assert.equal(await text(page, '.ov-text'), 'אבל אפשר להמשיך ולסיים את החדר. השעון ימשיך לספור את הזמן הנוסף.');
    assert.equal(await text(page, '.clock-time'), '+00:01');
    assert.equal(await text(page, '.clock-label'), 'זמן נוסף');
    await page.getByRole('button', { name: 'ממשיכים!' }).click();
    assert.equal(await visible(page, '.overlay'), false);
    assert.equal(await text(page, '.ribbon'), 'תחנה 1 מתוך 6', 'play goes on');
    await page.clock.fastForward('01:00');
    assert.equal(await visible(page, '.overlay'), false, 'the message shows only once');
    assert.equal(await text(page, '.clock-time'), '+01:01');
    assert.equal((await stored(page)).value.timeout, true);

    // Not again after a reload either; finish with every hint and every reveal.
    await page.reload();
    await start(page);
    await page.clock.fastForward('00:01');
    assert.equal(await visible(page, '.overlay'), false);
    for (let i = 0; i < 6; i++) {
      const hints = req.game.stations[i].hints.length;
      for (let k = 0; k < hints; k++) await page.locator('.tools .btn').first().click();
      await page.getByRole('button', { name: '🏳️ גלו לנו את התשובה (+3 דקות)' }).click();
      assert.equal(await page.locator('.field').inputValue(), ANSWERS[i]);
      await page.locator('.check').click();
      await page.locator('.ov-actions .btn').click();
    }
    await page.getByRole('button', { name: '🏳️ גלו לנו את המילה (+3 דקות)' }).click();
    assert.equal(await page.locator('.field').inputValue(), 'נס גדול');
    await page.locator('.check').click();
    await page.locator('.screen--win').waitFor();
    // 46:02 of play, 11 hints and 7 reveals (21 minutes).
    assert.deepEqual(await texts(page, '.result-value'), ['78:02', '+33:02', '11', 'עם זמן נוסף']);
    assert.deepEqual(await texts(page, '.result-caption'), ['הזמן שלכם, כולל 32 דקות תוספת', 'זמן נוסף', 'רמזים', 'מתוך 45 דקות']);
    assert.equal(await text(page, '.clock-time'), '+33:02');
    assert.doesNotMatch(await page.locator('.clock').getAttribute('class'), /\blow\b/);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('hints, reveals and key cards follow the game record', async (t) => {
  await t.test('a station without hints has a disabled hint button and the reveal at once', async () => {
    const req = await kitRequest();
    req.game.stations[0].hints = [];
    const { context, page } = await openGame(await playUrl(req));
    try {
      await start(page);
      const hintBtn = page.locator('.tools .btn').first();
      assert.equal(await hintBtn.textContent(), '💡 רמז (+1 דקה) · נשארו 0');
      assert.equal(await hintBtn.isDisabled(), true);
      const reveal = page.getByRole('button', { name: '🏳️ גלו לנו את התשובה (+3 דקות)' });
      assert.equal(await reveal.isVisible(), true);
      // Every further press adds three minutes again.
      await reveal.click();
      await reveal.click();
      assert.equal((await stored(page)).value.penalty, 6);
    } finally {
      await context.close();
    }
  });

  for (const { level, inline } of [{ level: 'easy', inline: true }, { level: 'medium', inline: false }]) {
    await t.test(`on level ${level} the cipher station ${inline ? 'shows' : 'does not show'} its key card`, async () => {
      const { context, page } = await openGame(await playUrl(await kitRequest({ level })));
      try {
        await start(page);
        await solve(page, ANSWERS[0]);
        assert.equal(await page.locator('.card .keycard--atbash').count(), inline ? 1 : 0);
        // The keys button offers every card the room needs, in a fixed order.
        await page.getByRole('button', { name: 'מפתחות' }).click();
        assert.equal(await text(page, '.ov-title'), '🗝️ כרטיסי מפתח');
        assert.deepEqual(await page.locator('.ov-body .keycard').evaluateAll((k) => k.map((x) => x.className)),
          ['keycard keycard--atbash', 'keycard keycard--numbers', 'keycard keycard--gematria']);
        assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'סגירה');
        await page.keyboard.press('Escape');
        assert.equal(await text(page, '.ribbon'), 'תחנה 2 מתוך 6', 'closing the cards moves nothing on');
      } finally {
        await context.close();
      }
    });
  }

  await t.test('the full-screen button switches full screen on and off', async () => {
    const { context, page } = await openGame(await playUrl(await kitRequest()));
    try {
      await start(page);
      const full = page.getByRole('button', { name: 'מסך מלא' });
      await full.click();
      await page.waitForFunction(() => document.fullscreenElement === document.documentElement);
      await full.click();
      await page.waitForFunction(() => document.fullscreenElement === null);
    } finally {
      await context.close();
    }
  });

  await t.test('a key card registered with the drawing script is offered after the old ones, and under its station on level easy', async () => {
    const req = await kitRequest({ level: 'easy' });
    req.game.keys = { atbash: true, tally: true, unknown: true };
    req.game.stations[0].key = 'tally';
    // The card registers as a kind's own script would, once the drawing script has set EZR.
    const init = () => {
      Object.defineProperty(globalThis, 'EZR', {
        configurable: true,
        set(v) {
          v.KEYS.tally = () => v.el('div', 'keycard keycard--tally', 'IIII');
          Object.defineProperty(globalThis, 'EZR', { value: v, configurable: true });
        },
      });
    };
    const { context, page, errors } = await openGame(await playUrl(req), { init });
    try {
      await start(page);
      assert.equal(await page.locator('.card .keycard--tally').count(), 1);
      await page.getByRole('button', { name: 'מפתחות' }).click();
      assert.deepEqual(await page.locator('.ov-body .keycard').evaluateAll((k) => k.map((x) => x.className)),
        ['keycard keycard--atbash', 'keycard keycard--tally'], 'a key kind nobody draws is left out');
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });

  await t.test('a room that needs no key card has no keys button', async () => {
    const req = await kitRequest();
    req.game.keys = { atbash: false, numbers: false, gematria: false, grid: true };
    const { context, page } = await openGame(await playUrl(req));
    try {
      await start(page);
      assert.equal(await page.getByRole('button', { name: 'מפתחות' }).count(), 0);
    } finally {
      await context.close();
    }
  });
});

test('a puzzle kind that players handle on screen gets its placed drawing, speaks in the message line and solves the station', async () => {
  const req = await kitRequest();
  const kind = req.game.stations[0].show.kind;
  // A kind's own play script: it marks what it was given and offers two buttons in its drawing.
  const init = (kind) => {
    window.EZP = {
      [kind](box, show, station, api) {
        box.dataset.placed = String(box.isConnected && !!box.querySelector('.pz'));
        box.dataset.kind = show.kind;
        box.dataset.title = station.title;
        const b = (cls, onClick) => {
          const n = document.createElement('button');
          n.type = 'button';
          n.className = cls;
          n.textContent = cls;
          n.addEventListener('click', onClick);
          box.appendChild(n);
        };
        b('play-say', () => api.say('כמעט!'));
        b('play-done', () => api.solved());
      },
    };
  };
  const { context, page, errors } = await openGame(await playUrl(req), { init: [init, kind] });
  try {
    await start(page);
    const puzzle = page.locator('.card .puzzle');
    assert.deepEqual(await puzzle.evaluate((p) => ({ ...p.dataset })),
      { placed: 'true', kind, title: req.game.stations[0].title });
    await page.locator('.play-say').click();
    assert.equal(await text(page, '.msg'), 'כמעט!');
    await page.locator('.play-done').click();
    await page.locator('.overlay').waitFor();
    assert.equal(await text(page, '.ov-title'), 'נכון! כל הכבוד!');
    // A second call, as a double click would make, counts the station once.
    await page.evaluate(() => document.querySelector('.play-done')?.click());
    assert.equal((await stored(page)).value.at, 1);
    await page.locator('.ov-actions .btn').click();
    assert.equal(await text(page, '.ribbon'), 'תחנה 2 מתוך 6');
    // Stations of other kinds draw as before, without the kind's play.
    assert.equal(await page.locator('.play-done').count(), req.game.stations[1].show.kind === kind ? 1 : 0);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('a station taller than the screen opens at its top, with the answer field taking the keys', async () => {
  const sample = await enginePage.evaluate(() => EZ.sample());
  const long = 'שאלה ארוכה מאוד שממלאת את המסך. '.repeat(18);
  sample.stations[0] = { ...sample.stations[0], type: 'question', clue: long, answer: 'אור' };
  const req = await kitRequest({ stations: sample.stations });
  const { context, page, errors } = await openGame(await playUrl(req));
  try {
    await page.setViewportSize({ width: 1366, height: 768 });
    await start(page);
    await until(page, () => document.activeElement?.classList.contains('field'), null, 'the answer field has the focus');
    const view = await page.evaluate(() => ({
      scrolled: window.scrollY,
      tall: document.querySelector('.card--station').getBoundingClientRect().height > window.innerHeight,
      title: document.querySelector('.card--station .card-title').getBoundingClientRect().top >= 0,
    }));
    assert.deepEqual(view, { scrolled: 0, tall: true, title: true });
    // the keys still go to the answer field
    await page.keyboard.type('אור');
    assert.equal(await page.locator('.field').inputValue(), 'אור');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('progress lives under its storage key; unreadable records give a fresh game', async () => {
  const req = await kitRequest();
  const url = await playUrl(req);
  const key = await enginePage.evaluate((g) => 'ez:' + EZ.hash(JSON.stringify(g.stations.map((s) => s.check))) + g.title, req.game);
  const cases = [
    { name: 'a valid record', value: JSON.stringify({ at: 2, started: T0 - 600000, penalty: 1, hints: { 0: 1 }, letters: [req.game.stations[0].piece[0], req.game.stations[1].piece[0], null, null, null, null], done: false, finishedAt: 0 }), resume: 'תחנה 3 מתוך 6', clock: '33:59' },
    { name: 'not JSON', value: '{at:', resume: null },
    { name: 'a station index out of range', value: JSON.stringify({ at: 9, started: 1, penalty: 0, hints: {}, letters: [], done: false, finishedAt: 0 }), resume: null },
    { name: 'a member of the wrong type', value: JSON.stringify({ at: 1, started: '1', penalty: 0, hints: {}, letters: [], done: false, finishedAt: 0 }), resume: null },
  ];
  for (const c of cases) {
    const { context, page } = await openGame(url, {
      clock: true,
      // seeds the record once, before the page first reads it
      init: [([k, v]) => { if (!sessionStorage.getItem('seeded')) { localStorage.setItem(k, v); sessionStorage.setItem('seeded', '1'); } }, [key, c.value]],
    });
    try {
      const buttons = await texts(page, '.screen--start .btn');
      if (c.resume) {
        assert.deepEqual(buttons, ['▶ ממשיכים מאיפה שעצרנו', '↺ התחלה מחדש'], c.name);
        await start(page);
        assert.equal(await text(page, '.ribbon'), c.resume, c.name);
        assert.equal(await text(page, '.clock-time'), c.clock, c.name);
        assert.equal(await page.locator('.slot.filled').count(), 2, c.name);
      } else {
        assert.deepEqual(buttons, ['▶ מתחילים!'], c.name);
        await start(page);
        assert.equal(await text(page, '.ribbon'), 'תחנה 1 מתוך 6', c.name);
        const rec = await stored(page);
        assert.equal(rec.key, key, c.name);
        assert.equal(rec.value.started, T0 + 1000, c.name);
        assert.equal(rec.value.letters.length, 6, c.name);
      }
    } finally {
      await context.close();
    }
  }
});

test('sounds: failure, hint, success and victory tones, and the switch that silences them', async () => {
  // Records every tone the page starts: its frequency and wave.
  const init = () => {
    window.tones = [];
    const AC = window.AudioContext;
    const make = AC.prototype.createOscillator;
    AC.prototype.createOscillator = function () {
      const osc = make.call(this);
      const tone = {};
      const set = osc.frequency.setValueAtTime.bind(osc.frequency);
      osc.frequency.setValueAtTime = (v, at) => { tone.hz = v; return set(v, at); };
      const begin = osc.start.bind(osc);
      osc.start = (at) => { tone.wave = osc.type; window.tones.push(tone); return begin(at); };
      return osc;
    };
  };
  const req = await kitRequest({ finalWord: '', stations: [question('שאלה', 'כן')] });
  const { context, page } = await openGame(await playUrl(req), { init });
  const take = () => page.evaluate(() => window.tones.splice(0).map((t) => `${t.wave}:${t.hz}`));
  try {
    await start(page);
    await answer(page, 'לא');
    assert.deepEqual(await take(), ['square:180', 'square:140']);
    await page.getByRole('button', { name: 'צלילים' }).click();
    assert.equal(await page.getByRole('button', { name: 'צלילים' }).getAttribute('aria-pressed'), 'false');
    await answer(page, 'לא');
    assert.deepEqual(await take(), [], 'silent while switched off');
    await page.getByRole('button', { name: 'צלילים' }).click();
    assert.equal(await page.getByRole('button', { name: 'צלילים' }).getAttribute('aria-pressed'), 'true');
    await page.locator('.tools .btn').first().click();
    assert.deepEqual(await take(), ['sine:880', 'sine:1175']);
    await answer(page, 'כן');
    assert.deepEqual(await take(), ['sine:523', 'sine:659', 'sine:784', 'sine:1046']);
    await page.locator('.ov-actions .btn').click();
    await page.locator('.screen--win').waitFor();
    assert.deepEqual(await take(), [523, 659, 784, 1046, 784, 1046, 1318].map((hz) => `triangle:${hz}`));
  } finally {
    await context.close();
  }
});

function question(clue, answerText) {
  return { type: 'question', title: '', clue, secret: '', answer: answerText, hints: ['', ''], hide: '' };
}

test('an exported game file plays through from disk without a single network request', async () => {
  const req = await kitRequest({ theme: 'space' });
  const res = await host.api('/api/export', req);
  assert.equal(res.status, 200, res.text);
  assert.deepEqual(Object.keys(res.json), ['name', 'path']);
  assert.equal(res.json.name, 'הסוד של פך השמן - משחק.html');
  assert.equal(path.dirname(res.json.path), host.dirs.output);
  const html = fs.readFileSync(res.json.path, 'utf8');
  assert.equal(html.includes(host.token), false, 'the token stays out of the file');
  assert.doesNotMatch(html, /__[A-Z]+__/, 'every placeholder is filled');

  const context = await browser.newContext();
  const requests = [];
  context.on('request', (r) => { if (!/^(file|data):/.test(r.url()) && !r.url().includes(SEEN)) requests.push(r.url()); });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.clock.install({ time: T0 });
  try {
    await page.goto(pathToFileURL(res.json.path).href);
    assert.equal(await text(page, '.screen--start .card-title'), 'הסוד של פך השמן');
    await start(page);
    for (const a of ANSWERS) await solve(page, a);
    await answer(page, 'נס גדול');
    await page.locator('.screen--win').waitFor();
    assert.equal(await text(page, '.card-title'), 'ברחתם!');
    await page.clock.runFor(30000);
    await seenAll(page, host);
    assert.deepEqual(requests, []);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('inside the program the page pings every 10 seconds with the token', async () => {
  const url = await playUrl(await kitRequest());
  const { context, page } = await openGame(url, { clock: true });
  const pings = [];
  page.on('request', (r) => {
    if (r.url().endsWith('/api/ping')) pings.push({ method: r.method(), token: r.headers()['x-token'], body: r.postData() });
  });
  try {
    await page.clock.runFor(9000);
    await seenAll(page, host);
    assert.equal(pings.length, 0, 'the first ping comes after 10 seconds');
    await page.clock.runFor(21000);
    await until(() => pings.length >= 3, 'three pings');
    await seenAll(page, host);
    assert.deepEqual(pings, Array(3).fill({ method: 'POST', token: host.token, body: '{}' }));
  } finally {
    await context.close();
  }
});
