// The editor's outputs and library in real Chromium against the real program: the ready gate, the
// game, print, game-file, Word and PDF actions with the print options and the file toast, mixing
// again, saving into the library, the rooms dialog, room files and the new-room dialog.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import os from 'node:os';
import { isDeepStrictEqual } from 'node:util';
import { useProgram, until, caughtUp, toastAfter, EZ, plain, sample, withDraft } from '../fixture/index.mjs';

// One program for the whole file; each test opens a fresh window on it, started over from the
// given autosaved draft (null: none, so the sample room) with an empty library.
const app = useProgram({ settings: { accepted: true } });
const editor = (draft, fn, opts) => app.editor(draft, fn, opts);
const KIT_ROUTES = ['/api/play', '/api/export', '/api/print', '/api/pdf', '/api/docx'];

const room = (page) => page.evaluate(() => JSON.parse(JSON.stringify(ED.st.room)));
const roomId = (page) => page.evaluate(() => ED.st.roomId);
const btn = (page, name) => page.getByRole('button', { name, exact: true });
const sent = (calls, route) => calls.filter((c) => c.route === route);
// Clicks and waits for the toast that the click raised; returns its text.
const SAVED = 'החדר נשמר ב"החדרים שלי".';
const OPENED = 'החדר נפתח. כדי לשמור אותו אצלכם, לחצו על "שמירה".';
const clickToast = async (page, target, text) => (await toastAfter(page, () => target.click(), text)).text;

async function writeTemp(name, text) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'riddlehall-files-'));
  const file = path.join(dir, name);
  fs.writeFileSync(file, text);
  return file;
}

// Chooses the file in the rooms dialog and waits for the toast that it raised.
async function chooseFile(page, file, text) {
  return toastAfter(page, async () => {
    const [chooser] = await Promise.all([page.waitForEvent('filechooser'), btn(page, 'פתיחת קובץ חדר').click()]);
    await chooser.setFiles(file);
  }, text);
}

async function openRooms(page) {
  await btn(page, '📂 החדרים שלי').click();
  await page.locator('#roomsDlg').waitFor();
}

test('the ready gate: a broken station 3 opens card 3, names it, and no kit request is sent', async () => {
  const broken = sample();
  broken.stations[2].secret = '';
  const problem = 'כתבו את ההודעה הסודית (באותיות עבריות)';
  await editor(withDraft(broken), async ({ page, calls }) => {
    const buttons = ['▶ לשחק עכשיו על המסך', '📤 קובץ משחק לשליחה (בלי התקנה)', 'הדפסת הערכה', 'שמירה כ-PDF', 'שמירה כ-Word'];
    for (const name of buttons) {
      await page.locator('#stations .card[data-i="0"] .card-toggle').click(); // the open card moves away from station 3
      // each click raises the gate's toast anew, over the one the click before left
      const shown = await toastAfter(page, () => btn(page, name).click(), `תחנה 3 עוד לא מוכנה: ${problem}`);
      assert.equal(shown.bad, true, name);
      assert.equal(await page.evaluate(() => ED.st.open), 2, name);
      assert.equal(await page.locator('.card.open').getAttribute('data-i'), '2');
      assert.equal(await page.locator('#busy').isVisible(), false);
      // the open card is brought into view
      await until(page, () => {
        const r = document.querySelector('.card.open').getBoundingClientRect();
        return r.top < innerHeight && r.bottom > 0;
      }, undefined, `the open card in view after ${name}`);
    }
    assert.deepEqual(calls.filter((c) => KIT_ROUTES.includes(c.route)), [], 'nothing was sent');

    // mixing and the folder link are not gated
    await clickToast(page, btn(page, '🎲 ערבוב מחדש של החידות'), 'החידות עורבבו מחדש.');
    await btn(page, '📁 פתיחת התיקייה של הקבצים').click();
    await until(() => sent(calls, '/api/open').length, 'the folder request');
    assert.deepEqual(sent(calls, '/api/open').map((c) => c.body), [{}]);
  });
});

