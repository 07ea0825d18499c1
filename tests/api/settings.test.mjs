// The settings routes over HTTP against the real program: a first run, acceptance, drafts at the
// size limit, the saved rooms and their limit, and the settings file that follows every change.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { withHost } from '../fixture/index.mjs';

const SAVED = /^([1-9]|[12][0-9]|3[01])\.([1-9]|1[0-2])\.\d{4} ([01]\d|2[0-3]):[0-5]\d$/;
const room = (title) => ({ title, theme: 'chanukah', level: 'medium', minutes: 45, stations: [{ type: 'question', hints: ['', ''] }] });
const save = (host, id, name, r = room(name)) => host.api('/api/rooms/save', { id, name, room: r });

test('a first run writes nothing until the first change, and acceptance writes accepted and no rooms', () =>
  withHost({}, async (host) => {
    const state = await host.api('/api/state');
    assert.equal(state.status, 200);
    assert.equal(state.text, JSON.stringify({ accepted: false, draft: null, folder: host.dirs.output, rooms: [] }) + '\n');
    assert.equal(fs.existsSync(host.settingsFile), false);
    assert.equal(fs.existsSync(host.dirs.output), false);

    const accept = await host.api('/api/accept');
    assert.equal(accept.text, 'true\n');
    assert.equal(fs.readFileSync(host.settingsFile, 'utf8'), '{\n  "accepted": true,\n  "rooms": null\n}');
    assert.equal(fs.statSync(host.settingsFile).mode & 0o777, 0o644);
    assert.equal(fs.statSync(path.dirname(host.settingsFile)).mode & 0o777, 0o755);
    assert.equal((await host.api('/api/state')).json.accepted, true);
  }));

test('settings from an earlier run are read at start; a damaged file is kept aside and what it holds is opened', async () => {
  await withHost({
    settings: { accepted: true, draft: { room: { title: 'טיוטה' }, id: '' },
      rooms: [{ id: '0123456789abcdef', name: 'חדר ישן', saved: '5.3.2025 09:07', room: room('ישן') }] },
  }, async (host) => {
    const state = (await host.api('/api/state')).json;
    assert.equal(state.accepted, true);
    assert.deepEqual(state.draft, { room: { title: 'טיוטה' }, id: '' });
    assert.deepEqual(state.rooms, [{ id: '0123456789abcdef', name: 'חדר ישן', saved: '5.3.2025 09:07' }]);
    const got = await host.api('/api/rooms/get', { id: '0123456789abcdef' });
    assert.equal(got.text, JSON.stringify({ id: '0123456789abcdef', name: 'חדר ישן', saved: '5.3.2025 09:07', room: room('ישן') }) + '\n');
  });
  // Cut short: what it holds up to the cut is opened, its bytes are kept aside, and the user is told where.
  const damaged = '{"accepted": true, "rooms": [';
  await withHost({ settings: damaged }, async (host) => {
    const state = (await host.api('/api/state')).json;
    assert.equal(state.accepted, true);
    assert.deepEqual(state.rooms, []);
    const folder = path.dirname(host.settingsFile);
    const aside = fs.readdirSync(folder).filter((n) => n.startsWith('settings.damaged-'));
    assert.equal(aside.length, 1);
    assert.equal(fs.readFileSync(path.join(folder, aside[0]), 'utf8'), damaged);
    assert.ok(state.notice.includes(path.join(folder, aside[0])), state.notice);
    assert.equal((await host.api('/api/draft', '{"id":""}')).status, 200);
    assert.equal(fs.readFileSync(path.join(folder, aside[0]), 'utf8'), damaged, 'the first autosave leaves it alone');
  });
});

test('a draft of exactly 1048576 bytes is kept; one of 1048577 is refused and the previous one stays', () =>
  withHost({}, async (host) => {
    const sized = (n) => {
      const head = '{"room":{"title":"<b>","story":"';
      const tail = '"},"id":""}';
      return head + 'x'.repeat(n - head.length - tail.length) + tail;
    };
    const exact = sized(1048576);
    assert.equal(Buffer.byteLength(exact), 1048576);
    assert.equal((await host.api('/api/draft', exact)).status, 200);
    // The draft has a file of its own, beside the settings file, gzip-compressed.
    const draftFile = path.join(path.dirname(host.settingsFile), 'draft.json.gz');
    const before = zlib.gunzipSync(fs.readFileSync(draftFile)).toString('utf8');
    assert.ok(before.includes('"title":"\\u003cb\\u003e"'), 'markup escaped in the file');
    assert.deepEqual(JSON.parse(before), JSON.parse(exact));
    assert.ok(fs.statSync(draftFile).size < 16384, 'its repeated letters take little room');
    assert.equal(JSON.parse(fs.readFileSync(host.settingsFile, 'utf8')).draft, undefined, 'not in the settings file');

    const over = await host.api('/api/draft', sized(1048577));
    assert.equal(over.status, 400);
    assert.ok(over.text.trim().length > 0, 'the decoder says what is wrong');
    for (const bad of ['', 'not json', '{"room":']) assert.equal((await host.api('/api/draft', bad)).status, 400, bad);
    assert.deepEqual((await host.api('/api/state')).json.draft, JSON.parse(exact));
    assert.equal(zlib.gunzipSync(fs.readFileSync(draftFile)).toString('utf8'), before);
  }));

