// The classic ciphers (Morse, Braille, the shift cipher, symbols) in the real program: the editor
// offers each with its description and the shift cipher's own number, the print
// page draws each with its key card (Braille at its real size), the game shows each (the shift
// cipher with a decoder wheel to turn by keys, buttons and drag) and is played through by keyboard
// alone, axe-core finds nothing serious on its screens, and the Word file opens
// in LibreOffice with the shift cipher's message and setting in it. Screenshots go to
// test-output/ciphers.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { useProgram, settle, shotDir, until, caughtUp, withDraft, lastSent, ROOT, BASE } from '../fixture/index.mjs';

const AXE = path.join(ROOT, 'node_modules', 'axe-core', 'axe.min.js');
const SHOTS = shotDir('ciphers');

const app = useProgram({ settings: { accepted: true } });
let host;
let browser;
let maker;
before(async () => {
  await app.ready();
  ({ host, browser } = app);
  maker = await app.engine();
});

function station(type, fields = {}) {
  return { type, title: '', clue: '', secret: '', answer: '', hints: ['', ''], hide: 'מתחת לשטיח', ...fields };
}

const ROOM = {
  title: 'הצפנים של המכבים', theme: 'detective', level: 'easy', minutes: 30, players: '', story: 'סיפור', goal: 'מטרה',
  finalWord: 'אורה', finalClue: 'מה יש בחנוכה?', message: 'ניצחתם!', seed: 4242,
  stations: [
    station('morse', { title: 'אותות', secret: 'שמן זית' }),
    station('braille', { title: 'נקודות', secret: 'נס גדול' }),
    station('shift', { title: 'הגלגל', secret: 'פך שמן', shift: '3' }),
    station('symbols', { title: 'סימנים', secret: 'מכבים' }),
  ],
};
const ANSWERS = ['שמן זית', 'נס גדול', 'פך שמן', 'מכבים'];
const KINDS = ['morse', 'braille', 'shift', 'symbols'];

async function kitRequest(room, options = { guide: true, pages: true, keys: true, hints: true, labels: true, diploma: true }) {
  return maker.evaluate(({ room, options }) => {
    const kit = EZ.build(room);
    return { kit, game: EZ.game(kit), options };
  }, { room, options });
}

