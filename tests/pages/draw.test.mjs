// The drawing script (EZR), the theme pictures (ART, artSVG) and the puzzle style sheet, in real
// headless Chromium on the real program's print page (which loads them after the engine), with
// kits built by the engine in the program's editor page.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { useProgram, shotDir, sampleKitRequest } from '../fixture/index.mjs';

// One program and one browser for the whole file.
const app = useProgram();
let host;
let browser;
let page; // the print page of the sample kit
let kit; // the sample kit as the engine built it
const errors = [];

before(async () => {
  await app.ready();
  ({ host, browser } = app);
  const req = await sampleKitRequest(await app.engine());
  kit = req.kit;
  const res = await host.api('/api/print', req);
  assert.equal(res.status, 200, res.text);
  page = await browser.newPage();
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(host.url + res.json.url.replace(/&auto=1/, ''));
});

const station = (type) => kit.stations.find((s) => s.type === type);

test('the page scripts define only EZ, EZR, ART, artSVG and ALIVE, and raise no error', async () => {
  const globals = await page.evaluate(() => {
    const fresh = document.createElement('iframe');
    document.body.appendChild(fresh);
    const base = new Set(Object.getOwnPropertyNames(fresh.contentWindow));
    fresh.remove();
    return Object.getOwnPropertyNames(window).filter((n) => !base.has(n));
  });
  assert.deepEqual(globals.sort(), ['ALIVE', 'ART', 'EZ', 'EZR', 'artSVG']);
  assert.deepEqual(await page.evaluate(() => Object.keys(EZR).sort()), [
    'FIGURES',
    'KEYS',
    'KEY_FIGURES',
    'LOCK_FIGURES',
    'SHOWS',
    'color',
    'el',
    'key',
    'keyKinds',
    'lock',
    'patternFigure',
    'patternPad',
    'picture',
    'show',
  ]);
  assert.deepEqual(errors, []);
});

test('a kind drawn by a registered drawing and key card goes through EZR.show, EZR.key and EZR.keyKinds', async () => {
  const r = await page.evaluate(() => {
    const before = EZR.keyKinds();
    EZR.SHOWS.probe = (box, show, station) => box.appendChild(EZR.el('i', 'probe', show.word + '/' + station.n));
    EZR.KEYS.probe = () => EZR.el('div', 'keycard keycard--probe', 'מפתח');
    const drawn = EZR.show({ n: 4, show: { kind: 'probe', word: 'שלום' } });
    const out = {
      before,
      after: EZR.keyKinds(),
      asked: EZR.keyKinds({ probe: true, gematria: true, grid: true, atbash: false }),
      none: EZR.keyKinds(null),
      drawn: [drawn.className, drawn.textContent],
      card: EZR.key('probe').className,
      old: EZR.key('numbers').className,
      unknown: EZR.show({ show: { kind: 'nothing-here' } }).childNodes.length,
    };
    delete EZR.SHOWS.probe;
    delete EZR.KEYS.probe;
    return out;
  });
  assert.deepEqual(r.before.slice(0, 3), ['atbash', 'numbers', 'gematria'], 'the old key cards first');
  assert.deepEqual(r.after, [...r.before, 'probe']);
  assert.deepEqual(r.asked, ['gematria', 'probe']);
  assert.deepEqual(r.none, []);
  assert.deepEqual(r.drawn, ['pz pz--probe', 'שלום/4']);
  assert.equal(r.card, 'keycard keycard--probe');
  assert.equal(r.old, 'keycard keycard--numbers');
  assert.equal(r.unknown, 0);
});

