// A hostile local program for server.test.mjs, run as a process of its own so that its traffic
// never slows the test's own pings: 20 connections that drip a header byte a second, 400 idle
// connections, 8 endless header lines and a flood of 8 KB header lines, each opened again when the
// server closes it. Runs until killed.
import net from 'node:net';

const PORT = 47823;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function connect() {
  return new Promise((resolve) => {
    const socket = net.connect(PORT, '127.0.0.1');
    const conn = { socket, closed: false };
    socket.on('data', () => {});
    socket.on('close', () => { conn.closed = true; });
    socket.on('error', () => {});
    socket.once('connect', () => resolve(conn));
    socket.once('error', () => resolve(null));
  });
}

async function forever(body) {
  for (;;) {
    const c = await connect();
    if (!c) { await sleep(200); continue; }
    await body(c);
    c.socket.destroy();
    await sleep(10);
  }
}

const drip = (c) => (async () => {
  for (let i = 0; !c.closed; i++) { c.socket.write(i ? 'x' : 'GET / HTTP/1.1\r\nX-Drip: '); await sleep(1000); }
})();
const idle = async (c) => { while (!c.closed) await sleep(500); };
const flood = (piece) => async (c) => {
  c.socket.write('GET / HTTP/1.1\r\n');
  while (!c.closed) {
    if (!c.socket.write(piece)) await Promise.race([new Promise((r) => c.socket.once('drain', r)), sleep(500)]);
    else await sleep(1);
  }
};

for (let i = 0; i < 20; i++) forever(drip);
for (let i = 0; i < 400; i++) forever(idle);
for (let i = 0; i < 8; i++) forever(flood('v'.repeat(16384)));
forever(flood(`X-Big: ${'b'.repeat(8192)}\r\n`));