test('game, print, game file and Word: the kit request, the windows and the file toast', async () => {
  await editor(null, async ({ page, calls, host }) => {
    // play: the game window, named "play"
    const [play] = await Promise.all([page.waitForEvent('popup'), btn(page, '▶ לשחק עכשיו על המסך').click()]);
    assert.equal(play.url(), `${host.url}/play?k=${host.token}`);
    const req = sent(calls, '/api/play')[0].body;
    const kit = await page.evaluate(() => ED.st.kit);
    assert.deepEqual(req.kit, kit);
    assert.deepEqual(req.game, plain(EZ.game(kit)));
    assert.deepEqual(req.options, { guide: true, pages: true, keys: true, hints: true, labels: true, diploma: true, ink: false });
    assert.equal(await play.evaluate(() => window.name), 'play');

    // print with two options unticked
    await page.getByLabel('מדריך למארגן').uncheck();
    await page.getByLabel('תעודת "ברחתם!"').uncheck();
    const [print] = await Promise.all([page.waitForEvent('popup'), btn(page, 'הדפסת הערכה').click()]);
    assert.equal(print.url(), `${host.url}/print?k=${host.token}&auto=1`);
    assert.deepEqual(sent(calls, '/api/print')[0].body.options, { guide: false, pages: true, keys: true, hints: true, labels: true, diploma: false, ink: false });

    // the game file: a file toast whose buttons open the file and the folder, and stay
    const game = await toastAfter(page, () => btn(page, '📤 קובץ משחק לשליחה (בלי התקנה)').click(), /^קובץ המשחק נשמר: /);
    const name = game.text.slice('קובץ המשחק נשמר: '.length);
    assert.ok(fs.existsSync(path.join(host.dirs.output, name)), `${name} was written`);
    assert.equal(game.bad, false);
    await page.locator('#toast').getByRole('button', { name: 'פתיחה' }).click();
    await page.locator('#toast').getByRole('button', { name: 'התיקייה' }).click();
    await until(() => sent(calls, '/api/open').length === 2, 'both open requests');
    assert.deepEqual(sent(calls, '/api/open').map((c) => c.body), [{ path: path.join(host.dirs.output, name) }, {}]);
    assert.equal(await page.locator('#toast').isVisible(), true, 'the buttons do not hide the toast');

    // Word: the busy overlay while it is made, then the file toast
    const word = await clickToast(page, btn(page, 'שמירה כ-Word'), /^קובץ ה-Word נשמר: .+\.docx$/);
    assert.ok(fs.existsSync(path.join(host.dirs.output, word.slice('קובץ ה-Word נשמר: '.length))));
    assert.equal(await page.locator('#busy').isVisible(), false);
  });
});

test('PDF: the busy box says what is done, steps aside when it takes long, and hides before the result', async () => {
  await editor(null, async ({ page, calls }) => {
    // the pointer reaching the button starts the printing browser ahead with the export's own
    // request, for its pages to be loaded before the click; the same request once a minute at most
    await btn(page, 'שמירה כ-PDF').hover();
    await until(() => sent(calls, '/api/pdf/soon').length, 'the request ahead');
    // the keyboard reaching it with the room unchanged sends nothing more: a request that the
    // page would send goes out before the ping's answer that this waits for
    await btn(page, 'שמירה כ-PDF').focus();
    await page.evaluate(() => ED.call('/api/ping'));
    assert.equal(sent(calls, '/api/pdf/soon').length, 1);
    let release;
    const held = new Promise((r) => { release = r; });
    await page.route('**/api/pdf', async (route) => { await held; await route.continue(); });
    await btn(page, 'שמירה כ-PDF').click();
    await page.locator('#busy').waitFor();
    await until(() => sent(calls, '/api/pdf').length, 'the PDF request');
    assert.deepEqual(sent(calls, '/api/pdf/soon')[0].body, sent(calls, '/api/pdf')[0].body);
    assert.equal(await page.locator('#busyText').textContent(), 'מכינים את הדפים…');
    await page.locator('#busyText', { hasText: 'שומרים את קובץ ה-PDF…' }).waitFor();
    // still going after a few seconds: the editor is usable again, with the status in a corner
    const corner = page.getByRole('status').filter({ hasText: 'אפשר להמשיך לעבוד בינתיים' });
    await corner.waitFor();
    assert.equal(await page.locator('#busy').isVisible(), false);
    const title = page.getByLabel('שם החדר');
    await title.fill('כותבים בזמן ההמתנה');
    await caughtUp(page);
    assert.equal(await title.evaluate((e) => e.closest('[inert]') === null && e.value), 'כותבים בזמן ההמתנה');
    // the room has changed: the keyboard coming back to the button sends it again
    await btn(page, 'שמירה כ-PDF').focus();
    await until(() => sent(calls, '/api/pdf/soon').length >= 2, 'the request ahead again');
    assert.equal(sent(calls, '/api/pdf/soon')[1].body.kit.title, 'כותבים בזמן ההמתנה');
    await clickToast(page, btn(page, 'שמירה כ-PDF'), 'ה-PDF הקודם עוד בהכנה. עוד רגע הוא מוכן.'); // one PDF at a time
    // this machine's program may or may not find a browser to print with: either toast will do
    const shown = await toastAfter(page, release, /^(ה-PDF נשמר: .+\.pdf|לא הצלחנו ליצור PDF\..*)$/);
    assert.equal(await page.locator('#busy').isVisible(), false);
    assert.equal(await corner.count(), 0);
    assert.equal(shown.bad, shown.text.startsWith('לא'));
  });
});

