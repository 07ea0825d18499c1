// The print kit page in real headless Chromium against the real program: kits are built by
// the engine in the program's editor page, stored with /api/print, and the page is loaded from
// /print as the editor's print window and the PDF printer load it. PDFs and page images of the
// sample kit are kept in test-output/print for looking at.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { useProgram, shotDir, BASE } from '../fixture/index.mjs';

const ALL = { guide: true, pages: true, keys: true, hints: true, labels: true, diploma: true };
const NAMES = Object.keys(ALL);
const MM = 96 / 25.4; // CSS pixels in a millimetre

// One program and one browser for the whole file.
const app = useProgram();
let host;
let browser;
let maker; // the editor page, whose engine builds the kits

before(async () => {
  await app.ready();
  ({ host, browser } = app);
  maker = await app.engine();
});

// ------------------------------------------------------------------ rooms and kits

function station(type, fields = {}) {
  return { type, title: '', clue: '', secret: '', answer: '', hints: ['', ''], hide: '', ...fields };
}

function room(stations, fields = {}) {
  return {
    title: 'חדר לבדיקה', theme: 'space', level: 'medium', minutes: 30, players: 'כיתה ה', story: 'סיפור', goal: 'מטרה',
    finalWord: '', finalClue: '', message: 'ניצחתם!', seed: 4242, stations, ...fields,
  };
}

const SECRETS = ['שמש', 'ירח', 'כוכב', 'חללית', 'טיל', 'מאדים', 'שבתאי', 'צדק', 'נגה', 'כדור'];
const TYPES = ['atbash', 'numbers', 'grid', 'mirror']; // each gets two automatic hints

// n stations, each with two hints of its own and two automatic ones
function bigRoom(n, fields = {}) {
  const stations = [];
  for (let i = 0; i < n; i++) {
    stations.push(station(TYPES[i % 4], {
      title: `תחנה מספר ${i + 1}`, secret: SECRETS[i % SECRETS.length], hints: [`רמז ראשון ${i + 1}`, `רמז שני ${i + 1}`],
      hide: i % 2 ? `מקום ${i + 1}` : '',
    }));
  }
  return room(stations, fields);
}

/** The kit request of a room (the sample room when none) built by the engine. */
async function kitRequest(r, options) {
  return maker.evaluate(({ r, options }) => {
    const kit = EZ.build(r || EZ.sample());
    const req = { kit, game: EZ.game(kit) };
    if (options !== undefined) req.options = options;
    return req;
  }, { r: r || null, options });
}

/** Stores the kit request with /api/print and opens the print page (query: extra text after k). */
async function openPrint(req, { query = '', page } = {}) {
  const res = await host.api('/api/print', req);
  assert.equal(res.status, 200, res.text);
  assert.match(res.json.url, /^\/print\?k=[0-9a-f]{48}&auto=1$/);
  const p = page || (await browser.newPage());
  if (!p.errors) {
    p.errors = [];
    p.on('pageerror', (e) => p.errors.push(e.message));
  }
  p.errors.length = 0;
  await p.goto(BASE + res.json.url.replace('&auto=1', '') + query);
  return p;
}

/** The sheets as the page built them. */
function sheets(p) {
  return p.$$eval('#sheets > .sheet', (all) => all.map((s) => ({
    kind: s.classList.contains('sheet--deco') ? 'deco' : 'flow',
    role: [...s.classList].find((c) => /^sheet--(?!deco|flow|cards)/.test(c)).slice(7),
    title: s.querySelector('.sheet-title')?.textContent ?? null,
    tag: s.querySelector(':scope > .tag, .dip > .tag')?.textContent ?? null,
    foot: s.querySelectorAll('.foot').length,
    footLast: s.lastElementChild?.classList.contains('foot') ?? false,
    cards: s.querySelectorAll('.card').length,
    text: s.textContent,
  })));
}

function pdfPages(buffer) {
  const file = path.join(os.tmpdir(), `riddlehall-print-${process.pid}-${Date.now()}.pdf`);
  fs.writeFileSync(file, buffer);
  try {
    return Number(execFileSync('pdfinfo', [file]).toString().match(/^Pages:\s+(\d+)/m)[1]);
  } finally {
    fs.rmSync(file, { force: true });
  }
}

const pdf = (p) => p.pdf({ preferCSSPageSize: true });

// ------------------------------------------------------------------ the sample kit

