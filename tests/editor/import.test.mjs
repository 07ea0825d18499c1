// Reading stations from a spreadsheet (the editor's import, without the page): CSV in the encodings
// and with the separators spreadsheet programs write, the first sheet of an .xlsx workbook through
// the very read-excel-file build the page carries, the rows as stations with the reason of each
// row that cannot be used, and one sentence for a file that cannot be read at all.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { fileURLToPath } from 'node:url';
import { engineSource, enginePath, textsPrelude } from '../engine/load.mjs';
import { xlsx, zip } from '../pages/xlsx.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const LIB = path.join(ROOT, 'node_modules/read-excel-file/bundle/read-excel-file.min.js');

function load() {
  const context = vm.createContext({ TextDecoder, File, Blob });
  vm.runInContext(textsPrelude, context);
  vm.runInContext(engineSource, context, { filename: enginePath });
  vm.runInContext('var ED = {};', context);
  for (const file of [LIB, path.join(ROOT, 'web/editor/import.js')]) {
    vm.runInContext(fs.readFileSync(file, 'utf8'), context, { filename: file });
  }
  return vm.runInContext('ED.SHEET', context);
}
const SHEET = load();
const plain = (v) => JSON.parse(JSON.stringify(v));
const read = async (bytes, name = 'תחנות.csv') => plain(await SHEET.readFile(new File([bytes], name)));
const fails = async (bytes, name) => {
  try {
    await SHEET.readFile(new File([bytes], name));
  } catch (e) {
    return e.message;
  }
  return 'no failure';
};

const HEAD = ['סוג', 'כותרת', 'שאלה', 'מילה או הודעה סודית', 'תשובה', 'רמז 1', 'רמז 2', 'איפה מחביאים', 'תשובות נוספות', 'הערות'];
// The rows of one sheet; row 4 is blank, so the rows after it keep their numbers in the sheet.
const ROWS = [
  HEAD,
  ['שאלה', 'השנה', 'באיזו שנה הוכרזה המדינה?', '', '1948', 'אחרי המלחמה', '', 'ביד', 'תש"ח; 1948 לספירה', 'לא נקרא'],
  ['', '', 'שאלה על שתי שורות,\nעם "מירכאות" ופסיק', '', 'כן', '', '', '', '', ''],
  ['', '', '', '', '', '', '', '', '', ''],
  ['אותיות מבולבלות', '', 'מי ניצחו?', 'מכבים', '', 'יהודה', 'אחד מהם', 'מתחת לשטיח', '', ''],
  ['צופן אתב"ש', '', '', 'פך שמן', '', '', '', '', '', ''],
  ['מספרים', '', '', 'מודיעין', '', '', '', '', '', ''],
  ['גימטריה', '', 'איך קוראים לחג?', 'חנוכה', '999', '', '', '', '', ''],
  ['לוח', '', '', 'שמן זית', '', '', '', '', '', ''],
  ['כתב ראי', '', '', 'חפשו מתחת למנורה', 'מנורה', '', '', '', '', ''],
  ['שאלה', '', 'כמה נרות?', '', '', '', '', '', '', ''],
  ['שאלה', 'בלי שאלה', '', '', '36', '', '', '', '', ''],
  ['חידת היגיון', '', 'מה?', '', 'זה', '', '', '', '', ''],
  ['אותיות מבולבלות', '', '', 'abc', '', '', '', '', '', ''],
  ['לוח אותיות נסתרות', '', '', 'אבגדהוזחטיכלמנסעפצקרשתאבג', '', '', '', '', '', ''],
];

