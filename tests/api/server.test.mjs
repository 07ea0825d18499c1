// The server under hostile local programs: request heads bounded in time and size while they come,
// connections capped, and the pages' own requests answered all the while; plus the HTTP/1.1 basics
// the pages rely on (keep-alive, several requests in one write).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { startHost, until, PORT, sleep } from '../fixture/index.mjs';

// A raw connection that collects everything the server sends and notes when it closed.
function connect() {
  return new Promise((resolve, reject) => {
    const socket = net.connect(PORT, '127.0.0.1');
    const conn = { socket, text: '', closed: null, opened: Date.now() };
    socket.setEncoding('latin1');
    socket.on('data', (d) => { conn.text += d; });
    socket.on('close', () => { conn.closed = Date.now(); });
    socket.on('error', () => {});
    socket.once('connect', () => resolve(conn));
    socket.once('error', reject);
  });
}

const waitFor = (what, cond, ms) => until(cond, what, { timeout: ms });

// Resident memory of the program in KiB.
const rss = (pid) => Number(/VmRSS:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);

// A page's ping with a deadline: an answer that does not come in 3 s counts as none.
async function ping(host) {
  const res = await fetch(`${host.url}/api/ping`, { method: 'POST', headers: { 'X-Token': host.token }, body: '{}',
    signal: AbortSignal.timeout(3000) });
  return res.status;
}

test('a head is held to 5 s and to its bounds while it comes, and refused with a reply', async () => {
  const host = await startHost();
  try {
    // A client that drips one byte a second is cut off at 5 s, whatever it still has to send.
    const drip = await connect();
    const line = 'GET / HTTP/1.1\r\nHost: 127.0.0.1:47823\r\nX-Slow: ' + 'x'.repeat(50);
    let i = 0;
    const timer = setInterval(() => { if (!drip.closed) drip.socket.write(line[i++ % line.length]); }, 1000);
    await waitFor('the dripping client is cut off', () => drip.closed, 9000);
    clearInterval(timer);
    const seconds = (drip.closed - drip.opened) / 1000;
    assert.ok(seconds >= 4.5, `cut off after ${seconds} s`);
    assert.match(drip.text, /^HTTP\/1\.1 408 /);

    // Too large is refused while the client still sends, not after it stopped.
    const cases = [
      ['an endless header line', 'GET / HTTP/1.1\r\nX-Long: ', () => 'v'.repeat(4096), 431],
      ['endless header lines', 'GET / HTTP/1.1\r\n', (n) => `X-H${n}: v\r\n`, 431],
      ['an endless address', 'GET /', () => 'a'.repeat(4096), 414],
    ];
    for (const [what, start, more, status] of cases) {
      const c = await connect();
      c.socket.write(start);
      let sent = start.length;
      for (let n = 0; !c.text && !c.closed && sent < 4 * 1048576; n++) {
        const piece = more(n);
        if (!c.socket.write(piece)) await new Promise((r) => c.socket.once('drain', r));
        sent += piece.length;
        if (n % 16 === 0) await sleep(1);
      }
      await waitFor(what, () => c.closed, 5000);
      assert.match(c.text, new RegExp(`^HTTP/1\\.1 ${status} `), what);
      assert.match(c.text, /\r\nConnection: close\r\n/, what);
      // What the client had sent includes what still sat in the system's buffers when the reply came.
      assert.ok(sent < 1048576, `${what}: refused after ${sent} bytes`);
    }
    // 100 lines in all (the request line and 99 headers) are still fine.
    const fine = await connect();
    let head = 'GET / HTTP/1.1\r\nHost: 127.0.0.1:47823\r\nConnection: close\r\n';
    for (let n = 0; n < 97; n++) head += `X-H${n}: v\r\n`;
    fine.socket.write(head + '\r\n');
    await waitFor('a head of 100 lines is answered', () => fine.closed, 5000);
    assert.match(fine.text, /^HTTP\/1\.1 200 /);
    assert.equal(await ping(host), 200);
  } finally {
    await host.stop();
  }
});