test('the sample kit with every option: all sheets in order, each with its footer', async () => {
  const req = await kitRequest(null, ALL);
  const p = await openPrint(req);
  const s = await sheets(p);
  const n = req.kit.stations.length;
  assert.deepEqual(s.map((x) => x.role), [
    'guide', 'opening', ...Array(n).fill('station'), 'final', 'keys', 'hints', 'labels', 'letters', 'diploma',
  ]);
  assert.deepEqual(s.map((x) => x.kind), [
    'flow', 'deco', ...Array(n).fill('deco'), 'deco', 'deco', 'flow', 'flow', 'flow', 'deco',
  ]);
  for (const x of s) {
    assert.equal(x.foot, 1, `${x.role} has one footer`);
    assert.ok(x.footLast, `${x.role} ends with its footer`);
  }
  assert.equal(await p.title(), 'הסוד של פך השמן - ערכה');
  assert.deepEqual(p.errors, []);

  // the footer: the emblem (6 x 6 mm) and the credit line
  const foot = await p.$eval('.foot', (f) => ({
    src: f.querySelector('img').getAttribute('src'),
    w: f.querySelector('img').getBoundingClientRect().width,
    text: f.textContent,
    color: getComputedStyle(f).color,
  }));
  assert.match(foot.src, /^data:image\/png;base64,iVBOR/);
  assert.ok(Math.abs(foot.w - 6 * MM) < 0.5);
  assert.match(foot.text, /^חדר הבריחה נוצר בחינם בתוכנה של "Orvalim" · \S+$/);
  assert.equal(foot.color, 'rgb(107, 114, 128)');

  // the page's language, direction and colours
  const doc = await p.evaluate(() => ({
    lang: document.documentElement.lang, dir: document.documentElement.dir,
    translate: document.documentElement.getAttribute('translate'),
    meta: document.querySelector('meta[name="google"]')?.content,
    a: getComputedStyle(document.documentElement).getPropertyValue('--a').trim(),
    ink: getComputedStyle(document.documentElement).getPropertyValue('--ink').trim(),
  }));
  assert.deepEqual(doc, { lang: 'he', dir: 'rtl', translate: 'no', meta: 'notranslate', a: req.kit.colors.a, ink: req.kit.colors.b });

  // keep the PDF and page images for looking at
  const dir = shotDir('print');
  const file = path.join(dir, 'sample-all.pdf');
  fs.writeFileSync(file, await pdf(p));
  try {
    execFileSync('pdftoppm', ['-png', '-r', '60', file, path.join(dir, 'sample')]);
  } catch { /* poppler is only for looking */ }
  await p.close();
});

test('the organizer guide of the sample: information, steps, the table, the final word and the hints', async () => {
  const req = await kitRequest(null, { guide: true });
  const p = await openPrint(req);
  const g = await p.$eval('.sheet--guide', (s) => ({
    title: s.querySelector('.sheet-title').textContent,
    warn: s.querySelector('.tag .warn').textContent,
    info: s.querySelector('.info').textContent,
    sections: [...s.querySelectorAll('.section')].map((h) => h.textContent),
    steps: [...s.querySelectorAll('.steps li')].map((li) => li.textContent),
    head: [...s.querySelectorAll('.guide-table th')].map((c) => c.textContent),
    rows: [...s.querySelectorAll('.guide-table tbody tr')].map((r) => [...r.children].map((c) => c.textContent)),
    finalText: [...s.querySelectorAll('p')].map((x) => x.textContent).find((t) => t.startsWith('מכל תחנה')),
    hints: [...s.querySelectorAll('.hints li')].map((li) => [li.querySelector('b').textContent, li.textContent]),
    message: s.querySelector('.message').textContent,
  }));
  const kit = req.kit;
  assert.equal(g.title, kit.title);
  assert.equal(g.warn, 'מדריך למארגן · לא להראות למשתתפים!');
  assert.equal(g.info, `${kit.stations.length} תחנות · 45 דקות · רמת קושי: בינונית`);
  assert.deepEqual(g.sections, ['איך מכינים', 'התחנות והתשובות', 'החידה האחרונה', 'רמזים, למקרה שנתקעים', 'בסוף']);
  assert.equal(g.steps.length, 6);
  assert.equal(g.steps[0], 'מדפיסים את הערכה, וגוזרים את כרטיסי הרמזים, התוויות וכרטיסי האותיות.');
  assert.equal(g.steps[2], 'בכל מעטפה שמים את דף התחנה ואת כרטיס האות הסודית שלה. את כרטיסי המפתח שמים במעטפה של התחנה הראשונה שצריכה אותם.');
  assert.equal(g.steps[5], 'מפעילים טיימר של 45 דקות, ומתחילים!');
  assert.deepEqual(g.head, ['תחנה', 'סוג החידה', 'התשובה / הקוד', 'אות', 'איפה מחביאים אותה']);
  assert.equal(g.rows.length, kit.stations.length);
  kit.stations.forEach((st, i) => {
    assert.deepEqual(g.rows[i].slice(0, 4), [`${st.n}. ${st.title}`, `${st.icon} ${st.typeName}`, st.answer, st.piece.join(' ')]);
  });
  assert.equal(g.rows[0][4], 'נותנים בהתחלה (מתחת לשטיח)');
  assert.equal(g.rows[1][4], 'בתוך הספר הכי גבוה במדף');
  assert.equal(g.finalText, `מכל תחנה המשתתפים מקבלים אות. בסוף מסדרים את כל האותיות למילה: "${kit.final.word}" (רמז: ${kit.final.clue}).`);
  const hints = kit.stations.flatMap((st) => st.hints.map((h, i) => [`תחנה ${st.n}, רמז ${i + 1}: `, `תחנה ${st.n}, רמז ${i + 1}: ${h}`]));
  assert.deepEqual(g.hints, hints);
  assert.equal(g.message, kit.message);
  await p.close();
});

