// The print kit page on paper: nothing of the browser's own on the sheets, text that stays legible
// in black and white in every theme, the ink-saving choice, sheets that are cheap to print, and a
// room with every text at its limit whose sheets keep everything inside themselves. Real program,
// Debian's Chromium; PDFs made with playwright's page.pdf as the print dialog makes them.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { useProgram, shotDir, BASE, ROOT } from '../fixture/index.mjs';

const ALL = { guide: true, pages: true, keys: true, hints: true, labels: true, diploma: true };
const THEMES = ['chanukah', 'detective', 'treasure', 'time', 'space'];
const MM = 96 / 25.4;
const AXE = path.join(ROOT, 'node_modules', 'axe-core', 'axe.min.js');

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

// ------------------------------------------------------------------ rooms, kits and PDFs

/** The kit request of a room (the sample room, in a theme, when r is a theme key). */
function kitRequest(r, options) {
  return maker.evaluate(({ r, options }) => {
    const room = typeof r === 'string' ? Object.assign(EZ.sample(), { theme: r }) : r;
    const kit = EZ.build(room);
    return { kit, game: EZ.game(kit), options };
  }, { r, options });
}

async function openPrint(req, viewport) {
  const res = await host.api('/api/print', req);
  assert.equal(res.status, 200, res.text);
  const p = await browser.newPage(viewport ? { viewport } : {});
  p.errors = [];
  p.on('pageerror', (e) => p.errors.push(e.message));
  // a kit at every limit takes a while to lay out on a busy machine
  await p.goto(BASE + res.json.url.replace('&auto=1', ''), { timeout: 90000 });
  await p.evaluate(() => document.fonts.ready);
  return p;
}

function tool(name, args, buffer) {
  const file = path.join(os.tmpdir(), `riddlehall-paper-${process.pid}-${Date.now()}.pdf`);
  fs.writeFileSync(file, buffer);
  try {
    return execFileSync(name, [...args, file, ...(name === 'pdftotext' ? ['-'] : [])]).toString();
  } finally {
    fs.rmSync(file, { force: true });
  }
}

const pagesOf = (buffer) => Number(tool('pdfinfo', [], buffer).match(/^Pages:\s+(\d+)/m)[1]);

// Text of every length, made of Hebrew words: the room's own limits are filled to the character.
const FILL = 'החדר הזה מלא בחידות קשות ומפתיעות, וכל תחנה מסתירה סוד קטן שרק צוות חכם ומאורגן יגלה בזמן. ';
function text(n, from = 0) {
  const s = FILL.repeat(Math.ceil((n + from) / FILL.length) + 1).slice(from % FILL.length).slice(0, n);
  return s.endsWith(' ') ? s.slice(0, -1) + 'ם' : s;
}

// 20 stations of all seven types, every text at its limit: titles 80, clues 600, secrets 120 (the
// letters each type may hide: 30 to scramble, one word of 14 among them; 80 in 40 words of numbers),
// answers 120 (a 120-digit code among them), hints 2 x 300, hiding places 200; a story of 2000, a
// goal and a message of 600, a final word of 23 letters in six words with a clue of 200.
function stressRoom() {
  const types = ['question', 'scramble', 'atbash', 'numbers', 'grid', 'mirror', 'gematria'];
  const secret = {
    scramble: ['התפוזיםהמתוקים בגן הקטן שלנו', 'אבגדה וזחטי כלמנס עפצקר שתאבג דהוזח'],
    atbash: ['שלום לכם חוקרים אמיצים המפתח נמצא מתחת לשטיח הכחול שבחדר האוכל ליד החלון הגדול מאוד'],
    numbers: [Array(40).fill('אב').join(' ')],
    grid: ['השעון הגדול עומד בפינה שלנו'],
    gematria: [text(120, 7)],
    question: [''],
  };
  secret.mirror = secret.atbash;
  const stations = [];
  for (let i = 0; i < 20; i++) {
    const type = types[i % 7];
    const own = secret[type];
    stations.push({
      type, title: text(80, i), clue: text(600, 3 * i), secret: own[i % own.length],
      answer: type === 'question' ? '1234567890'.repeat(12) : text(120, 5 * i),
      hints: [text(300, i), text(300, i + 11)], hide: text(200, 2 * i),
    });
  }
  return {
    title: text(80), theme: 'treasure', level: 'easy', minutes: 180, players: text(80, 3), story: text(2000, 1),
    goal: text(600, 2), finalWord: 'מגדלור גבוה בלב ים סוער מאוד', finalClue: text(200, 4), message: text(600, 5),
    seed: 77, stations,
  };
}

