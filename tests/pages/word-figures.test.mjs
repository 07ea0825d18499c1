// Drawn puzzles and key cards in the Word file: the editor paints every kind listed in EZR.FIGURES
// and EZR.KEY_FIGURES to a PNG at about 200 dpi of its printed size and sends it in the kit for
// /api/docx; the Word file holds that PNG where the puzzle and the key card go, and LibreOffice
// opens it and shows them. The drawn kinds here are the test's own, registered in the page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { useProgram, toastAfter, shotDir, ROOT } from '../fixture/index.mjs';

const app = useProgram({ settings: { accepted: true } });

const py = (code, ...args) => execFileSync('/usr/bin/python3', ['-c', code, ...args], { encoding: 'utf8', maxBuffer: 64 << 20 });
// The Word file's entries: name -> [bytes, PNG width, PNG height]
function entries(file) {
  return JSON.parse(py(`
import json, struct, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
out = {}
for n in z.namelist():
    b = z.read(n)
    size = struct.unpack(">II", b[16:24]) if b[:8] == b"\\x89PNG\\r\\n\\x1a\\n" else (0, 0)
    out[n] = [len(b), size[0], size[1]]
print(json.dumps(out))`, file));
}

// Registers the test's drawn kinds: a puzzle 80 x 40 mm and a key card 100 x 30 mm, each one svg.
function registerKinds() {
  const NS = 'http://www.w3.org/2000/svg';
  const svg = (w, h, label) => {
    const s = document.createElementNS(NS, 'svg');
    s.setAttribute('width', w + 'mm');
    s.setAttribute('height', h + 'mm');
    s.setAttribute('viewBox', `0 0 ${w} ${h}`);
    const frame = document.createElementNS(NS, 'rect');
    for (const [k, v] of Object.entries({ x: 2, y: 2, width: w - 4, height: h - 4, fill: 'none', stroke: '#000', 'stroke-width': 2 })) frame.setAttribute(k, v);
    const bar = document.createElementNS(NS, 'rect');
    for (const [k, v] of Object.entries({ x: 6, y: h / 2 - 3, width: w / 2, height: 6, fill: '#1976d2' })) bar.setAttribute(k, v);
    const text = document.createElementNS(NS, 'text');
    for (const [k, v] of Object.entries({ x: w - 6, y: h - 8, 'font-size': 8, 'text-anchor': 'end', fill: '#000' })) text.setAttribute(k, v);
    text.textContent = label;
    s.append(frame, bar, text);
    return s;
  };
  EZR.SHOWS.testdraw = (box, show) => box.append(svg(80, 40, show.word));
  EZR.FIGURES.push('testdraw');
  EZR.KEYS.testkey = () => {
    const card = EZR.el('div', 'keycard');
    card.append(svg(100, 30, 'מפתח'));
    return card;
  };
  EZR.KEY_FIGURES.push('testkey');
}

test('drawn puzzles and key cards reach the Word file as PNGs that LibreOffice shows', async () => {
  await app.editor(null, async ({ page, host, calls }) => {
    const docx = () => calls.filter((c) => c.route === '/api/docx').at(-1).body;
    const word = async () => {
      const toast = await toastAfter(page, () => page.getByRole('button', { name: 'שמירה כ-Word', exact: true }).click(), /^קובץ ה-Word נשמר: .+\.docx$/);
      return path.join(host.dirs.output, toast.text.slice('קובץ ה-Word נשמר: '.length));
    };

    // a room without drawn kinds: the kit goes as the editor built it, without figures
    const plainFile = await word();
    const built = await page.evaluate(() => JSON.parse(JSON.stringify(ED.st.kit)));
    assert.deepEqual(docx().kit, built);
    assert.deepEqual(Object.keys(entries(plainFile)).filter((n) => n.startsWith('word/media/')), ['word/media/emblem.png']);

    // station 2 drawn in the test's kind, and the kit asking for its key card
    await page.evaluate(registerKinds);
    await page.evaluate(() => {
      const paint = ED.FIGURES.withFigures;
      ED.FIGURES.withFigures = (kit) => {
        kit.stations[1].show = { kind: 'testdraw', word: 'שמן' };
        kit.keys.testkey = true;
        return paint(kit);
      };
    });
    const file = await word();
    const sent = docx().kit;
    const { figure } = sent.stations[1].show;
    assert.deepEqual(figure.mm, [80, 40]);
    assert.deepEqual(sent.keyFigures.testkey.mm, [100, 30]);
    assert.equal(sent.stations[0].show.figure, undefined, 'a puzzle the Word file writes itself is not painted');
    const all = entries(file);
    const media = Object.entries(all).filter(([n]) => /^word\/media\/image\d+\.png$/.test(n)).map(([, v]) => v);
    // 200 dpi of the printed size: 80 mm is 630 pixels, 40 mm 315; 100 x 30 mm is 787 x 236
    assert.deepEqual(media.map(([, w, h]) => [w, h]).sort(), [[630, 315], [787, 236]]);
    assert.equal(media[0][0], Buffer.from(figure.png.split(',')[1], 'base64').length, 'the PNG as the page painted it');

    // LibreOffice opens it, and its PDF shows the two pictures on the pages of station 2 and the key cards
    const out = fs.mkdtempSync(path.join(os.tmpdir(), 'word-figures-'));
    const log = execFileSync('soffice', [`-env:UserInstallation=file://${out}/profile`, '--headless', '--convert-to', 'pdf',
      '--infilter=MS Word 2007 XML', '--outdir', out, file], { encoding: 'utf8', timeout: 240000 });
    assert.doesNotMatch(log, /Error:/);
    const pdf = path.join(out, path.basename(file).replace(/\.docx$/, '.pdf'));
    const listed = execFileSync('pdfimages', ['-list', pdf], { encoding: 'utf8' });
    const pages = (w, h) => [...listed.matchAll(/^\s*(\d+)\s+\d+\s+image\s+(\d+)\s+(\d+)/gm)]
      .filter((m) => Number(m[2]) === w && Number(m[3]) === h).map((m) => Number(m[1]));
    assert.equal(pages(630, 315).length, 1, listed);
    assert.equal(pages(787, 236).length, 1, listed);
    const text = (p) => execFileSync('pdftotext', ['-f', String(p), '-l', String(p), pdf, '-'], { encoding: 'utf8' })
      .replace(/[\u200e\u200f\u202a-\u202e\u2066-\u2069]/g, '');
    assert.match(text(pages(630, 315)[0]), /^תחנה\s*2/);
    assert.match(text(pages(787, 236)[0]), /כרטיסי מפתח/);
    // the pages to look at, in colour and in grey
    const shots = shotDir('word-figures');
    for (const [name, p] of [['station', pages(630, 315)[0]], ['keys', pages(787, 236)[0]]]) {
      execFileSync('pdftoppm', ['-f', String(p), '-l', String(p), '-r', '60', '-png', '-singlefile', pdf, path.join(shots, name)]);
      execFileSync('pdftoppm', ['-f', String(p), '-l', String(p), '-r', '60', '-gray', '-png', '-singlefile', pdf, path.join(shots, name + '-grey')]);
    }
    fs.rmSync(out, { recursive: true, force: true });
  });
});