test('mixing again changes the puzzles and the seed, never the answers', async () => {
  await editor(null, async ({ page, calls }) => {
    const before = await page.evaluate(() => ({ seed: ED.st.room.seed, kit: ED.st.kit, status: document.getElementById('status').textContent }));
    const subs = await page.locator('#stations .card-sub').allTextContents();
    await clickToast(page, btn(page, '🎲 ערבוב מחדש של החידות'), 'החידות עורבבו מחדש.');
    const now = await page.evaluate(() => ({ seed: ED.st.room.seed, kit: ED.st.kit, status: document.getElementById('status').textContent }));
    assert.notEqual(now.seed, before.seed);
    assert.ok(Number.isInteger(now.seed) && now.seed >= 0 && now.seed <= 999999999);
    assert.deepEqual(now.kit.stations.map((s) => s.answer), before.kit.stations.map((s) => s.answer));
    assert.deepEqual(now.kit.stations.map((s) => s.answer), ['מכבים', 'פך שמן', 'מודיעין', '89', 'שמן זית', '36']);
    assert.notDeepEqual(now.kit.stations[4].show.grid.cells, before.kit.stations[4].show.grid.cells, 'the letter grid changed');
    assert.equal(now.status, before.status);
    assert.deepEqual(await page.locator('#stations .card-sub').allTextContents(), subs);
    await until(() => sent(calls, '/api/draft').at(-1)?.body.room.seed === now.seed, 'the new seed to be autosaved');
  });
});

