// How players answer a station, in the editor in real Chromium against the real program: more
// accepted answers, the lock chooser, the direction and colour combinations written by pressing the
// lock's buttons (mouse and keyboard), the options of a choice, what is wrong marked on the station
// and counted by the status line, a room that uses none of it left exactly as it was, and axe-core on
// a card of each lock kind.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { isDeepStrictEqual } from 'node:util';
import { useProgram, until, caughtUp, toastAfter, lastSent, ROOT, EZ, plain, sample, question, withDraft } from '../fixture/index.mjs';

// One program for the whole file; each test opens a fresh editor window on it.
const app = useProgram({ settings: { accepted: true } });
const editor = (draft, fn, opts) => app.editor(draft, fn, opts);

const room = (page) => page.evaluate(() => JSON.parse(JSON.stringify(ED.st.room)));
const card = (page, i) => page.locator(`#stations .card[data-i="${i}"]`);
const openCard = (page) => page.locator('#stations .card.open');
const status = (page) => page.locator('#status').textContent();
const btn = (page, name) => page.getByRole('button', { name, exact: true });
const lockButton = (page, name) => openCard(page).getByRole('group', { name: 'איך עונים' }).getByRole('button', { name, exact: true });
const seq = (page) => openCard(page).locator('.seq').textContent();

async function openStation(page, i) {
  if ((await page.evaluate(() => ED.st.open)) !== i) await card(page, i).locator('.card-toggle').click();
  await openCard(page).locator('.locks').waitFor();
}

async function reload(page) {
  await page.reload();
  await until(page, () => ED.st.room !== null, undefined, 'the room');
}

const fiveQuestions = () => ({
  ...sample(),
  title: 'חדר המנעולים',
  stations: [
    question('כמה ימים דלק השמן?', '8'),
    question('באיזו שנה?', '0'),
    question('לאן הולכים?', 'צפון'),
    question('איזה צבע?', 'אדום'),
    question('מי הדליק?', 'החשמונאים'),
  ],
});