test('saved rooms: listed added last first, re-saved in place, fetched whole and deleted', () =>
  withHost({}, async (host) => {
    const ids = [];
    for (const name of ['ראשון', 'שני', 'שלישי']) {
      const res = await save(host, '', name);
      assert.equal(res.status, 200, res.text);
      assert.match(res.json.id, /^[0-9a-f]{16}$/);
      assert.deepEqual(Object.keys(res.json), ['id', 'rooms']);
      ids.push(res.json.id);
    }
    const list = (await host.api('/api/state')).json.rooms;
    assert.deepEqual(list.map((r) => r.id), [ids[2], ids[1], ids[0]]);
    for (const item of list) {
      assert.deepEqual(Object.keys(item), ['id', 'name', 'saved']);
      assert.match(item.saved, SAVED);
    }

    // Saving the first again: same id, same place, new name, whatever `saved` the request carried.
    const again = await host.api('/api/rooms/save', { id: ids[0], name: '  ראשון מחדש  ', saved: 'yesterday', room: room('חדש') });
    assert.equal(again.json.id, ids[0]);
    assert.deepEqual(again.json.rooms.map((r) => r.name), ['שלישי', 'שני', 'ראשון מחדש']);
    assert.match(again.json.rooms[2].saved, SAVED);
    const got = await host.api('/api/rooms/get', { id: ids[0] });
    assert.deepEqual(Object.keys(got.json), ['id', 'name', 'saved', 'room']);
    assert.deepEqual(got.json.room, room('חדש'));

    // An id that is not stored: a new room.
    const fresh = await save(host, 'ffffffffffffffff', 'רביעי');
    assert.notEqual(fresh.json.id, 'ffffffffffffffff');
    assert.equal(fresh.json.rooms[0].id, fresh.json.id);

    // Names: 80 letters pass, 81 and blanks do not.
    assert.equal((await save(host, '', 'א'.repeat(80))).status, 200);
    for (const name of ['א'.repeat(81), '   ', '']) {
      const res = await save(host, '', name);
      assert.equal(res.status, 400);
      assert.equal(res.text, 'תנו שם לחדר\n');
    }
    for (const body of ['nonsense', JSON.stringify({ name: 'שם' }), JSON.stringify({ name: 5, room: {} })]) {
      const res = await host.api('/api/rooms/save', body);
      assert.equal(res.text, 'החדר לא תקין\n', body);
    }

    const missing = await host.api('/api/rooms/get', { id: '0123456789abcdef' });
    assert.equal(missing.status, 400);
    assert.equal(missing.text, 'החדר לא נמצא\n');

    // Delete everything: the file then holds an empty list.
    let left;
    for (const r of (await host.api('/api/state')).json.rooms) {
      left = await host.api('/api/rooms/delete', { id: r.id });
      assert.equal(left.status, 200);
    }
    assert.deepEqual(left.json, { rooms: [] });
    assert.deepEqual(JSON.parse(fs.readFileSync(host.settingsFile, 'utf8')).rooms, []);
    assert.ok(fs.readFileSync(host.settingsFile, 'utf8').endsWith('"rooms": []\n}'));
    const unknown = await host.api('/api/rooms/delete', { id: 'nothing' });
    assert.deepEqual(unknown.json, { rooms: [] });
  }));

test('200 rooms at most; each of them can still be saved again', () =>
  withHost({}, async (host) => {
    const ids = [];
    for (let i = 0; i < 200; i++) {
      const res = await save(host, '', `חדר ${i}`);
      assert.equal(res.status, 200, res.text);
      ids.push(res.json.id);
    }
    const before = fs.readFileSync(host.settingsFile, 'utf8');
    const refused = await save(host, '', 'אחד יותר מדי');
    assert.equal(refused.status, 400);
    assert.equal(refused.text, 'אפשר לשמור עד 200 חדרים. מחקו חדר ישן.\n');
    assert.equal(fs.readFileSync(host.settingsFile, 'utf8'), before);

    const again = await save(host, ids[0], 'הראשון בשם חדש');
    assert.equal(again.status, 200);
    assert.equal(again.json.rooms.length, 200);
    assert.equal(again.json.rooms[199].name, 'הראשון בשם חדש');
    const file = JSON.parse(fs.readFileSync(host.settingsFile, 'utf8'));
    assert.equal(file.rooms.length, 200);
    assert.deepEqual(file.rooms.map((r) => r.id), ids);
  }));

test('the largest room the editor makes, twenty stations for eight teams at every limit, is autosaved, saved and written as a room file', () =>
  withHost({ settings: { accepted: true } }, async (host) => {
    const { classRoom } = await import('../../bench/host/lib.mjs');
    const room = await classRoom(20, 8);
    assert.ok(Buffer.byteLength(JSON.stringify({ room, id: '' })) > 131072, 'over the 128 KiB of earlier versions');
    assert.equal((await host.api('/api/draft', { room, id: '' })).status, 200);
    assert.deepEqual((await host.api('/api/state')).json.draft.room, room);
    const saved = await host.api('/api/rooms/save', { id: '', name: 'כיתה', room });
    assert.equal(saved.status, 200, saved.text);
    const got = await host.api('/api/rooms/get', { id: saved.json.id });
    assert.deepEqual(got.json.room, room);
    const file = await host.api('/api/roomfile', { title: 'כיתה', room });
    assert.equal(file.status, 200, file.text);
    assert.deepEqual(JSON.parse(fs.readFileSync(file.json.path, 'utf8')).room, room);
  }));