// ------------------------------------------------------------------ nothing of the browser's own

test('printed with the dialog\'s headers and footers on, no sheet carries the address, port or token', async () => {
  const req = await kitRequest('chanukah', ALL);
  const p = await openPrint(req);
  const plain = pagesOf(await p.pdf({ preferCSSPageSize: true }));
  for (const o of [{ preferCSSPageSize: true }, { format: 'A4' }, { format: 'A4', margin: { top: '1cm', bottom: '1cm' } }]) {
    const pdf = await p.pdf({ displayHeaderFooter: true, ...o });
    const text = tool('pdftotext', [], pdf);
    assert.doesNotMatch(text, /127\.0\.0\.1|47823|print\?k=|localhost/, JSON.stringify(o));
    assert.ok(!text.includes(host.token), 'the token is on paper');
    assert.equal(pagesOf(pdf), plain, 'the same sheets on the same pages');
    assert.match(text, /Orvalim/, 'the sheets\' own footer stays');
  }
  await p.close();
});

// ------------------------------------------------------------------ legible in black and white

async function contrastViolations(p) {
  await p.addScriptTag({ path: AXE });
  return p.evaluate(async () => {
    const r = await axe.run(document, { runOnly: { type: 'rule', values: ['color-contrast'] }, resultTypes: ['violations'] });
    return r.violations.flatMap((v) => v.nodes.map((n) => `${n.target.join(' ')}: ${n.any.map((a) => a.message).join('; ')}`));
  });
}

test('every text on every sheet reaches 4.5:1 in all five themes, with and without ink saving (axe-core)', async () => {
  for (const theme of THEMES) {
    for (const ink of [false, true]) {
      const req = await kitRequest(theme, { ...ALL, ink });
      const p = await openPrint(req);
      assert.deepEqual(await contrastViolations(p), [], `${theme}${ink ? ' ink' : ''}`);
      // the theme keeps its own colours for frames and pictures
      const frame = await p.$eval('.sheet--deco', (s) => getComputedStyle(s).borderTopColor);
      const [r, g, b] = req.kit.colors.a.match(/\w\w/g).map((h) => parseInt(h, 16));
      assert.equal(frame, `rgb(${r}, ${g}, ${b})`);
      assert.deepEqual(p.errors, []);
      await p.close();
    }
  }
});

test('the sheets as a black-and-white printer prints them (test-output/print-paper, for looking at)', async () => {
  const req = await kitRequest('space', { ...ALL });
  const p = await openPrint(req);
  const dir = shotDir('print-paper');
  const file = path.join(dir, 'space.pdf');
  fs.writeFileSync(file, await p.pdf({ preferCSSPageSize: true }));
  try {
    execFileSync('pdftoppm', ['-png', '-r', '60', '-gray', '-f', '3', '-l', '6', file, path.join(dir, 'space-gray')]);
  } catch { /* poppler is only for looking */ }
  // the word separator in the darkened accent: dark enough to read in grey
  const sep = await p.$eval('.pz-sep', (s) => getComputedStyle(s).color);
  const grey = (c) => {
    const [r, g, b] = c.match(/\d+/g).map(Number);
    return 0.299 * r + 0.587 * g + 0.114 * b;
  };
  assert.ok(grey(sep) < 120, `the separator prints as grey ${grey(sep)}`);
  await p.close();
});

// ------------------------------------------------------------------ ink saving

