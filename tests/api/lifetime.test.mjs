// The program's life as a process: one copy at a time (a second start hands over to the first), the
// idle exit when no page shows a sign of life (a guarded request or an open presence stream), and a
// settings file that survives a hard kill.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { startHost, until, runsWith, EXE, PORT, sleep } from '../fixture/index.mjs';

// The environment the harness gives the program, for starting a second copy beside it.
function envOf(host, bin) {
  return {
    HOME: host.dirs.home,
    XDG_CONFIG_HOME: host.dirs.config,
    XDG_DATA_HOME: host.dirs.data,
    TMPDIR: os.tmpdir(),
    PATH: bin,
    LANG: 'C.UTF-8',
    TZ: 'UTC',
  };
}

function run(exe, env, limitMs) {
  return new Promise((resolve) => {
    const proc = spawn(exe, [], { env, stdio: ['ignore', 'pipe', 'pipe'] });
    let output = '';
    proc.stdout.on('data', (d) => { output += d; });
    proc.stderr.on('data', (d) => { output += d; });
    const timer = setTimeout(() => proc.kill('SIGKILL'), limitMs);
    proc.once('exit', (code, signal) => { clearTimeout(timer); resolve({ code, signal, output }); });
  });
}

test('a second start while one copy serves opens a window on it and ends at once', async () => {
  const host = await startHost({ settings: { accepted: true, rooms: [] } });
  try {
    // A stand-in browser for the second copy that notes how it was asked to open the window.
    const bin = fs.mkdtempSync(path.join(os.tmpdir(), 'riddlehall-bin-'));
    const log = path.join(bin, 'browser.args');
    fs.writeFileSync(path.join(bin, 'chromium'), `#!/bin/sh\nprintf '%s\\n' "$@" > '${log}'\n`, { mode: 0o755 });
    const settingsBefore = fs.readFileSync(host.settingsFile);
    const mtimeBefore = fs.statSync(host.settingsFile).mtimeMs;

    const second = await run(EXE, envOf(host, bin), 20000);
    assert.equal(second.signal, null, 'it ended by itself');
    assert.equal(second.code, 0);
    assert.equal(second.output, '', 'it prints nothing');
    await until(() => fs.existsSync(log), 'the stand-in browser to be asked');
    const args = fs.readFileSync(log, 'utf8').split('\n');
    assert.equal(args[0], '--app=http://127.0.0.1:47823/');
    assert.equal(args[1], `--user-data-dir=${path.join(host.dirs.data, 'Riddlehall', 'window')}`);
    assert.deepEqual(args.slice(2, 6), ['--no-first-run', '--no-default-browser-check', '--disable-features=Translate', '--window-size=1280,860']);

    // The settings file is as it was, and the first copy serves on with its own token.
    assert.deepEqual(fs.readFileSync(host.settingsFile), settingsBefore);
    assert.equal(fs.statSync(host.settingsFile).mtimeMs, mtimeBefore);
    assert.equal(host.proc.exitCode, null);
    assert.equal((await host.api('/api/ping')).status, 200);
    assert.ok((await (await fetch(`${host.url}/`)).text()).includes(`const TOKEN = "${host.token}"`));
    fs.rmSync(bin, { recursive: true, force: true });
  } finally {
    await host.stop();
  }
});