test('EZR.color: the theme colours the print and game pages make readable, from one source', async () => {
  const r = await page.evaluate(() => {
    const { rgb, hex, mix, alpha, contrast, legible } = EZR.color;
    return {
      rgb: ['#abc', 'ABC', ' #AaBbCc ', '#12345', 'red', null].map(rgb),
      hex: hex([0, 127.5, 300]),
      mix: mix('#ffffff', '#000000', 0.25),
      alpha: alpha('#f0c04f', 0.3),
      contrast: [contrast('#000000', '#ffffff'), contrast([255, 255, 255], '#fff')],
      // the print page's grounds (white and the theme's soft shade) and the game card's one
      legible: [
        legible('#0B1D49', ['#ffffff', '#eaf0ff']),
        legible('#f0c04f', ['#ffffff', '#eaf0ff']),
        legible('#ffd166', ['#ffffff', '#e8f6f9']),
        legible('#e7c66a', ['#eef5ef']),
        legible('#ffff00', ['#000000'], 4.6),
        legible('#999999', ['#707070']),
        legible('gold', ['#ffffff']),
      ],
    };
  });
  assert.deepEqual(r.rgb, [[170, 187, 204], [170, 187, 204], [170, 187, 204], null, null, null]);
  assert.equal(r.hex, '#0080ff');
  assert.equal(r.mix, '#404040');
  assert.equal(r.alpha, 'rgba(240, 192, 79, 0.3)');
  assert.deepEqual(r.contrast, [21, 1]);
  // A colour that reads stays as written; a light gold darkens by 2 % steps only as far as it
  // must, keeping its hue; on a ground that not even black reads on it gives black; no colour
  // gives "".
  assert.deepEqual(r.legible, ['#0B1D49', '#82682b', '#806933', '#7d6b39', '#ffff00', '#000000', '']);
});

test('EZR.el sets the class when given and the text as plain text, 0 included', async () => {
  const r = await page.evaluate(() => {
    const a = EZR.el('div', 'x y', '<b>bold</b>');
    const b = EZR.el('span', '', 0);
    const c = EZR.el('p', null, null);
    const d = EZR.el('td');
    return {
      a: [a.tagName, a.className, a.textContent, a.children.length],
      b: [b.tagName, b.hasAttribute('class'), b.textContent],
      c: [c.hasAttribute('class'), c.textContent, c.childNodes.length],
      d: [d.tagName, d.childNodes.length],
    };
  });
  assert.deepEqual(r.a, ['DIV', 'x y', '<b>bold</b>', 0]);
  assert.deepEqual(r.b, ['SPAN', false, '0']);
  assert.deepEqual(r.c, [false, '', 0]);
  assert.deepEqual(r.d, ['TD', 0]);
});

test('a station without a show draws an empty box of kind none', async () => {
  const r = await page.evaluate(() => [EZR.show({}), EZR.show({ show: { kind: 'odd' } }), EZR.show(null)].map((b) => [b.className, b.childNodes.length]));
  assert.deepEqual(r, [['pz pz--none', 0], ['pz pz--odd', 0], ['pz pz--none', 0]]);
});

test('cipher and mirror draw their text (mirror flipped by the style sheet)', async () => {
  const r = await page.evaluate(() => {
    const c = EZR.show({ show: { kind: 'cipher', text: 'ול בית' } });
    const m = EZR.show({ show: { kind: 'mirror', text: 'שמן זית', reversed: 'תיז ןמש' } });
    document.body.append(c, m);
    const out = {
      c: [c.className, c.firstChild.className, c.firstChild.textContent],
      m: [m.className, m.firstChild.className, m.firstChild.textContent, getComputedStyle(m.firstChild).transform],
    };
    c.remove();
    m.remove();
    return out;
  });
  assert.deepEqual(r.c, ['pz pz--cipher', 'pz-cipher', 'ול בית']);
  assert.deepEqual(r.m.slice(0, 3), ['pz pz--mirror', 'pz-mirror', 'שמן זית']);
  assert.equal(r.m[3], 'matrix(-1, 0, 0, 1, 0, 0)');
});

test('a numbers puzzle of three words shows exactly two separators, between the words', async () => {
  const r = await page.evaluate(() => {
    const b = EZR.show({ show: { kind: 'numbers', groups: [[1, 2], [3], [22, 0, 5]] } });
    return [...b.children].map((c) => c.className + ':' + c.textContent);
  });
  assert.deepEqual(r, ['pz-word:12', 'pz-sep:/', 'pz-word:3', 'pz-sep:/', 'pz-word:2205']);
  const nums = await page.evaluate(() =>
    [...EZR.show({ show: { kind: 'numbers', groups: [[1, 2], [3], [22, 0, 5]] } }).querySelectorAll('.pz-num')].map((n) => n.textContent));
  assert.deepEqual(nums, ['1', '2', '3', '22', '0', '5']);
});

