// The request guard, the error replies and the page routes over real HTTP, against the real program
// on its real port.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { startHost, PORT } from '../fixture/index.mjs';

let host;
before(async () => { host = await startHost(); });
after(async () => { await host?.stop(); });

// A request with full control over the method and the headers (fetch refuses some of both).
function raw(method, path, headers = {}, body) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port: PORT, method, path, headers: { Connection: 'close', ...headers } }, (res) => {
      let text = '';
      res.setEncoding('utf8');
      res.on('data', (d) => { text += d; });
      res.on('end', () => resolve({ status: res.statusCode, text, headers: res.headers }));
    });
    req.on('error', reject);
    if (body !== undefined) req.write(body);
    req.end();
  });
}

const kit = {
  title: 'חדר הבדיקה', theme: 'chanukah', level: 'medium', story: '', goal: '', minutes: 45, players: '',
  stations: [{ n: 1, type: 'question', typeName: 'שאלה או חידה', icon: '❓', title: 'שאלה 1', how: 'ענו', clue: '1+1?',
    show: { kind: 'none' }, key: '', answer: '2', numeric: true, hints: [], hide: '', piece: [], problem: '' }],
  final: null, message: 'כל הכבוד!', keys: { atbash: false, numbers: false, gematria: false, grid: false }, problems: 0,
};
const game = { title: 'חדר הבדיקה', stations: [] };

test('the token is tested before the method, and an error reply is plain text with a line feed', async () => {
  const t = host.token;
  const other = t.slice(0, 47) + (t[47] === '0' ? '1' : '0');
  const cases = [
    ['GET without the token', 'GET', '/api/state', null, 403, 'forbidden\n'],
    ['PUT without the token', 'PUT', '/api/draft', null, 403, 'forbidden\n'],
    ['DELETE without the token', 'DELETE', '/api/rooms/delete', null, 403, 'forbidden\n'],
    ['GET with the token', 'GET', '/api/state', t, 405, 'method\n'],
    ['PATCH with the token', 'PATCH', '/api/ping', t, 405, 'method\n'],
    ['last character differs', 'POST', '/api/state', other, 403, 'forbidden\n'],
    ['47 characters', 'POST', '/api/state', t.slice(0, 47), 403, 'forbidden\n'],
    ['upper case', 'POST', '/api/state', t.toUpperCase(), t === t.toUpperCase() ? 200 : 403, null],
    ['empty token', 'POST', '/api/ping', '', 403, 'forbidden\n'],
    ['the token', 'POST', '/api/ping', t, 200, 'true\n'],
  ];
  for (const [what, method, route, token, status, text] of cases) {
    const res = await host.api(route, undefined, { method, token });
    assert.equal(res.status, status, what);
    if (text !== null) assert.equal(res.text, text, what);
    if (status >= 400) {
      assert.equal(res.headers.get('content-type'), 'text/plain; charset=utf-8', what);
      assert.equal(res.headers.get('x-content-type-options'), 'nosniff', what);
    } else {
      assert.equal(res.headers.get('content-type'), 'application/json', what);
    }
  }
});

test('any method without the token is forbidden, even one the server has no route for', async () => {
  for (const method of ['GET', 'HEAD', 'OPTIONS', 'TRACE', 'POST', 'PUT']) {
    const res = await raw(method, '/api/state');
    assert.equal(res.status, 403, method);
  }
  for (const method of ['OPTIONS', 'TRACE']) {
    const res = await raw(method, '/api/state', { 'X-Token': host.token });
    assert.equal(res.status, 405, method);
    assert.equal(res.text, 'method\n', method);
  }
});