test('more answers and every lock, written in the cards by mouse and keyboard, are kept through reload and the library', async () => {
  await editor(withDraft(fiveQuestions()), async ({ page, calls }) => {
    // station 1: two more answers (a third added and removed again)
    await openStation(page, 0);
    assert.equal(await lockButton(page, 'הקלדת תשובה').getAttribute('aria-pressed'), 'true', 'typed is the default');
    for (const text of ['שמונה', 'שמונה ימים', 'זמני']) {
      await btn(page, 'תשובה נוספת').click();
      await page.keyboard.type(text); // the new field has the focus
      await caughtUp(page);
    }
    await btn(page, 'מחיקת תשובה נוספת 3').click();
    assert.equal(await openCard(page).getByRole('textbox', { name: 'תשובה נוספת 2' }).inputValue(), 'שמונה ימים');

    // station 2: a number lock uses the answer field
    await openStation(page, 1);
    await lockButton(page, 'מנעול ספרות').click();
    await openCard(page).getByLabel('התשובה').fill('4719');
    await caughtUp(page);

    // station 3: a direction lock, by mouse, by the arrow keys on the pad, Enter on a button, undo
    await openStation(page, 2);
    await lockButton(page, 'מנעול כיוונים').click();
    await openCard(page).getByRole('button', { name: 'למעלה', exact: true }).click();
    await openCard(page).getByRole('button', { name: 'ימינה', exact: true }).click();
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Backspace');
    assert.equal(await seq(page), '↑→←↓4 חצים: למעלה, ימינה, שמאלה, למטה');
    await openCard(page).getByRole('button', { name: 'שמאלה', exact: true }).focus();
    await page.keyboard.press('Enter');
    await btn(page, '↶ מחיקת האחרון').click();
    await openCard(page).getByRole('button', { name: 'למטה', exact: true }).press('Space');
    assert.equal(await page.evaluate(() => ED.st.room.stations[2].combo), 'urldd');
    assert.match(await openCard(page).locator('.card-sub').textContent(), /תשובה: ↑ → ← ↓ ↓$/);

    // station 4: a colour lock; clearing starts it again
    await openStation(page, 3);
    await lockButton(page, 'מנעול צבעים').click();
    assert.deepEqual(await openCard(page).locator('.pad .key').allTextContents(), ['אדום', 'כתום', 'צהוב', 'ירוק', 'כחול', 'סגול']);
    await btn(page, 'כחול').click();
    await btn(page, 'ניקוי הצירוף').click();
    assert.equal(await openCard(page).locator('.seq').textContent(), 'עוד לא נבחר אף צבע (2 עד 8)');
    await btn(page, 'ירוק').click();
    await btn(page, 'אדום').press('Enter');
    await btn(page, 'כתום').click();
    await page.keyboard.press('Backspace');
    await btn(page, 'סגול').click();
    assert.match(await seq(page), /^ירוקאדוםסגול3 צבעים: ירוק, אדום, סגול$/);

    // station 5: three options, the second one right
    await openStation(page, 4);
    await lockButton(page, 'בחירה מכמה אפשרויות').click();
    await openCard(page).getByLabel('אפשרות 1', { exact: true }).fill('היוונים');
    await caughtUp(page);
    await openCard(page).getByLabel('אפשרות 2', { exact: true }).fill('החשמונאים');
    await caughtUp(page);
    await btn(page, 'הוספת אפשרות').click();
    await page.keyboard.type('הרומאים');
    await caughtUp(page);
    assert.equal(await openCard(page).locator('.way-warn').textContent(), '⚠ סמנו את האפשרות הנכונה', 'no option is right until marked');
    await openCard(page).getByLabel('אפשרות 2 היא הנכונה').check();

    const want = fiveQuestions();
    want.stations[0].alts = ['שמונה', 'שמונה ימים'];
    Object.assign(want.stations[1], { answer: '4719', lock: 'number' });
    Object.assign(want.stations[2], { lock: 'direction', combo: 'urldd' });
    Object.assign(want.stations[3], { lock: 'color', combo: 'grp' });
    Object.assign(want.stations[4], { lock: 'choice', choices: ['היוונים', 'החשמונאים', 'הרומאים'], right: 1 });
    assert.deepEqual(await room(page), want);
    assert.equal(await status(page), '✓ 5 תחנות מוכנות · 45 דקות · מילה סודית: נס גדול');
    const kit = await page.evaluate(() => ED.st.kit);
    assert.deepEqual(kit.stations.map((s) => [s.lock || null, s.code || null, s.answer, s.alts || null]), [
      [null, null, '8', ['שמונה', 'שמונה ימים']],
      [{ kind: 'number', size: 4 }, '4719', '4719', null],
      [{ kind: 'direction', size: 5 }, 'urldd', '↑ → ← ↓ ↓', null],
      [{ kind: 'color', size: 3 }, 'grp', 'ירוק, אדום, סגול', null],
      // the kit mixes the options from the room's seed; the room keeps them as typed
      [{ kind: 'choice', options: ['החשמונאים', 'היוונים', 'הרומאים'] }, '1', 'החשמונאים', null],
    ]);
    // the preview draws the open station's empty lock, as printed
    assert.equal(await page.locator('#pvBody .pv-lock .lk-choice').count(), 3);

    await until(() => isDeepStrictEqual(lastSent(calls, '/api/draft')?.room, want), 'the room to be autosaved');
    await reload(page);
    assert.deepEqual(await room(page), want, 'after a reload');
    await openStation(page, 2);
    assert.equal(await lockButton(page, 'מנעול כיוונים').getAttribute('aria-pressed'), 'true');
    assert.match(await seq(page), /^↑→←↓↓5 חצים/);

    await btn(page, '💾 שמירה').click();
    await until(page, () => ED.st.roomId !== '', undefined, 'the save');
    await btn(page, '✨ חדר חדש').click();
    await btn(page, /חדר ריק/).click();
    await btn(page, '📂 החדרים שלי').click();
    await page.locator('#roomsDlg .room-row').getByRole('button', { name: 'פתיחה' }).click();
    await page.locator('#roomsDlg').waitFor({ state: 'hidden' });
    assert.deepEqual(await room(page), want, 'after opening it from the library');
    await openStation(page, 4);
    assert.equal(await openCard(page).getByLabel('אפשרות 2 היא הנכונה').isChecked(), true);
  });
});

