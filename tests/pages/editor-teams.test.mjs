// The room's class settings in the editor, in real Chromium against the real program: the teams
// and their names, the game master's code, next-envelope cards, and the print options for a
// classroom (two stations on a sheet, the answer sheet, one team's set) sent with every request and
// kept in this browser.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { isDeepStrictEqual } from 'node:util';
import { useProgram, until, caughtUp, toastAfter, lastSent, EZ, plain, sample, withDraft } from '../fixture/index.mjs';

// One program for the whole file; each test opens a fresh editor window on it.
const app = useProgram({ settings: { accepted: true } });
const editor = (draft, fn, opts) => app.editor(draft, fn, opts);

const room = (page) => page.evaluate(() => JSON.parse(JSON.stringify(ED.st.room)));
const status = (page) => page.locator('#status').textContent();
const btn = (page, name) => page.getByRole('button', { name, exact: true });
const gmLine = (page) => page.locator('#gm + .lim');
const teamFields = (page) => page.locator('#teamNames input');

async function reload(page) {
  await page.reload();
  await until(page, () => ED.st.room !== null, undefined, 'the room');
}

test('teams, their names, the code and next-envelope cards are saved in the room and back after reload and the library', async () => {
  await editor(null, async ({ page, calls }) => {
    assert.equal(await page.locator('#teamNames').isVisible(), false, 'one team: no name fields');
    await page.selectOption('#teams', '3');
    assert.deepEqual(await teamFields(page).evaluateAll((l) => l.map((i) => i.placeholder)), ['קבוצה 1', 'קבוצה 2', 'קבוצה 3']);
    await page.getByLabel('שם קבוצה 2').fill('הנשרים');
    await caughtUp(page);
    await page.getByLabel('קוד מנהל המשחק').fill('2580');
    await caughtUp(page);
    await page.getByLabel('כרטיסי המעטפה הבאה').check();
    const want = { ...sample(), gm: '2580', teams: ['', 'הנשרים', ''], nextCards: true };
    const got = await room(page);
    assert.deepEqual({ ...got, seed: 0 }, { ...want, seed: 0 });
    want.seed = got.seed;
    const kit = await page.evaluate(() => ED.st.kit);
    assert.deepEqual(kit.teams.map((t) => [t.name, t.start]), [['קבוצה 1', 1], ['הנשרים', 3], ['קבוצה 3', 5]]);
    assert.equal(kit.gm, '2580');
    assert.equal(kit.nextCards, true);
    // their print choice shows with them; a request says `next` only when it parts from the hints
    const pick = page.getByLabel('כרטיסי מעטפה הבאה');
    assert.equal(await pick.isChecked(), true);
    const next = async () => (await page.evaluate(() => ED.options())).next;
    assert.equal(await next(), undefined);
    await pick.uncheck();
    assert.equal(await next(), false);
    await page.getByLabel('כרטיסי רמזים').uncheck();
    assert.equal(await next(), undefined);
    await pick.check();
    assert.equal(await next(), true);
    await page.getByLabel('כרטיסי רמזים').check();
    assert.equal(await next(), undefined);

    await until(() => isDeepStrictEqual(lastSent(calls, '/api/draft')?.room, want), 'the room to be autosaved');
    await reload(page);
    assert.deepEqual(await room(page), want, 'after a reload');
    assert.equal(await page.inputValue('#teams'), '3');
    assert.equal(await page.getByLabel('שם קבוצה 2').inputValue(), 'הנשרים');
    assert.equal(await page.inputValue('#gm'), '2580');
    assert.equal(await page.getByLabel('כרטיסי המעטפה הבאה').isChecked(), true);

    // one team again: the room holds no teams; up again, the names typed come back
    await page.selectOption('#teams', '1');
    assert.equal('teams' in (await room(page)), false);
    assert.equal(await page.locator('#teamNames').isVisible(), false);
    await page.selectOption('#teams', '2');
    assert.deepEqual((await room(page)).teams, ['', 'הנשרים']);
    await page.selectOption('#teams', '3');
    assert.deepEqual((await room(page)).teams, ['', 'הנשרים', '']);

    await btn(page, '💾 שמירה').click();
    await until(page, () => ED.st.roomId !== '', undefined, 'the save');
    await btn(page, '✨ חדר חדש').click();
    await btn(page, /חדר ריק/).click();
    assert.equal(await page.inputValue('#teams'), '1', 'a blank room has one team');
    assert.equal(await page.inputValue('#gm'), '');
    await btn(page, '📂 החדרים שלי').click();
    await page.locator('#roomsDlg .room-row').getByRole('button', { name: 'פתיחה' }).click();
    await page.locator('#roomsDlg').waitFor({ state: 'hidden' });
    assert.deepEqual(await room(page), want, 'after opening it from the library');
    assert.equal(await page.getByLabel('שם קבוצה 2').inputValue(), 'הנשרים');
  });
});

