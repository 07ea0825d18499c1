// The maze and the jigsaw: every maze over many seeds and every size is a perfect maze whose one
// way spells the answer or follows the direction lock's combination; every jigsaw's pieces are a
// mixed permutation that makes the whole picture; what each station's check asks to fix; and a
// room's other stations draw the same with or without them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { EZ, plain, station, room, hebrew } from './load.mjs';

const STEP = { u: [-1, 0, 1], r: [0, 1, 2], d: [1, 0, 4], l: [0, -1, 8] };
const BACK = { u: 'd', d: 'u', r: 'l', l: 'r' };

// Reads a maze show as a graph and checks it is a perfect maze: the walls agree on both of their
// sides, the outer wall is closed but for the two doors, and the cells form one tree (as many
// passages as cells less one, every cell reached). Returns the neighbours of each cell.
function perfect(show, where) {
  const n = show.size;
  assert.equal(show.open.length, n, where);
  const key = (r, c) => r * n + c;
  const next = new Map();
  let passages = 0;
  for (let r = 0; r < n; r++) {
    assert.equal(show.open[r].length, n, where);
    for (let c = 0; c < n; c++) {
      const out = [];
      for (const [side, [dr, dc, bit]] of Object.entries(STEP)) {
        if (!(show.open[r][c] & bit)) continue;
        const r2 = r + dr;
        const c2 = c + dc;
        assert.ok(r2 >= 0 && c2 >= 0 && r2 < n && c2 < n, `${where}: a passage through the outer wall at ${r},${c}`);
        assert.ok(show.open[r2][c2] & STEP[BACK[side]][2], `${where}: a wall open on one side only at ${r},${c}`);
        out.push([r2, c2]);
        passages++;
      }
      next.set(key(r, c), out);
    }
  }
  assert.equal(passages / 2, n * n - 1, `${where}: passages`);
  const seen = new Set([0]);
  const queue = [[0, 0]];
  while (queue.length) for (const [r, c] of next.get(key(...queue.pop()))) if (!seen.has(key(r, c))) (seen.add(key(r, c)), queue.push([r, c]));
  assert.equal(seen.size, n * n, `${where}: cells reached`);
  for (const door of [show.entry, show.exit]) {
    const [dr, dc] = STEP[door.side];
    const r2 = door.r + dr;
    const c2 = door.c + dc;
    assert.ok(r2 < 0 || c2 < 0 || r2 >= n || c2 >= n, `${where}: a door that does not open to the outside`);
  }
  return { next, key };
}

// Every way from the entry to the exit that never steps on a cell twice, by a depth-first search
// (stopping after two: one is all a perfect maze may have).
function ways(show, graph) {
  const found = [];
  const on = new Set();
  const path = [];
  function go(r, c) {
    if (found.length > 1) return;
    on.add(graph.key(r, c));
    path.push([r, c]);
    if (r === show.exit.r && c === show.exit.c) found.push(path.slice());
    else for (const [r2, c2] of graph.next.get(graph.key(r, c))) if (!on.has(graph.key(r2, c2))) go(r2, c2);
    on.delete(graph.key(r, c));
    path.pop();
  }
  go(show.entry.r, show.entry.c);
  return found;
}

// The straight stretches of a way, the step in through the entry and the step out included.
function stretches(show, way) {
  const moves = [BACK[show.entry.side]];
  for (let i = 1; i < way.length; i++) {
    const [r, c] = way[i];
    const [r0, c0] = way[i - 1];
    moves.push(r < r0 ? 'u' : r > r0 ? 'd' : c > c0 ? 'r' : 'l');
  }
  moves.push(show.exit.side);
  return moves.filter((m, i) => i === 0 || m !== moves[i - 1]).join('');
}

const SEEDS = Array.from({ length: 40 }, (_, i) => 1 + i * 7919);
const LEVELS = ['easy', 'medium', 'hard'];

test('a letters maze is perfect at every level and its one way spells the answer, every letter on it once', () => {
  const answers = ['שמן זית', 'א', 'חנוכה שמחה לכולם', hebrew(20), '1948', 'פך 8 ימים'];
  const sizes = {};
  for (const level of LEVELS) {
    for (const answer of answers) {
      for (const seed of SEEDS) {
        const where = `${level} ${answer} seed ${seed}`;
        const kit = EZ.build(room([station('maze', { answer })], { level, seed }));
        const st = kit.stations[0];
        assert.equal(st.problem, '', where);
        const show = plain(st.show);
        assert.equal(show.way, 'letters', where);
        const found = ways(show, perfect(show, where));
        assert.equal(found.length, 1, `${where}: ways from the entry to the exit`);
        const read = found[0].map(([r, c]) => show.letters[r][c]).join('');
        assert.equal(read, EZ.normalize(answer), where);
        (sizes[level] ||= new Set()).add(show.size);
      }
    }
  }
  // a longer word may take a larger maze, but easy stays smaller than medium and medium than hard
  assert.ok(Math.min(...sizes.easy) < Math.min(...sizes.medium), JSON.stringify([...sizes.easy]));
  assert.ok(Math.min(...sizes.medium) < Math.min(...sizes.hard), JSON.stringify([...sizes.medium]));
});

