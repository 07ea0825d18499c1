// Station pictures end to end, in real Chromium against the real program: a PNG and a GIF chosen in
// the editor are made small, stored and shown in the preview, on the printed station page and on
// the game's station screen; a text file is refused; the library keeps only the references; a room
// file carries the pictures into a fresh program home, and a game file shows them with the program
// stopped.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { startHost, launchBrowser, openEditor, until, toastAfter, settle, shotDir, sample, withDraft } from '../fixture/index.mjs';

const SHOTS = shotDir('pictures');
const files = fs.mkdtempSync(path.join(os.tmpdir(), 'riddlehall-pictures-'));
after(() => fs.rmSync(files, { recursive: true, force: true }));

// A GIF of two frames, the first red and the second blue, w x h pixels, written by hand: a palette
// of four colours and codes of three bits, with a clear code after every two pixels so that the
// code width never grows.
function gif(w, h) {
  const out = [];
  const push = (...b) => out.push(...b);
  const word = (n) => push(n & 255, n >> 8);
  push(...Buffer.from('GIF89a'));
  word(w);
  word(h);
  push(0xf1, 0, 0); // a global palette of 4 colours
  push(0xd0, 0x20, 0x20, 0x20, 0x30, 0xd0, 0xff, 0xff, 0xff, 0, 0, 0);
  push(0x21, 0xff, 0x0b, ...Buffer.from('NETSCAPE2.0'), 3, 1, 0, 0, 0); // loop for ever
  for (const colour of [0, 1]) {
    push(0x21, 0xf9, 4, 0, 50, 0, 0, 0); // half a second a frame
    push(0x2c);
    word(0);
    word(0);
    word(w);
    word(h);
    push(0, 2); // no palette of its own; codes start at 2 bits + 1
    const codes = [];
    for (let i = 0; i < w * h; i++) {
      if (i % 2 === 0) codes.push(4);
      codes.push(colour);
    }
    codes.push(5);
    const bytes = [];
    let acc = 0;
    let bits = 0;
    for (const c of codes) {
      acc |= c << bits;
      bits += 3;
      while (bits >= 8) {
        bytes.push(acc & 255);
        acc >>= 8;
        bits -= 8;
      }
    }
    if (bits) bytes.push(acc & 255);
    for (let i = 0; i < bytes.length; i += 255) {
      const part = bytes.slice(i, i + 255);
      push(part.length, ...part);
    }
    push(0);
  }
  push(0x3b);
  return Buffer.from(out);
}

// A PNG drawn on a canvas in the page: a gradient with a few shapes, larger than the editor keeps.
async function canvasPng(page, w, h) {
  const data = await page.evaluate(({ w, h }) => {
    const c = document.createElement('canvas');
    c.width = w;
    c.height = h;
    const g = c.getContext('2d');
    const grad = g.createLinearGradient(0, 0, w, h);
    grad.addColorStop(0, '#1d4fb8');
    grad.addColorStop(1, '#f0c04f');
    g.fillStyle = grad;
    g.fillRect(0, 0, w, h);
    g.fillStyle = '#0b1d49';
    g.beginPath();
    g.arc(w / 2, h / 2, h / 3, 0, Math.PI * 2);
    g.fill();
    g.fillStyle = '#fff';
    g.font = `bold ${h / 5}px sans-serif`;
    g.fillText('PNG', w / 2 - h / 4, h / 2 + h / 14);
    return c.toDataURL('image/png').split(',')[1];
  }, { w, h });
  return Buffer.from(data, 'base64');
}

const write = (name, bytes) => {
  const file = path.join(files, name);
  fs.writeFileSync(file, bytes);
  return file;
};

// Chooses a file with the open card's picture button.
async function choose(page, file) {
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.locator('.card.open .pic-pick').click()]);
  await chooser.setFiles(file);
}

// Whether every <img> of the selector has loaded and shows something.
const loaded = (page, selector) =>
  page.evaluate((s) => {
    const all = [...document.querySelectorAll(s)];
    return all.length > 0 && all.every((img) => img.complete && img.naturalWidth > 0);
  }, selector);

// The colour at the middle of a loaded <img>, as [r, g, b].
const middleColour = (page, selector) =>
  page.evaluate((s) => {
    const img = document.querySelector(s);
    const c = document.createElement('canvas');
    c.width = img.naturalWidth;
    c.height = img.naturalHeight;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    return [...g.getImageData(c.width >> 1, c.height >> 1, 1, 1).data.slice(0, 3)];
  }, selector);

// A screenshot to look at after the run: of the window once its animations have ended, or of one
// element; `grey` as a black-and-white printer or screen would show it.
async function shoot(page, name, { grey = false, of = null } = {}) {
  await settle(page);
  if (grey) await page.evaluate(() => { document.documentElement.style.filter = 'grayscale(1)'; });
  const file = path.join(SHOTS, `${name}.png`);
  await (of ? page.locator(of).first().screenshot({ path: file }) : page.screenshot({ path: file }));
  if (grey) await page.evaluate(() => { document.documentElement.style.filter = ''; });
}

