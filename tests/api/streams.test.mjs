// The server under crowds of its own kind: presence streams have a cap of their own (the oldest make
// way), so pages always connect; saves never wait behind PDFs that a browser holds up; and the
// program does not end while a request it took is still unanswered.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { startHost, PORT, sleep, until, kitRequest, room, question } from '../fixture/index.mjs';

// A one-station kit request of its own title, as the editor sends it (without print options).
const kit = (title) => kitRequest(room([question('1+1?', '2')], { title }), undefined);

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

test('hundreds of presence streams from one address: the newest stay, the oldest make way, pages connect', async () => {
  const host = await startHost({ keepAlive: false });
  try {
    const streams = [];
    for (let i = 0; i < 300; i++) streams.push(await openStream(host));
    assert.ok(streams.every((s) => s.status === 200));
    await until(() => streams.filter((s) => s.open).length === 32, 'the oldest streams closed');
    assert.ok(streams.slice(-32).every((s) => s.open), 'the newest 32 are the ones kept');
    // Pages and routes are answered as ever, and a new page's stream is taken in its turn.
    const page = await fetch(`${host.url}/`);
    assert.equal(page.status, 200);
    assert.equal((await host.api('/api/state')).status, 200);
    const mine = await openStream(host);
    assert.equal(mine.status, 200);
    await until(() => !streams[300 - 32].open, 'one more made way for it');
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
    const started = path.join(host.dirs.bin, 'started');
    fs.writeFileSync(chromium, `#!/bin/sh\necho up >> '${started}'\nexec /bin/sleep 600\n`, { mode: 0o755 });
    const answered = [];
    const pdfs = [1, 2, 3, 4, 5].map((n) =>
      host.api('/api/pdf', kit(`ערכה ${n}`)).then((r) => { answered.push(`pdf ${r.status}`); }, () => {}));
    // the PDFs are taken first: the browser they wait on has started
    await until(() => fs.existsSync(started), 'the stand-in browser started');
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