const blank = (fields) => ({ type: 'question', title: '', clue: '', secret: '', answer: '', hints: ['', ''], hide: '', ...fields });
const WANT = [
  { row: 2, station: blank({ title: 'השנה', clue: 'באיזו שנה הוכרזה המדינה?', answer: '1948', hints: ['אחרי המלחמה', ''], hide: 'ביד', alts: ['תש"ח', '1948 לספירה'] }), problem: '' },
  { row: 3, station: blank({ clue: 'שאלה על שתי שורות,\nעם "מירכאות" ופסיק', answer: 'כן' }), problem: '' },
  { row: 5, station: blank({ type: 'scramble', clue: 'מי ניצחו?', secret: 'מכבים', hints: ['יהודה', 'אחד מהם'], hide: 'מתחת לשטיח' }), problem: '' },
  { row: 6, station: blank({ type: 'atbash', secret: 'פך שמן' }), problem: '' },
  { row: 7, station: blank({ type: 'numbers', secret: 'מודיעין' }), problem: '' },
  // a gematria station's answer is always computed: what the sheet says is not read
  { row: 8, station: blank({ type: 'gematria', clue: 'איך קוראים לחג?', secret: 'חנוכה' }), problem: '' },
  { row: 9, station: blank({ type: 'grid', secret: 'שמן זית' }), problem: '' },
  { row: 10, station: blank({ type: 'mirror', secret: 'חפשו מתחת למנורה', answer: 'מנורה' }), problem: '' },
  { row: 11, station: blank({ clue: 'כמה נרות?' }), problem: 'חסרה תשובה' },
  { row: 12, station: blank({ title: 'בלי שאלה', answer: '36' }), problem: 'חסרה שאלה' },
  { row: 13, station: blank({ clue: 'מה?', answer: 'זה' }), problem: 'סוג החידה "חידת היגיון" לא מוכר' },
  { row: 14, station: blank({ type: 'scramble', secret: 'abc' }), problem: 'המילה לערבב צריכה להיות באותיות עבריות' },
  { row: 15, station: blank({ type: 'grid', secret: 'אבגדהוזחטיכלמנסעפצקרשתאבג' }), problem: 'בלוח אותיות אפשר להסתיר עד 24 אותיות' },
];