test('a PNG and a GIF on two stations: preview, print, game, room file into a fresh home, game file alone', async () => {
  const browser = await launchBrowser();
  let host = await startHost({ settings: { accepted: true, draft: withDraft(sample()) } });
  let roomFile;
  let gameFile;
  try {
    await openEditor({ browser, host }, async ({ page }) => {
      const png = write('תמונה.png', await canvasPng(page, 2400, 1200));
      const gifFile = write('moving.gif', gif(64, 48));
      const textFile = write('notes.png', 'זה טקסט ולא תמונה\n');

      // station 1: the PNG, made 1600 px wide at most, stored as a JPEG of 300 KB at most
      await choose(page, png);
      const first = await until(page, () => ED.st.room.stations[0].picture, undefined, 'station 1 to hold its picture');
      assert.deepEqual(Object.keys(first).sort(), ['h', 'id', 'w']);
      assert.deepEqual([first.w, first.h], [1600, 800]);
      assert.match(first.id, /^[0-9a-f]{64}$/);
      const stored = await host.api(`/api/pictures/${first.id}?k=${host.token}`, undefined, { method: 'GET', token: null });
      assert.equal(stored.headers.get('content-type'), 'image/jpeg');
      const bytes = Number(stored.headers.get('content-length'));
      assert.ok(bytes > 1000 && bytes <= 300 * 1024, `${bytes} bytes`);
      await until(() => loaded(page, '#paper .pz-pic img'), 'the preview to show the picture');
      await until(() => loaded(page, '.card.open .pic-thumb img'), 'the card to show its thumbnail');
      await shoot(page, 'editor-1366', {});

      // a text file is refused in the page's words and changes nothing
      const refused = await toastAfter(page, () => choose(page, textFile), 'הקובץ הזה הוא לא תמונה. אפשר לבחור תמונה מסוג JPEG,‏ PNG,‏ WebP או GIF.');
      assert.equal(refused.bad, true);
      assert.deepEqual(await page.evaluate(() => ED.st.room.stations[0].picture), first);

      // station 2: the GIF, its first frame (red), at its own size
      await page.locator('#stations .card[data-i="1"] .card-toggle').click();
      await choose(page, gifFile);
      const second = await until(page, () => ED.st.room.stations[1].picture, undefined, 'station 2 to hold its picture');
      assert.deepEqual([second.w, second.h], [64, 48]);
      await until(() => loaded(page, '#paper .pz-pic img'), 'the preview to show the GIF');
      const [r, g, b] = await middleColour(page, '#paper .pz-pic img');
      assert.ok(r > 170 && g < 80 && b < 80, `the first frame is red: ${[r, g, b]}`);

      // removing and choosing again gives the same picture under the same id
      await page.locator('.card.open .pic-drop').click();
      await until(page, () => !ED.st.room.stations[1].picture, undefined, 'the picture to be removed');
      assert.equal(await page.locator('#paper .pz-pic').count(), 0);
      await choose(page, gifFile);
      assert.deepEqual(await until(page, () => ED.st.room.stations[1].picture, undefined, 'the GIF again'), second);

      // the autosave and the library hold the references alone
      await page.evaluate(() => ED.scheduleSave(0));
      const draft = await until(async () => {
        const d = (await host.api('/api/state')).json.draft;
        return d && d.room.stations[1].picture ? d : null;
      }, 'the autosave with both pictures');
      assert.deepEqual(draft.room.stations.map((s) => s.picture || null).slice(0, 3), [first, second, null]);
      assert.ok(JSON.stringify(draft).length < 8000, 'the draft is small');

      // the printed station page: the picture, and the kit printed on as many pages as without it
      const req = await page.evaluate(() => ED.req(ED.st.kit));
      assert.deepEqual(req.kit.stations[0].picture, first);
      const printed = async (r, viewport, fn) => {
        const res = await host.api('/api/print', r);
        assert.equal(res.status, 200, res.text);
        const ctx = await browser.newContext({ viewport });
        try {
          const sheet = await ctx.newPage();
          await sheet.goto(`${host.url}/print?k=${host.token}`);
          return await fn(sheet);
        } finally {
          await ctx.close();
        }
      };
      const pdfPages = async (sheet) => {
        await sheet.emulateMedia({ media: 'print' });
        const pdf = await sheet.pdf({ format: 'A4', printBackground: true, preferCSSPageSize: true });
        return (pdf.toString('latin1').match(/\/Type\s*\/Page[^s]/g) || []).length;
      };
      for (const [name, viewport] of [['1366', { width: 1366, height: 768 }], ['390', { width: 390, height: 844 }]]) {
        await printed(req, viewport, async (sheet) => {
          await until(() => loaded(sheet, '.sheet--station .pz-pic img'), 'the printed pictures');
          assert.equal(await sheet.locator('.sheet--station .pz-pic img').count(), 2);
          await shoot(sheet, `print-${name}`, { of: '.sheet--station' });
          await shoot(sheet, `print-${name}-grey`, { grey: true, of: '.sheet--station' });
        });
      }
      const without = structuredClone(req);
      without.kit.stations.forEach((st) => delete st.picture);
      const viewport = { width: 1366, height: 768 };
      const withPages = await printed(req, viewport, async (sheet) => {
        await until(() => loaded(sheet, '.sheet--station .pz-pic img'), 'the printed pictures');
        return pdfPages(sheet);
      });
      assert.equal(withPages, await printed(without, viewport, pdfPages), 'the pictures add no printed page');

      // the game inside the program: the picture on the station screen
      const play = await host.api('/api/play', req);
      assert.equal(play.status, 200, play.text);
      for (const [name, viewport] of [['1366', { width: 1366, height: 768 }], ['390', { width: 390, height: 844 }]]) {
        const ctx = await browser.newContext({ viewport });
        const game = await ctx.newPage();
        await game.goto(`${host.url}${play.json.url}`);
        await game.locator('.screen--start .btn.gold').click();
        await until(() => loaded(game, '.card--station .pz-pic img'), 'the game to show the picture');
        await shoot(game, `game-${name}`);
        await shoot(game, `game-${name}-grey`, { grey: true });
        await ctx.close();
      }

      // a jigsaw of the station's own picture shows it in its pieces alone, read from the store too
      const jigsaw = await page.evaluate(() => {
        const r = JSON.parse(JSON.stringify(ED.st.room));
        Object.assign(r.stations[0], { type: 'jigsaw', answer: 'מכבים', pieces: 6 });
        return ED.req(EZ.build(r));
      });
      assert.equal(jigsaw.kit.stations[0].problem, '');
      const puzzle = await host.api('/api/play', jigsaw);
      {
        const ctx = await browser.newContext({ viewport: { width: 1366, height: 768 } });
        const game = await ctx.newPage();
        await game.goto(`${host.url}${puzzle.json.url}`);
        await game.locator('.screen--start .btn.gold').click();
        const href = await until(() => game.evaluate(() => document.querySelector('.card--station svg image')?.getAttribute('href')), 'the jigsaw drawing');
        assert.equal(await game.evaluate((u) => fetch(u).then((r) => r.status), href), 200, href);
        assert.equal(await game.locator('.card--station .pz-pic').count(), 0);
        await ctx.close();
      }

      // the room file and the game file
      await page.locator('#roomsBtn').click();
      roomFile = (await toastAfter(page, () => page.locator('#fileSaveBtn').click(), /^קובץ החדר נשמר: /)).text.slice('קובץ החדר נשמר: '.length);
      gameFile = (await toastAfter(page, () => page.locator('#exportBtn').click(), /^קובץ המשחק נשמר: /)).text.slice('קובץ המשחק נשמר: '.length);
    });
    // they leave with the organizer: out of this home, which goes with the program
    roomFile = fs.copyFileSync(path.join(host.dirs.output, roomFile), path.join(files, 'room.json')) || path.join(files, 'room.json');
    gameFile = fs.copyFileSync(path.join(host.dirs.output, gameFile), path.join(files, 'game.html')) || path.join(files, 'game.html');
    const written = JSON.parse(fs.readFileSync(roomFile, 'utf8'));
    assert.equal(Object.keys(written.pictures).length, 2);
    await host.stop();
    host = null;

    // the game file with no program at all: the pictures come from the file itself
    {
      const ctx = await browser.newContext({ viewport: { width: 1366, height: 768 }, offline: true });
      const game = await ctx.newPage();
      const asked = [];
      game.on('request', (r) => { if (!r.url().startsWith('file:') && !r.url().startsWith('data:')) asked.push(r.url()); });
      await game.goto(pathToFileURL(gameFile).href);
      await game.locator('.screen--start .btn.gold').click();
      await until(() => loaded(game, '.card--station .pz-pic img'), 'the game file to show the picture');
      assert.match(await game.locator('.card--station .pz-pic img').getAttribute('src'), /^data:image\/jpeg;base64,/);
      await shoot(game, 'gamefile-1366');
      assert.deepEqual(asked, []);
      await ctx.close();
    }

    // a fresh program home: the room file brings its pictures with it
    host = await startHost({ settings: { accepted: true } });
    await openEditor({ browser, host }, async ({ page }) => {
      await page.locator('#roomsBtn').click();
      await toastAfter(page, async () => {
        const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.locator('#fileOpenBtn').click()]);
        await chooser.setFiles(roomFile);
      }, 'החדר נפתח. כדי לשמור אותו אצלכם, לחצו על "שמירה".');
      const pics = await page.evaluate(() => ED.st.room.stations.map((s) => s.picture || null));
      assert.deepEqual(pics.slice(0, 2).map((p) => p && p.id).sort(), Object.keys(written.pictures).sort());
      await until(() => loaded(page, '#paper .pz-pic img'), 'the opened room to show its picture');
      for (const id of Object.keys(written.pictures)) {
        const got = await host.api(`/api/pictures/${id}?k=${host.token}`, undefined, { method: 'GET', token: null });
        assert.equal(got.status, 200);
      }
    });
  } finally {
    if (host) await host.stop();
    await browser.close();
  }
});