async function axe(page, where) {
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.addScriptTag({ path: AXE });
  await settle(page);
  const result = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
  const bad = result.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .map((v) => `${where}: ${v.id} (${v.impact}) at ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  assert.deepEqual(bad, []);
}

test('the print page draws each cipher and its key card, Braille at its real size', async () => {
  const req = await kitRequest(ROOM);
  assert.equal(req.kit.problems, 0, JSON.stringify(req.kit.stations.map((s) => s.problem)));
  const res = await host.api('/api/print', req);
  assert.equal(res.status, 200, res.text);
  for (const ink of [false, true]) {
    const page = await browser.newPage({ viewport: { width: 1000, height: 1400 } });
    try {
      const stored = ink ? await host.api('/api/print', { ...req, options: { ...req.options, ink: true } }) : res;
      await page.goto(BASE + stored.json.url.replace('&auto=1', ''));
      await page.evaluate(() => document.fonts.ready);
      const seen = await page.evaluate(() => {
        const pages = [...document.querySelectorAll('.sheet--station')];
        const px = 96 / 25.4;
        const braille = document.querySelector('.sheet--station .pz-braille');
        const dots = braille ? [...braille.querySelectorAll('circle')].filter((c) => Number(c.getAttribute('r')) > 0.5) : [];
        const box = braille?.getBoundingClientRect();
        return {
          kinds: pages.map((p) => (p.querySelector('.pz-area .pz')?.className || '').replace('pz pz--', '')),
          drawings: pages.map((p) => p.querySelectorAll('.pz-area > .pz > svg').length),
          shift: document.querySelector('.sheet--station .pz--shift')?.textContent,
          // a drawn millimetre is a printed millimetre
          scale: box ? box.width / (parseFloat(braille.getAttribute('width')) * px) : 0,
          dot: dots.length ? Number(dots[0].getAttribute('r')) * 2 : 0,
          raised: dots.length,
          keyCards: [...document.querySelectorAll('.sheet--keys .keycard')].map((k) => k.className.match(/keycard--(\w+)/)[1]),
          inline: pages.map((p) => p.querySelector('.pz-key .keycard')?.className.match(/keycard--(\w+)/)[1] || ''),
        };
      });
      assert.deepEqual(seen.kinds, KINDS);
      assert.deepEqual(seen.drawings, [1, 1, 0, 1], 'Morse, Braille and symbols are one drawing each');
      assert.match(seen.shift, /^רנ בעפ\s*המפתח: 3\./, 'פך שמן moved by three, and the wheel setting');
      assert.ok(Math.abs(seen.scale - 1) < 0.01, `Braille printed at ${seen.scale} of its size`);
      assert.equal(seen.dot, 1.5, 'dots 1.5 mm across');
      assert.equal(seen.raised, 4 + 3 + 4 + 3 + 4 + 3, 'the raised dots of נס גדול');
      assert.deepEqual(seen.keyCards, ['morse', 'braille', 'shift', 'symbols']);
      assert.deepEqual(seen.inline, KINDS, 'an easy room has each key card on its station\'s page');
      const sheets = page.locator('.sheet--station, .sheet--keys');
      for (let i = 0; i < (await sheets.count()); i++) {
        await sheets.nth(i).screenshot({ path: path.join(SHOTS, `print${ink ? '-ink' : ''}-${i + 1}.png`) });
      }
    } finally {
      await page.close();
    }
  }
});

// The shift cipher's wheel on screen: turned by its arrow keys, its buttons and a drag of the
// small disc, each time saying which letter its א stands against.
async function turnWheel(page) {
  const wheel = page.getByRole('slider', { name: 'גלגל הפענוח: הגלגל הקטן' });
  const now = async () => [await wheel.getAttribute('aria-valuenow'), await page.locator('.sw-said').textContent()];
  assert.deepEqual(await now(), ['0', 'ה-\u2060א של הגלגל הקטן מול ה-\u2060א של הגלגל הגדול']);
  // the station hands the focus to its answer field as it shows; the player then moves to the wheel
  await page.waitForFunction(() => document.activeElement?.classList.contains('field'));
  await wheel.focus();
  for (let k = 0; k < 4; k++) await page.keyboard.press('ArrowUp');
  await page.keyboard.press('ArrowDown');
  assert.deepEqual(await now(), ['3', 'ה-\u2060א של הגלגל הקטן מול ה-\u2060ד של הגלגל הגדול'], 'set as the station says');
  await page.getByRole('button', { name: 'לסובב את הגלגל הקטן אות אחת אחורה' }).click();
  assert.equal((await now())[0], '2');
  await wheel.focus();
  await page.keyboard.press('Home');
  assert.equal((await now())[0], '0');
  await page.getByRole('button', { name: 'לסובב את הגלגל הקטן אות אחת קדימה' }).click();
  assert.equal((await now())[0], '1');
  // a drag of two letters' arc, counter-clockwise from the top of the small disc
  await wheel.scrollIntoViewIfNeeded();
  const b = await wheel.boundingBox();
  const cx = b.x + b.width / 2;
  const cy = b.y + b.height / 2;
  const at = (deg) => [cx + 0.27 * b.width * Math.sin((deg * Math.PI) / 180), cy - 0.27 * b.width * Math.cos((deg * Math.PI) / 180)];
  await page.mouse.move(...at(0));
  await page.mouse.down();
  for (const deg of [-10, -20, -30, -2 * (360 / 22)]) await page.mouse.move(...at(deg));
  await page.mouse.up();
  assert.equal((await now())[0], '3', 'dragged two letters on');
}

test('ciphers at their longest, with long clues, keep each station on its page, one or two to a sheet, and Braille at its size', async () => {
  const many = (n) => 'אבגדהוזחטי כלמנסעפצקר שת'.repeat(5).replace(/ /g, '').slice(0, n).replace(/(.{7})/g, '$1 ').trim();
  const clue = 'שאלה ארוכה מאוד על החידה הזו. '.repeat(20).slice(0, 600);
  const room = {
    ...ROOM, level: 'easy',
    stations: [
      station('morse', { title: 'מורס', clue, secret: many(40) }),
      // with the longest clue too, the fitting would draw the page smaller, Braille and all
      station('braille', { title: 'ברייל', clue: clue.slice(0, 300), secret: many(40) }),
      station('shift', { title: 'הזזה', clue, secret: many(80) }),
      station('symbols', { title: 'סימנים', clue, secret: many(40) }),
    ],
  };
  for (const two of [false, true]) {
    const req = await kitRequest(room, { pages: true, keys: true, two });
    assert.equal(req.kit.problems, 0, JSON.stringify(req.kit.stations.map((s) => s.problem)));
    const res = await host.api('/api/print', req);
    const page = await browser.newPage({ viewport: { width: 794, height: 1123 } });
    try {
      await page.goto(BASE + res.json.url.replace('&auto=1', ''), { timeout: 90000 });
      await page.evaluate(() => document.fonts.ready);
      await page.emulateMedia({ media: 'print' });
      const r = await page.evaluate(([limit, two]) => {
        const MM = 96 / 25.4;
        const out = [];
        for (const s of document.querySelectorAll('.sheet--station')) {
          const box = s.getBoundingClientRect();
          // one to a sheet, each sheet one page; two to a sheet, each drawn inside its half
          if (!two && box.height > limit * MM + 0.5) out.push(`${s.querySelector('.sheet-title').textContent}: ${box.height / MM} mm`);
          for (const d of s.querySelectorAll('.pz-area svg.pz-svg')) {
            const b = d.getBoundingClientRect();
            if (b.left < box.left - 1 || b.right > box.right + 1 || b.bottom > box.bottom + 1) out.push(`outside: ${d.getAttribute('class')}`);
          }
        }
        // (two to a sheet, the screen shows the printed sheets small)
        const braille = document.querySelector('.sheet--station .pz-braille');
        const scale = braille.getBoundingClientRect().width / (parseFloat(braille.getAttribute('width')) * MM);
        if (!two && Math.abs(scale - 1) > 0.01) out.push(`Braille at ${scale} of its size`);
        return out;
      }, [275, two]);
      assert.deepEqual(r, [], two ? 'two to a sheet' : 'one to a sheet');
      await page.screenshot({ path: path.join(SHOTS, `long${two ? '-two' : ''}.png`), fullPage: true });
    } finally {
      await page.close();
    }
  }
});

test('the game shows each cipher and its key card, and is played through by keyboard alone', async () => {
  const req = await kitRequest(ROOM, {});
  const res = await host.api('/api/play', req);
  assert.equal(res.status, 200, res.text);
  for (const viewport of [{ width: 1366, height: 768 }, { width: 390, height: 844 }]) {
    const context = await browser.newContext({ viewport });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    try {
      await page.goto(`${host.url}${res.json.url}`);
      await page.locator('.screen--start .btn.gold').focus();
      await page.keyboard.press('Enter');
      for (let i = 0; i < KINDS.length; i++) {
        await page.locator('.field').waitFor();
        assert.equal(await page.locator('.puzzle .pz').getAttribute('class'), `pz pz--${KINDS[i]}`);
        assert.equal(await page.locator('.keycards.inline .keycard').getAttribute('class'), `keycard keycard--${KINDS[i]}`);
        const fits = await page.locator('.puzzle .pz > *').evaluateAll((els, w) => els.every((e) => e.getBoundingClientRect().right <= w + 1), viewport.width);
        assert.ok(fits, `station ${i + 1} fits ${viewport.width} px`);
        if (KINDS[i] === 'shift') await turnWheel(page);
        if (viewport.width > 1000) await axe(page, `station ${i + 1}`);
        await page.screenshot({ path: path.join(SHOTS, `game-${viewport.width}-${KINDS[i]}.png`), fullPage: true });
        await page.locator('.field').focus();
        await page.keyboard.type(ANSWERS[i]);
        await page.keyboard.press('Enter');
        await page.locator('.overlay').waitFor();
        await page.waitForFunction(() => document.activeElement?.closest('.ov-actions'));
        await page.keyboard.press('Enter');
        await page.locator('.overlay').waitFor({ state: 'hidden' });
      }
      // the key cards stay at hand under the keys button
      assert.equal(await page.locator('.screen--final').count() + await page.locator('.slot').count() > 0, true);
      await page.getByRole('button', { name: 'מפתחות' }).click();
      assert.deepEqual(await page.locator('.overlay .keycard').evaluateAll((ks) => ks.map((k) => k.className)),
        KINDS.map((k) => `keycard keycard--${k}`));
      if (viewport.width > 1000) await axe(page, 'the key cards');
      await settle(page);
      await page.screenshot({ path: path.join(SHOTS, `game-${viewport.width}-keys.png`), fullPage: true });
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  }
});

test('the Word file of the cipher room has its drawings as pictures and opens in LibreOffice', async () => {
  const req = await kitRequest(ROOM);
  // as the editor's Word button sends it: the drawn puzzles and key cards painted to pictures
  req.kit = await maker.evaluate((kit) => ED.FIGURES.withFigures(kit), req.kit);
  const figures = req.kit.stations.map((s) => s.show.figure?.mm || null);
  assert.deepEqual(figures.map(Boolean), [true, true, false, true], 'Morse, Braille and symbols as pictures; the shift as text');
  assert.deepEqual(Object.keys(req.kit.keyFigures || {}), ['morse', 'braille', 'shift', 'symbols']);
  const printed = await maker.evaluate((st) => ['width', 'height'].map((a) => parseFloat(EZR.show(st).querySelector('svg').getAttribute(a))), req.kit.stations[1]);
  assert.deepEqual(figures[1], printed, 'Braille goes into the Word file at its printed size');
  const docx = await host.api('/api/docx', req);
  assert.equal(docx.status, 200, docx.text);
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'ciphers-'));
  try {
    const out = execFileSync('soffice', [`-env:UserInstallation=file://${tmp}/profile`, '--headless', '--convert-to', 'pdf',
      '--infilter=MS Word 2007 XML', '--outdir', tmp, docx.json.path], { encoding: 'utf8', timeout: 300000 });
    assert.doesNotMatch(out, /Error:/);
    const pdf = path.join(tmp, path.basename(docx.json.path).replace(/\.docx$/, '.pdf'));
    assert.ok(fs.existsSync(pdf), out);
    fs.copyFileSync(pdf, path.join(SHOTS, 'word.pdf'));
    const text = execFileSync('pdftotext', [pdf, '-'], { encoding: 'utf8' });
    for (const want of ['רנ בעפ', 'שימו את ה', 'צופן סימנים', 'קוד מורס', 'כתב ברייל', 'גלגל פענוח', 'לוח הסימנים']) {
      assert.ok(text.includes(want), want);
    }
    const media = execFileSync('/usr/bin/python3', ['-c',
      'import sys, zipfile; print(sum(n.startswith("word/media/") for n in zipfile.ZipFile(sys.argv[1]).namelist()))', docx.json.path],
    { encoding: 'utf8' });
    assert.ok(Number(media) >= 7, `the three drawn puzzles and four key cards are in the file: ${media}`);
    execFileSync('pdftoppm', ['-r', '50', '-png', pdf, path.join(SHOTS, 'word')]);
  } finally {
    fs.rmSync(tmp, { recursive: true, force: true });
  }
});

