// Word and PDF kits through the real program. The PDF printer is first a stand-in browser that
// speaks the DevTools pipe, loads the print address from the program while the PDF request waits
// for it, and keeps what it got as the "PDF", so the test can see which kit the printer was shown;
// then Debian's Chromium itself prints the sample kit.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startHost, until, ROOT } from '../fixture/index.mjs';
import { EZ, plain } from '../engine/load.mjs';

const PDF_FAILURE = 'לא הצלחנו ליצור PDF. אפשר להשתמש בכפתור ההדפסה ולבחור "שמירה כ-PDF".\n';

const kit = (title) => ({
  title, theme: 'chanukah', level: 'medium', story: '', goal: '', minutes: 45, players: '',
  stations: [{ n: 1, type: 'question', typeName: 'שאלה או חידה', icon: '❓', title: 'שאלה 1', how: 'ענו', clue: '1+1?',
    show: { kind: 'none' }, key: '', answer: '2', numeric: true, hints: ['רמז'], hide: '', piece: [], problem: '' }],
  final: null, message: 'כל הכבוד!', keys: { atbash: false, numbers: false, gematria: false, grid: false }, problems: 0,
});
const game = { title: 'x', stations: [] };

// A folder with a browser named chromium: the pipe stand-in in `mode` (tests/host/fake_browser.py),
// noting its starts in starts.log beside it, or Debian's Chromium.
function printerBin(mode) {
  const bin = fs.mkdtempSync(path.join(os.tmpdir(), 'riddlehall-printer-'));
  const chromium = path.join(bin, 'chromium');
  if (mode === 'chromium') {
    fs.symlinkSync('/usr/bin/chromium', chromium);
  } else {
    const fake = path.join(ROOT, 'tests', 'host', 'fake_browser.py');
    fs.writeFileSync(chromium, `#!/bin/sh\nexec /usr/bin/python3 '${fake}' ${mode} '${bin}/starts.log' "$@"\n`, { mode: 0o755 });
  }
  return bin;
}

// The processes still running whose command line names this folder (and `also`, when given).
function runningWith(folder, also = '') {
  const found = [];
  for (const pid of fs.readdirSync('/proc').filter((n) => /^\d+$/.test(n))) {
    try {
      const cmd = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      const state = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/^.*\) /, '')[0];
      if (cmd.includes(folder) && cmd.includes(also) && state !== 'Z') found.push(Number(pid));
    } catch { /* gone meanwhile */ }
  }
  return found;
}

// The processes still running from `folder` once they have had a while to end (none, all being well).
async function gone(folder) {
  await until(() => !runningWith(folder).length, `no process running from ${folder}`, { timeout: 10000, every: 100 }).catch(() => {});
  return runningWith(folder);
}

test('without a browser a PDF fails at once with the one message and leaves no file', async () => {
  const host = await startHost();
  try {
    const res = await host.api('/api/pdf', { kit: kit('בלי דפדפן'), game });
    assert.equal(res.status, 400);
    assert.equal(res.text, PDF_FAILURE);
    assert.deepEqual(fs.existsSync(host.dirs.output) ? fs.readdirSync(host.dirs.output) : [], []);
    // The kit was stored all the same.
    const page = await (await fetch(`${host.url}/print?k=${host.token}`)).text();
    assert.ok(page.includes('"title":"בלי דפדפן"'));
  } finally {
    await host.stop();
  }
});

