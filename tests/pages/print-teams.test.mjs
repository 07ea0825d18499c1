// The print kit page for a classroom: empty locks on the station pages, other answers and the
// game master's code in the guide, each team's own set in the order of its route, one team's set
// alone, the answer sheet, next-envelope cards, and two (or four) pages to a printed sheet.
// Real program and Debian's Chromium; kits built by the engine in the program's editor page. PDFs
// and page images are kept in test-output/print-teams for looking at.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { useProgram, shotDir, BASE, ROOT } from '../fixture/index.mjs';

const ALL = { guide: true, pages: true, keys: true, hints: true, labels: true, diploma: true };
const AXE = path.join(ROOT, 'node_modules', 'axe-core', 'axe.min.js');

// One program and one browser for the whole file.
const app = useProgram();
let host;
let browser;
let maker; // the editor page, whose engine builds the kits

before(async () => {
  await app.ready();
  ({ host, browser } = app);
  maker = await app.engine();
});

// ------------------------------------------------------------------ rooms and kits

function station(type, fields = {}) {
  return { type, title: '', clue: '', secret: '', answer: '', hints: ['', ''], hide: '', ...fields };
}

function room(stations, fields = {}) {
  return {
    title: 'חדר הכיתה', theme: 'treasure', level: 'medium', minutes: 40, players: '', story: 'סיפור', goal: 'מטרה',
    finalWord: '', finalClue: '', message: 'ניצחתם!', seed: 515, stations, ...fields,
  };
}

// A station of every lock kind, a typed answer with other answers, a scramble and a grid.
function lockRoom(fields = {}) {
  return room([
    station('question', { title: 'שנת הקמה', clue: 'באיזו שנה קמה המדינה?', answer: '1948', alts: ['תש״ח', ' ', 'תשח'], hide: 'מתחת לשטיח' }),
    station('question', { title: 'הכספת', clue: 'כמה רגליים יש לארבעה עכבישים ולשבע חיפושיות?', answer: '4719', lock: 'number', hide: 'בארון' }),
    station('question', { title: 'המבוך', clue: 'לכו בדרך המסומנת במפה', lock: 'direction', combo: 'uudlrr', hide: 'ליד הדלת' }),
    station('question', { title: 'הקשת', clue: 'סדרו את הצבעים כמו בקשת', lock: 'color', combo: 'roygb' }),
    station('question', { title: 'הבחירה', clue: 'מה בירת ישראל?', lock: 'choice', choices: ['תל אביב', 'ירושלים', 'חיפה'], right: 1, hide: 'מאחורי השעון' }),
    station('scramble', { title: 'מבולבל', secret: 'אוצר גדול', hints: ['זה שווה הרבה', ''], hide: 'בתיבה' }),
    station('grid', { title: 'משבצות', secret: 'מפה ישנה', hide: 'על המדף' }),
  ], { finalWord: 'מטמון', finalClue: 'מה מחפשים?', ...fields });
}

// n stations of four kinds, each with two hints of its own and two automatic ones.
const SECRETS = ['שמש', 'ירח', 'כוכב', 'חללית', 'טיל', 'מאדים', 'שבתאי', 'צדק', 'נגה', 'כדור'];
function bigRoom(n, fields = {}) {
  const types = ['atbash', 'numbers', 'grid', 'mirror'];
  const stations = [];
  for (let i = 0; i < n; i++) {
    stations.push(station(types[i % 4], {
      title: `תחנה מספר ${i + 1}`, secret: SECRETS[i % SECRETS.length], hints: [`רמז ראשון ${i + 1}`, `רמז שני ${i + 1}`],
      hide: `מקום ${i + 1}`,
    }));
  }
  return room(stations, { finalWord: 'שמש וירח', ...fields });
}

async function kitRequest(r, options) {
  return maker.evaluate(({ r, options }) => {
    const kit = EZ.build(r);
    return { kit, game: EZ.game(kit), options };
  }, { r, options });
}

async function openPrint(req, page) {
  const res = await host.api('/api/print', req);
  assert.equal(res.status, 200, res.text);
  const p = page || (await browser.newPage());
  if (!p.errors) {
    p.errors = [];
    p.on('pageerror', (e) => p.errors.push(e.message));
  }
  p.errors.length = 0;
  await p.goto(BASE + res.json.url.replace('&auto=1', ''), { timeout: 90000 });
  await p.evaluate(() => document.fonts.ready);
  return p;
}

/** The printed sheets: top-level ones, and the pages inside a sheet of several. */
function sheets(p) {
  return p.$$eval('#sheets > .sheet', (all) => all.map((s) => {
    const role = (x) => [...x.classList].find((c) => /^sheet--(?!deco|flow|cards|fit|multi)/.test(c)).slice(7);
    return {
      role: role(s),
      team: s.querySelector(':scope > .team-name .team-label')?.textContent ?? null,
      color: s.querySelector(':scope > .team-name .team-color')?.textContent ?? null,
      inner: [...s.querySelectorAll('.up-page > .sheet')].map((x) => role(x) + (x.querySelector(':scope > .team-name') ? ':' + x.querySelector(':scope > .team-name .team-label').textContent : '')),
    };
  }));
}