test('keep-alive: one connection serves many requests, also several sent in one write', async () => {
  const host = await startHost();
  try {
    const c = await connect();
    const req = (path, extra = '') =>
      `POST ${path} HTTP/1.1\r\nHost: 127.0.0.1:47823\r\nX-Token: ${host.token}\r\nContent-Length: 2\r\n${extra}\r\n{}`;
    c.socket.write(req('/api/ping') + req('/api/state') + req('/api/ping'));
    await waitFor('three replies', () => (c.text.match(/HTTP\/1\.1 200 OK/g) || []).length === 3, 5000);
    assert.equal((c.text.match(/Keep-Alive: timeout=5, max=1000/g) || []).length, 3);
    assert.ok(c.text.endsWith('\r\n\r\ntrue\n'), 'the replies came in order');
    c.socket.write(req('/api/ping', 'Connection: close\r\n'));
    await waitFor('closed after Connection: close', () => c.closed, 5000);
    assert.equal((c.text.match(/HTTP\/1\.1 200 OK/g) || []).length, 4);
    // A refused request with a body it did not read ends its connection.
    const refused = await connect();
    refused.socket.write('POST /api/draft HTTP/1.1\r\nHost: 127.0.0.1:47823\r\nContent-Length: 100000\r\n\r\n' + 'x'.repeat(1000));
    await waitFor('refused before its body', () => refused.closed, 5000);
    assert.match(refused.text, /^HTTP\/1\.1 403 Forbidden\r\n/);
    assert.match(refused.text, /\r\nConnection: close\r\n/);
    assert.ok(refused.text.endsWith('\r\n\r\nforbidden\n'));
  } finally {
    await host.stop();
  }
});

test('slow, idle and flooding connections: the pages are still answered, memory returns, the program lives', async () => {
  // A short idle limit: a watchdog that took an overloaded server for silent pages would end it.
  const host = await startHost({ keepAlive: false, env: { RIDDLEHALL_IDLE_SECONDS: '6' } });
  const attackers = [];
  let stop = false;
  try {
    for (let i = 0; i < 20; i++) await ping(host); // warm, as a page that has been in use
    await sleep(1000);
    const idle = rss(host.proc.pid);

    const pings = [];
    const pinger = (async () => {
      while (!stop) {
        const started = Date.now();
        pings.push(await ping(host).catch((e) => `${e.name}`));
        await sleep(Math.max(0, 1000 - (Date.now() - started)));
      }
    })();

    // The attack comes from a process of its own (see attacker.mjs).
    const attacker = spawn(process.execPath, [path.join(path.dirname(fileURLToPath(import.meta.url)), 'attacker.mjs')],
      { stdio: 'ignore' });
    attackers.push({ socket: { destroy: () => attacker.kill('SIGKILL') } });
    // fifteen pings a second apart while the attack goes on
    await until(() => pings.length >= 15 || host.proc.exitCode !== null, 'fifteen pings during the attack', { timeout: 60000 });
    assert.equal(host.proc.exitCode, null, `the program is still running (${host.proc.signalCode})`);
    const during = rss(host.proc.pid);
    stop = true;
    for (const c of attackers) c.socket.destroy();
    await pinger;
    // the memory comes back once the attackers' connections have closed
    await until(() => host.proc.exitCode !== null || rss(host.proc.pid) < idle + 4 * 1024, 'the memory to return', { timeout: 10000 })
      .catch(() => {});
    assert.equal(host.proc.exitCode, null, 'the program is still running after the attack');
    const after = rss(host.proc.pid);

    assert.equal(host.proc.exitCode, null, 'the program is still running');
    const failed = pings.filter((s) => s !== 200);
    assert.ok(pings.length >= 10, `${pings.length} pings`);
    assert.deepEqual(failed, [], `every ping answered within 3 s (${pings.length} sent)`);
    console.log(`memory: idle ${idle} KiB, during ${during} KiB, after ${after} KiB`);
    assert.ok(during < idle + 64 * 1024, `memory during the attack: ${during} KiB (idle ${idle} KiB)`);
    assert.ok(after < idle + 4 * 1024, `memory after the attack: ${after} KiB (idle ${idle} KiB)`);
    assert.equal(await ping(host), 200);
  } finally {
    stop = true;
    for (const c of attackers) c.socket.destroy();
    await host.stop();
  }
});