test('opening, station, final and diploma sheets of the sample', async () => {
  const req = await kitRequest(null, { pages: true, diploma: true });
  const p = await openPrint(req);
  const kit = req.kit;
  const r = await p.evaluate(() => {
    const txt = (s, sel) => s.querySelector(sel)?.textContent ?? null;
    const open = document.querySelector('.sheet--opening');
    const stations = [...document.querySelectorAll('.sheet--station')].map((s) => ({
      order: [...s.children].map((c) => c.className.split(' ')[0]),
      ribbon: txt(s, '.ribbon'), title: txt(s, '.sheet-title'), tag: txt(s, '.tag'), how: txt(s, '.how'), clue: txt(s, '.clue'),
      area: s.querySelector('.pz-area').children.length, kind: s.querySelector('.pz-area .pz')?.className ?? null,
      keys: s.querySelectorAll('.keycard').length, answer: txt(s, '.answer'),
      pic: s.querySelector('.art-pic svg') ? s.querySelector('.art-pic').getBoundingClientRect().width : 0,
    }));
    const fin = document.querySelector('.sheet--final');
    const dip = document.querySelector('.sheet--diploma');
    return {
      open: [...open.children].map((c) => c.className.split(' ')[0] + ':' + (c.classList.contains('art-pic') ? '' : c.textContent)),
      openPic: open.querySelector('.art-pic').getBoundingClientRect().width,
      stations,
      fin: {
        title: txt(fin, '.sheet-title'), how: txt(fin, '.how'), clue: txt(fin, '.clue'), slots: fin.querySelectorAll('.slot').length,
        pic: !!fin.querySelector('.art-pic svg'),
      },
      dip: [...dip.querySelector('.dip').children].map((c) => c.className.split(' ')[0] + ':' + (c.classList.contains('art-pic') ? 'svg' : c.textContent)),
    };
  });
  assert.equal(r.open[0], 'art-pic:');
  assert.ok(Math.abs(r.openPic - 62 * MM) < 1);
  assert.deepEqual(r.open.slice(1), [
    `sheet-title:${kit.title}`, 'tag:חדר בריחה', `story:${kit.story}`, `goal:${kit.goal}`, 'timer:⏱ יש לכם 45 דקות. בהצלחה!', `foot:${r.open[6].slice(5)}`,
  ]);
  assert.equal(r.stations.length, kit.stations.length);
  kit.stations.forEach((st, i) => {
    const s = r.stations[i];
    assert.equal(s.ribbon, `תחנה ${st.n} מתוך ${kit.stations.length}`);
    assert.equal(s.title, st.title);
    assert.equal(s.tag, `${st.icon} ${st.typeName}`);
    assert.equal(s.how, st.how);
    assert.equal(s.clue, st.clue || null);
    assert.equal(s.answer, 'התשובה:');
    assert.equal(s.keys, 0, 'no key card under a puzzle unless the level is easy');
    assert.ok(Math.abs(s.pic - 34 * MM) < 1);
    if (st.show.kind === 'none') assert.equal(s.area, 0, 'a question leaves the puzzle area empty');
    else assert.equal(s.kind, `pz pz--${st.show.kind}`);
  });
  // a question station: the empty puzzle area stands between the clue box and the answer line
  const q = r.stations[kit.stations.findIndex((st) => st.type === 'question')];
  assert.deepEqual(q.order, ['art-pic', 'ribbon', 'sheet-title', 'tag', 'how', 'clue', 'pz-area', 'answer', 'foot']);
  assert.deepEqual(r.fin, {
    title: 'החידה האחרונה', how: 'אספתם אות בכל תחנה. סדרו את כל האותיות, ותגלו את המילה הסודית!',
    clue: `רמז: ${kit.final.clue}`, slots: kit.final.letters.length, pic: true,
  });
  assert.deepEqual(r.dip, [
    'trophy:🏆', 'sheet-title:ברחתם!', 'dip-sub:תעודת הצטיינות', 'dip-line:מוענקת ל: ', `dip-line:על פתרון חדר הבריחה "${kit.title}"`,
    'dip-line:בזמן: ', 'art-pic:svg', `dip-sub:${kit.message}`,
  ]);
  await p.close();
});

test('the sample puzzle sheets: tiles, separators and the grid as drawn', async () => {
  const req = await kitRequest(null, { pages: true });
  const p = await openPrint(req);
  const r = await p.evaluate(() => {
    const sheet = (kind) => document.querySelector(`.sheet--station .pz--${kind}`);
    return {
      tiles: [...sheet('scramble').querySelectorAll('.pz-tile')].map((t) => t.style.getPropertyValue('--r')),
      numSeps: sheet('numbers').querySelectorAll('.pz-sep').length,
      numWords: sheet('numbers').querySelectorAll('.pz-word').length,
      gridSeps: [...sheet('grid').querySelector('.pz-coords').children].map((c) => c.className).indexOf('pz-sep'),
      gridWidth: sheet('grid').querySelector('table').getBoundingClientRect().width,
      cipher: getComputedStyle(sheet('cipher').querySelector('.pz-cipher')).fontSize,
      area: getComputedStyle(sheet('numbers').parentElement).fontSize,
    };
  });
  assert.deepEqual(r.tiles.slice(0, 5), ['-5deg', '-1deg', '3deg', '-4deg', '0deg']);
  assert.equal(r.numSeps, r.numWords - 1);
  assert.equal(r.gridSeps, 4, 'the separator follows the label and three coordinates');
  assert.ok(r.gridWidth < 166 * MM);
  assert.equal(parseFloat(r.cipher).toFixed(1), (14 * MM).toFixed(1));
  assert.equal(parseFloat(r.area).toFixed(1), (6.2 * MM).toFixed(1));
  // every decorated sheet is one printed A4 page: opening, stations and final
  assert.equal(pdfPages(await pdf(p)), 1 + req.kit.stations.length + 1);
  await p.close();
});

