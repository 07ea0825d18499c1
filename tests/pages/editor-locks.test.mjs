// The pattern and word locks in the editor, in real Chromium against the real program: the
// pattern's line set on the card's dots by the keyboard (arrows and Enter, Backspace) and by a mouse
// drag, a straight stretch over a free dot taking it in; the word lock's word written in the answer
// field with the check saying what to fix; both kept through a reload; axe-core on the cards.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { useProgram, caughtUp, until, axeFindings, shotDir, sample, question, withDraft } from '../fixture/index.mjs';

const app = useProgram({ settings: { accepted: true } });

const card = (page, i) => page.locator(`#stations .card[data-i="${i}"]`);
const openCard = (page) => page.locator('#stations .card.open');
const lockButton = (page, name) => openCard(page).getByRole('group', { name: 'איך עונים' }).getByRole('button', { name, exact: true });
const dot = (page, k) => openCard(page).locator(`.pp-dot[data-dot="${k}"]`);
const combo = (page, i) => page.evaluate((n) => ED.st.room.stations[n].combo, i);

async function openStation(page, i) {
  if ((await page.evaluate(() => ED.st.open)) !== i) await card(page, i).locator('.card-toggle').click();
  await openCard(page).locator('.locks').waitFor();
}

async function centre(locator) {
  const b = await locator.boundingBox();
  return [b.x + b.width / 2, b.y + b.height / 2];
}

// A mouse line through the given dots, in small steps, as a hand draws it.
async function dragThrough(page, dots) {
  const points = [];
  for (const k of dots) points.push(await centre(dot(page, k)));
  await page.mouse.move(...points[0]);
  await page.mouse.down();
  for (const p of points.slice(1)) await page.mouse.move(...p, { steps: 6 });
  await page.mouse.up();
}

const room = () => ({
  ...sample(),
  title: 'מנעולים',
  stations: [question('איך נפתח הטלפון?', 'קו'), question('מה אומרים כשנפגשים?', '')],
});

test('the pattern is set on the dots by keys and by drag, the word by its answer, and both are kept', async () => {
  const dir = shotDir('editor-locks');
  await app.editor(withDraft(room()), async ({ page }) => {
    await openStation(page, 0);
    await lockButton(page, 'מנעול תבנית').click();
    const pad = openCard(page).getByRole('group', { name: 'הקו: ציירו אותו על הנקודות' });
    await pad.waitFor();
    assert.equal(await openCard(page).locator('.seq').textContent(), 'עוד לא צויר קו (4 עד 9 נקודות)');

    // keys: the middle dot takes the focus first; up-left to 1, right twice to 3 (over 2, taken on
    // the way), down twice to 9 (over 6), and Backspace takes the last one back
    await pad.getByRole('button', { name: 'נקודה 5' }).focus();
    for (const key of ['Enter', 'ArrowUp', 'ArrowLeft', 'Space', 'ArrowRight', 'ArrowRight', 'Enter', 'ArrowDown', 'ArrowDown', 'Enter'])
      await page.keyboard.press(key);
    await caughtUp(page);
    assert.equal(await combo(page, 0), '512369');
    assert.match(await openCard(page).locator('.card-sub').textContent(), /תשובה: 5-1-2-3-6-9$/);
    assert.equal(await pad.getByRole('button', { name: 'נקודה 6, מקום 5 בקו' }).getAttribute('aria-pressed'), 'true');
    await page.keyboard.press('Backspace');
    await caughtUp(page);
    assert.equal(await combo(page, 0), '51236');
    assert.equal(await openCard(page).locator('.card-warn').textContent(), '');
    await page.screenshot({ path: path.join(dir, 'pattern-keys-1366.png') });

    // a drag starts a new line: 7 to 9 along the bottom row passes over 8, then up to 3 over 6
    await dragThrough(page, [7, 9, 3]);
    await caughtUp(page);
    assert.equal(await combo(page, 0), '78963');
    assert.equal(await openCard(page).locator('.seq').textContent(), '78963');
    // three dots are too few, which the card says
    await dragThrough(page, [1, 2, 3]);
    await caughtUp(page);
    assert.equal(await openCard(page).locator('.card-warn').textContent(), '⚠ ציירו למנעול התבנית קו של 4 עד 9 נקודות');
    await dragThrough(page, [1, 5, 9, 6]);
    await caughtUp(page);
    assert.equal(await combo(page, 0), '1596');
    assert.equal(await openCard(page).locator('.card-warn').textContent(), '');
    assert.deepEqual(await axeFindings(page, 'pattern card'), []);

    // the word lock takes its word from the answer field
    await openStation(page, 1);
    await lockButton(page, 'מנעול מילה').click();
    const answer = openCard(page).getByLabel('התשובה');
    const warn = openCard(page).locator('.card-warn');
    for (const [typed, want] of [
      ['שלום עולם', '⚠ למנעול מילה כתבו מילה אחת, בלי רווחים'],
      ['hello', '⚠ במנעול מילה יש רק אותיות עבריות: כתבו את התשובה באותיות עבריות בלבד'],
      ['שלום', ''],
    ]) {
      await answer.fill(typed);
      await caughtUp(page);
      assert.equal(await warn.textContent(), want, typed);
    }
    assert.deepEqual(await axeFindings(page, 'word card'), []);
    await page.screenshot({ path: path.join(dir, 'word-1366.png') });
    await page.setViewportSize({ width: 390, height: 844 });
    await openStation(page, 0);
    await openCard(page).locator('.pp').scrollIntoViewIfNeeded();
    await page.screenshot({ path: path.join(dir, 'pattern-390.png') });
    // on a phone's width the dots still take a drag
    await dragThrough(page, [3, 5, 7, 8]);
    await caughtUp(page);
    assert.equal(await combo(page, 0), '3578');

    await page.reload();
    await until(page, () => ED.st.room !== null, undefined, 'the room');
    const kept = await page.evaluate(() => ED.st.room.stations.map((s) => [s.lock, s.combo, s.answer]));
    assert.deepEqual(kept, [['pattern', '3578', 'קו'], ['word', undefined, 'שלום']]);
    const kit = await page.evaluate(() => EZ.build(ED.st.room).stations.map((s) => [s.lock, s.code, s.answer, s.problem]));
    assert.deepEqual(kit, [[{ kind: 'pattern', size: 4 }, '3578', '3-5-7-8', ''], [{ kind: 'word', size: 4 }, 'שלומ', 'שלום', '']]);
  });
});