test("a wrong game master's code or too long a team name is marked, counted, and stops the outputs", async () => {
  await editor(null, async ({ page, calls }) => {
    const gm = page.getByLabel('קוד מנהל המשחק');
    const wrong = '⚠ קוד מנהל המשחק הוא 4 עד 8 ספרות.';
    const cases = [
      ['123', wrong],
      ['123456789', wrong],
      ['12a4', wrong],
      ['1234', ''],
      ['12345678', ''],
      ['', ''],
    ];
    for (const [code, line] of cases) {
      await gm.fill(code);
      await caughtUp(page);
      assert.equal((await gmLine(page).count()) ? await gmLine(page).textContent() : '', line, JSON.stringify(code));
      assert.equal(await gm.getAttribute('aria-invalid'), line ? 'true' : null);
      assert.equal(await status(page), line ? '⚠ קוד מנהל המשחק הוא 4 עד 8 ספרות' : '✓ 6 תחנות מוכנות · 45 דקות · מילה סודית: נס גדול');
    }
    assert.equal('gm' in (await room(page)), false, 'a blank code is no code');

    await gm.fill('12');
    await caughtUp(page);
    await toastAfter(page, () => btn(page, 'הדפסת הערכה').click(), 'עוד לא אפשר להפיק את החדר: קוד מנהל המשחק הוא 4 עד 8 ספרות.');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'gm');

    await gm.fill('');
    await caughtUp(page);
    await page.selectOption('#teams', '2');
    await page.getByLabel('שם קבוצה 2').fill('ק'.repeat(41));
    await caughtUp(page);
    assert.equal(await page.locator('#team-2 + .lim').textContent(), '⚠ עד 40 תווים, ועכשיו יש 41. צריך לקצר.');
    await gm.fill('1');
    await caughtUp(page);
    assert.equal(await status(page), '⚠ 2 שדות עוד לא תקינים');
    await gm.fill('');
    await caughtUp(page);
    await toastAfter(page, () => btn(page, 'שמירה כ-Word').click(), 'עוד לא אפשר להפיק את החדר: שם הקבוצה 2 ארוך מ-40 תווים.');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'team-2');
    assert.equal(calls.filter((c) => ['/api/print', '/api/docx'].includes(c.route)).length, 0);
  });
});

test('print options for a classroom: sent with print, PDF and Word only when chosen, one team only with teams, kept in this browser', async () => {
  await editor(null, async ({ page, calls }) => {
    // the PDF and Word replies are not needed here: only what the page sends
    for (const route of ['**/api/pdf', '**/api/docx']) {
      await page.route(route, (r) => r.fulfill({ json: { name: 'x', path: '/nowhere/x' } }));
    }
    const options = async (route, name) => {
      const before = calls.length;
      if (route === '/api/print') {
        const [win] = await Promise.all([page.waitForEvent('popup'), btn(page, name).click()]);
        await win.close();
      } else {
        await btn(page, name).click();
      }
      await until(() => calls.slice(before).some((c) => c.route === route), `the ${route} request`);
      return calls.slice(before).find((c) => c.route === route).body.options;
    };
    const today = { guide: true, pages: true, keys: true, hints: true, labels: true, diploma: true, ink: false };
    assert.equal(await page.locator('#teamPick').isVisible(), false, 'no team choice for a room of one team');

    await page.getByLabel('שתי תחנות בעמוד').check();
    await page.getByLabel('דף תשובות').check();
    await page.selectOption('#teams', '3');
    await page.getByLabel('שם קבוצה 2').fill('הנשרים');
    await caughtUp(page);
    assert.deepEqual(await page.locator('#opt-team option').allTextContents(), ['כל הקבוצות', 'קבוצה 1', 'הנשרים', 'קבוצה 3']);
    assert.deepEqual(await options('/api/print', 'הדפסת הערכה'), { ...today, answers: true, two: true });
    await page.getByLabel('הדפסה לקבוצה').selectOption({ label: 'הנשרים' });
    for (const [route, name] of [['/api/print', 'הדפסת הערכה'], ['/api/pdf', 'שמירה כ-PDF'], ['/api/docx', 'שמירה כ-Word']]) {
      assert.deepEqual(await options(route, name), { ...today, answers: true, two: true, team: 1 }, route);
      await page.evaluate(() => ED.hideToast());
    }

    await reload(page);
    assert.equal(await page.getByLabel('שתי תחנות בעמוד').isChecked(), true, 'remembered');
    assert.equal(await page.getByLabel('דף תשובות').isChecked(), true, 'remembered');
    assert.equal(await page.inputValue('#opt-team'), '1', 'remembered');

    // one team: no choice and nothing sent; with teams again, every team until one is chosen
    await page.selectOption('#teams', '1');
    assert.equal(await page.locator('#teamPick').isVisible(), false);
    await page.getByLabel('שתי תחנות בעמוד').uncheck();
    await page.getByLabel('דף תשובות').uncheck();
    assert.deepEqual(await options('/api/print', 'הדפסת הערכה'), today);
    await page.selectOption('#teams', '2');
    await page.getByLabel('הדפסה לקבוצה').selectOption({ label: 'כל הקבוצות' });
    assert.deepEqual(await options('/api/print', 'הדפסת הערכה'), today);
  });
});