test('scrambled tiles tilt by ((k * 37) mod 11) - 5 degrees, the twelfth as the first', async () => {
  const r = await page.evaluate(() => {
    const b = EZR.show({ show: { kind: 'scramble', text: 'אבגדהוזחטיכלמ נס' } });
    return [...b.querySelectorAll('.pz-word')].map((w) => [...w.querySelectorAll('.pz-tile')].map((t) => t.style.getPropertyValue('--r')));
  });
  assert.deepEqual(r[0], ['-5deg', '-1deg', '3deg', '-4deg', '0deg', '4deg', '-3deg', '1deg', '5deg', '-2deg', '2deg', '-5deg', '-1deg']);
  assert.deepEqual(r[1], ['-5deg', '-1deg']);
  const rotated = await page.evaluate(() => {
    const b = EZR.show({ show: { kind: 'scramble', text: 'אב' } });
    document.body.append(b);
    const t = getComputedStyle(b.querySelectorAll('.pz-tile')[1]).transform;
    b.remove();
    return t;
  });
  const angle = Math.atan2(...rotated.match(/matrix\(([^,]+), ([^,]+)/).slice(1, 3).map(Number).reverse()) * 180 / Math.PI;
  assert.ok(Math.abs(angle - -1) < 0.01, `second tile turned by ${angle}`);
});

test('scrambled words and number groups stay whole at any width: pieces shrink, lines break between words', async () => {
  const r = await page.evaluate(() => {
    const shows = {
      scramble: { kind: 'scramble', text: 'אבגדהוזחטיכלמנ סע פצק' },
      numbers: { kind: 'numbers', groups: [[1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14], [15, 16], [17, 18, 19]] },
    };
    const out = {};
    for (const width of [260, 600, 1400]) {
      for (const [kind, show] of Object.entries(shows)) {
        const holder = document.createElement('div');
        holder.style.cssText = `width: ${width}px; font-size: 16px`;
        const box = EZR.show({ show });
        holder.append(box);
        document.body.append(holder);
        const edge = holder.getBoundingClientRect();
        const words = [...box.querySelectorAll('.pz-word')].map((w) => {
          const pieces = [...w.children].map((c) => c.getBoundingClientRect());
          return {
            lines: new Set([...w.children].map((c) => c.offsetTop)).size,
            inside: pieces.every((b) => b.left >= edge.left - 1 && b.right <= edge.right + 1),
            top: Math.round(pieces[0].top), left: pieces[pieces.length - 1].left, right: pieces[0].right,
            gap: pieces.length > 1 ? pieces[0].left - pieces[1].right : null,
            size: parseFloat(getComputedStyle(w.firstElementChild).fontSize),
          };
        });
        out[`${kind} ${width}`] = { long: box.style.getPropertyValue('--long'), words };
        holder.remove();
      }
    }
    return out;
  });
  assert.equal(r['scramble 600'].long, '14');
  assert.equal(r['numbers 600'].long, '14');
  for (const [name, { words }] of Object.entries(r)) {
    for (const w of words) {
      assert.equal(w.lines, 1, `${name}: a word on one line`);
      assert.ok(w.inside, `${name}: within the width`);
    }
    // two words side by side stand farther apart than two pieces of one word
    const [a, b] = words.slice(1);
    if (name.startsWith('scramble') && a.top === b.top) assert.ok(a.left - b.right > 2 * a.gap, `${name}: ${a.left - b.right}px between words`);
  }
  // pieces shrink only as much as the longest word needs: full size where it fits
  assert.equal(r['scramble 1400'].words[0].size, 32);
  assert.equal(r['numbers 1400'].words[0].size, 24);
  assert.ok(r['scramble 260'].words[0].size < 12);
  assert.ok(r['scramble 260'].words.every((w) => w.size === r['scramble 260'].words[0].size), 'one size for every tile');
});

test('the sample grid: header row, row numbers, cells, and a separator after the third coordinate', async () => {
  const g = station('grid');
  assert.ok(g, 'the sample has a grid station');
  const r = await page.evaluate((st) => {
    const b = EZR.show(st);
    const rows = [...b.querySelectorAll('table.pz-grid tr')];
    return {
      cls: b.className,
      head: [...rows[0].children].map((c) => c.tagName + (c.className ? '.' + c.className : '') + ':' + c.textContent),
      firstCells: [...rows[1].children].map((c) => c.tagName + ':' + c.textContent),
      rows: rows.length,
      coords: [...b.querySelector('.pz-coords').childNodes].map((c) => (c.className || c.tagName) + ':' + c.textContent),
    };
  }, g);
  const grid = g.show.grid;
  assert.equal(r.cls, 'pz pz--grid');
  assert.deepEqual(r.head, ['TH.pz-corner:', ...grid.cols.map((c) => 'TH:' + c)]);
  assert.deepEqual(r.firstCells, ['TH:1', ...grid.cells[0].map((c) => 'TD:' + c)]);
  assert.equal(r.rows, grid.size + 1);
  assert.deepEqual(grid.breaks, [3]);
  const expected = ['pz-coords-label:המשבצות:'];
  grid.coords.forEach((c, i) => {
    expected.push('pz-coord:' + c);
    if (i + 1 === 3) expected.push('pz-sep:/');
  });
  assert.deepEqual(r.coords, expected);
});

test('a grid of one word shows no separator', async () => {
  const n = await page.evaluate(() => EZR.show({ show: { kind: 'grid', grid: { size: 3, cells: [['א', 'ב', 'ג'], ['ד', 'ה', 'ו'], ['ז', 'ח', 'ט']], cols: ['א', 'ב', 'ג'], coords: ['א1', 'ב2', 'ג3'], breaks: [] } } }).querySelectorAll('.pz-sep').length);
  assert.equal(n, 0);
});

test('the grid reads right to left: row numbers at the right edge, column א next to them', async () => {
  const r = await page.evaluate((st) => {
    const b = EZR.show(st);
    document.body.append(b);
    const row = b.querySelectorAll('tr')[1].children;
    const out = [row[0].getBoundingClientRect().left, row[1].getBoundingClientRect().left, row[2].getBoundingClientRect().left];
    b.remove();
    return out;
  }, station('grid'));
  assert.ok(r[0] > r[1] && r[1] > r[2], JSON.stringify(r));
});

test('empty locks: wheels, numbered boxes and circles, the named colours, the options; none for a typed answer', async () => {
  const r = await page.evaluate(() => {
    const shape = (b) => b && {
      cls: b.className,
      rows: [...b.querySelectorAll('.lk-row')].map((row) => [row.dir, [...row.children].map((c) => c.className + ':' + c.textContent).join(' ')]),
      legend: [...b.querySelectorAll('.lk-legend')].map((l) => l.textContent),
      swatches: [...b.querySelectorAll('.lk-swatch')].map((x) => x.style.getPropertyValue('--lk')),
      choices: [...b.querySelectorAll('.lk-choice')].map((c) => [...c.children].map((x) => x.className + ':' + x.textContent).join(' ')),
    };
    return {
      number: shape(EZR.lock({ kind: 'number', size: 3 })),
      direction: shape(EZR.lock({ kind: 'direction', size: 2 })),
      color: shape(EZR.lock({ kind: 'color', size: 2 })),
      choice: shape(EZR.lock({ kind: 'choice', options: ['<b>כן</b>', 'לא'] })),
      huge: EZR.lock({ kind: 'direction', size: 500 }).querySelectorAll('.lk-box').length,
      none: [EZR.lock({ kind: 'text' }), EZR.lock(null), EZR.lock({ kind: 'odd', size: 3 })],
      colours: EZ.COLORS.map((c) => [c.name, c.hex]),
    };
  });
  const wheel = 'lk-wheel:▲▼';
  assert.deepEqual(r.number, { cls: 'lk lk--number', rows: [['ltr', [wheel, wheel, wheel].join(' ')]], legend: [], swatches: [], choices: [] });
  assert.deepEqual(r.direction, { cls: 'lk lk--direction', rows: [['', 'lk-box:1 lk-box:2']], legend: ['↑ ↓ → ←'], swatches: [], choices: [] });
  assert.deepEqual(r.color, {
    cls: 'lk lk--color', rows: [['', 'lk-circle:1 lk-circle:2']], legend: [r.colours.map((c) => c[0]).join('')],
    swatches: r.colours.map((c) => c[1]), choices: [],
  });
  assert.deepEqual(r.choice, {
    cls: 'lk lk--choice', rows: [], legend: [], swatches: [],
    choices: ['lk-tick: lk-num:1 lk-option:<b>כן</b>', 'lk-tick: lk-num:2 lk-option:לא'],
  });
  assert.equal(r.huge, 12, 'never more places than the longest combination');
  assert.deepEqual(r.none, [null, null, null]);
});

test('the pattern lock is one self-contained drawing of the 3 x 3 dots, listed for the Word kit; the word lock a letter wheel a letter', async () => {
  const r = await page.evaluate(() => {
    const pattern = EZR.lock({ kind: 'pattern', size: 5 });
    const svg = pattern.querySelector('svg');
    const dots = [...svg.querySelectorAll('circle')].map((c) => [c.getAttribute('cx'), c.getAttribute('cy')].join(','));
    const drawn = EZR.patternFigure('3-5-7-8');
    const word = EZR.lock({ kind: 'word', size: 5 });
    return {
      figures: [...EZR.LOCK_FIGURES],
      children: pattern.children.length,
      outside: [...svg.querySelectorAll('*')].filter((n) => n.hasAttribute('href') || n.hasAttribute('xlink:href') || n.tagName === 'foreignObject').length,
      ns: svg.getAttribute('xmlns'),
      dots,
      numbers: [...svg.querySelectorAll('text')].map((t) => t.textContent).join(''),
      line: drawn.querySelector('polyline').getAttribute('points'),
      ring: [...drawn.querySelectorAll('circle[fill="none"]')].map((c) => c.getAttribute('cx') + ',' + c.getAttribute('cy')),
      // it stands alone as a picture: serialized, it loads as an image of its own
      alone: new XMLSerializer().serializeToString(svg).startsWith('<svg xmlns="http://www.w3.org/2000/svg"'),
      word: [...word.querySelectorAll('.lk-row')].map((row) => [row.dir, row.children.length, row.children[0].className]),
      longest: EZR.lock({ kind: 'word', size: 40 }).querySelectorAll('.lk-wheel').length,
    };
  });
  assert.deepEqual(r.figures, ['pattern']);
  assert.equal(r.children, 1);
  assert.equal(r.outside, 0);
  assert.equal(r.ns, 'http://www.w3.org/2000/svg');
  // a white ground, then 1 at the top left to 9 at the bottom right, row by row
  assert.deepEqual(r.dots, ['20,20', '60,20', '100,20', '20,60', '60,60', '100,60', '20,100', '60,100', '100,100']);
  assert.equal(r.numbers, '123456789');
  assert.equal(r.line, '100,20 60,60 20,100 60,100');
  assert.deepEqual(r.ring, ['100,20'], 'the start is marked by a ring, not by a colour');
  assert.ok(r.alone);
  assert.deepEqual(r.word, [['rtl', 5, 'lk-wheel lk-wheel--letter']]);
  assert.equal(r.longest, 6);
});

test('key cards: Atbash pairs, numbers 1 to 22, gematria to 400, and any other kind is gematria', async () => {
  const r = await page.evaluate(() => {
    const card = (k) => {
      const c = EZR.key(k);
      return {
        cls: c.className,
        title: c.firstChild.textContent,
        cells: [...c.querySelectorAll('.kc-cell')].map((x) => x.textContent),
        pairs: [...c.querySelectorAll('.kc-pair')].map((x) => x.textContent),
      };
    };
    return { a: card('atbash'), n: card('numbers'), g: card('gematria'), o: card('whatever'), u: card() };
  });
  assert.equal(r.a.cls, 'keycard keycard--atbash');
  assert.equal(r.a.title, '🔐 צופן אתב"ש');
  assert.equal(r.a.pairs.length, 11);
  assert.equal(r.a.pairs[0], 'א↕ת');
  assert.equal(r.a.pairs[1], 'ב↕ש');
  assert.equal(r.a.pairs[10], 'כ↕ל');
  assert.equal(r.n.title, '🔢 צופן מספרים');
  assert.equal(r.n.cells.length, 22);
  assert.equal(r.n.cells[0], 'א1');
  assert.equal(r.n.cells[21], 'ת22');
  assert.equal(r.g.title, '🧮 גימטריה');
  assert.equal(r.g.cells[21], 'ת400');
  assert.equal(r.g.cells[10], 'כ20');
  for (const other of [r.o, r.u]) {
    assert.equal(other.title, '🧮 גימטריה');
    assert.deepEqual(other.cells, r.g.cells);
  }
});

test('the style sheet: fallback colours, fonts and the look of tiles and grids', async () => {
  const r = await page.evaluate(() => {
    const frame = document.createElement('div');
    frame.style.cssText = 'all: initial; display: block';
    // outside the page's colour variables: the style sheet's own fallbacks apply
    for (const v of ['--a', '--b', '--c', '--soft', '--ink', '--a-ink', '--c-ink']) frame.style.setProperty(v, 'initial');
    const b = EZR.show({ show: { kind: 'numbers', groups: [[1], [2]] } });
    const k = EZR.key('atbash');
    frame.append(b, k);
    document.body.append(frame);
    const num = getComputedStyle(b.querySelector('.pz-num'));
    const sep = getComputedStyle(b.querySelector('.pz-sep'));
    const card = getComputedStyle(k);
    const out = {
      num: [num.borderTopColor, num.backgroundColor, num.color, num.fontFamily],
      sep: sep.color,
      card: [card.borderTopStyle, card.borderTopColor, card.backgroundColor],
      letter: getComputedStyle(k.querySelector('.kc-letter')).fontFamily,
    };
    frame.remove();
    return out;
  });
  assert.deepEqual(r.num.slice(0, 3), ['rgb(29, 79, 184)', 'rgb(234, 240, 255)', 'rgb(11, 29, 73)']);
  assert.match(r.num[3], /^Arial/);
  assert.equal(r.sep, 'rgb(200, 144, 31)');
  assert.deepEqual(r.card, ['dashed', 'rgb(29, 79, 184)', 'rgb(255, 255, 255)']);
  assert.match(r.letter, /^David, "David CLM"/);
});

test('artSVG: a fresh copy with its own ids, "" for an unknown key (which still counts)', async () => {
  const r = await page.evaluate(() => {
    const a = artSVG('chanukah');
    const b = artSVG('chanukah');
    const none = artSVG('nope');
    const c = artSVG('chanukah');
    return { a, b, none, c, keys: Object.keys(ART), art: ART.chanukah };
  });
  assert.deepEqual(r.keys, ['chanukah', 'detective', 'treasure', 'time', 'space']);
  assert.equal(r.none, '');
  const ids = (s) => [...s.matchAll(/id="([^"]+)"/g)].map((m) => m[1]);
  const n = (s) => Number(ids(s)[0].split('_').pop());
  assert.equal(n(r.b), n(r.a) + 1);
  assert.equal(n(r.c), n(r.b) + 2, 'the unknown key raised the counter');
  assert.notDeepEqual(ids(r.a), ids(r.b));
  // each copy's flames use that copy's own gradient
  for (const s of [r.a, r.b]) {
    const own = new Set(ids(s));
    const refs = [...s.matchAll(/url\(#([^)]+)\)/g)].map((m) => m[1]);
    assert.ok(refs.length >= 9 + 4);
    for (const ref of refs) assert.ok(own.has(ref), `${ref} is declared in the same copy`);
  }
  assert.equal((r.a.match(/class="art-flame"/g) || []).length, 9);
  assert.match(r.art, /viewBox="0 0 200 150"/);
  assert.match(r.art, /aria-hidden="true"/);
});

test('the five pictures: their parts and animations', async () => {
  const r = await page.evaluate(() => {
    const out = {};
    for (const key of Object.keys(ART)) {
      const box = document.createElement('div');
      box.innerHTML = artSVG(key);
      const svg = box.firstElementChild;
      out[key] = {
        tag: svg.tagName,
        viewBox: svg.getAttribute('viewBox'),
        flames: svg.querySelectorAll('.art-flame').length,
        twinkles: [...svg.querySelectorAll('.art-twinkle')].map((e) => e.style.animationDelay || '0s'),
        rockets: svg.querySelectorAll('.art-rocket').length,
        sand: svg.querySelectorAll('.art-sand').length,
        circles: [...svg.querySelectorAll('circle')].map((c) => [c.getAttribute('cx'), c.getAttribute('cy'), c.getAttribute('r')].join(',')),
      };
    }
    return out;
  });
  for (const k of Object.keys(r)) {
    assert.equal(r[k].tag, 'svg');
    assert.equal(r[k].viewBox, '0 0 200 150');
  }
  assert.equal(r.chanukah.flames, 9);
  assert.deepEqual(r.treasure.twinkles, ['0s', '0.3s', '0.6s', '0.9s', '1.2s']);
  assert.equal(r.space.twinkles.length, 6);
  assert.equal(r.space.twinkles[5], '1.75s');
  assert.equal(r.space.rockets, 1);
  assert.equal(r.space.flames, 1);
  assert.equal(r.time.sand, 1);
  assert.ok(r.detective.circles.includes('86,66,40'));
  assert.ok(r.space.circles.includes('100,52,11'));
});

test('on screen the pictures move; printed, none of the four animations runs', async () => {
  const probe = () => page.evaluate(() => {
    const box = document.createElement('div');
    box.innerHTML = artSVG('chanukah') + artSVG('treasure') + artSVG('time') + artSVG('space');
    document.body.append(box);
    const names = {};
    for (const cls of ['art-flame', 'art-twinkle', 'art-rocket', 'art-sand']) {
      names[cls] = getComputedStyle(box.querySelector('.' + cls)).animationName;
    }
    box.remove();
    return names;
  });
  const screen = await probe();
  for (const [cls, name] of Object.entries(screen)) assert.notEqual(name, 'none', `${cls} moves on screen`);
  await page.emulateMedia({ media: 'print' });
  const printed = await probe();
  await page.emulateMedia({ media: 'screen' });
  assert.deepEqual(printed, { 'art-flame': 'none', 'art-twinkle': 'none', 'art-rocket': 'none', 'art-sand': 'none' });
});

test('pictures and puzzles, for looking at (test-output/draw)', async () => {
  const dir = shotDir('draw');
  const shot = await browser.newPage({ viewport: { width: 1300, height: 900 } });
  await shot.goto(page.url());
  await shot.evaluate((stations) => {
    document.body.replaceChildren();
    const row = EZR.el('div');
    row.style.cssText = 'display:flex;flex-wrap:wrap;gap:8px;padding:8px;background:#fff';
    for (const k of Object.keys(ART)) {
      const t = EZR.el('div');
      t.style.cssText = 'width:240px;height:180px;border-radius:10px;background:linear-gradient(var(--a),var(--b))';
      t.innerHTML = artSVG(k);
      t.firstElementChild.style.cssText = 'width:100%;height:100%';
      row.append(t);
    }
    document.body.append(row);
    for (const st of stations) {
      const d = EZR.el('div');
      d.style.cssText = 'font-size:20px;padding:10px;background:#fff;border-top:1px solid #ccc';
      d.append(EZR.show(st));
      document.body.append(d);
    }
    for (const k of ['atbash', 'numbers', 'gematria']) document.body.append(EZR.key(k));
  }, kit.stations);
  await shot.evaluate(() => document.fonts.ready.then(() => {}));
  const file = path.join(dir, 'pictures-and-puzzles.png');
  await shot.screenshot({ path: file, fullPage: true, animations: 'disabled' });
  assert.ok(fs.statSync(file).size > 10000);
  await shot.close();
});