test('ink saving: thin frames and no filled backgrounds; without it the sheets are as before', async () => {
  const look = (p) => p.evaluate(() => {
    const filled = [];
    for (const e of document.querySelectorAll('#sheets *')) {
      const cs = getComputedStyle(e);
      const colour = cs.backgroundColor;
      const fill = cs.backgroundImage !== 'none' || !(colour === 'rgba(0, 0, 0, 0)' || colour === 'rgb(255, 255, 255)');
      if (fill) filled.push(e.className.baseVal ?? e.className);
    }
    const deco = getComputedStyle(document.querySelector('.sheet--deco'));
    // the glow is drawn on a box of its own over the sheet's white
    const glow = getComputedStyle(document.querySelector('.sheet--deco'), '::after');
    return {
      ink: document.documentElement.classList.contains('ink'),
      border: parseFloat(deco.borderTopWidth), glow: glow.display === 'none' ? 'none' : glow.backgroundImage,
      filled: [...new Set(filled)],
    };
  });
  const req = await kitRequest('chanukah', { ...ALL, ink: true });
  const p = await openPrint(req);
  const saving = await look(p);
  assert.equal(saving.ink, true);
  assert.ok(saving.border <= 1 * MM, `frame ${saving.border}px`);
  assert.equal(saving.glow, 'none');
  // only the theme pictures keep their own colours
  assert.deepEqual(saving.filled.filter((c) => !/^art\b|^art-|^$/.test(String(c))), []);
  await p.close();
  for (const options of [ALL, { ...ALL, ink: false }]) {
    const q = await openPrint(await kitRequest('chanukah', options));
    const full = await look(q);
    assert.equal(full.ink, false);
    assert.ok(Math.abs(full.border - 2.2 * MM) < 1);
    assert.match(full.glow, /^radial-gradient/);
    assert.ok(full.filled.includes('ribbon') && full.filled.includes('slot'));
    await q.close();
  }
});

// ------------------------------------------------------------------ cheap to print

test('the sheets are cheap to print: opaque backgrounds only, no picture in the PDF but the emblem', async () => {
  const req = await kitRequest('time', ALL);
  const p = await openPrint(req);
  const see = await p.evaluate(() => {
    const clear = [];
    for (const e of document.querySelectorAll('#sheets *, #sheets')) {
      const img = getComputedStyle(e).backgroundImage;
      if (/transparent|rgba\([^)]*,\s*0(\.\d+)?\)/.test(img)) clear.push(e.className);
    }
    return clear;
  });
  assert.deepEqual(see, [], 'gradients into transparency are printed as raster images');
  const pdf = await p.pdf({ preferCSSPageSize: true });
  const images = tool('pdfimages', ['-list'], pdf).split('\n').slice(2).filter((l) => l.trim());
  assert.ok(images.length > 0);
  for (const line of images) assert.match(line, /^\s*\d+\s+\d+\s+(image|smask)\s+192\s+192\b/, line);
  // the emblem (a picture with its own transparency) is the only soft mask: one a page at most,
  // where a gradient into transparency added a mask of its own on every decorated sheet
  const masks = (pdf.toString('latin1').match(/\/SMask\b/g) || []).length;
  assert.ok(masks <= pagesOf(pdf), `${masks} soft masks on ${pagesOf(pdf)} pages`);
  // a gradient repeated, or clipped to rounded corners, is printed as a tiled pattern, slow to
  // make: only the theme pictures' small rounded panels keep one each (the sheets' glow and the
  // label cards' shade have none)
  const panels = await p.evaluate(() => document.querySelectorAll('.art-pic').length);
  const tiles = (pdf.toString('latin1').match(/\/PatternType 1\b/g) || []).length;
  assert.ok(tiles <= panels, `${tiles} tiled patterns for ${panels} picture panels`);
  await p.close();
});

// ------------------------------------------------------------------ long content