test('the library: save, save again, list, open, delete, and a new entry after deleting', async () => {
  await editor(null, async ({ page, calls, host }) => {
    // a title of spaces: nothing is sent, the title field gets the focus
    await page.getByLabel('שם החדר').fill('   ');
    await caughtUp(page);
    assert.equal((await toastAfter(page, () => btn(page, '💾 שמירה').click(), 'תנו שם לחדר, ואז שמרו.')).bad, true);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'title');
    assert.equal(sent(calls, '/api/rooms/save').length, 0);

    await page.getByLabel('שם החדר').fill('  חדר ראשון ');
    await caughtUp(page);
    await clickToast(page, btn(page, '💾 שמירה'), SAVED);
    const first = await roomId(page);
    assert.match(first, /^[0-9a-f]{16}$/);
    assert.equal(sent(calls, '/api/rooms/save')[0].body.name, 'חדר ראשון');
    // the autosave follows a moment later (longer on a busy machine)
    await until(() => sent(calls, '/api/draft').at(-1)?.body.id === first, 'an autosave that carries the id');

    await page.getByLabel('שם החדר').fill('חדר ראשון מתוקן');
    await caughtUp(page);
    await clickToast(page, btn(page, '💾 שמירה'), SAVED);
    assert.equal(await roomId(page), first, 'saving again replaces the same entry');
    assert.equal((await host.api('/api/state')).json.rooms.length, 1);

    // a second room, then the list
    await btn(page, '✨ חדר חדש').click();
    await btn(page, /חדר ריק/).click();
    assert.equal(await roomId(page), '');
    await page.getByLabel('שם החדר').fill('חדר שני');
    await caughtUp(page);
    await clickToast(page, btn(page, '💾 שמירה'), SAVED);
    const second = await roomId(page);
    assert.notEqual(second, first);

    await openRooms(page);
    const rows = page.locator('#roomsDlg .room-row');
    assert.deepEqual(await rows.locator('.room-name').allTextContents(), ['חדר שני', 'חדר ראשון מתוקן']);
    assert.match(await rows.first().locator('.room-time').textContent(), /^נשמר \d{1,2}\.\d{1,2}\.\d{4} \d\d:\d\d$/);

    // open the first room from the list
    await clickToast(page, rows.nth(1).getByRole('button', { name: 'פתיחה' }), 'נפתח: חדר ראשון מתוקן');
    assert.equal(await page.locator('#roomsDlg').isVisible(), false);
    assert.equal(await page.inputValue('#title'), 'חדר ראשון מתוקן');
    assert.equal(await roomId(page), first);
    assert.equal(await page.locator('#stations .card').count(), 6);

    // delete it from the list: the room stays, unsaved; the dialog stays open with the new list
    await openRooms(page);
    await page.getByRole('button', { name: 'מחיקת חדר ראשון מתוקן' }).click();
    const ask = page.getByRole('alertdialog', { name: 'מחיקת חדר' });
    await ask.waitFor();
    assert.equal(await page.locator('#askText').textContent(), 'למחוק את "חדר ראשון מתוקן" מהחדרים השמורים?');
    await btn(page, 'כן').click();
    await ask.waitFor({ state: 'hidden' });
    await until(page, () => document.querySelectorAll('#roomsDlg .room-row').length === 1);
    assert.equal(await page.locator('#roomsDlg').isVisible(), true);
    assert.equal(await roomId(page), '');
    assert.equal(await page.inputValue('#title'), 'חדר ראשון מתוקן');
    await page.keyboard.press('Escape');
    await page.locator('#roomsDlg').waitFor({ state: 'hidden' });

    await clickToast(page, btn(page, '💾 שמירה'), SAVED);
    const third = await roomId(page);
    assert.ok(third && third !== first && third !== second, 'a new entry with a new id');

    // an entry deleted elsewhere: "החדר לא נמצא", and the dialog stays open
    await openRooms(page);
    await page.locator('#roomsDlg .room-row', { hasText: 'חדר שני' }).waitFor(); // the list has arrived
    await host.api('/api/rooms/delete', { id: second });
    const gone = await toastAfter(page, () => page.locator('#roomsDlg .room-row', { hasText: 'חדר שני' }).getByRole('button', { name: 'פתיחה' }).click(), 'החדר לא נמצא');
    assert.equal(gone.bad, true);
    assert.equal(await page.locator('#roomsDlg').isVisible(), true);
    assert.equal(await roomId(page), third);

    // an empty library
    await host.api('/api/rooms/delete', { id: third });
    await page.keyboard.press('Escape');
    await openRooms(page);
    assert.equal(await page.locator('#roomsDlg .room-empty').textContent(), 'עוד לא שמרתם חדרים. לחצו על "שמירה" למעלה.');
  });
});