test('a page of another site that points its name at us is refused', async () => {
  for (const hostHeader of ['evil.example', 'evil.example:47823', `127.0.0.1:${PORT}.evil.example`, '127.0.0.1', 'localhost:80']) {
    const page = await raw('GET', '/', { Host: hostHeader });
    assert.equal(page.status, 403, hostHeader);
    assert.equal(page.text, 'forbidden\n');
    assert.doesNotMatch(page.text, /[0-9a-f]{48}/);
    const api = await raw('POST', '/api/state', { Host: hostHeader, 'X-Token': host.token });
    assert.equal(api.status, 403, hostHeader);
  }
  for (const hostHeader of [`127.0.0.1:${PORT}`, `localhost:${PORT}`]) {
    const page = await raw('GET', '/', { Host: hostHeader });
    assert.equal(page.status, 200, hostHeader);
  }
});

test('pages: the editor at /, nothing else, and /print and /play only with k and a stored value', async () => {
  const editor = await fetch(`${host.url}/`);
  assert.equal(editor.status, 200);
  assert.equal(editor.headers.get('content-type'), 'text/html; charset=utf-8');
  assert.equal(editor.headers.get('cache-control'), 'no-store');
  assert.equal(editor.headers.get('x-frame-options'), 'SAMEORIGIN');
  assert.match(await editor.text(), new RegExp(`const TOKEN = "${host.token}"`));

  for (const path of ['/favicon.ico', '/index.html', '/api', '/api/', '/api/ping/']) {
    const res = await fetch(`${host.url}${path}`);
    assert.equal(res.status, 404, path);
    assert.equal(await res.text(), '404 page not found\n', path);
  }
  for (const path of ['/print', '/play']) {
    const res = await fetch(`${host.url}${path}?k=${host.token}`);
    assert.equal(res.status, 404, `${path} before anything is stored`);
    assert.equal(await res.text(), '404 page not found\n');
  }

  const print = await host.api('/api/print', { kit, game });
  assert.equal(print.status, 200, print.text);
  assert.deepEqual(print.json, { url: `/print?k=${host.token}&auto=1` });
  const play = await host.api('/api/play', { kit, game });
  assert.deepEqual(play.json, { url: `/play?k=${host.token}` });

  const wrong = host.token.slice(0, 47) + (host.token[47] === 'a' ? 'b' : 'a');
  for (const path of ['/print', '/play']) {
    for (const query of ['', '?k=', `?k=${wrong}`, `?k=${host.token.slice(0, 47)}`, `?K=${host.token}`]) {
      const res = await fetch(`${host.url}${path}${query}`);
      assert.equal(res.status, 403, `${path}${query}`);
      assert.match(await res.text(), /<h1>התוכנה נסגרה<\/h1>/, 'a Hebrew page, not the English word');
    }
    // The header does not stand in for k on a page.
    const withHeader = await fetch(`${host.url}${path}`, { headers: { 'X-Token': host.token } });
    assert.equal(withHeader.status, 403);
  }
  const printPage = await fetch(`${host.url}/print?k=${host.token}&auto=1`);
  assert.equal(printPage.status, 200);
  const printText = await printPage.text();
  assert.ok(printText.includes('"title":"חדר הבדיקה"'));
  assert.ok(printText.includes('"options":{}'));
  const playText = await (await fetch(`${host.url}/play?k=${host.token}`)).text();
  assert.ok(playText.includes('const GAME = {"stations":[],"title":"חדר הבדיקה"};'));
  assert.ok(playText.includes('const LIVE = "1" !== "";'));
});

test('kit request bodies: exactly 1 MiB is read, one byte more is refused', async () => {
  const base = JSON.stringify({ kit, game });
  const sized = (n) => {
    const head = '{"pad":"';
    const tail = '",' + base.slice(1);
    return head + 'x'.repeat(n - Buffer.byteLength(head) - Buffer.byteLength(tail)) + tail;
  };
  const exact = sized(1048576);
  assert.equal(Buffer.byteLength(exact), 1048576);
  assert.equal((await host.api('/api/print', exact)).status, 200);
  const over = await host.api('/api/print', sized(1048577));
  assert.equal(over.status, 400);
  assert.equal(over.text, 'החדר לא תקין\n');
  // Far above every limit, and without the token: still just forbidden.
  const huge = await host.api('/api/print', 'x'.repeat(5 * 1048576), { token: null });
  assert.equal(huge.status, 403);
});