test('locks and more answers that are not right yet are named on the station and counted as not ready', async () => {
  const base = fiveQuestions();
  const cases = [
    [question('?', 'שמונה', { lock: 'number' }), 'למנעול ספרות כתבו תשובה של 1 עד 8 ספרות'],
    [question('?', '123456789', { lock: 'number' }), 'למנעול ספרות כתבו תשובה של 1 עד 8 ספרות'],
    [question('?', '', { lock: 'direction', combo: 'u' }), 'כתבו למנעול הכיוונים צירוף של 2 עד 12 חצים'],
    [question('?', '', { lock: 'color', combo: '' }), 'כתבו למנעול הצבעים צירוף של 2 עד 8 צבעים'],
    [question('?', '', { lock: 'choice', choices: ['כן', ''], right: 0 }), 'כתבו את אפשרות 2, או מחקו אותה'],
    [question('?', '', { lock: 'choice', choices: ['כן', 'כֵּן'], right: 0 }), 'אפשרויות 1 ו-2 זהות: שנו אחת מהן'],
    [question('?', '', { lock: 'choice', choices: ['כן', 'לא', 'אולי'] }), 'סמנו את האפשרות הנכונה'],
    [question('?', 'כן', { alts: ['לא', '?!'] }), 'כתבו אותיות או ספרות בתשובה נוספת 2'],
  ];
  const bad = { ...base, stations: [...cases.map((c) => c[0]), question('ועוד?', 'כן')] };
  await editor(withDraft(bad), async ({ page, calls }) => {
    assert.equal(await status(page), '⚠ 8 תחנות עוד לא מוכנות');
    for (const [i, [, problem]] of cases.entries()) {
      assert.equal(await card(page, i).locator('.card-warn').textContent(), `⚠ ${problem}`, `station ${i + 1}`);
      await openStation(page, i);
      assert.equal(await openCard(page).locator('.way-warn').textContent(), `⚠ ${problem}`, `station ${i + 1}, at its lock`);
    }
    // the ready gate opens the first of them and sends nothing
    await toastAfter(page, () => btn(page, 'הדפסת הערכה').click(), 'תחנה 1 עוד לא מוכנה: ' + cases[0][1]);
    assert.equal(calls.filter((c) => c.route === '/api/print').length, 0);

    // mending two of them by pressing their buttons: the count follows
    await openStation(page, 2);
    await btn(page, 'למטה').click();
    assert.equal(await openCard(page).locator('.way-warn').textContent(), '');
    await openStation(page, 3);
    await btn(page, 'צהוב').click();
    await btn(page, 'צהוב').click();
    assert.equal(await status(page), '⚠ 6 תחנות עוד לא מוכנות');
  });
});