test('the editor offers the ciphers, and keeps the shift cipher\'s own number or says what is wrong with it', async () => {
  await app.editor(withDraft(ROOM), async ({ page, calls }) => {
    const card = (i) => page.locator(`#stations .card[data-i="${i}"]`);
    const open = page.locator('#stations .card.open');
    await until(page, () => ED.st.room !== null, undefined, 'the room');
    await card(2).locator('.card-toggle').click();
    const types = await open.locator('.types .type').allTextContents();
    assert.deepEqual(types.slice(7, 11), ['📡 קוד מורס', '👆 כתב ברייל', '🎡 צופן הזזה', '🔣 צופן סימנים']);
    assert.match(await open.locator('.type-desc').textContent(), /גלגל פענוח/);
    const number = open.getByRole('textbox', { name: 'בכמה מקומות זזה כל אות (1 עד 21)' });
    assert.equal(await number.inputValue(), '3');
    await page.setViewportSize({ width: 1366, height: 768 });
    await open.scrollIntoViewIfNeeded();
    await page.screenshot({ path: path.join(SHOTS, 'editor-shift.png') });
    for (const [typed, warning] of [['22', 'מספר ההזזה הוא מספר שלם בין 1 ל-21, או ריק כדי שהתוכנה תבחר'], ['', ''], ['7', '']]) {
      await number.fill(typed);
      await caughtUp(page);
      assert.equal(await open.locator('.card-warn').textContent(), warning ? '⚠ ' + warning : '', typed);
    }
    assert.equal(await page.evaluate(() => EZ.build(ED.st.room).stations[2].show.shift), 7);
    // another station turned into a cipher gets its own secret's placeholder and no number field
    await card(0).locator('.card-toggle').click();
    await open.locator('.type[data-type="symbols"]').click();
    assert.equal(await open.locator('.type[data-type="symbols"]').getAttribute('aria-pressed'), 'true');
    assert.equal(await open.getByRole('textbox', { name: 'בכמה מקומות זזה כל אות (1 עד 21)' }).count(), 0);
    await page.setViewportSize({ width: 390, height: 844 });
    await open.scrollIntoViewIfNeeded();
    await page.screenshot({ path: path.join(SHOTS, 'editor-390.png') });
    // the number stays with the room through a reload
    await until(() => lastSent(calls, '/api/draft')?.room?.stations?.[0]?.type === 'symbols', 'the room to be autosaved');
    await page.reload();
    await until(page, () => ED.st.room !== null, undefined, 'the room');
    assert.equal(await page.evaluate(() => ED.st.room.stations[2].shift), '7');
    assert.equal(await page.evaluate(() => ED.st.room.stations[0].type), 'symbols');
  });
});