test('the printer is shown this request\'s kit with its options, while the request waits for it', async () => {
  const bin = printerBin('fetch');
  const host = await startHost({ path: [bin] });
  try {
    const options = { guide: true, pages: false, keys: true, hints: false, labels: true, diploma: false };
    const first = await host.api('/api/pdf', { kit: kit('חנוכה: הסוד'), game, options });
    assert.equal(first.status, 200, first.text);
    const file = path.join(host.dirs.output, 'חנוכה הסוד - ערכה.pdf');
    assert.deepEqual(first.json, { name: 'חנוכה הסוד - ערכה.pdf', path: file });
    const printed = fs.readFileSync(file, 'utf8');
    assert.ok(printed.includes('"title":"חנוכה: הסוד"'));
    assert.ok(printed.includes(JSON.stringify(Object.fromEntries(Object.entries(options).sort()))));

    // Two at once, each with its own kit: each file holds the kit its request sent.
    const [a, b] = await Promise.all([
      host.api('/api/pdf', { kit: kit('ראשון'), game }),
      host.api('/api/pdf', { kit: kit('שני'), game, options: { guide: true } }),
    ]);
    assert.equal(a.status, 200, a.text);
    assert.equal(b.status, 200, b.text);
    assert.ok(fs.readFileSync(a.json.path, 'utf8').includes('"options":{},"players":"","problems":0,"stations":'));
    assert.ok(fs.readFileSync(a.json.path, 'utf8').includes('"title":"ראשון"'));
    assert.ok(fs.readFileSync(b.json.path, 'utf8').includes('"options":{"guide":true}'));
    assert.ok(fs.readFileSync(b.json.path, 'utf8').includes('"title":"שני"'));
    const printers = fs.readFileSync(path.join(bin, 'starts.log'), 'utf8').split('\n--\n').filter((s) => s.includes('--remote-debugging-pipe'));
    assert.equal(printers.length, 1, 'one browser for every file');

    const second = await host.api('/api/pdf', { kit: kit('חנוכה: הסוד'), game });
    assert.equal(second.json.name, 'חנוכה הסוד - ערכה (2).pdf');
    assert.ok(fs.readFileSync(second.json.path, 'utf8').includes('"options":{}'));
    assert.deepEqual(fs.readdirSync(host.dirs.output).sort(),
      ['חנוכה הסוד - ערכה (2).pdf', 'חנוכה הסוד - ערכה.pdf', 'ראשון - ערכה.pdf', 'שני - ערכה.pdf']);
    // Only the printer counts: the app window the program opened at its start (the same stand-in,
    // which ends at once) may still be starting on a busy machine.
    assert.equal(runningWith(bin, '--remote-debugging-pipe').length, 1, 'the kept browser is still there');
  } finally {
    await host.stop();
    // The program gone, its browser's pipe closed: the browser ends too.
    assert.deepEqual(await gone(bin), []);
    fs.rmSync(bin, { recursive: true, force: true });
  }
});

test('a PDF announced ahead starts the printing browser, and the PDF then uses that browser', async () => {
  const bin = printerBin('pipe');
  const host = await startHost({ path: [bin] });
  try {
    const soon = await host.api('/api/pdf/soon', {});
    assert.equal(soon.status, 200);
    assert.equal(soon.text, 'true\n');
    const log = path.join(bin, 'starts.log');
    const printers = () => (fs.existsSync(log) ? fs.readFileSync(log, 'utf8') : '').split('\n--\n').filter((s) => s.includes('--remote-debugging-pipe'));
    await until(() => printers().length, 'the printing browser to start before any PDF is asked for');
    assert.equal(printers().length, 1, 'one browser started');
    assert.equal((await host.api('/api/pdf/soon', {})).status, 200);
    const res = await host.api('/api/pdf', { kit: kit('מוכן מראש'), game });
    assert.equal(res.status, 200, res.text);
    assert.equal(printers().length, 1, 'the PDF was printed by the browser started ahead');
  } finally {
    await host.stop();
    assert.deepEqual(await gone(bin), []);
    fs.rmSync(bin, { recursive: true, force: true });
  }
});