// ------------------------------------------------------------------ options

test('each option alone adds only its own sheets', async () => {
  const req = await kitRequest(null, {});
  const n = req.kit.stations.length;
  const hints = req.kit.stations.reduce((t, s) => t + s.hints.length, 0);
  const want = {
    guide: ['guide'],
    pages: ['opening', ...Array(n).fill('station'), 'final'],
    keys: ['keys'],
    hints: Array(Math.ceil(hints / 12)).fill('hints'),
    labels: ['labels', 'letters'],
    diploma: ['diploma'],
  };
  const p = await browser.newPage();
  for (const name of NAMES) {
    req.options = { [name]: true };
    await openPrint(req, { page: p });
    assert.deepEqual((await sheets(p)).map((x) => x.role), want[name], name);
    assert.deepEqual(p.errors, []);
  }
  await p.close();
});

test('no option, all off, or no options at all: only "לא נבחר שום חלק להדפסה", without a footer', async () => {
  const p = await browser.newPage();
  for (const options of [{}, Object.fromEntries(NAMES.map((k) => [k, false])), undefined]) {
    const req = await kitRequest(null, options);
    await openPrint(req, { page: p });
    const s = await sheets(p);
    assert.equal(s.length, 1);
    assert.equal(s[0].kind, 'flow');
    assert.equal(s[0].title, 'לא נבחר שום חלק להדפסה');
    assert.equal(s[0].foot, 0);
    assert.equal(s[0].text, 'לא נבחר שום חלק להדפסה');
  }
  await p.close();
});

test('a group with nothing to show adds no sheet: keys without key stations, hints without hints', async () => {
  const r = room([
    station('question', { title: 'שאלה', clue: 'כמה?', answer: '7' }),
    station('mirror', { secret: 'מראה' }),
  ]);
  const req = await kitRequest(r, { keys: true });
  const p = await openPrint(req);
  assert.equal((await sheets(p))[0].role, 'empty', 'no key card is needed');
  req.options = { keys: true, guide: true };
  await openPrint(req, { page: p });
  assert.deepEqual((await sheets(p)).map((x) => x.role), ['guide']);
  const step3 = await p.$eval('.steps li:nth-child(3)', (li) => li.textContent);
  assert.equal(step3, 'בכל מעטפה שמים את דף התחנה.');
  // every station type has automatic hints, so a kit without any hint is made by hand
  for (const st of req.kit.stations) st.hints = [];
  req.options = { hints: true };
  await openPrint(req, { page: p });
  assert.deepEqual((await sheets(p)).map((x) => x.role), ['empty']);
  req.options = { hints: true, guide: true };
  await openPrint(req, { page: p });
  assert.deepEqual((await sheets(p)).map((x) => x.role), ['guide']);
  assert.equal(await p.$$eval('.hints li', (l) => l.length), 0);
  await p.close();
});

// ------------------------------------------------------------------ kits of other shapes

test('a kit without a final word: no letter column, final section, final sheet or letter cards', async () => {
  const req = await kitRequest(bigRoom(3), ALL);
  assert.equal(req.kit.final, null);
  const p = await openPrint(req);
  const s = await sheets(p);
  assert.deepEqual(s.map((x) => x.role), ['guide', 'opening', 'station', 'station', 'station', 'keys', 'hints', 'labels', 'diploma']);
  const g = await p.$eval('.sheet--guide', (x) => ({
    head: [...x.querySelectorAll('th')].map((c) => c.textContent),
    cells: x.querySelector('tbody tr').children.length,
    sections: [...x.querySelectorAll('.section')].map((h) => h.textContent),
    steps: [...x.querySelectorAll('.steps li')].map((li) => li.textContent),
    info: x.querySelector('.info').textContent,
    where: [...x.querySelectorAll('tbody tr')].map((tr) => tr.lastElementChild.textContent),
  }));
  assert.deepEqual(g.head, ['תחנה', 'סוג החידה', 'התשובה / הקוד', 'איפה מחביאים אותה']);
  assert.equal(g.cells, 4);
  assert.ok(!g.sections.includes('החידה האחרונה'));
  assert.equal(g.steps[0], 'מדפיסים את הערכה, וגוזרים את כרטיסי הרמזים, התוויות.');
  assert.equal(g.steps[2], 'בכל מעטפה שמים את דף התחנה. את כרטיסי המפתח שמים במעטפה של התחנה הראשונה שצריכה אותם.');
  assert.equal(g.info, '3 תחנות · 30 דקות · כיתה ה · רמת קושי: בינונית');
  assert.deepEqual(g.where, ['נותנים בהתחלה', 'מקום 2', '—']);
  await p.close();
});