test('the decoy letters lie off the way, about as thick as the letters on it', () => {
  const kit = EZ.build(room([station('maze', { answer: 'שמן זית' })], { level: 'hard', seed: 99 }));
  const show = plain(kit.stations[0].show);
  const way = ways(show, perfect(show, 'hard'))[0];
  const on = new Set(way.map(([r, c]) => r * show.size + c));
  let decoys = 0;
  show.letters.forEach((row, r) => row.forEach((ch, c) => (decoys += ch && !on.has(r * show.size + c) ? 1 : 0)));
  const off = show.size * show.size - way.length;
  assert.ok(decoys > 0);
  assert.ok(Math.abs(decoys / off - 6 / way.length) < 0.02, `${decoys} decoys on ${off} cells, 6 letters on ${way.length}`);
});

// Combinations whose every arrow turns aside from the one before, drawn from a generator.
function combinations(count, length, seed) {
  const next = EZ.rng(seed);
  const out = [];
  while (out.length < count) {
    const c = ['u', 'r', 'd', 'l'][Math.floor(next() * 4)];
    const keys = [c];
    while (keys.length < length) {
      const last = keys[keys.length - 1];
      const aside = last === 'u' || last === 'd' ? ['r', 'l'] : ['u', 'd'];
      keys.push(aside[Math.floor(next() * 2)]);
    }
    out.push(keys.join(''));
  }
  return out;
}

test('a turns maze is perfect and its one way runs in the stretches of the combination, which opens its lock', () => {
  let built = 0;
  for (const length of [2, 3, 5, 8, 12]) {
    for (const combo of combinations(12, length, length)) {
      const st = station('maze', { lock: 'direction', combo });
      if (EZ.check(st)) continue; // a combination no maze can follow is refused (below)
      for (const level of LEVELS) {
        for (const seed of SEEDS.slice(0, 6)) {
          const where = `${combo} ${level} seed ${seed}`;
          const kit = EZ.build(room([st], { level, seed }));
          const out = kit.stations[0];
          assert.equal(out.problem, '', where);
          const show = plain(out.show);
          assert.equal(show.way, 'turns', where);
          assert.equal(show.letters, undefined, where);
          const found = ways(show, perfect(show, where));
          assert.equal(found.length, 1, `${where}: ways`);
          assert.equal(stretches(show, found[0]), combo, where);
          assert.equal(out.code, combo, where);
          assert.ok(EZ.matches(EZ.lockKey('direction', combo), EZ.game(kit).stations[0].check), where);
          built++;
        }
      }
    }
  }
  assert.ok(built > 100, `only ${built} mazes were built`);
});

test('the maze check says what to fix', () => {
  const cases = [
    // station members, message
    [{ answer: '' }, 'כתבו את התשובה'],
    [{ answer: 'Hello' }, 'על הדרך במבוך כותבים רק אותיות עבריות וספרות: כתבו כך את התשובה'],
    [{ answer: hebrew(21) }, 'על הדרך במבוך אפשר לכתוב עד 20 אותיות'],
    [{ answer: 'שמן', lock: 'color', combo: 'rgb' }, 'במבוך עונים בהקלדה, במנעול ספרות, או במנעול כיוונים שהצירוף שלו הוא הפניות של הדרך'],
    [{ answer: 'שמן', lock: 'choice', choices: ['א', 'ב'], right: 0 }, 'במבוך עונים בהקלדה, במנעול ספרות, או במנעול כיוונים שהצירוף שלו הוא הפניות של הדרך'],
    [{ lock: 'direction', combo: 'rrd' }, 'במבוך כל חץ בצירוף פונה הצידה מהחץ שלפניו: אחרי ↑ או ↓ בא ← או →, ואחרי ← או → בא ↑ או ↓'],
    [{ lock: 'direction', combo: 'rl' }, 'במבוך כל חץ בצירוף פונה הצידה מהחץ שלפניו: אחרי ↑ או ↓ בא ← או →, ואחרי ← או → בא ↑ או ↓'],
    // a spiral: the last stretch would have to cross the first
    [{ lock: 'direction', combo: 'urdl' }, 'דרך שפונה לפי הצירוף הזה הייתה חוצה את עצמה: נסו צירוף אחר, בלי להסתובב סביב עצמו'],
    // the direction lock's own check speaks first of a combination too short or with other signs
    [{ lock: 'direction', combo: 'r' }, 'כתבו למנעול הכיוונים צירוף של 2 עד 12 חצים'],
    [{ lock: 'direction', combo: 'rx' }, 'במנעול הכיוונים יש רק ארבעה חצים: ↑ ↓ ← →'],
    [{ answer: 'שמן זית' }, ''],
    [{ answer: hebrew(20) }, ''],
    [{ answer: '1948', lock: 'number' }, ''],
    [{ lock: 'direction', combo: 'rdrulurd' }, ''],
    [{ lock: 'direction', combo: 'rdrdrdrdrdrd' }, ''],
  ];
  for (const [fields, want] of cases) assert.equal(EZ.check(station('maze', fields)), want, JSON.stringify(fields));
});

