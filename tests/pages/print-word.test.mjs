// The print page and the Word file are two writers of one kit: for a table of kits (plain, teams,
// locks, every option) every text of the kit's texts table (web/engine/texts.json) that one of them
// prints, the other prints too. The texts are compared by their fixed parts (what stands between
// the {name} marks), searched in the print page's text and in the runs of the Word file's
// word/document.xml. Real program and Debian's Chromium; kits built by the engine in the editor page.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { useProgram, BASE, ROOT } from '../fixture/index.mjs';

const TABLE = JSON.parse(fs.readFileSync(path.join(ROOT, 'web', 'engine', 'texts.json'), 'utf8')).kit;
const EVERYTHING = { guide: true, answers: true, pages: true, keys: true, hints: true, labels: true, diploma: true };

const app = useProgram();
let host;
let browser;
let maker;

before(async () => {
  await app.ready();
  ({ host, browser } = app);
  maker = await app.engine();
});

// Every fixed part of four Hebrew letters or more of every text in the table.
function parts() {
  const out = new Set();
  const walk = (v) => {
    if (typeof v === 'string') {
      for (const piece of v.split(/\{[a-z]+\}/i)) {
        const t = piece.trim();
        if ((t.match(/[\u05D0-\u05EA]/g) || []).length >= 4) out.add(t);
      }
    } else if (v && typeof v === 'object') {
      Object.values(v).forEach(walk);
    }
  };
  walk(TABLE);
  return [...out];
}

function station(type, fields = {}) {
  return { type, title: '', clue: '', secret: '', answer: '', hints: ['רמז ראשון', ''], hide: 'מתחת לשטיח', ...fields };
}

const locks = [
  station('question', { title: 'מספר', clue: 'כמה?', answer: '1948', alts: ['תש״ח'], lock: 'number' }),
  station('question', { title: 'כיוונים', clue: 'לאן?', lock: 'direction', combo: 'uudlrr' }),
  station('question', { title: 'צבעים', clue: 'איזה?', lock: 'color', combo: 'roygb' }),
  station('question', { title: 'בחירה', clue: 'מי?', lock: 'choice', choices: ['המכבים', 'היוונים'], right: 0 }),
  station('atbash', { title: 'צופן', secret: 'שמן זית' }),
  station('numbers', { title: 'מספרים', secret: 'אור גדול' }),
  station('gematria', { title: 'גימטריה', clue: 'החג?', secret: 'חנוכה' }),
  station('grid', { title: 'לוח', secret: 'נס גדול' }),
  station('question', { title: 'תבנית', clue: 'איך?', lock: 'pattern', combo: '15963' }),
  station('question', { title: 'מילה', clue: 'מה?', answer: 'שלום', lock: 'word' }),
];

const cases = [
  ['the sample room', async () => maker.evaluate(() => EZ.sample()), {}],
  ['the sample room, easy, nothing but the players\' pages', async () => ({ ...(await maker.evaluate(() => EZ.sample())), level: 'easy' }), { guide: false, answers: false }],
  ['three teams with locks, next-envelope cards and a game master\'s code', async () => ({
    title: 'חדר הכיתה', theme: 'treasure', level: 'medium', minutes: 40, players: 'כיתה ד', story: 'סיפור', goal: 'מטרה',
    finalWord: 'שמש וירח', finalClue: 'בשמיים', message: 'ניצחתם!', seed: 515, stations: locks,
    teams: ['אריות', '', 'נשרים'], nextCards: true, gm: '2468',
  }), {}],
  ['three teams, two to a sheet, no final word', async () => ({
    title: 'חדר', theme: 'space', level: 'hard', minutes: 30, players: '', story: '', goal: '', finalWord: '', finalClue: '',
    message: '', seed: 9, stations: locks.slice(0, 4), teams: ['א', 'ב', 'ג'], nextCards: true,
  }), { two: true }],
];

function wordText(file) {
  const xml = execFileSync('/usr/bin/python3', ['-c',
    'import sys, zipfile; sys.stdout.write(zipfile.ZipFile(sys.argv[1]).read("word/document.xml").decode())', file],
  { encoding: 'utf8', maxBuffer: 64 << 20 });
  const unescape = (s) => s.replace(/&#34;/g, '"').replace(/&#39;/g, "'").replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&amp;/g, '&');
  return [...xml.matchAll(/<w:t[^>]*>([^<]*)<\/w:t>/g)].map((m) => unescape(m[1])).join('');
}

for (const [what, makeRoom, more] of cases) {
  test(`print and Word print the same texts of the table: ${what}`, async () => {
    const r = await makeRoom();
    const options = { ...EVERYTHING, ...more };
    const req = await maker.evaluate(({ r, options }) => {
      const kit = EZ.build(r);
      return { kit, game: EZ.game(kit), options };
    }, { r, options });
    assert.equal(req.kit.problems, 0, JSON.stringify(req.kit.stations.map((s) => s.problem)));

    const res = await host.api('/api/print', req);
    assert.equal(res.status, 200, res.text);
    const p = await browser.newPage();
    try {
      await p.goto(BASE + res.json.url.replace('&auto=1', ''), { timeout: 90000 });
      await p.evaluate(() => document.fonts.ready);
      // the texts as printed: on screen a sheet out of sight is not laid out, and has no innerText
      await p.emulateMedia({ media: 'print' });
      const printed = await p.evaluate(() => document.getElementById('sheets').innerText);
      const docx = await host.api('/api/docx', req);
      assert.equal(docx.status, 200, docx.text);
      const word = wordText(docx.json.path);
      const differ = parts().filter((t) => printed.includes(t) !== word.includes(t))
        .map((t) => `${printed.includes(t) ? 'print only' : 'Word only'}: ${t}`);
      assert.deepEqual(differ, []);
      assert.ok(parts().filter((t) => printed.includes(t)).length > 10, 'the table\'s texts are printed at all');
    } finally {
      await p.close();
    }
  });
}