test('20 stations with four hints each: 80 hint cards on 7 flowing sheets (six of 12, one of 8)', async () => {
  const req = await kitRequest(bigRoom(20), { hints: true });
  assert.ok(req.kit.stations.every((s) => s.hints.length === 4));
  const p = await openPrint(req);
  const s = await sheets(p);
  assert.equal(s.length, 7);
  assert.deepEqual(s.map((x) => x.cards), [12, 12, 12, 12, 12, 12, 8]);
  for (const x of s) {
    assert.equal(x.kind, 'flow');
    assert.equal(x.title, 'כרטיסי רמזים');
    assert.equal(x.tag, 'גוזרים לאורך הקווים, ונותנים כרטיס כשהמשתתפים מבקשים עזרה');
    assert.equal(x.foot, 1);
  }
  const cards = await p.$$eval('.card', (all) => all.map((c) => [c.querySelector('.card-label').textContent, c.querySelector('.card-text').textContent]));
  assert.equal(cards.length, 80);
  assert.deepEqual(cards[0], ['תחנה 1 · רמז 1', 'רמז ראשון 1']);
  assert.deepEqual(cards[79][0], 'תחנה 20 · רמז 4');
  // cards and hint lines never split across printed pages
  const breaks = await p.$eval('.card', (c) => getComputedStyle(c).breakInside);
  assert.equal(breaks, 'avoid');
  await p.close();
});

test('13 stations: envelope labels on two sheets of 12 and 1; a full sheet runs over two pages', async () => {
  const req = await kitRequest(bigRoom(13), { labels: true });
  const p = await openPrint(req);
  const s = await sheets(p);
  assert.deepEqual(s.map((x) => [x.role, x.kind, x.cards, x.title]), [
    ['labels', 'flow', 12, 'תוויות למעטפות'], ['labels', 'flow', 1, 'תוויות למעטפות'],
  ]);
  const labels = await p.$$eval('.card', (all) => all.map((c) => [...c.children].map((x) => x.className + ':' + x.textContent)));
  assert.deepEqual(labels[0], ['lab-num:1', 'lab-title:תחנה מספר 1', 'lab-rule:פותחים בהתחלה']);
  assert.deepEqual(labels[12], ['lab-num:13', 'lab-title:תחנה מספר 13', 'lab-rule:פותחים רק אחרי תחנה 12']);
  const h = await p.$eval('.card', (c) => c.getBoundingClientRect().height);
  assert.ok(h >= 52 * MM - 0.5);
  // six rows of 52 mm overflow one page: 2 pages for the first sheet, 1 for the second
  assert.equal(pdfPages(await pdf(p)), 3);
  await p.close();
});

test('a final word of nine letters on four stations: nine slots, four letter cards on one sheet', async () => {
  const r = room([
    station('scramble', { secret: 'אור' }), station('atbash', { secret: 'נר' }),
    station('numbers', { secret: 'שמן' }), station('mirror', { secret: 'חג' }),
  ], { finalWord: 'סביבון קטן', finalClue: '' });
  const req = await kitRequest(r, { pages: true, labels: true });
  const p = await openPrint(req);
  const s = await sheets(p);
  assert.deepEqual(s.map((x) => x.role), ['opening', 'station', 'station', 'station', 'station', 'final', 'labels', 'letters']);
  const fin = await p.$eval('.sheet--final', (x) => ({ slots: x.querySelectorAll('.slot').length, clue: !!x.querySelector('.clue') }));
  assert.deepEqual(fin, { slots: 9, clue: false });
  const letters = await p.$$eval('.sheet--letters .card', (all) => all.map((c) => [c.querySelector('.card-label').textContent, c.querySelector('.secret-letters').textContent]));
  assert.deepEqual(letters, req.kit.stations.filter((st) => st.piece.length).map((st) => [`תחנה ${st.n} · אות סודית`, st.piece.join(' ')]));
  assert.equal(letters.length, 4);
  assert.equal(req.kit.stations.reduce((t, st) => t + st.piece.length, 0), 9);
  await p.close();
});

test('level easy: each atbash, numbers and gematria puzzle carries its key card under it', async () => {
  const r = room([
    station('atbash', { secret: 'שמש' }), station('numbers', { secret: 'ירח' }), station('gematria', { secret: 'כוכב' }),
    station('grid', { secret: 'חללית' }), station('scramble', { secret: 'טיל' }), station('question', { clue: 'כמה?', answer: '3' }),
  ], { level: 'easy' });
  const req = await kitRequest(r, { pages: true, keys: true, guide: true });
  const p = await openPrint(req);
  // each card's own classes (its dashed frame adds one of its own)
  const under = await p.$$eval('.sheet--station', (all) => all.map((s) => [...s.querySelectorAll('.pz-area .keycard')]
    .map((k) => [...k.classList].filter((c) => c.startsWith('keycard')).join(' '))));
  assert.deepEqual(under, [['keycard keycard--atbash'], ['keycard keycard--numbers'], ['keycard keycard--gematria'], [], [], []]);
  const keySheet = await p.$$eval('.sheet--keys .keycard', (all) => all.map((k) => [...k.classList].filter((c) => c.startsWith('keycard')).join(' ')));
  assert.deepEqual(keySheet, ['keycard keycard--atbash', 'keycard keycard--numbers', 'keycard keycard--gematria']);
  assert.equal(await p.$eval('.info', (x) => x.textContent.endsWith('רמת קושי: קלה')), true);
  // the key card sits below the puzzle
  const order = await p.$eval('.sheet--station .pz-area', (a) => [...a.children].map((c) => c.className.split(' ')[0]));
  assert.deepEqual(order, ['pz', 'pz-key']);
  await p.close();
});