test('a picture that would take the room over 6 MB of pictures is refused, and the room keeps what it had', async () => {
  const browser = await launchBrowser();
  // four stations already show pictures of 1.6 MB each (as a room file from another program may
  // bring), which the store says through their sizes
  const heavy = [1, 2, 3, 4].map((n) => n.toString(16).padStart(64, '0'));
  const room = sample();
  heavy.forEach((id, i) => { room.stations[i + 1].picture = { id, w: 800, h: 600 }; });
  const host = await startHost({ settings: { accepted: true, draft: withDraft(room) } });
  try {
    await openEditor({ browser, host, viewport: { width: 390, height: 844 } }, async ({ page }) => {
      await page.route('**/api/pictures/*', (route) => {
        const id = new URL(route.request().url()).pathname.split('/').pop();
        if (!heavy.includes(id)) return route.continue();
        return route.fulfill({ status: 200, headers: { 'Content-Type': 'image/jpeg', 'Content-Length': String(1677722) }, body: '' });
      });
      const png = write('small.png', await canvasPng(page, 300, 200));
      const shown = await toastAfter(page, () => choose(page, png),
        'כל התמונות של החדר יחד יכולות לשקול עד 6 מגה-בייט. כדי להוסיף את זו, הסירו תמונה מתחנה אחרת.');
      assert.equal(shown.bad, true);
      assert.equal(await page.evaluate(() => ED.st.room.stations[0].picture), undefined);
      // with one of them taken away there is room for it
      await page.locator('#stations .card[data-i="1"] .card-toggle').click();
      await page.locator('.card.open .pic-drop').click();
      await page.locator('#stations .card[data-i="0"] .card-toggle').click();
      await choose(page, png);
      const got = await until(page, () => ED.st.room.stations[0].picture, undefined, 'station 1 to take the picture');
      assert.deepEqual([got.w, got.h], [300, 200]);
      await until(() => loaded(page, '.card.open .pic-thumb img'), 'the thumbnail');
      await page.locator('.card.open .pic-field').scrollIntoViewIfNeeded();
      await shoot(page, 'editor-390');
    });
  } finally {
    await host.stop();
    await browser.close();
  }
});