test('a station\'s picture from the store stands on its page in the Word file; one the store lacks is left out', async () => {
  const { host } = app;
  const maker = await app.engine();
  const jpeg = fs.readFileSync(path.join(ROOT, 'tests', 'word', 'fixtures', 'picture.jpg'));
  const stored = await host.api('/api/pictures', new Uint8Array(jpeg), { headers: { 'Content-Type': 'image/jpeg' } });
  assert.equal(stored.status, 200, stored.text);
  const req = await maker.evaluate(() => {
    const kit = EZ.build(EZ.sample());
    return { kit, game: EZ.game(kit), options: { pages: true } };
  });
  req.kit.stations[0].picture = { id: stored.json.id, w: 320, h: 200 };
  req.kit.stations[2].picture = { id: 'f'.repeat(64), w: 320, h: 200 }; // never stored
  const res = await host.api('/api/docx', req);
  assert.equal(res.status, 200, res.text);
  const media = Object.keys(entries(res.json.path)).filter((n) => n.startsWith('word/media/'));
  assert.deepEqual(media, ['word/media/emblem.png', 'word/media/image1.jpeg']);
  const bytes = py('import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read("word/media/image1.jpeg").hex().encode())', res.json.path);
  assert.equal(bytes, jpeg.toString('hex'));
});

test('a drawing the teams share is painted once for the station; a drawing that cannot be painted makes no Word file', async () => {
  await app.editor(null, async ({ page, calls }) => {
    await page.evaluate(registerKinds);
    const r = await page.evaluate(async () => {
      const room = Object.assign(EZ.sample(), { teams: ['א', 'ב', 'ג'] });
      const kit = EZ.build(room);
      kit.stations[1].show = { kind: 'testdraw', word: 'שמן' };
      kit.teams.forEach((t, i) => { t.shows[1] = { kind: 'testdraw', word: i === 2 ? 'זית' : 'שמן' }; });
      const out = await ED.FIGURES.withFigures(kit);
      const broken = JSON.parse(JSON.stringify(kit));
      broken.stations[2].show = { kind: 'testdraw', word: null };
      EZR.SHOWS.testdraw = (box, show) => {
        if (show.word === null) throw new Error('cannot draw');
        box.append(document.createElementNS('http://www.w3.org/2000/svg', 'svg'));
      };
      const refused = await ED.FIGURES.withFigures(broken).then(() => '', (e) => e.message);
      return {
        station: !!out.stations[1].show.figure,
        teams: out.teams.map((t) => !!t.shows[1].figure),
        refused,
      };
    });
    assert.equal(r.station, true);
    assert.deepEqual(r.teams, [false, false, true], 'only the team whose drawing is its own carries a figure');
    assert.match(r.refused, /^לא הצלחנו לצייר את כל החידות בשביל קובץ ה-Word/);
    // the editor says so, and sends no Word request
    await page.evaluate(() => {
      ED.FIGURES.withFigures = () => Promise.reject(new Error('לא הצלחנו לצייר את כל החידות בשביל קובץ ה-Word, ולכן הוא לא נוצר.'));
    });
    const before = calls.filter((c) => c.route === '/api/docx').length;
    await toastAfter(page, () => page.getByRole('button', { name: 'שמירה כ-Word', exact: true }).click(), /^לא הצלחנו לצייר/);
    assert.equal(calls.filter((c) => c.route === '/api/docx').length, before);
  });
});