test('a kit with only question, scramble, grid and mirror stations: no key sheet and no key-card sentence', async () => {
  const r = room([station('scramble', { secret: 'טיל' }), station('grid', { secret: 'חללית' }), station('mirror', { secret: 'ירח' })]);
  const req = await kitRequest(r, { keys: true, guide: true });
  const p = await openPrint(req);
  assert.deepEqual((await sheets(p)).map((x) => x.role), ['guide']);
  assert.ok(!(await p.$eval('.steps', (x) => x.textContent)).includes('כרטיסי המפתח'));
  await p.close();
});

test('a story with line breaks prints them as written; text is never read as markup', async () => {
  const r = room([station('question', { title: '<b>x</b>', clue: '<img src=x onerror=alert(1)>', answer: '1' })],
    { story: 'שורה אחת\nשורה שתיים\nשורה שלוש', title: '<i>כותרת</i>' });
  const req = await kitRequest(r, { pages: true });
  const p = await openPrint(req);
  const r2 = await p.evaluate(() => {
    const story = document.querySelector('.story');
    return {
      lines: Math.round(story.getBoundingClientRect().height / parseFloat(getComputedStyle(story).lineHeight)),
      text: story.textContent, title: document.querySelector('.sheet--opening .sheet-title').textContent,
      imgs: document.querySelectorAll('.sheet img:not(.foot-emblem)').length, bold: document.querySelectorAll('.sheet-title b').length,
      doc: document.title,
    };
  });
  assert.equal(r2.lines, 3);
  assert.equal(r2.text, 'שורה אחת\nשורה שתיים\nשורה שלוש');
  assert.equal(r2.title, '<i>כותרת</i>');
  assert.equal(r2.imgs, 0);
  assert.equal(r2.bold, 0);
  assert.equal(r2.doc, '<i>כותרת</i> - ערכה');
  await p.close();
});

// ------------------------------------------------------------------ geometry

test('A4 geometry: sheet sizes, frames and the print view', async () => {
  const req = await kitRequest(null, { guide: true, pages: true });
  const p = await openPrint(req);
  const g = () => p.evaluate(() => {
    const px = (v) => parseFloat(v);
    const deco = document.querySelector('.sheet--deco');
    const flow = document.querySelector('.sheet--flow');
    const d = getComputedStyle(deco);
    const f = getComputedStyle(flow);
    return {
      decoW: deco.getBoundingClientRect().width, flowW: flow.getBoundingClientRect().width,
      decoMin: px(d.minHeight), flowMin: f.minHeight, border: px(d.borderTopWidth), radius: px(d.borderTopLeftRadius),
      padding: [d.paddingTop, d.paddingRight, d.paddingBottom].map(px), flowBorder: f.borderTopStyle,
      shadow: d.boxShadow, body: getComputedStyle(document.body).backgroundColor, gap: px(d.marginBottom),
      breakAfter: d.breakAfter, lastBreak: getComputedStyle(document.querySelector('.sheet:last-child')).breakAfter,
      rowBreak: getComputedStyle(document.querySelector('.guide-table tr')).breakInside,
      hintBreak: getComputedStyle(document.querySelector('.hints li')).breakInside,
      exact: d.printColorAdjust || d.webkitPrintColorAdjust,
    };
  });
  const screen = await g();
  assert.ok(Math.abs(screen.decoW - 188 * MM) < 0.5);
  assert.ok(Math.abs(screen.flowW - 188 * MM) < 0.5);
  assert.ok(Math.abs(screen.decoMin - 275 * MM) < 0.5);
  assert.ok(['auto', '0px'].includes(screen.flowMin), screen.flowMin);
  assert.ok(Math.abs(screen.border - 2.2 * MM) < 1, 'border widths snap to whole pixels');
  assert.ok(Math.abs(screen.radius - 4 * MM) < 0.3);
  assert.deepEqual(screen.padding.map((v) => Math.round(v / MM * 10) / 10), [10, 11, 8]);
  assert.equal(screen.flowBorder, 'none');
  assert.notEqual(screen.shadow, 'none');
  assert.equal(screen.body, 'rgb(217, 220, 230)');
  assert.ok(Math.abs(screen.gap - 8 * MM) < 0.5);
  assert.equal(screen.breakAfter, 'page');
  assert.equal(screen.lastBreak, 'auto');
  assert.equal(screen.rowBreak, 'avoid');
  assert.equal(screen.hintBreak, 'avoid');
  assert.equal(screen.exact, 'exact');
  await p.emulateMedia({ media: 'print' });
  const printed = await g();
  assert.equal(printed.shadow, 'none');
  assert.equal(printed.body, 'rgb(255, 255, 255)');
  assert.ok(Math.abs(printed.decoMin - 275 * MM) < 0.5);
  // the printed page has no margin (where the browser would write its header and footer): the
  // sheets keep their 11 mm inside it, a flowing sheet on every page it runs over
  const margins = await p.evaluate(() => {
    const d = getComputedStyle(document.querySelector('.sheet--deco'));
    const f = getComputedStyle(document.querySelector('.sheet--flow'));
    return {
      deco: [d.marginTop, d.marginRight, d.marginBottom, d.marginLeft].map(parseFloat),
      flow: [f.paddingTop, f.paddingRight, f.paddingBottom, f.paddingLeft].map(parseFloat),
      clone: f.boxDecorationBreak || f.webkitBoxDecorationBreak,
    };
  });
  assert.deepEqual(margins.deco.map((v) => Math.round(v / MM * 10) / 10), [11, 11, 11, 11]);
  assert.deepEqual(margins.flow.map((v) => Math.round(v / MM * 10) / 10), [11, 22, 11, 22]);
  assert.equal(margins.clone, 'clone');
  await p.close();
});