function pdfPages(buffer) {
  const file = path.join(os.tmpdir(), `riddlehall-teams-${process.pid}-${Date.now()}.pdf`);
  fs.writeFileSync(file, buffer);
  try {
    return Number(execFileSync('pdfinfo', [file]).toString().match(/^Pages:\s+(\d+)/m)[1]);
  } finally {
    fs.rmSync(file, { force: true });
  }
}

const pdf = (p) => p.pdf({ preferCSSPageSize: true });

/** Keeps the PDF, and page images in colour and in grey, for looking at. */
async function keep(p, name, pages = '1-99') {
  const dir = shotDir('print-teams');
  const file = path.join(dir, `${name}.pdf`);
  const buffer = await pdf(p);
  fs.writeFileSync(file, buffer);
  const [f, l] = pages.split('-');
  try {
    execFileSync('pdftoppm', ['-png', '-r', '50', '-f', f, '-l', l, file, path.join(dir, name)]);
    execFileSync('pdftoppm', ['-png', '-r', '50', '-gray', '-f', f, '-l', l, file, path.join(dir, `${name}-gray`)]);
  } catch { /* poppler is only for looking */ }
  return buffer;
}

// ------------------------------------------------------------------ locks, other answers, the code

test('a room with every lock kind: the empty lock in place of the answer line, the answers in the guide', async () => {
  const req = await kitRequest(lockRoom({ gm: '2468' }), { guide: true, pages: true });
  assert.equal(req.kit.problems, 0, JSON.stringify(req.kit.stations.map((s) => s.problem)));
  const p = await openPrint(req);
  const pages = await p.$$eval('.sheet--station', (all) => all.map((s) => {
    const lk = s.querySelector('.answer .lk');
    return {
      line: s.querySelector('.answer').firstChild.textContent,
      kind: lk?.className ?? null,
      wheels: lk ? lk.querySelectorAll('.lk-wheel .lk-digit').length : 0,
      ltr: lk?.querySelector('.lk-row')?.dir === 'ltr',
      boxes: lk ? [...lk.querySelectorAll('.lk-box .lk-n')].map((b) => b.textContent).join(',') : '',
      circles: lk ? lk.querySelectorAll('.lk-circle').length : 0,
      legend: lk ? [...lk.querySelectorAll('.lk-legend')].map((x) => x.textContent) : [],
      swatches: lk ? [...lk.querySelectorAll('.lk-swatch')].map((x) => getComputedStyle(x).backgroundColor) : [],
      choices: lk ? [...lk.querySelectorAll('.lk-choice')].map((c) => [!!c.querySelector('.lk-tick'), c.textContent]) : [],
      blank: !!s.querySelector('.answer .blank'),
    };
  }));
  const hex = (h) => `rgb(${h.match(/\w\w/g).map((x) => parseInt(x, 16)).join(', ')})`;
  const colours = await maker.evaluate(() => EZ.COLORS.map((c) => [c.name, c.hex]));
  const none = { wheels: 0, ltr: false, boxes: '', circles: 0, legend: [], swatches: [], choices: [] };
  const want = [
    { line: 'התשובה:', kind: null, ...none, blank: true },
    { line: 'הקוד למנעול הספרות:', kind: 'lk lk--number', ...none, wheels: 4, ltr: true, blank: false },
    { line: 'הקוד למנעול הכיוונים:', kind: 'lk lk--direction', ...none, boxes: '1,2,3,4,5,6', legend: ['↑ ↓ → ←'], blank: false },
    {
      line: 'הקוד למנעול הצבעים:', kind: 'lk lk--color', ...none, circles: 5, legend: [colours.map((c) => c[0]).join('')],
      swatches: colours.map((c) => hex(c[1])), blank: false,
    },
    {
      line: 'סמנו את התשובה הנכונה:', kind: 'lk lk--choice', ...none,
      choices: [[true, '1ירושלים'], [true, '2תל אביב'], [true, '3חיפה']], blank: false, // mixed from the seed
    },
    { line: 'התשובה:', kind: null, ...none, blank: true },
    { line: 'התשובה:', kind: null, ...none, blank: true },
  ];
  assert.deepEqual(pages, want);

  // the guide: the human form of every lock's answer, the other answers, the game master's code
  const g = await p.$eval('.sheet--guide', (s) => ({
    gm: s.querySelector('.gm')?.textContent,
    ans: [...s.querySelectorAll('.guide-table tbody .ans')].map((c) => [c.firstChild.textContent, c.querySelector('.ans-more')?.textContent ?? null]),
    where: s.querySelector('.guide-table tbody .where').textContent,
    routes: s.querySelectorAll('.routes-table').length,
  }));
  assert.equal(g.gm, 'קוד מנהל המשחק (לפתיחת לוח הבקרה במשחק שעל המסך): 2468');
  assert.deepEqual(g.ans, [
    ['1948', 'תשובות נוספות: תש״ח · תשח'],
    ['4719', 'מנעול ספרות'],
    ['↑ ↑ ↓ ← → →', 'מנעול כיוונים'],
    ['אדום, כתום, צהוב, ירוק, כחול', 'מנעול צבעים'],
    ['ירושלים', 'בחירה מכמה אפשרויות · אפשרות מספר 1'],
    [req.kit.stations[5].answer, null],
    [req.kit.stations[6].answer, null],
  ]);
  assert.equal(g.where, 'נותנים בהתחלה (מתחת לשטיח)', 'one team: the first envelope is handed out as before');
  assert.equal(g.routes, 0);
  assert.deepEqual(p.errors, []);
  // every station page is still one printed page
  await keep(p, 'locks', '2-6');
  assert.equal(pdfPages(await pdf(p)) >= 1 + 1 + 7 + 1, true);
  await p.close();
});