test('a WebP picture that a room file brings is kept as a JPEG, which the Word file can show', async () => {
  const browser = await launchBrowser();
  const host = await startHost({ settings: { accepted: true } });
  try {
    await openEditor({ browser, host }, async ({ page }) => {
      // a room file from elsewhere: station 1 shows a 640 x 360 WebP picture
      const webp = await page.evaluate(() => {
        const c = document.createElement('canvas');
        c.width = 640;
        c.height = 360;
        const g = c.getContext('2d');
        g.fillStyle = '#2a6';
        g.fillRect(0, 0, 640, 360);
        return c.toDataURL('image/webp', 0.9);
      });
      assert.match(webp, /^data:image\/webp;base64,/);
      const room = sample();
      const id = 'e'.repeat(64);
      room.stations[0].picture = { id, w: 640, h: 360 };
      const file = path.join(files, 'webp-room.json');
      fs.writeFileSync(file, JSON.stringify({ program: 'Riddlehall', room, version: '1', pictures: { [id]: webp } }));
      await page.locator('#roomsBtn').click();
      await toastAfter(page, async () => {
        const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.locator('#fileOpenBtn').click()]);
        await chooser.setFiles(file);
      }, 'החדר נפתח. כדי לשמור אותו אצלכם, לחצו על "שמירה".');
      const pic = await page.evaluate(() => ED.st.room.stations[0].picture || null);
      assert.ok(pic && /^[0-9a-f]{64}$/.test(pic.id) && pic.id !== id, JSON.stringify(pic));
      assert.deepEqual([pic.w, pic.h], [640, 360]);
      const got = await fetch(`${host.url}/api/pictures/${pic.id}?k=${host.token}`);
      assert.equal(got.status, 200);
      assert.equal(got.headers.get('content-type'), 'image/jpeg');
    });
  } finally {
    await host.stop();
    await browser.close();
  }
});