test('room files: saved, opened again through the file chooser (twice), and bare rooms too', async () => {
  await editor(null, async ({ page, host, calls }) => {
    await page.getByLabel('שם החדר').fill('חדר לשליחה');
    await caughtUp(page);
    await openRooms(page);
    const text = await clickToast(page, btn(page, 'שמירת קובץ חדר'), /^קובץ החדר נשמר: /);
    assert.equal(await page.locator('#roomsDlg').isVisible(), false);
    const file = path.join(host.dirs.output, text.slice('קובץ החדר נשמר: '.length));
    assert.equal(JSON.parse(fs.readFileSync(file, 'utf8')).room.title, 'חדר לשליחה');
    const saved = await room(page);

    // save it into the library first, so opening the file visibly drops the id
    await clickToast(page, btn(page, '💾 שמירה'), SAVED);
    const kept = await roomId(page);
    for (let round = 0; round < 2; round++) {
      await page.getByLabel('שם החדר').fill('משהו אחר');
      await caughtUp(page);
      await openRooms(page);
      await chooseFile(page, file, OPENED); // the same file twice opens twice
      assert.equal(await page.locator('#roomsDlg').isVisible(), false);
      assert.deepEqual(await room(page), saved, `round ${round + 1}`);
      assert.equal(await roomId(page), '');
    }

    // saving the opened file under the saved room's name asks to replace that entry rather than
    // add a second one that cannot be told from it: "ביטול" saves nothing, "כן" replaces it
    const entries = async () => (await host.api('/api/state')).json.rooms.filter((r) => r.name === 'חדר לשליחה');
    const saves = sent(calls, '/api/rooms/save').length;
    const replace = page.getByRole('alertdialog', { name: 'כבר יש חדר בשם הזה' });
    await btn(page, '💾 שמירה').click();
    await replace.waitFor();
    assert.match(await page.locator('#askText').textContent(), /^ב"החדרים שלי" כבר שמור חדר בשם "חדר לשליחה" \(נשמר [0-9.: ]+\)\. להחליף אותו בחדר הזה\?/);
    await btn(page, 'ביטול').click();
    await replace.waitFor({ state: 'hidden' });
    assert.equal(sent(calls, '/api/rooms/save').length, saves);
    assert.equal(await roomId(page), '');
    await btn(page, '💾 שמירה').click();
    await replace.waitFor();
    await clickToast(page, btn(page, 'כן'), SAVED);
    assert.equal(await roomId(page), kept);
    assert.deepEqual((await entries()).map((r) => r.id), [kept]);

    // a bare room record opens the same way
    const bare = { ...sample(), title: 'חדר חשוף', stations: [sample().stations[1]] };
    await openRooms(page);
    await chooseFile(page, await writeTemp('bare.json', JSON.stringify(bare)), OPENED);
    assert.equal(await page.inputValue('#title'), 'חדר חשוף');
    assert.equal(await page.locator('#stations .card').count(), 1);
  });
});

test('a file that is not a room shows the not-a-room toast and changes nothing', async () => {
  const files = [
    ['array.json', '[1, 2, 3]'],
    ['number.json', '42'],
    ['text.json', 'this is not JSON {'],
    ['nostations.json', JSON.stringify({ title: 'בלי תחנות', stations: 'none' })],
    ['roomwithoutstations.json', JSON.stringify({ program: 'Riddlehall', room: { title: 'x' } })],
  ];
  await editor(null, async ({ page }) => {
    const before = await room(page);
    for (const [name, text] of files) {
      await openRooms(page);
      const shown = await chooseFile(page, await writeTemp(name, text), 'הקובץ הזה לא נראה כמו קובץ חדר של התוכנה');
      assert.equal(shown.bad, true, name);
      assert.deepEqual(await room(page), before, name);
      await page.keyboard.press('Escape');
    }
  });
});

test('the new-room dialog: the sample room, or a blank room with the focus in its title', async () => {
  const mine = { ...sample(), title: 'החדר שלי', stations: [sample().stations[0]] };
  await editor(withDraft(mine, 'feedfacefeedface'), async ({ page, calls }) => {
    await btn(page, '✨ חדר חדש').click();
    const dlg = page.getByRole('dialog', { name: '✨ חדר חדש' });
    await dlg.waitFor();
    assert.match(await dlg.textContent(), /החדר הנוכחי יוחלף/);
    await page.getByRole('button', { name: 'סגירה' }).click();
    await dlg.waitFor({ state: 'hidden' });
    assert.equal(await page.inputValue('#title'), 'החדר שלי', '× changes nothing');

    await btn(page, '✨ חדר חדש').click();
    await page.getByRole('button', { name: /חדר מוכן לחנוכה/ }).click();
    await dlg.waitFor({ state: 'hidden' });
    assert.deepEqual(await room(page), sample());
    assert.equal(await page.evaluate(() => ED.st.roomId), '');

    await btn(page, '✨ חדר חדש').click();
    await page.getByRole('button', { name: /חדר ריק/ }).click();
    const r = await room(page);
    assert.equal(r.title, '');
    assert.equal(r.stations.length, 1);
    assert.equal(r.theme, 'chanukah');
    assert.equal(r.minutes, 45);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'title');
    await until(() => isDeepStrictEqual(sent(calls, '/api/draft').at(-1)?.body, { room: r, id: '' }), 'the new room to be autosaved');
  });
});
