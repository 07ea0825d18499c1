// Starts the real program on its real port for a test, with a home folder of its own, and drives
// Debian's Chromium through playwright-core. The port is fixed, so every start takes an exclusive
// lock on /tmp/riddlehall-port.lock (ctest also serializes these tests with a resource lock).
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
export const PORT = 47823;
export const BASE = `http://127.0.0.1:${PORT}`;
export const EXE = process.env.RIDDLEHALL_EXE || path.join(ROOT, 'build', 'riddlehall');
// A helper running in a network namespace of its own has a port of its own: it may name its own lock.
const LOCK = process.env.RIDDLEHALL_PORT_LOCK || '/tmp/riddlehall-port.lock';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Holds the port lock for as long as this process lives (or until release()).
async function takePortLock() {
  // flock(1) keeps the lock while its child lives; the child ends when we kill it or when this
  // process is gone, so a test that dies never leaves the port locked.
  const watch = `echo locked; while kill -0 ${process.pid} 2>/dev/null; do sleep 0.5; done`;
  const holder = spawn('flock', ['-x', LOCK, 'sh', '-c', watch], {
    stdio: ['ignore', 'pipe', 'ignore'],
    detached: true, // its own process group, so release() ends flock and the child holding the lock
  });
  await new Promise((resolve, reject) => {
    holder.stdout.once('data', resolve);
    holder.once('exit', (code) => reject(new Error(`flock ended with ${code}`)));
  });
  holder.unref();
  return () => { try { process.kill(-holder.pid, 'SIGKILL'); } catch { /* already gone */ } };
}

async function portFree() {
  try {
    await fetch(`${BASE}/api/ping`, { method: 'POST', signal: AbortSignal.timeout(500) });
    return false;
  } catch {
    return true;
  }
}

/**
 * Starts the program. Options:
 *   settings: object or string written as settings.json before start (none: a first run)
 *   path: extra folders put on PATH (by default PATH holds only an empty bin folder, so no browser
 *         window opens at start and opening a file does nothing)
 *   env: extra environment variables
 *   keepAlive: ping every 10 s so the idle watchdog never ends the program during a long test
 *              (default true)
 * Returns { url, token, dirs, settingsFile, proc, api(), stop(), exited }.
 */
export async function startHost(opts = {}) {
  const release = await takePortLock();
  for (let i = 0; i < 100 && !(await portFree()); i++) await sleep(100);
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'riddlehall-home-'));
  const dirs = {
    home,
    config: path.join(home, '.config'),
    data: path.join(home, '.local', 'share'),
    docs: path.join(home, 'Documents'),
    bin: path.join(home, 'bin'),
  };
  dirs.output = path.join(dirs.docs, 'חדרי בריחה');
  for (const d of [dirs.config, dirs.data, dirs.bin]) fs.mkdirSync(d, { recursive: true });
  const settingsFile = path.join(dirs.config, 'Riddlehall', 'settings.json');
  if (opts.settings !== undefined) {
    fs.mkdirSync(path.dirname(settingsFile), { recursive: true });
    fs.writeFileSync(settingsFile, typeof opts.settings === 'string' ? opts.settings : JSON.stringify(opts.settings, null, 2));
  }
  const env = {
    HOME: home,
    XDG_CONFIG_HOME: dirs.config,
    XDG_DATA_HOME: dirs.data,
    TMPDIR: os.tmpdir(),
    PATH: [dirs.bin, ...(opts.path || [])].join(':'),
    LANG: 'C.UTF-8',
    TZ: process.env.TZ || 'UTC',
    ...(opts.env || {}),
  };
  // A process group of its own, so that stop() also ends what the program started and left
  // behind (the printing browser and its helpers), which would otherwise hold this test's output.
  const proc = spawn(opts.exe || EXE, [], { env, stdio: ['ignore', 'pipe', 'pipe'], detached: true });
  let output = '';
  proc.stdout.on('data', (d) => { output += d; });
  proc.stderr.on('data', (d) => { output += d; });
  const exited = new Promise((resolve) => proc.once('exit', (code, signal) => resolve({ code, signal })));
  let token = '';
  for (let i = 0; i < 200; i++) {
    try {
      const html = await (await fetch(`${BASE}/`)).text();
      const m = html.match(/[0-9a-f]{48}/);
      if (m) { token = m[0]; break; }
    } catch { /* not listening yet */ }
    if (proc.exitCode !== null) break;
    await sleep(50);
  }
  if (!token) {
    try { process.kill(-proc.pid, 'SIGKILL'); } catch { /* already gone */ }
    release();
    throw new Error(`the program did not start (output: ${output})`);
  }
  const host = {
    url: BASE,
    token,
    dirs,
    settingsFile,
    proc,
    exited,
    output: () => output,
    /** POSTs JSON (or a raw string) to an API route with the token. */
    async api(route, body, { method = 'POST', headers = {}, token: tk = token } = {}) {
      const init = { method, headers: { ...(tk === null ? {} : { 'X-Token': tk }), ...headers } };
      if (body !== undefined) init.body = typeof body === 'string' || body instanceof Uint8Array ? body : JSON.stringify(body);
      const res = await fetch(`${BASE}${route}`, init);
      const text = await res.text();
      let json;
      try { json = JSON.parse(text); } catch { json = undefined; }
      return { status: res.status, text, json, headers: res.headers };
    },
    async stop() {
      clearInterval(pinger);
      if (proc.exitCode === null && proc.signalCode === null) {
        proc.kill('SIGKILL');
        await exited;
      }
      try { process.kill(-proc.pid, 'SIGKILL'); } catch { /* the whole group has ended */ }
      release();
      // A browser that was just killed may still be closing files in its profile: removing the
      // home retries until it has gone.
      if (!opts.keepHome) fs.rmSync(home, { recursive: true, force: true, maxRetries: 40, retryDelay: 250 });
    },
  };
  const pinger = opts.keepAlive === false ? null
    : setInterval(() => { host.api('/api/ping').catch(() => {}); }, 10000);
  return host;
}

/** Debian's Chromium through playwright-core; --no-sandbox only when running as root. */
export async function launchBrowser(extra = {}) {
  const { chromium } = await import('playwright-core');
  const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', ...(extra.args || [])];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return chromium.launch({ executablePath: '/usr/bin/chromium', args, headless: extra.headless !== false });
}

/** Where a test keeps its screenshots, so they can be looked at after the run. */
export function shotDir(name) {
  const dir = path.join(ROOT, 'test-output', name);
  fs.mkdirSync(dir, { recursive: true });
  return dir;
}

/** The sample room's kit request, built by the engine in a page of the running program. */
export async function sampleKitRequest(page, options) {
  return page.evaluate((opts) => {
    const kit = EZ.build(EZ.sample());
    return { kit, game: EZ.game(kit), options: opts || { guide: true, pages: true, keys: true, hints: true, labels: true, diploma: true } };
  }, options);
}

export { sleep, execFileSync };