test('the jigsaw cuts its picture into a mixed permutation of 6, 9 or 12 pieces that never starts whole', () => {
  const pictures = [
    ['theme', {}, 'chanukah'],
    ['theme chosen', { art: 'space' }, 'space'],
    ['wide picture', { picture: { id: 'a'.repeat(64), w: 1600, h: 900 } }, null],
    ['tall picture', { picture: { id: 'b'.repeat(64), w: 900, h: 1600 } }, null],
  ];
  for (const pieces of [undefined, 6, 9, 12]) {
    for (const [name, more, art] of pictures) {
      const seen = new Set();
      for (const seed of SEEDS) {
        const where = `${pieces} ${name} seed ${seed}`;
        const kit = EZ.build(room([station('jigsaw', { answer: 'פך שמן', pieces, ...more })], { seed }));
        const show = plain(kit.stations[0].show);
        const n = pieces || 9;
        assert.equal(kit.stations[0].problem, '', where);
        assert.equal(show.cols * show.rows, n, where);
        if (name === 'tall picture') assert.ok(show.cols <= show.rows, where);
        else assert.ok(show.cols >= show.rows, where);
        assert.deepEqual([...show.order].sort((a, b) => a - b), [...Array(n).keys()], where);
        assert.notDeepEqual(show.order, [...Array(n).keys()], where);
        assert.equal(show.text, 'פך שמן', where);
        if (art) assert.equal(show.art, art, where);
        else assert.deepEqual(show.picture, more.picture, where);
        seen.add(show.order.join());
      }
      assert.ok(seen.size > SEEDS.length / 2, `${pieces} ${name}: the seed mixes the pieces`);
    }
  }
});

test('the jigsaw writes the answer as players give it, and its check says what to fix', () => {
  const written = [
    [{ answer: '  שמן זית ' }, 'שמן זית'],
    [{ answer: '1948', lock: 'number' }, '1948'],
    [{ lock: 'direction', combo: 'uudl' }, '↑ ↑ ↓ ←'],
    [{ lock: 'choice', choices: ['מים', 'שמן'], right: 1 }, 'שמן'],
  ];
  for (const [fields, want] of written) assert.equal(EZ.build(room([station('jigsaw', fields)])).stations[0].show.text, want);
  const cases = [
    [{ answer: '' }, 'כתבו את התשובה'],
    [{ answer: 'שמן', pieces: 8 }, 'בחרו לפאזל 6, 9 או 12 חלקים'],
    [{ answer: 'שמן', art: 'jungle' }, 'בחרו תמונה לפאזל'],
    [{ answer: 'א'.repeat(41) }, 'על התמונה אפשר לכתוב עד 40 תווים: קצרו את התשובה'],
    [{ answer: 'א'.repeat(40), pieces: 12, art: 'time' }, ''],
  ];
  for (const [fields, want] of cases) assert.equal(EZ.check(station('jigsaw', fields)), want, JSON.stringify(fields));
});

test('a maze or a jigsaw never moves what the other stations draw, nor the final letters', () => {
  const others = [station('scramble', { secret: 'מכבים' }), station('grid', { secret: 'שמן זית' })];
  const base = EZ.build(room(others, { finalWord: 'נס גדול' }));
  const mixed = EZ.build(
    room([others[0], station('maze', { answer: 'פך' }), station('jigsaw', { answer: 'נר' }), others[1]], { finalWord: 'נס גדול' })
  );
  assert.deepEqual(plain(mixed.stations[0].show), plain(base.stations[0].show));
  assert.deepEqual(plain(mixed.stations[3].show), plain(base.stations[1].show));
  assert.deepEqual(plain(mixed.final.letters), plain(base.final.letters));
  assert.deepEqual(plain(mixed.keys), plain(base.keys));
});