test('a room with every text at its limit and 20 stations: every sheet keeps its content inside itself', async () => {
  const req = await kitRequest(stressRoom(), ALL);
  assert.equal(req.kit.problems, 0, JSON.stringify(req.kit.stations.map((s) => s.problem).filter(Boolean)));
  assert.equal(req.kit.stations.length, 20);
  // laid out as on A4 paper
  const p = await openPrint(req, { width: 794, height: 1123 });
  await p.emulateMedia({ media: 'print' });
  assert.deepEqual(p.errors, []);
  const r = await p.evaluate((MM) => {
    const out = { outside: [], tall: [], words: [], slots: [], deco: 0, flow: 0 };
    const sheets = [...document.querySelectorAll('#sheets > .sheet')];
    for (const s of sheets) {
      const box = s.getBoundingClientRect();
      const deco = s.classList.contains('sheet--deco');
      out[deco ? 'deco' : 'flow'] += 1;
      if (deco && box.height > 275 * MM + 0.5) out.tall.push(`${s.className}: ${box.height / MM} mm`);
      for (const e of s.querySelectorAll('*')) {
        if (e.closest('svg') && e.tagName !== 'svg') continue;
        const b = e.getBoundingClientRect();
        if (!b.width && !b.height) continue;
        if (b.left < box.left - 1 || b.right > box.right + 1 || b.top < box.top - 1 || b.bottom > box.bottom + 1) {
          out.outside.push(`${s.className} > ${e.tagName}.${e.className}`);
        }
        if (e.scrollWidth > e.clientWidth + 1 && getComputedStyle(e).overflowX !== 'visible') out.outside.push(`cut: ${e.className}`);
      }
    }
    // words of a scramble: one line each, and farther apart than the tiles within a word
    for (const pz of document.querySelectorAll('.pz--scramble')) {
      const words = [...pz.querySelectorAll('.pz-word')].map((w) => {
        const tiles = [...w.children].map((t) => ({ top: t.offsetTop, rect: t.getBoundingClientRect() }));
        return {
          lines: new Set(tiles.map((t) => t.top)).size,
          inside: tiles.length > 1 ? tiles[0].rect.left - tiles[1].rect.right : null,
          rect: w.getBoundingClientRect(),
        };
      });
      for (let i = 0; i < words.length; i++) {
        const next = words[i + 1];
        const between = next && Math.abs(next.rect.top - words[i].rect.top) < 2 ? words[i].rect.left - next.rect.right : null;
        out.words.push({ lines: words[i].lines, inside: words[i].inside, between });
      }
    }
    // the final word's slots: a group a word, each on one line, the groups apart
    const groups = [...document.querySelectorAll('.sheet--final .slot-word')].map((g) => ({
      n: g.children.length, lines: new Set([...g.children].map((c) => c.offsetTop)).size, rect: g.getBoundingClientRect(),
      inside: g.children.length > 1 ? g.children[0].getBoundingClientRect().left - g.children[1].getBoundingClientRect().right : 0,
    }));
    for (let i = 0; i < groups.length; i++) {
      const next = groups[i + 1];
      const between = next && Math.abs(next.rect.top - groups[i].rect.top) < 2 ? groups[i].rect.left - next.rect.right : null;
      out.slots.push({ n: groups[i].n, lines: groups[i].lines, inside: groups[i].inside, between });
    }
    return out;
  }, MM);
  assert.deepEqual(r.outside, []);
  assert.deepEqual(r.tall, []);
  assert.equal(r.deco, 1 + 20 + 1 + 1 + 1);
  // scrambled words whole, with a gap between words wider than the one between letters
  assert.ok(r.words.length >= 4);
  for (const w of r.words) {
    assert.equal(w.lines, 1, 'a scrambled word never breaks');
    if (w.between !== null && w.inside !== null) assert.ok(w.between > 2 * w.inside, JSON.stringify(w));
  }
  assert.deepEqual(r.slots.map((g) => g.n), [6, 4, 3, 2, 4, 4]);
  assert.ok(r.slots.some((g) => g.between !== null), 'some words share a line');
  for (const g of r.slots) {
    assert.equal(g.lines, 1, 'the final word wraps only between its words');
    if (g.between !== null) assert.ok(g.between > 2 * g.inside, JSON.stringify(g));
  }

  // every decorated sheet is exactly one printed page; every flowing sheet starts a page of its own
  // and runs over as many as it needs: the whole kit is the two printed apart
  await p.emulateMedia({ media: 'screen' });
  const only = async (kind) => {
    await p.addStyleTag({ content: `#sheets > .sheet:not(.sheet--${kind}) { display: none !important; }` });
    const n = pagesOf(await p.pdf({ preferCSSPageSize: true }));
    await p.evaluate(() => document.head.lastElementChild.remove());
    return n;
  };
  const whole = await p.pdf({ preferCSSPageSize: true });
  fs.writeFileSync(path.join(shotDir('print-paper'), 'stress.pdf'), whole);
  const decoPages = await only('deco');
  const flowPages = await only('flow');
  assert.equal(decoPages, r.deco, 'one page a decorated sheet');
  assert.equal(pagesOf(whole), decoPages + flowPages);
  await p.close();
});