test('a rounded dashed border (clues, key cards) is drawn as one dashed outline in its place, in its colour and width', async () => {
  const r = room([
    station('atbash', { title: 'א', secret: 'שמש', clue: 'רמז לתחנה הראשונה' }),
    station('numbers', { title: 'ב', secret: 'ירח', clue: 'רמז לתחנה השנייה' }),
  ], { level: 'easy' });
  const p = await openPrint(await kitRequest(r, { pages: true, keys: true }));
  const boxes = await p.evaluate(() => [...document.querySelectorAll('.clue, .keycard')].map((box) => {
    // the same box unframed, beside it: the border the frame stands for
    const probe = box.cloneNode(false);
    probe.classList.remove('dash-framed');
    box.parentNode.insertBefore(probe, box);
    const was = getComputedStyle(probe);
    const border = { w: parseFloat(was.borderTopWidth), color: was.borderTopColor, style: was.borderTopStyle };
    probe.remove();
    const frames = box.querySelectorAll(':scope > svg.dash-frame');
    const frame = frames[0];
    const outline = frame?.querySelector('rect');
    const b = box.getBoundingClientRect();
    const f = frame?.getBoundingClientRect();
    const own = getComputedStyle(box);
    return {
      kind: box.className, border, frames: frames.length, hidden: frame?.getAttribute('aria-hidden'),
      ownColor: own.borderTopColor, ownWidth: parseFloat(own.borderTopWidth),
      offset: f && [f.left - b.left, f.top - b.top, f.right - b.right, f.bottom - b.bottom],
      stroke: outline?.getAttribute('stroke'), width: Number(outline?.getAttribute('stroke-width')),
      dashes: (outline?.getAttribute('stroke-dasharray') || '').split(' ').map(Number),
      length: outline?.getTotalLength(), fill: outline && getComputedStyle(outline).fill,
    };
  }));
  // two clues; two key cards under the puzzles (level easy) and two on the key sheet
  assert.deepEqual(boxes.map((b) => b.kind.split(' ')[0]).sort(), ['clue', 'clue', 'keycard', 'keycard', 'keycard', 'keycard']);
  for (const b of boxes) {
    assert.equal(b.border.style, 'dashed', b.kind);
    assert.equal(b.frames, 1, b.kind);
    assert.equal(b.hidden, 'true');
    assert.equal(b.stroke, b.border.color, b.kind);
    assert.equal(b.width, b.border.w, b.kind);
    assert.equal(b.fill, 'none');
    // the box's own border keeps its width, so nothing moves, and is not drawn
    assert.equal(b.ownWidth, b.border.w);
    assert.equal(b.ownColor, 'rgba(0, 0, 0, 0)');
    b.offset.forEach((d, i) => assert.ok(Math.abs(d) < 0.5, `${b.kind}: the frame covers the border box (${i}: ${d})`));
    // dashes three widths long, a whole number of them around, evenly spaced
    const [dash, gap] = b.dashes;
    assert.equal(dash, 3 * b.width);
    const n = b.length / (dash + gap);
    assert.ok(Math.abs(n - Math.round(n)) < 0.01 && Math.abs(dash + gap - 5 * b.width) < b.width, `${b.kind}: ${dash} ${gap} over ${b.length}`);
  }
  assert.deepEqual(p.errors, []);
  await p.close();
});

// ------------------------------------------------------------------ printing and framing