test('a start while another program holds the port says why in Hebrew and opens nothing', async () => {
  // Another program, not ours, answering HTTP on the port; and one that accepts and never answers.
  const kinds = [
    ['an HTTP server', (sock) => sock.once('data', () => sock.end('HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi'))],
    ['a silent listener', () => {}],
  ];
  for (const [what, onConnection] of kinds) {
    const other = net.createServer(onConnection);
    const sockets = [];
    other.on('connection', (sock) => sockets.push(sock));
    await new Promise((resolve) => other.listen(PORT, '127.0.0.1', resolve));
    const home = fs.mkdtempSync(path.join(os.tmpdir(), 'riddlehall-other-'));
    const bin = path.join(home, 'bin');
    fs.mkdirSync(bin);
    const log = path.join(bin, 'browser.args');
    fs.writeFileSync(path.join(bin, 'chromium'), `#!/bin/sh\nprintf '%s\\n' "$@" > '${log}'\n`, { mode: 0o755 });
    try {
      const env = { HOME: home, XDG_CONFIG_HOME: path.join(home, '.config'), XDG_DATA_HOME: path.join(home, '.local'),
        TMPDIR: os.tmpdir(), PATH: bin, LANG: 'C.UTF-8', TZ: 'UTC' };
      const run2 = await run(EXE, env, 30000);
      assert.equal(run2.signal, null, what);
      assert.equal(run2.code, 1, what);
      assert.match(run2.output, /אי אפשר להפעיל את Riddlehall: תוכנה אחרת במחשב כבר משתמשת בכתובת 127\.0\.0\.1:47823/, what);
      // A window is started before the program ends: had one been, its stand-in would still run
      // from `bin` or would have written its log by the time none runs.
      await until(() => !runsWith(bin), 'the stand-in browser to end');
      assert.equal(fs.existsSync(log), false, `${what}: no window was opened on it`);
      assert.equal(fs.existsSync(path.join(home, '.config', 'Riddlehall')), false, `${what}: settings untouched`);
    } finally {
      other.close();
      for (const sock of sockets) sock.destroy();
      fs.rmSync(home, { recursive: true, force: true });
    }
  }
});

test('never pinged, the program ends by itself about 45 seconds after start', async () => {
  const host = await startHost({ keepAlive: false });
  const started = Date.now(); // a moment after the program started: startHost waits for it to serve
  try {
    // Loading pages is no sign of life; only guarded requests are.
    await fetch(`${host.url}/`);
    await fetch(`${host.url}/print?k=${host.token}`);
    const { code, signal } = await host.exited;
    const seconds = (Date.now() - started) / 1000;
    assert.equal(signal, null);
    assert.equal(code, 0);
    // The watchdog looks every 5 s and ends the program once more than 45 s have passed.
    assert.ok(seconds >= 42 && seconds <= 56, `ended after ${seconds} s`);
  } finally {
    await host.stop();
  }
});

test('a guarded request keeps it alive; a refused one does not', async () => {
  // 4 s of silence ends it here (RIDDLEHALL_IDLE_SECONDS); pings a second apart keep it for three
  // limits, and refused requests a second apart after the last ping do not.
  const host = await startHost({ keepAlive: false, env: { RIDDLEHALL_IDLE_SECONDS: '4' } });
  try {
    const started = Date.now();
    let pinged = started;
    while (Date.now() - started < 12000) {
      assert.equal((await host.api('/api/ping')).status, 200, `alive ${(Date.now() - started) / 1000} s after start`);
      pinged = Date.now();
      await sleep(1000);
    }
    while (host.proc.exitCode === null && Date.now() - pinged < 15000) {
      const refused = await Promise.all([
        host.api('/api/ping', undefined, { token: 'x'.repeat(48) }).then((r) => r.status, () => 403),
        host.api('/api/ping', undefined, { method: 'GET' }).then((r) => r.status, () => 405),
      ]);
      assert.deepEqual(refused, [403, 405]);
      await sleep(1000);
    }
    const { code } = await host.exited;
    const seconds = (Date.now() - pinged) / 1000;
    assert.equal(code, 0);
    assert.ok(seconds >= 4 && seconds <= 8, `ended ${seconds} s after the last ping`);
  } finally {
    await host.stop();
  }
});

test('the settings file survives a kill in the middle of a burst of saves', async () => {
  for (let round = 0; round < 4; round++) {
    const host = await startHost();
    const answered = [];
    let killed = false;
    try {
      // Eight editors saving as fast as they can, some of them saving their room again.
      const worker = async (w) => {
        let mine = '';
        for (let i = 0; !killed; i++) {
          try {
            const res = await host.api('/api/rooms/save', {
              id: i % 3 === 2 ? mine : '',
              name: `חדר ${w}-${i}`,
              room: { title: `<${w}-${i}>`, story: 'ס'.repeat(2000), stations: [{ type: 'question' }] },
            });
            if (res.status === 200) {
              mine = res.json.id;
              answered.push(res.json.id);
            }
          } catch {
            return; // the program is gone
          }
        }
      };
      const workers = Array.from({ length: 8 }, (_, w) => worker(w));
      // the kill lands at a later point of the burst each round
      await until(() => answered.length > 10 + round * 40, 'saves to be answered', { every: 5 });
      killed = true;
      host.proc.kill('SIGKILL');
      await host.exited;
      await Promise.all(workers);

      assert.ok(answered.length > 0, 'some saves were answered before the kill');
      const file = JSON.parse(fs.readFileSync(host.settingsFile, 'utf8'));
      const stored = new Set(file.rooms.map((r) => r.id));
      for (const id of answered) assert.ok(stored.has(id), `room ${id} was answered but is not in the file`);
      assert.ok(file.rooms.length <= 200);
    } finally {
      killed = true;
      await host.stop();
    }
  }
});

