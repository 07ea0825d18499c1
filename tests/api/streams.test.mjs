// The server under crowds of its own kind: presence streams have a cap of their own (the oldest make
// way), so pages always connect; saves never wait behind PDFs that a browser holds up; and the
// program does not end while a request it took is still unanswered.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { startHost, PORT, sleep } from '../pages/harness.mjs';

const kit = (title) => ({
  title, theme: 'chanukah', level: 'medium', story: '', goal: '', minutes: 45, players: '',
  stations: [{ n: 1, type: 'question', typeName: 'שאלה או חידה', icon: '❓', title: 'שאלה 1', how: 'ענו', clue: '1+1?',
    show: { kind: 'none' }, key: '', answer: '2', numeric: true, hints: ['רמז'], hide: '', piece: [], problem: '' }],
  final: null, message: 'כל הכבוד!', keys: { atbash: false, numbers: false, gematria: false, grid: false }, problems: 0,
});
const game = { title: 'x', stations: [] };

// A presence stream held open; `ended` settles when the server closes it.
function openStream(host) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port: PORT, method: 'POST', path: '/api/live',
      headers: { 'X-Token': host.token, 'Content-Type': 'application/json' }, agent: false }, (res) => {
      const stream = { status: res.statusCode, open: true, close: () => req.destroy() };
      stream.ended = new Promise((done) => {
        res.on('end', () => { stream.open = false; done(); });
        res.on('error', () => { stream.open = false; done(); });
        res.on('close', () => { stream.open = false; done(); });
      });
      res.resume();
      resolve(stream);
    });
    req.on('error', reject);
    req.end('{}');
  });
}

async function until(what, check, limitMs = 20000) {
  const start = Date.now();
  while (!(await check())) {
    if (Date.now() - start > limitMs) assert.fail(`waited in vain: ${what}`);
    await sleep(50);
  }
}

test('hundreds of presence streams from one address: the newest stay, the oldest make way, pages connect', async () => {
  const host = await startHost({ keepAlive: false });
  try {
    const streams = [];
    for (let i = 0; i < 300; i++) streams.push(await openStream(host));
    assert.ok(streams.every((s) => s.status === 200));
    await until('the oldest streams closed', () => streams.filter((s) => s.open).length === 32);
    assert.ok(streams.slice(-32).every((s) => s.open), 'the newest 32 are the ones kept');
    // Pages and routes are answered as ever, and a new page's stream is taken in its turn.
    const page = await fetch(`${host.url}/`);
    assert.equal(page.status, 200);
    assert.equal((await host.api('/api/state')).status, 200);
    const mine = await openStream(host);
    assert.equal(mine.status, 200);
    await until('one more made way for it', () => !streams[300 - 32].open);
    assert.ok(mine.open);
    for (const s of [...streams, mine]) s.close();
  } finally {
    await host.stop();
  }
});

test('a room save is answered while PDFs wait on a browser that never answers, and the program stays until they end', async () => {
  const host = await startHost({ keepAlive: false, env: { RIDDLEHALL_IDLE_SECONDS: '2' } });
  try {
    // A browser that starts and then says nothing on its DevTools pipe.
    const chromium = path.join(host.dirs.bin, 'chromium');
    fs.writeFileSync(chromium, '#!/bin/sh\nexec /bin/sleep 600\n', { mode: 0o755 });
    const answered = [];
    const pdfs = [1, 2, 3, 4, 5].map((n) =>
      host.api('/api/pdf', { kit: kit(`ערכה ${n}`), game }).then((r) => { answered.push(`pdf ${r.status}`); }, () => {}));
    await sleep(300); // the PDFs are taken first
    const save = await host.api('/api/rooms/save', { name: 'בזמן ה-PDF', room: { title: 't' } });
    answered.push(`save ${save.status}`);
    assert.equal(save.status, 200, save.text);
    assert.deepEqual(answered, ['save 200'], 'the save did not wait for any PDF');
    const draft = await host.api('/api/draft', { id: 'x' });
    assert.equal(draft.status, 200);
    assert.equal(JSON.parse(fs.readFileSync(host.settingsFile, 'utf8')).rooms[0].name, 'בזמן ה-PDF');
    // Nothing else comes from the page for several idle limits: the PDFs, unanswered, keep it.
    await sleep(6000);
    assert.equal(host.proc.exitCode, null, 'still running while PDFs wait for their answer');
    assert.equal(answered.length, 1);
    void pdfs; // they end with the program
  } finally {
    await host.stop();
  }
});