test('the lists stop at their limits: 5 more answers, 2 to 6 options, 12 moves and 8 colours', async () => {
  await editor(withDraft(fiveQuestions()), async ({ page }) => {
    await openStation(page, 0);
    for (let i = 0; i < 5; i++) await btn(page, 'תשובה נוספת').click();
    assert.equal(await btn(page, 'תשובה נוספת').isDisabled(), true);
    assert.equal(await openCard(page).locator('.alt-line').count(), 5);

    await lockButton(page, 'בחירה מכמה אפשרויות').click();
    assert.equal(await btn(page, 'מחיקת אפשרות 1').isDisabled(), true, 'two options at least');
    for (let i = 0; i < 4; i++) await btn(page, 'הוספת אפשרות').click();
    assert.equal(await btn(page, 'הוספת אפשרות').isDisabled(), true);
    await openCard(page).getByLabel('אפשרות 6 היא הנכונה').check();
    await btn(page, 'מחיקת אפשרות 3').click();
    assert.equal(await page.evaluate(() => ED.st.room.stations[0].right), 4, 'the right option keeps its place');

    await lockButton(page, 'מנעול כיוונים').click();
    await btn(page, 'למעלה').click();
    for (let i = 0; i < 13; i++) await page.keyboard.press('ArrowRight');
    assert.equal(await page.evaluate(() => ED.st.room.stations[0].combo), 'u' + 'r'.repeat(11));
    assert.equal(await btn(page, 'ימינה').isDisabled(), true);

    await lockButton(page, 'מנעול צבעים').click();
    for (let i = 0; i < 9; i++) if (await btn(page, 'כתום').isEnabled()) await btn(page, 'כתום').click();
    assert.equal(await page.evaluate(() => ED.st.room.stations[0].combo), 'o'.repeat(8));

    // back to a typed answer: the five more answers are back, no lock member is left
    await lockButton(page, 'הקלדת תשובה').click();
    const st = (await room(page)).stations[0];
    assert.deepEqual(Object.keys(st).sort(), ['alts', 'answer', 'clue', 'hide', 'hints', 'secret', 'title', 'type']);
    assert.equal(st.alts.length, 5);
  });
});

test('a room that uses none of it: trying every new control and undoing it leaves the room and the request as before', async () => {
  await editor(null, async ({ page, calls }) => {
    const before = await room(page);
    await openStation(page, 0);
    await btn(page, 'תשובה נוספת').click();
    await btn(page, 'מחיקת תשובה נוספת 1').click();
    for (const name of ['מנעול ספרות', 'מנעול כיוונים', 'מנעול צבעים', 'בחירה מכמה אפשרויות', 'הקלדת תשובה']) {
      await lockButton(page, name).click();
    }
    await page.selectOption('#teams', '4');
    await page.selectOption('#teams', '1');
    await page.getByLabel('כרטיסי המעטפה הבאה').check();
    await page.getByLabel('כרטיסי המעטפה הבאה').uncheck();
    await page.getByLabel('קוד מנהל המשחק').fill('1234');
    await caughtUp(page);
    await page.getByLabel('קוד מנהל המשחק').fill(' ');
    await caughtUp(page);
    assert.deepEqual(await room(page), before);
    assert.equal(JSON.stringify(await room(page)), JSON.stringify(before), 'the same members, in the same order');
    await until(() => JSON.stringify(lastSent(calls, '/api/draft')?.room) === JSON.stringify(before), 'the room as it was to be autosaved');
    const [print] = await Promise.all([page.waitForEvent('popup'), btn(page, 'הדפסת הערכה').click()]);
    await print.close();
    const req = calls.filter((c) => c.route === '/api/print')[0].body;
    assert.deepEqual(req.options, { guide: true, pages: true, keys: true, hints: true, labels: true, diploma: true, ink: false });
    assert.equal(JSON.stringify(req.kit), JSON.stringify(plain(EZ.build(before))));
  });
});

test('accessibility: no serious or critical axe finding on an open card of each lock kind, and with teams', async () => {
  const locked = fiveQuestions();
  locked.stations[0].alts = ['שמונה', '?!'];
  Object.assign(locked.stations[1], { lock: 'number', answer: '12' });
  Object.assign(locked.stations[2], { lock: 'direction', combo: 'udl' });
  Object.assign(locked.stations[3], { lock: 'color', combo: 'rgb' });
  Object.assign(locked.stations[4], { lock: 'choice', choices: ['א', 'ב', ''], right: 2 });
  locked.teams = ['', 'הנשרים', 'x'.repeat(41)];
  locked.gm = '12';
  await editor(withDraft(locked), async ({ page }) => {
    await page.addScriptTag({ path: path.join(ROOT, 'node_modules/axe-core/axe.min.js') });
    for (let i = 0; i < 5; i++) {
      await openStation(page, i);
      const result = await page.evaluate(() => axe.run(document));
      const found = result.violations
        .filter((v) => v.impact === 'serious' || v.impact === 'critical')
        .map((v) => `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(' ')).join(', ')})`);
      assert.deepEqual(found, [], `station ${i + 1}`);
    }
  });
});