test('pattern and word locks: their empty locks on the station pages, the line drawn in the guide and on the answer sheet', async () => {
  const r = room([
    station('question', { title: 'הטלפון', clue: 'איך פותחים את הטלפון של המורה?', lock: 'pattern', combo: '75369', hide: 'בתיק' }),
    station('scramble', { title: 'המילה', secret: 'שלום', lock: 'word', hide: 'מתחת לכיסא' }),
  ]);
  for (const [name, more] of [['pattern-word', {}], ['pattern-word-ink', { ink: true }], ['pattern-word-two', { two: true }]]) {
    const req = await kitRequest(r, { guide: true, pages: true, answers: true, ...more });
    assert.equal(req.kit.problems, 0, JSON.stringify(req.kit.stations.map((s) => s.problem)));
    const p = await openPrint(req);
    const pages = await p.$$eval('.sheet--station', (all) => all.map((s) => {
      const lk = s.querySelector('.answer .lk');
      const svg = lk.querySelector('svg');
      return {
        line: s.querySelector('.answer').firstChild.textContent,
        kind: lk.className,
        dots: svg ? [...svg.querySelectorAll('text')].map((t) => t.textContent).join('') : '',
        lines: svg ? svg.querySelectorAll('polyline').length : 0,
        wheels: [...lk.querySelectorAll('.lk-wheel--letter')].map((w) => w.offsetLeft), // as laid out, before a half-page is turned
        legend: [...lk.querySelectorAll('.lk-legend')].map((x) => x.textContent.replace(/ /g, '')),
      };
    }));
    assert.equal(pages.length, 2);
    assert.deepEqual(pages[0], { line: 'הקו למנעול התבנית:', kind: 'lk lk--pattern', dots: '123456789', lines: 0, wheels: [], legend: [] });
    assert.deepEqual([pages[1].line, pages[1].kind, pages[1].dots, pages[1].wheels.length, pages[1].legend],
      ['הקוד למנעול המילה:', 'lk lk--word', '', 4, ['אבגדהוזחטיכלמנסעפצקרשת']]);
    const xs = pages[1].wheels;
    assert.ok(xs[0] > xs[1] && xs[1] > xs[2] && xs[2] > xs[3], `the first letter's wheel on the right: ${xs}`);
    // the guide and the answer sheet: the answer as people read it, the lock's name, and the line drawn
    for (const sheet of ['.sheet--guide', '.sheet--answers']) {
      const cells = await p.$$eval(`${sheet} .guide-table tbody .ans`, (all) => all.map((c) => ({
        text: c.firstChild.textContent,
        more: c.querySelector('.ans-more')?.textContent,
        line: c.querySelector('.ans-dots polyline')?.getAttribute('points') ?? null,
        ring: c.querySelector('.ans-dots circle[fill="none"]') ? [c.querySelector('.ans-dots circle[fill="none"]').getAttribute('cx'), c.querySelector('.ans-dots circle[fill="none"]').getAttribute('cy')] : null,
      })));
      assert.deepEqual(cells, [
        { text: '7-5-3-6-9', more: 'מנעול תבנית', line: '20,100 60,60 100,20 100,60 100,100', ring: ['20', '100'] },
        { text: 'שלום', more: 'מנעול מילה', line: null, ring: null },
      ], sheet);
    }
    if (!(await p.evaluate(() => typeof window.axe === 'object'))) await p.addScriptTag({ path: AXE });
    const found = await p.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
    assert.deepEqual(found.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical').map((v) => v.id), []);
    assert.deepEqual(p.errors, []);
    await keep(p, name, '1-4');
    await p.close();
  }
});

// ------------------------------------------------------------------ teams

const TEAMS = ['הנמרים', '', 'האריות'];

test('three teams: the guide\'s routes, then each team\'s set in its route order, every sheet with its name', async () => {
  const req = await kitRequest(lockRoom({ teams: TEAMS, nextCards: true }), { ...ALL, answers: true });
  const kit = req.kit;
  assert.equal(kit.teams.length, 3);
  const names = ['הנמרים', 'קבוצה 2', 'האריות'];
  const p = await openPrint(req);
  const s = await sheets(p);
  const colours = ['אדום', 'כחול', 'צהוב'];
  const set = (name, i) => ['opening', ...Array(7).fill('station'), 'final', 'hints', 'next', 'labels', 'letters', 'diploma'].map((role) => ({ role, team: name, color: colours[i], inner: [] }));
  const none = { team: null, color: null, inner: [] };
  assert.deepEqual(s, [
    { role: 'guide', ...none }, { role: 'setup', ...none }, { role: 'answers', ...none }, ...names.flatMap(set),
  ]);

  // each team's choice page lists the options in the team's own order, and the guide gives each
  // team's number of the right one
  const orders = [0, 1, 2].map((t) => kit.teams[t].choices[4]);
  assert.equal(new Set(orders.map(String)).size > 1, true, 'the teams do not all share one order');
  const printed = await p.$$eval('#sheets > .sheet--station .lk-choices', (all) => all.map((l) => [...l.querySelectorAll('.lk-option')].map((o) => o.textContent)));
  assert.deepEqual(printed, orders);
  const line = await p.$$eval('.sheet--guide .guide-table tbody tr', (rows) => rows[4].querySelector('.ans-more').textContent);
  assert.equal(line, 'בחירה מכמה אפשרויות · אפשרות מספר ' + orders.map((o, t) => `${names[t]}: ${o.indexOf('ירושלים') + 1}`).join(', '));

  // the routes: where each team starts, the stations in its order
  const routes = await p.$$eval('.sheet--guide .routes-table tbody tr', (rows) => rows.map((r) => [...r.children].map((c) => c.textContent)));
  assert.deepEqual(routes, kit.teams.map((t, i) => ['●■▲'[i] + names[i] + colours[i], String(t.start), t.route.join(' ← ')]));
  assert.deepEqual(kit.teams.map((t) => t.start), [1, 3, 5]);
  const steps = await p.$eval('.sheet--guide .steps', (x) => [...x.children].map((li) => li.textContent));
  assert.match(steps[1], /בצבע של הקבוצה.*\(● אדום, ■ כחול, ▲ צהוב\)/);
  assert.match(steps[3], /בכל מקום החבאה שמים מעטפה אחת לכל קבוצה, כל אחת בצבע של הקבוצה שלה/);
  assert.match(steps[3], /כל קבוצה מקבלת בהתחלה את דף הפתיחה ואת המעטפה של התחנה שבה היא מתחילה/);

  // the set-up sheet: every team's envelope of every station once, at its team's place, and each
  // team's first station in hand at the start
  const setup = await p.$$eval('.sheet--setup .setup-table tbody tr', (rows) => rows.map((r) => ({
    where: r.children[0].textContent,
    envs: [...r.querySelectorAll('.env')].map((e) => [e.querySelector('.team-label').textContent, Number(e.textContent.match(/תחנה (\d+)/)[1])]),
  })));
  assert.equal(setup[0].where, 'ביד, בהתחלה (עם דף הפתיחה)');
  assert.deepEqual(setup[0].envs, [[names[0], 1], [names[1], 3], [names[2], 5]]);
  const seen = setup.flatMap((row) => row.envs.map(([team, n]) => `${team}:${n}`));
  assert.equal(new Set(seen).size, 3 * 7);
  for (const row of setup.slice(1)) {
    for (const [team, n] of row.envs) assert.equal(row.where, kit.teams[names.indexOf(team)].places[n - 1] || '—', `${team} ${n}`);
  }
  assert.match(await p.$eval('.sheet--setup', (x) => x.textContent), /כדי לשחק שוב/);

  // per team: station pages in route order with the team's own draws, labels that open after the
  // route's previous station, next-envelope cards with the engine's lines
  const per = await p.evaluate(() => {
    const sets = [];
    for (const s of document.querySelectorAll('#sheets > .sheet--opening')) sets.push({ stations: [], labels: [], next: [], hints: [], letters: [] });
    let k = -1;
    for (const s of document.querySelectorAll('#sheets > .sheet')) {
      if (s.classList.contains('sheet--opening')) k += 1;
      if (k < 0) continue;
      const t = sets[k];
      if (s.classList.contains('sheet--station')) {
        const cells = [...s.querySelectorAll('.pz-grid td')].map((c) => c.textContent).join('|');
        t.stations.push({ ribbon: s.querySelector('.ribbon').textContent, show: cells || s.querySelector('.pz-area').textContent });
      }
      for (const c of s.querySelectorAll('.sheet--labels .card')) t.labels.push([c.querySelector('.lab-num').textContent, c.querySelector('.lab-rule').textContent, c.querySelector('.card-team').textContent]);
      for (const c of s.querySelectorAll('.card')) t.cards = (t.cards || 0) + (c.querySelector('.card-team .team-dot') ? 0 : 1);
      for (const c of s.querySelectorAll('.sheet--next .card')) t.next.push([c.querySelector('.card-label').textContent, c.querySelector('.card-text').textContent]);
      for (const c of s.querySelectorAll('.sheet--hints .card')) t.hints.push(c.querySelector('.card-label').textContent);
      for (const c of s.querySelectorAll('.sheet--letters .card')) t.letters.push(c.querySelector('.card-team .team-label').textContent);
    }
    return sets;
  });
  assert.equal(per.length, 3);
  const expected = await maker.evaluate((kit) => kit.teams.map((t, team) => ({
    order: EZ.routeOf(kit, team),
    shows: EZ.routeOf(kit, team).map((n) => EZ.showOf(kit, team, n)),
    after: EZ.routeOf(kit, team).map((n) => EZ.opensAfter(kit, team, n)),
    next: EZ.routeOf(kit, team).map((n) => [n, EZ.nextLine(kit, team, n)]).filter((x) => x[1]),
  })), kit);
  per.forEach((t, i) => {
    const e = expected[i];
    assert.deepEqual(t.stations.map((x) => x.ribbon), e.order.map((n) => `תחנה ${n} מתוך 7`), names[i]);
    // a scramble's letters or a grid's cells are the team's own
    e.order.forEach((n, j) => {
      const show = e.shows[j];
      if (show.kind === 'scramble') assert.equal(t.stations[j].show, show.text.replace(/ /g, ''));
      if (show.kind === 'grid') assert.equal(t.stations[j].show, show.grid.cells.flat().join('|'));
    });
    assert.deepEqual(t.labels, e.order.map((n, j) => [String(n), e.after[j] ? `פותחים רק אחרי תחנה ${e.after[j]}` : 'פותחים בהתחלה', '●■▲'[i] + names[i] + colours[i]]));
    assert.equal(t.cards, 0, 'every card carries its team\'s mark and colour');
    assert.deepEqual(t.next, e.next.map(([n, line]) => [`אחרי תחנה ${n}`, line]));
    assert.ok(t.next.length >= 4, 'most stations have a next-envelope card');
    assert.equal(t.hints[0].startsWith(`תחנה ${e.order.find((n) => kit.stations[n - 1].hints.length)} ·`), true);
    assert.deepEqual(new Set(t.letters), new Set([names[i]]));
  });
  // the teams' draws differ
  const scramble = kit.stations.findIndex((st) => st.show.kind === 'scramble') + 1;
  const texts = expected.map((e) => e.shows[e.order.indexOf(scramble)].text);
  assert.equal(new Set(texts).size, 3, JSON.stringify(texts));
  assert.deepEqual(p.errors, []);
  await keep(p, 'teams', '1-6');
  await p.close();
});

test('one team alone: only its set, without the organizer\'s sheets; a number out of range prints every team', async () => {
  const r = lockRoom({ teams: TEAMS });
  const p = await browser.newPage();
  for (const [team, want] of [[2, ['האריות']], [0, ['הנמרים']], [3, ['הנמרים', 'קבוצה 2', 'האריות']], [-1, ['הנמרים', 'קבוצה 2', 'האריות']]]) {
    await openPrint(await kitRequest(r, { ...ALL, answers: true, team }), p);
    const s = await sheets(p);
    const organizer = s.filter((x) => x.role === 'guide' || x.role === 'setup' || x.role === 'answers').length;
    assert.equal(organizer, want.length === 1 ? 0 : 3, `team ${team}`);
    assert.deepEqual([...new Set(s.map((x) => x.team).filter(Boolean))], want, `team ${team}`);
    assert.equal(s.filter((x) => x.role === 'station').length, 7 * want.length);
    assert.deepEqual(p.errors, []);
  }
  // one team alone, in a room without teams: the option changes nothing
  await openPrint(await kitRequest(lockRoom(), { guide: true, pages: true, team: 0 }), p);
  assert.deepEqual((await sheets(p)).map((x) => x.role), ['guide', 'opening', ...Array(7).fill('station'), 'final']);
  await p.close();
});

// ------------------------------------------------------------------ sheet counts

test('sheet counts: two pages to a sheet, cards at their own size, the answer sheet, one team alone', async () => {
  const r20 = bigRoom(20, { nextCards: true });
  const req = await kitRequest(r20, {});
  const hints = req.kit.stations.reduce((t, st) => t + st.hints.length, 0);
  assert.equal(hints, 80);
  const p = await browser.newPage();
  // [room, options, top-level roles, printed pages]
  const cases = [
    [r20, { pages: true }, ['opening', ...Array(20).fill('station'), 'final'], 22],
    [r20, { pages: true, two: true }, Array(11).fill('two'), 11],
    [r20, { hints: true }, [...Array(7).fill('hints'), ...Array(2).fill('next')], 9 + 0],
    // the next-envelope cards are a choice of their own, with the hint cards when not chosen apart
    [r20, { hints: false, next: true }, ['next', 'next'], 2],
    [r20, { hints: true, next: false }, Array(7).fill('hints'), 7],
    [r20, { hints: true, next: true }, [...Array(7).fill('hints'), ...Array(2).fill('next')], 9],
    [bigRoom(20), { hints: false, next: true }, ['empty'], 1], // a room without them has none to print
    // two stations a page leaves the cards at their size, flowing over sheets of their own
    [r20, { hints: true, two: true }, [...Array(7).fill('hints'), ...Array(2).fill('next')], 9],
    [r20, { labels: true, two: true }, ['labels', 'labels', 'letters'], null],
    [r20, { answers: true }, ['answers'], 1],
    // twenty stations with long hiding places: the answers go on over a second sheet
    [longRoom(), { answers: true }, ['answers', 'answers'], 2],
    [r20, { answers: true, two: true, guide: true }, ['guide', 'answers'], null],
    // two teams' envelopes of twenty stations go on over a second set-up sheet rather than shrink
    [bigRoom(20, { teams: ['א', 'ב'] }), { guide: true }, ['guide', 'setup', 'setup'], null],
    [bigRoom(20, { teams: ['א', 'ב'] }), { pages: true, two: true }, Array(22).fill('two'), 22],
    [bigRoom(20, { teams: ['א', 'ב'] }), { pages: true, two: true, answers: true, team: 1 }, Array(11).fill('two'), 11],
    [bigRoom(5), { pages: true, diploma: true, keys: true, two: true }, ['two', 'two', 'two', 'two', 'keys', 'diploma'], 6],
  ];
  for (const [r, options, roles, pages] of cases) {
    const name = JSON.stringify(options) + (r.teams ? ' teams' : '');
    await openPrint(await kitRequest(r, options), p);
    const s = await sheets(p);
    assert.deepEqual(s.map((x) => x.role), roles, name);
    assert.deepEqual(p.errors, [], name);
    if (pages !== null) assert.equal(pdfPages(await pdf(p)), pages, name);
    // every page of a sheet of several is one whole page fitted to its part of the sheet
    const parts = await p.$$eval('.up-page > .sheet', (all) => all.map((x) => x.getBoundingClientRect()).length);
    assert.equal(parts, s.reduce((t, x) => t + x.inner.length, 0));
  }
  // the pages of a sheet of two in order, with the team's name on each, the last sheet's half empty
  await openPrint(await kitRequest(bigRoom(5, { teams: ['א', 'ב'] }), { pages: true, two: true, team: 1 }), p);
  assert.deepEqual((await sheets(p)).map((x) => x.inner), [['opening:ב', 'station:ב'], ['station:ב', 'station:ב'], ['station:ב', 'station:ב'], ['final:ב']]);
  await p.close();
});

test('two to a sheet: each half is the whole page turned and made smaller, on A4, in colour and in grey', async () => {
  const req = await kitRequest(lockRoom({ teams: TEAMS, nextCards: true }), { pages: true, hints: true, labels: true, two: true, team: 0 });
  const p = await openPrint(req, await browser.newPage({ viewport: { width: 900, height: 1200 } }));
  const MM = 96 / 25.4;
  const g = await p.evaluate(() => [...document.querySelectorAll('.sheet--multi')].map((m) => {
    const r = m.getBoundingClientRect();
    return {
      w: r.width, h: r.height,
      parts: [...m.querySelectorAll('.up-page')].map((u, k) => {
        const b = u.getBoundingClientRect();
        const c = m.querySelectorAll('.up-cell')[k].getBoundingClientRect();
        return { w: b.width, h: b.height, inside: b.left >= c.left - 0.5 && b.right <= c.right + 0.5 && b.top >= c.top - 0.5 && b.bottom <= c.bottom + 0.5 };
      }),
    };
  }));
  assert.ok(g.length >= 5);
  for (const m of g) {
    assert.ok(Math.abs(m.w - 210 * MM) < 1 && Math.abs(m.h - 296 * MM) < 1, JSON.stringify(m));
    for (const u of m.parts) assert.ok(u.inside, 'each page stays inside its part');
  }
  // a half: the page on its side, 297 x 210 mm made 148 / 210 smaller; a quarter: 210 x 297 halved
  const half = g.find((m) => m.parts.length === 2).parts[0];
  assert.ok(Math.abs(half.w - 296 * MM * 148 / 210) < 2 && Math.abs(half.h - 148 * MM) < 2, JSON.stringify(half));
  await keep(p, 'two');
  await p.close();
});

// ------------------------------------------------------------------ legible in black and white

test('locks, teams, next cards, the answer sheet and sheets of several reach 4.5:1, with and without ink saving (axe-core)', async () => {
  for (const [theme, ink, two] of [['space', false, false], ['chanukah', true, false], ['detective', false, true], ['time', true, true]]) {
    const req = await kitRequest(lockRoom({ theme, teams: TEAMS, nextCards: true, gm: '1357' }), { ...ALL, answers: true, ink, two });
    const p = await openPrint(req);
    await p.addScriptTag({ path: AXE });
    const bad = await p.evaluate(async () => {
      const r = await axe.run(document, { runOnly: { type: 'rule', values: ['color-contrast'] }, resultTypes: ['violations'] });
      return r.violations.flatMap((v) => v.nodes.map((n) => `${n.target.join(' ')}: ${n.any.map((a) => a.message).join('; ')}`));
    });
    assert.deepEqual(bad, [], `${theme}${ink ? ' ink' : ''}${two ? ' two' : ''}`);
    assert.deepEqual(p.errors, []);
    await p.close();
  }
});

test('locks at their largest, with teams and ink saving: every station page stays one page, nothing leaves it', async () => {
  const long = (k) => `אפשרות ארוכה מאוד מספר ${k} `.repeat(6).slice(0, 120).trim();
  const r = room([
    station('question', { title: 'ספרות', clue: 'קוד', answer: '12345678', lock: 'number', hide: 'במגירה' }),
    station('question', { title: 'כיוונים', clue: 'דרך', lock: 'direction', combo: 'udlrudlrudlr' }),
    station('question', { title: 'צבעים', clue: 'קשת', lock: 'color', combo: 'roygbpro' }),
    station('question', { title: 'בחירה', clue: 'מה נכון?', lock: 'choice', choices: [1, 2, 3, 4, 5, 6].map(long), right: 5 }),
    station('grid', { title: 'משבצות', secret: 'השעון הגדול עומד בפינה שלנו' }),
    station('question', { title: 'תבנית', clue: 'קו', lock: 'pattern', combo: '123654789' }),
    station('question', { title: 'מילה', clue: 'מה?', answer: 'מכבייה', lock: 'word' }),
  ], { teams: ['צוות עם שם ארוך מאוד שממלא ארבעים תווים', 'ב'], theme: 'space' });
  const req = await kitRequest(r, { pages: true, ink: true });
  assert.equal(req.kit.problems, 0, JSON.stringify(req.kit.stations.map((s) => s.problem)));
  const p = await openPrint(req, await browser.newPage({ viewport: { width: 794, height: 1123 } }));
  await p.emulateMedia({ media: 'print' });
  const MM = 96 / 25.4;
  const r2 = await p.evaluate((MM) => {
    const out = { tall: [], outside: [] };
    for (const s of document.querySelectorAll('.sheet--deco')) {
      const box = s.getBoundingClientRect();
      if (box.height > 275 * MM + 0.5) out.tall.push(`${s.className}: ${box.height / MM} mm`);
      for (const e of s.querySelectorAll('*')) {
        if (e.closest('svg') && e.tagName !== 'svg') continue;
        const b = e.getBoundingClientRect();
        if (!b.width && !b.height) continue;
        if (b.left < box.left - 1 || b.right > box.right + 1 || b.top < box.top - 1 || b.bottom > box.bottom + 1) out.outside.push(`${s.className} > ${e.tagName}.${e.className}`);
      }
    }
    return out;
  }, MM);
  assert.deepEqual(r2, { tall: [], outside: [] });
  await p.emulateMedia({ media: 'screen' });
  assert.equal(pdfPages(await keep(p, 'locks-large', '2-5')), 2 * (1 + 7));
  await p.close();
});

// Each team's sheets repeat the first team's with the team's own draws, and a sheet that repeats
// one already fitted takes its sizes. One that only looks the same (its puzzle as many characters
// long) but is taller must still be fitted on its own.
test('a team\'s page that looks like another team\'s but runs taller is fitted on its own, and both stay one page', async () => {
  const secret = Array.from({ length: 26 }, (_, i) => 'אבגדהוזחטיכלמנסעפצקרשת'.slice(i % 20, (i % 20) + 3)).join(' ');
  const r = room([
    station('mirror', { title: 'כתב מראה', clue: 'מה כתוב כאן? קראו במראה.'.repeat(4), secret, hide: 'בארון' }),
    station('question', { title: 'שאלה', clue: 'מה?', answer: 'כן' }),
  ], { teams: ['אדומים', 'כחולים'] });
  const req = await kitRequest(r, { pages: true });
  assert.equal(req.kit.problems, 0, JSON.stringify(req.kit.stations.map((s) => s.problem)));
  // the second team's drawing of the same length, in words too long to share a line
  const first = req.kit.teams[0].shows[0].text;
  const word = 'ש'.repeat(14);
  let text = '';
  while (text.length < first.length) text += (text ? ' ' : '') + word;
  req.kit.teams[1].shows[0] = { ...req.kit.teams[1].shows[0], text: text.slice(0, first.length) };
  const p = await openPrint(req, await browser.newPage({ viewport: { width: 794, height: 1123 } }));
  const MM = 96 / 25.4;
  const look = () => p.evaluate((MM) => [...document.querySelectorAll('.sheet--station')].filter((s) => s.querySelector('.pz-mirror')).map((s) => ({
    team: s.querySelector('.team-label')?.textContent,
    size: s.querySelector('.pz-area').style.fontSize + '|' + s.querySelector('.sheet-title').style.zoom,
    tall: s.getBoundingClientRect().height > 275 * MM + 0.5,
    lines: (() => {
      const range = document.createRange();
      range.selectNodeContents(s.querySelector('.pz-mirror'));
      return new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size;
    })(),
  })), MM);
  await p.emulateMedia({ media: 'print' });
  const [a, b] = await look();
  assert.ok(b.lines > a.lines, `the second team's puzzle runs over more lines: ${JSON.stringify([a, b])}`);
  assert.notEqual(b.size, a.size, `the taller page is made smaller on its own: ${JSON.stringify([a, b])}`);
  assert.deepEqual([a.tall, b.tall], [false, false], 'both pages stay one page');
  await p.close();
});

// ------------------------------------------------------------------ nothing under 9 pt

// In the page: every text of the sheets printed smaller than 9 pt, with what shrinks it (a sheet
// fitted to its page, a page two to a sheet).
// Twenty stations whose titles and hiding places run long.
function longRoom() {
  const r = bigRoom(20, { nextCards: true, gm: '2468', finalWord: 'אבגדהוזחטיכלמנסעפצק' });
  r.stations.forEach((st, i) => Object.assign(st, {
    title: `התחנה הארוכה מאוד מספר ${i + 1} בחדר`,
    hide: `מתחת לשולחן הגדול שבפינת החדר, ליד החלון ומאחורי העציץ הירוק שעל המדף השני ${i + 1}`,
  }));
  return r;
}

function under9pt() {
  const out = [];
  const walker = document.createTreeWalker(document.getElementById('sheets'), NodeFilter.SHOW_TEXT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    if (!n.textContent.trim() || n.parentElement.closest('svg')) continue;
    const e = n.parentElement;
    let z = 1;
    for (let a = e; a; a = a.parentElement) if (a.style && a.style.zoom) z *= parseFloat(a.style.zoom);
    const up = e.closest('.sheet--two') ? 0.70476 : e.closest('.sheet--four') ? 0.49832 : 1;
    const pt = parseFloat(getComputedStyle(e).fontSize) * z * up * 0.75;
    if (pt < 8.99) out.push(`${e.className || e.tagName} ${pt.toFixed(1)} pt: ${n.textContent.trim().slice(0, 30)}`);
  }
  return out;
}

test('nothing printed for reading is under 9 pt: twenty stations with every choice, one and two stations a page', async () => {
  const r20 = longRoom();
  const p = await browser.newPage();
  for (const two of [false, true]) {
    await openPrint(await kitRequest(r20, { ...ALL, answers: true, two }), p);
    assert.deepEqual(await p.evaluate(under9pt), [], `two: ${two}`);
    assert.deepEqual(p.errors, []);
    if (two) continue;
    // and in the PDF itself: pdftotext's word boxes are as high as the font's ascent and descent,
    // 1.1 times the size in these fonts (the 9 pt footer gives 9.9 pt boxes)
    const file = path.join(os.tmpdir(), `riddlehall-9pt-${process.pid}.pdf`);
    fs.writeFileSync(file, await pdf(p));
    try {
      const words = execFileSync('pdftotext', ['-bbox', file, '-']).toString()
        .split('\n').map((l) => l.match(/yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">(.*)<\/word>/)).filter(Boolean);
      assert.ok(words.length > 2000, `${words.length} words`);
      const small = words.filter((m) => m[2] - m[1] < 9.8).map((m) => `${(m[2] - m[1]).toFixed(1)}: ${m[3]}`);
      assert.deepEqual(small.slice(0, 10), []);
    } finally {
      fs.rmSync(file, { force: true });
    }
  }
  await p.close();
});