test('Chromium prints the sample kit from one browser: its pages loaded ahead, the same kit again, a changed one; and ends with the program', async () => {
  const bin = printerBin('chromium');
  // The home is removed only once the browser that writes into it has gone.
  const host = await startHost({ path: [bin], keepHome: true });
  const profile = path.join(host.dirs.data, 'Riddlehall', 'pdf');
  try {
    const sample = plain(EZ.build(EZ.sample()));
    const req = { kit: sample, game: plain(EZ.game(sample)), options: { guide: true, pages: true, keys: true, hints: true, labels: true, diploma: true } };
    // as the pointer reaches the PDF button, the pages are loaded in the printing browser
    const soon = await host.api('/api/pdf/soon', req);
    assert.equal(soon.status, 200, soon.text);
    const changed = { ...req, kit: { ...sample, title: 'שונתה' } };
    for (const [r, name] of [[req, `${sample.title} - ערכה.pdf`], [req, `${sample.title} - ערכה (2).pdf`], [changed, 'שונתה - ערכה.pdf']]) {
      const res = await host.api('/api/pdf', r);
      assert.equal(res.status, 200, res.text);
      assert.equal(res.json.name, name);
      const info = execFileSync('pdfinfo', [res.json.path], { encoding: 'utf8' });
      assert.match(info, /Page size:.*\(A4\)/);
      assert.ok(Number(info.match(/Pages:\s+(\d+)/)[1]) > 5, info);
      const text = execFileSync('pdftotext', [res.json.path, '-'], { encoding: 'utf8' });
      assert.ok(text.includes(sample.stations[0].title), 'the first station is printed');
      assert.ok(text.includes(r.kit.title), `${name} has its own title`);
    }
    assert.ok(!execFileSync('pdftotext', [path.join(host.dirs.output, `${sample.title} - ערכה.pdf`), '-'], { encoding: 'utf8' }).includes('שונתה'));
    assert.deepEqual(fs.readdirSync(host.dirs.output).filter((n) => n.endsWith('.part')), []);
    assert.ok(runningWith(profile).length > 0, 'the browser is kept for the next PDF');
  } finally {
    await host.stop();
    assert.deepEqual(await gone(profile), [], 'the browser ends with the program');
    fs.rmSync(host.dirs.home, { recursive: true, force: true });
    fs.rmSync(bin, { recursive: true, force: true });
  }
});

test('a Word kit is written as a new file each time, and the print page shows its kit', async () => {
  const host = await startHost();
  try {
    const first = await host.api('/api/docx', { kit: kit('ערכת וורד'), game });
    assert.equal(first.status, 200, first.text);
    assert.deepEqual(first.json, { name: 'ערכת וורד - ערכה.docx', path: path.join(host.dirs.output, 'ערכת וורד - ערכה.docx') });
    const bytes = fs.readFileSync(first.json.path);
    assert.equal(bytes.subarray(0, 4).toString('latin1'), 'PK\x03\x04');
    assert.equal(fs.statSync(first.json.path).mode & 0o777, 0o644);
    const second = await host.api('/api/docx', { kit: kit('ערכת וורד'), game });
    assert.equal(second.json.name, 'ערכת וורד - ערכה (2).docx');
    assert.deepEqual(fs.readFileSync(second.json.path), bytes, 'the same kit and options give the same bytes');
    const page = await (await fetch(`${host.url}/print?k=${host.token}`)).text();
    assert.ok(page.includes('"options":{},"players":""'));
    assert.ok(page.includes('"title":"ערכת וורד"'));
  } finally {
    await host.stop();
  }
});

test('a Word kit whose station numbers do not match their places is refused every time, and the program lives on', async () => {
  const host = await startHost();
  try {
    const teamKit = plain(EZ.build({ ...EZ.sample(), teams: ['א', 'ב', 'ג'], nextCards: true }));
    assert.equal(teamKit.teams.length, 3);
    const last = teamKit.stations.length;
    const cases = [
      ['0', 0], ['negative', -1], ['one past the last', last + 1], ['far past the last', 2 ** 53],
      ['another station\'s', 1], ['null', null], ['missing', undefined],
    ];
    for (const [what, n] of cases) {
      const bad = structuredClone(teamKit);
      if (n === undefined) delete bad.stations[1].n;
      else bad.stations[1].n = n;
      for (const options of [{}, { team: 1 }, { team: 2, two: true }]) {
        const res = await host.api('/api/docx', { kit: bad, game, options });
        assert.equal(res.status, 400, `${what} ${JSON.stringify(options)}: ${res.text}`);
        assert.equal(res.text, 'החדר לא תקין: המספר של תחנה 2 צריך להיות 2\n', what);
      }
    }
    assert.equal((await host.api('/api/ping')).status, 200, 'the program still answers');
    const good = await host.api('/api/docx', { kit: teamKit, game });
    assert.equal(good.status, 200, good.text);
    assert.equal(fs.readFileSync(good.json.path).subarray(0, 4).toString('latin1'), 'PK\x03\x04');
  } finally {
    await host.stop();
  }
});
