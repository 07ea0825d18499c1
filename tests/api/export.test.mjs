// Word and PDF kits through the real program. The PDF printer is a stand-in browser that loads the
// print address from the program while the PDF request waits for it, and keeps what it got as
// the "PDF", so the test can see which kit the printer was shown.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startHost } from '../pages/harness.mjs';

const PDF_FAILURE = 'לא הצלחנו ליצור PDF. אפשר להשתמש בכפתור ההדפסה ולבחור "שמירה כ-PDF".\n';

const kit = (title) => ({
  title, theme: 'chanukah', level: 'medium', story: '', goal: '', minutes: 45, players: '',
  stations: [{ n: 1, type: 'question', typeName: 'שאלה או חידה', icon: '❓', title: 'שאלה 1', how: 'ענו', clue: '1+1?',
    show: { kind: 'none' }, key: '', answer: '2', numeric: true, hints: ['רמז'], hide: '', piece: [], problem: '' }],
  final: null, message: 'כל הכבוד!', keys: { atbash: false, numbers: false, gematria: false, grid: false }, problems: 0,
});
const game = { title: 'x', stations: [] };

function printerBin() {
  const bin = fs.mkdtempSync(path.join(os.tmpdir(), 'riddlehall-printer-'));
  // Called without --print-to-pdf (the window at start) it does nothing.
  fs.writeFileSync(path.join(bin, 'chromium'), `#!/bin/sh
out=""
for a in "$@"; do case "$a" in --print-to-pdf=*) out="\${a#--print-to-pdf=}";; esac; addr="$a"; done
[ -n "$out" ] || exit 0
exec ${process.execPath} -e 'fetch(process.argv[1]).then((r) => r.text()).then((t) => require("fs").writeFileSync(process.argv[2], t))' "$addr" "$out"
`, { mode: 0o755 });
  return bin;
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
  const bin = printerBin();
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

    const second = await host.api('/api/pdf', { kit: kit('חנוכה: הסוד'), game });
    assert.equal(second.json.name, 'חנוכה הסוד - ערכה (2).pdf');
    assert.ok(fs.readFileSync(second.json.path, 'utf8').includes('"options":{}'));
    assert.deepEqual(fs.readdirSync(host.dirs.output).sort(), ['חנוכה הסוד - ערכה (2).pdf', 'חנוכה הסוד - ערכה.pdf']);
  } finally {
    await host.stop();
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