test('the game file plays the ciphers alone: the drawings, the key cards and the wheel, with nothing fetched', async () => {
  const req = await kitRequest(ROOM, {});
  const res = await host.api('/api/export', req);
  assert.equal(res.status, 200, res.text);
  const context = await browser.newContext({ viewport: { width: 1366, height: 768 } });
  const fetched = [];
  context.on('request', (r) => { if (!/^(file|data):/.test(r.url())) fetched.push(r.url()); });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  try {
    await page.goto('file://' + res.json.path);
    await page.locator('.screen--start .btn.gold').click();
    for (let i = 0; i < KINDS.length; i++) {
      await page.locator('.field').waitFor();
      assert.equal(await page.locator('.puzzle .pz').getAttribute('class'), `pz pz--${KINDS[i]}`);
      if (KINDS[i] !== 'shift') assert.equal(await page.locator('.puzzle .pz > svg').count(), 1);
      else assert.equal(await page.getByRole('slider', { name: 'גלגל הפענוח: הגלגל הקטן' }).count(), 1);
      await page.locator('.field').fill(ANSWERS[i]);
      await page.locator('.check').click();
      await page.locator('.ov-actions .btn').click();
      await page.locator('.overlay').waitFor({ state: 'hidden' });
    }
    assert.deepEqual(errors, []);
    assert.deepEqual(fetched, []);
  } finally {
    await context.close();
  }
});