// Opens a presence stream as a page does; resolves once its headers came, and notes every line feed.
function openPresence(host, { token = host.token, method = 'POST', hostHeader } = {}) {
  return new Promise((resolve, reject) => {
    const headers = { 'Content-Type': 'application/json', ...(token === null ? {} : { 'X-Token': token }) };
    if (hostHeader) headers.Host = hostHeader;
    const req = http.request({ host: '127.0.0.1', port: PORT, method, path: '/api/live', headers }, (res) => {
      const stream = { status: res.statusCode, headers: res.headers, text: '', beats: [], opened, ended: false, close: () => req.destroy() };
      res.on('end', () => { stream.ended = true; });
      res.setEncoding('utf8');
      res.on('data', (d) => { stream.text += d; for (const c of d) if (c === '\n') stream.beats.push(Date.now()); });
      res.on('error', () => {});
      resolve(stream);
    });
    const opened = Date.now();
    req.on('error', reject);
    req.end(method === 'GET' ? undefined : '{}');
  });
}

// The limits shortened for the test: 4 s of silence ends the program, a line feed every second.
const quick = { keepAlive: false, env: { RIDDLEHALL_IDLE_SECONDS: '4', RIDDLEHALL_LIVE_SECONDS: '1' } };

test('an open presence stream keeps the program alive without any request; it ends once the last closes', async () => {
  const host = await startHost(quick);
  try {
    const first = await openPresence(host);
    const second = await openPresence(host);
    assert.equal(first.status, 200);
    assert.equal(first.headers['content-type'], 'text/plain; charset=utf-8');
    // Nothing else comes for three idle limits (twelve line feeds): a page frozen by its print dialog.
    await until(() => first.beats.length >= 13 || host.proc.exitCode !== null, 'twelve line feeds', { timeout: 30000 });
    assert.equal(host.proc.exitCode, null, 'still running while its pages hold their streams');
    assert.match(first.text, /^\n+$/);
    const gaps = first.beats.slice(1).map((t, i) => t - first.beats[i]);
    assert.ok(first.beats[0] - first.opened < 1000 && Math.max(...gaps) < 2500, `a line feed at once and then every second (${gaps})`);
    first.close();
    const beats = second.beats.length;
    await until(() => second.beats.length >= beats + 7 || host.proc.exitCode !== null, 'seven more line feeds', { timeout: 30000 });
    assert.equal(host.proc.exitCode, null, 'one window is still open');
    second.close();
    const closed = Date.now();
    const { code, signal } = await host.exited;
    const seconds = (Date.now() - closed) / 1000;
    assert.equal(signal, null);
    assert.equal(code, 0);
    assert.ok(seconds >= 3.5 && seconds <= 8, `ended ${seconds} s after the last window closed`);
  } finally {
    await host.stop();
  }
});

test('a refused presence stream is answered at once and keeps nothing alive', async () => {
  const host = await startHost(quick);
  try {
    const cases = [
      ['no token', { token: null }, 403, 'forbidden\n'],
      ['wrong token', { token: 'f'.repeat(48) }, 403, 'forbidden\n'],
      ['GET', { method: 'GET' }, 405, 'method\n'],
      ['a foreign Host', { hostHeader: 'evil.example:47823' }, 403, 'forbidden\n'],
    ];
    const started = Date.now();
    for (const [what, opts, status, text] of cases) {
      const res = await openPresence(host, opts);
      await until(() => res.ended, `${what}: the whole answer`);
      assert.equal(res.status, status, what);
      assert.equal(res.text, text, what);
    }
    const { code } = await host.exited;
    const seconds = (Date.now() - started) / 1000;
    assert.equal(code, 0);
    assert.ok(seconds <= 8, `ended ${seconds} s after start`);
  } finally {
    await host.stop();
  }
});