test('with auto=1 the page opens the print dialog after 400 ms and closes after printing', async () => {
  const req = await kitRequest(null, { diploma: true });
  const res = await host.api('/api/print', req);
  const ctx = await browser.newContext();
  // headless Chromium shows no print dialog: stand in for it, and end "printing" as a cancel would
  await ctx.addInitScript(() => {
    window.print = () => {
      console.log('printing at ' + Math.round(performance.now()));
      setTimeout(() => window.dispatchEvent(new Event('afterprint')), 50);
    };
  });
  const opener = await ctx.newPage();
  await opener.goto(`${host.url}/`);
  const [p] = await Promise.all([
    ctx.waitForEvent('page'),
    opener.evaluate((url) => { window.open(url, 'print', 'width=900,height=700'); }, BASE + res.json.url),
  ]);
  let printedAt = null;
  p.on('console', (m) => {
    const at = m.text().match(/^printing at (\d+)$/);
    if (at) printedAt = Number(at[1]);
  });
  const closed = new Promise((resolve) => p.once('close', resolve));
  await Promise.race([closed, new Promise((_, reject) => setTimeout(() => reject(new Error('the print window did not close')), 8000))]);
  assert.notEqual(printedAt, null, 'the print dialog was opened');
  assert.ok(printedAt >= 400, `print opened at ${printedAt} ms`);
  await ctx.close();
});

test('without auto=1 the page never opens the print dialog; auto=1 counts only after ? or &', async () => {
  const req = await kitRequest(null, { diploma: true });
  const ctx = await browser.newContext();
  await ctx.addInitScript(() => {
    window.__prints = 0;
    window.print = () => { window.__prints += 1; };
  });
  const p = await ctx.newPage();
  await p.clock.install(); // the page's own time, moved on by the test
  for (const [query, want] of [['', 0], ['&xauto=1', 0], ['&auto=1', 1]]) {
    await openPrint(req, { page: p, query });
    await p.clock.runFor(1000); // well past the 400 ms after which auto=1 prints
    assert.equal(await p.evaluate(() => window.__prints), want, `query ${query || '(none)'}`);
  }
  await ctx.close();
});

test('inside a frame the page scales to (frame width - 10) / 760, never above 1; alone it never scales', async () => {
  const req = await kitRequest(null, { pages: true });
  const p = await openPrint(req);
  assert.equal(await p.evaluate(() => document.body.style.zoom), '');
  const res = await host.api('/api/print', req);
  const parent = await browser.newPage();
  await parent.goto(`${host.url}/`);
  const zoomOf = async (width, expected) => {
    await parent.evaluate(({ url, width }) => new Promise((resolve) => {
      let f = document.getElementById('pf');
      if (!f) {
        f = document.createElement('iframe');
        f.id = 'pf';
        f.style.cssText = 'position:fixed;top:0;left:0;height:500px;border:0;z-index:99999';
        f.onload = () => resolve();
        f.src = url;
        f.style.width = width + 'px';
        document.body.appendChild(f);
      } else {
        f.style.width = width + 'px';
        setTimeout(resolve, 200);
      }
    }), { url: res.json.url.replace('&auto=1', ''), width });
    const frame = parent.frames().find((fr) => fr.url().includes('/print?'));
    // the resize event may come late on a busy machine: wait (up to 10 s) for the zoom to settle
    await frame.waitForFunction((z) => document.body.style.zoom === z, expected, { timeout: 10000 }).catch(() => {});
    return frame.evaluate(() => document.body.style.zoom);
  };
  const zoom = (w) => (w - 10) / 760;
  assert.equal(Number(await zoomOf(390, String(zoom(390)))).toFixed(4), zoom(390).toFixed(4));
  assert.equal(Number(await zoomOf(580, String(zoom(580)))).toFixed(4), zoom(580).toFixed(4), 'recomputed on resize');
  assert.equal(await zoomOf(1200, ''), '');
  await parent.close();
  await p.close();
});

test('headless Chromium prints the page to PDF within its virtual time budget, as the program does', async () => {
  const req = await kitRequest(null, ALL);
  const res = await host.api('/api/print', req);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'riddlehall-cli-'));
  const out = path.join(dir, 'kit.pdf');
  const args = ['--headless', '--disable-gpu', '--no-pdf-header-footer', '--virtual-time-budget=4000', `--user-data-dir=${path.join(dir, 'profile')}`,
    `--print-to-pdf=${out}`, BASE + res.json.url.replace('&auto=1', '')];
  if (process.getuid && process.getuid() === 0) args.unshift('--no-sandbox');
  const started = Date.now();
  try {
    execFileSync('/usr/bin/chromium', args, { stdio: 'ignore', timeout: 60000 });
  } catch { /* chromium may exit non-zero on dbus noise; the file decides */ }
  const took = Date.now() - started;
  assert.ok(fs.existsSync(out), 'the PDF was written');
  const text = execFileSync('pdftotext', [out, '-']).toString();
  const pages = Number(execFileSync('pdfinfo', [out]).toString().match(/^Pages:\s+(\d+)/m)[1]);
  // guide (one or two pages), opening, stations, final, keys, hints, labels, letters, diploma
  const min = 1 + 1 + req.kit.stations.length + 1 + 1 + 1 + 1 + 1 + 1;
  assert.ok(pages >= min && pages <= min + 2, `${pages} pages`);
  // pdftotext may give Hebrew in visual order: accept a word either way round
  for (const t of ['ברחתם', 'מפתח', 'Orvalim']) {
    assert.ok(text.includes(t) || text.includes([...t].reverse().join('')), `the PDF holds ${t}`);
  }
  fs.copyFileSync(out, path.join(shotDir('print'), 'sample-cli.pdf'));
  fs.rmSync(dir, { recursive: true, force: true });
  assert.ok(took < 30000, `printing took ${took} ms`);
});