function csv(rows, sep, eol = '\r\n') {
  const field = (v) => (/["\r\n]/.test(v) || v.includes(sep) ? `"${v.replace(/"/g, '""')}"` : v);
  return rows.map((r) => r.map(field).join(sep)).join(eol) + eol;
}
const utf8 = (text) => Buffer.from(text, 'utf8');
// Hebrew Windows: ASCII as it is, א..ת at 0xE0..0xFA.
const cp1255 = (text) => Buffer.from([...text].map((c) => {
  const n = c.codePointAt(0);
  if (n < 128) return n;
  if (n >= 0x5d0 && n <= 0x5ea) return n - 0x5d0 + 0xe0;
  throw new Error(`no code for ${c}`);
}));
const utf16 = (text) => Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(text, 'utf16le')]);

test('the same sheet reads alike from every kind of file a spreadsheet program writes', async () => {
  const cases = [
    ['CSV, UTF-8 with a byte-order mark, commas, Windows line ends', utf8('\ufeff' + csv(ROWS, ',')), 'a.csv'],
    ['CSV, UTF-8 without a mark, semicolons, Unix line ends', utf8(csv(ROWS, ';', '\n')), 'b.csv'],
    ['tab-separated text, UTF-16 (Excel\'s Unicode text)', utf16(csv(ROWS, '\t')), 'c.txt'],
    ['CSV in the Hebrew Windows code page (Excel\'s plain CSV)', cp1255(csv(ROWS, ',')), 'd.csv'],
    ['the first sheet of an .xlsx workbook (the second is not read)', xlsx([{ name: 'תחנות', rows: ROWS }, { name: 'עוד', rows: [['תשובה'], ['x']] }]), 'e.xlsx'],
  ];
  for (const [what, bytes, name] of cases) {
    const got = await read(bytes, name);
    assert.deepEqual(got.rows, WANT, what);
    assert.deepEqual(got.unknown, ['הערות'], what);
  }
});

test('a maze and a jigsaw take their word from the answer, or from the secret word when there is no answer', async () => {
  const rows = [
    HEAD,
    ['מבוך', '', '', '', 'שמן זית', '', '', '', '', ''],
    ['maze', '', '', 'פך שמן', '', '', '', '', '', ''],
    ['פאזל', '', '', 'מכבים', 'נס גדול', '', '', '', '', ''],
    ['פאזל תמונה', '', '', '', '', '', '', '', '', ''],
    ['מבוך', '', '', '', 'Hello', '', '', '', '', ''],
  ];
  const got = await read(utf8(csv(rows, ',')));
  assert.deepEqual(got.rows, [
    { row: 2, station: blank({ type: 'maze', answer: 'שמן זית' }), problem: '' },
    { row: 3, station: blank({ type: 'maze', answer: 'פך שמן' }), problem: '' },
    { row: 4, station: blank({ type: 'jigsaw', answer: 'נס גדול' }), problem: '' },
    { row: 5, station: blank({ type: 'jigsaw' }), problem: 'חסרה תשובה' },
    { row: 6, station: blank({ type: 'maze', answer: 'Hello' }), problem: 'על הדרך במבוך כותבים רק אותיות עבריות וספרות: כתבו כך את התשובה' },
  ]);
});

test('xlsx cells that hold numbers are read as their digits, and a sheet may name its columns in other words', async () => {
  const rows = [
    ['השאלה או הסוד', 'התשובה', 'סוג החידה', 'רמז'],
    ['באיזו שנה?', 1948, null, 'שנה'],
    ['מודיעין', null, 'צופן מספרים', null],
    ['כמה זה חצי?', 0.5, 'שאלה או חידה', null],
  ];
  const got = await read(xlsx([{ name: 'Sheet1', rows }]), 'x.xlsx');
  assert.deepEqual(got.rows, [
    { row: 2, station: blank({ clue: 'באיזו שנה?', answer: '1948', hints: ['שנה', ''] }), problem: '' },
    { row: 3, station: blank({ type: 'numbers', secret: 'מודיעין' }), problem: '' },
    { row: 4, station: blank({ clue: 'כמה זה חצי?', answer: '0.5' }), problem: '' },
  ]);
  assert.deepEqual(got.unknown, []);
});

test('the template reads back as its two example stations, both ready', async () => {
  const got = await read(utf8(SHEET.templateText()), SHEET.TEMPLATE_NAME);
  assert.equal(SHEET.TEMPLATE_NAME, 'תבנית לייבוא תחנות.csv');
  assert.deepEqual(got.rows.map((r) => [r.row, r.station.type, r.problem]), [[2, 'question', ''], [3, 'scramble', '']]);
  assert.deepEqual(got.unknown, []);
  assert.ok(SHEET.templateText().startsWith('\ufeffסוג,כותרת,שאלה,'), 'UTF-8 with its mark, so Excel shows the Hebrew');
});

test('a file that cannot be read gets one sentence', async () => {
  const M = SHEET.MSG;
  const big = Buffer.alloc(SHEET.MAX_BYTES + 1, 0x41);
  const ole = Buffer.concat([Buffer.from([0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1]), Buffer.alloc(600)]);
  const cases = [
    ['over 2 MB', big, 'big.csv', M.huge],
    ['empty', Buffer.alloc(0), 'empty.csv', M.empty],
    ['only blank lines', utf8('\ufeff\r\n ,, \r\n\r\n'), 'blank.csv', M.empty],
    ['a header row alone', utf8('שאלה,תשובה\r\n'), 'head.csv', M.noRows],
    ['no column it knows', utf8('name,value\r\nא,ב\r\n'), 'other.csv', M.headers],
    ['a password-protected (or old) Excel file', ole, 'locked.xlsx', M.locked],
    ['a damaged workbook', Buffer.from('PK\x03\x04 not a zip at all'), 'broken.xlsx', M.broken],
    ['a ZIP that holds no workbook', zip({ 'readme.txt': 'שלום' }), 'notes.xlsx', M.broken],
    ['a workbook whose first sheet is empty', xlsx([{ name: 'ריק', rows: [] }]), 'blank.xlsx', M.empty],
    ['a picture', Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 0x0d]), 'picture.csv', M.broken],
  ];
  for (const [what, bytes, name, message] of cases) {
    assert.equal(await fails(bytes, name), message, what);
  }
  for (const m of Object.values(M)) assert.match(m, /^[^.:]*[\u05d0-\u05ea][^]*[.]$/, 'a Hebrew sentence');
});
