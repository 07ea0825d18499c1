// The pattern and word locks in the editor, in real Chromium against the real program: the
// pattern's line set on the card's dots by the keyboard (arrows and Enter, Backspace) and by a mouse
// drag, a straight stretch over a free dot taking it in; the word lock's word written in the answer
// field with the check saying what to fix; both kept through a reload; axe-core on the cards; and
// the Word file, where the empty pattern lock is the picture the editor paints of it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { useProgram, caughtUp, until, axeFindings, shotDir, toastAfter, sample, question, withDraft } from '../fixture/index.mjs';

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

test("in the Word file the empty pattern lock is the editor's picture of the dots, and the word lock its boxes", async () => {
  const r = {
    ...room(),
    stations: [
      question('איך נפתח הטלפון?', '', { lock: 'pattern', combo: '7415963' }),
      question('מה אומרים כשנפגשים?', 'שלום', { lock: 'word' }),
    ],
  };
  await app.editor(withDraft(r), async ({ page, host, calls }) => {
    const toast = await toastAfter(page, () => page.getByRole('button', { name: 'שמירה כ-Word', exact: true }).click(), /^קובץ ה-Word נשמר: .+\.docx$/);
    const file = path.join(host.dirs.output, toast.text.slice('קובץ ה-Word נשמר: '.length));
    const sent = calls.filter((c) => c.route === '/api/docx').at(-1).body.kit;
    assert.deepEqual(sent.stations[0].lock.figure.mm, [44, 44]);
    assert.equal(sent.stations[1].lock.figure, undefined, 'the word lock is written as boxes, not painted');
    // 44 mm at 200 dpi is 346 pixels a side
    const media = JSON.parse(execFileSync('/usr/bin/python3', ['-c', `
import json, struct, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
print(json.dumps([struct.unpack(">II", z.read(n)[16:24]) for n in z.namelist() if n.startswith("word/media/image")]))`, file], { encoding: 'utf8' }));
    assert.deepEqual(media, [[346, 346]]);
    const out = fs.mkdtempSync(path.join(os.tmpdir(), 'word-locks-'));
    try {
      const log = execFileSync('soffice', [`-env:UserInstallation=file://${out}/profile`, '--headless', '--convert-to', 'pdf',
        '--infilter=MS Word 2007 XML', '--outdir', out, file], { encoding: 'utf8', timeout: 240000 });
      assert.doesNotMatch(log, /Error:/);
      const pdf = path.join(out, path.basename(file).replace(/\.docx$/, '.pdf'));
      const listed = execFileSync('pdfimages', ['-list', pdf], { encoding: 'utf8' });
      const pages = [...listed.matchAll(/^\s*(\d+)\s+\d+\s+image\s+346\s+346/gm)].map((m) => Number(m[1]));
      assert.equal(pages.length, 1, listed);
      const text = (p) => execFileSync('pdftotext', ['-f', String(p), '-l', String(p), pdf, '-'], { encoding: 'utf8' })
        .replace(/[\u200e\u200f\u202a-\u202e\u2066-\u2069]/g, '');
      assert.match(text(pages[0]), /הקו למנעול התבנית:/);
      assert.match(text(pages[0] + 1), /הקוד למנעול המילה:/);
      const shots = shotDir('editor-locks');
      for (const p of [pages[0], pages[0] + 1]) {
        execFileSync('pdftoppm', ['-f', String(p), '-l', String(p), '-r', '60', '-png', '-singlefile', pdf, path.join(shots, `word-page-${p}`)]);
        execFileSync('pdftoppm', ['-f', String(p), '-l', String(p), '-r', '60', '-gray', '-png', '-singlefile', pdf, path.join(shots, `word-page-${p}-grey`)]);
      }
    } finally {
      fs.rmSync(out, { recursive: true, force: true });
    }
  });
});
