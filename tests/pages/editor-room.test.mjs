// The editor's room in real Chromium against the real program: start-up from the autosaved room,
// the autosave's two delays, the station cards and their four buttons, the 20-station limit, the
// open card's fields, the gematria box, problem marking, and the live preview with its status line.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useProgram, until, caughtUp, seenAll, lastSent, EZ, sample, withDraft, station as blank } from '../fixture/index.mjs';

// One program for the whole file; each test opens a fresh window on it, started over from the
// given autosaved draft (null: none, so the sample room) with an empty library, and runs fn with
// { host, page, calls, ctx }.
const app = useProgram({ settings: { accepted: true } });
const editor = (draft, fn, opts) => app.editor(draft, fn, opts);

const room = (page) => page.evaluate(() => JSON.parse(JSON.stringify(ED.st.room)));
const cards = (page) => page.locator('#stations .card');
const card = (page, i) => page.locator(`#stations .card[data-i="${i}"]`);
const titles = (page) => page.locator('#stations .card-title').allTextContents();
const openIndex = (page) => page.evaluate(() => ED.st.open);
const status = (page) => page.locator('#status').textContent();
const pill = (page) => page.locator('#pvBody .pv-pill').textContent();
const drafts = (calls) => calls.filter((c) => c.route === '/api/draft');

test('start-up opens the autosaved room, or the sample room when there is none', async () => {
  const odd = {
    title: 'חדר ישן', theme: 'space', level: 'hard', minutes: 30, extra: 'dropped',
    stations: [
      ...Array.from({ length: 24 }, (_, i) => blank('question', { clue: `שאלה ${i + 1}`, answer: String(i + 1) })),
    ],
  };
  odd.stations[0] = { type: 'riddle', title: 'לא מוכר', clue: 'מה?', answer: 'כן', hints: ['א', 'ב', 'ג'], more: 1 };
  const cases = [
    { name: 'no draft', draft: null, title: 'הסוד של פך השמן', count: 6, id: '' },
    { name: 'a draft without a room', draft: { id: 'abc' }, title: 'הסוד של פך השמן', count: 6, id: '' },
    { name: 'a draft with its id', draft: withDraft({ ...sample(), title: 'שמור' }, '0123456789abcdef'), title: 'שמור', count: 6, id: '0123456789abcdef' },
    { name: 'an odd room', draft: withDraft(odd), title: 'חדר ישן', count: 20, id: '' },
  ];
  for (const c of cases) {
    await editor(c.draft, async ({ page, calls }) => {
      assert.equal(await page.inputValue('#title'), c.title, c.name);
      assert.equal(await cards(page).count(), c.count, c.name);
      assert.equal(await openIndex(page), 0, 'the first card is open');
      assert.equal(await page.locator('.card.open').getAttribute('data-i'), '0');
      assert.equal(await page.evaluate(() => ED.st.roomId), c.id, c.name);
      // loading a room autosaves it once, with its id
      await until(() => drafts(calls).length, 'the autosave of the loaded room');
      await seenAll(page, app.host);
      const d = drafts(calls);
      assert.equal(d.length, 1, c.name);
      assert.equal(d[0].body.id, c.id);
      assert.equal(d[0].body.room.title, c.title);
    });
  }
  await editor(withDraft(odd), async ({ page }) => {
    const r = await room(page);
    assert.deepEqual(Object.keys(r), ['title', 'theme', 'level', 'minutes', 'players', 'story', 'goal', 'finalWord', 'finalClue', 'message', 'seed', 'stations']);
    assert.deepEqual(r.stations[0], blank('question', { title: 'לא מוכר', clue: 'מה?', answer: 'כן', hints: ['א', 'ב'] }));
    assert.equal(await page.locator('input[name=theme]:checked').getAttribute('value'), 'space');
    assert.equal(await page.locator('input[name=level]:checked').getAttribute('value'), 'hard');
    assert.equal(await page.inputValue('#minutes'), '30');
    assert.equal(await page.locator('#addBtn').isDisabled(), true);
  });
});

test('autosave: one draft 700 ms after the last keystroke, 150 ms after other edits', async () => {
  await editor(null, async ({ page, calls, host }) => {
    await page.clock.runFor(200);
    await until(() => drafts(calls).length, 'the autosave of the loaded room');
    await seenAll(page, host);
    assert.equal(drafts(calls).length, 1, 'the loaded room was autosaved once');

    await page.locator('#title').fill('');
    await page.locator('#title').focus();
    for (const ch of 'מבצע') {
      await page.keyboard.type(ch);
      await page.clock.runFor(500);
    }
    // the title follows every keystroke in the preview's kit, right after the keystroke's frame
    assert.equal(await page.evaluate(() => ED.st.kit.title), 'מבצע');
    await seenAll(page, host);
    assert.equal(drafts(calls).length, 1, 'nothing is sent while typing goes on');
    await page.clock.runFor(150);
    await seenAll(page, host);
    assert.equal(drafts(calls).length, 1, 'typing waits longer than other edits');
    await page.clock.runFor(100);
    await until(() => drafts(calls).length >= 2, 'the draft after the pause');
    await seenAll(page, host);
    const sent = drafts(calls);
    assert.equal(sent.length, 2, 'one draft after the pause');
    assert.equal(sent[1].body.room.title, 'מבצע');
    assert.equal(sent[1].body.id, '');
    await until(async () => (await host.api('/api/state')).json.draft.room.title === 'מבצע', 'the program to keep it');

    // a theme tile is not typing: 150 ms
    await page.locator('.tile', { hasText: 'משימה בחלל' }).click();
    await page.clock.runFor(140);
    await seenAll(page, host);
    assert.equal(drafts(calls).length, 2);
    await page.clock.runFor(20);
    await until(() => drafts(calls).length >= 3, 'the draft after the tile');
    await seenAll(page, host);
    assert.equal(drafts(calls).length, 3);
    assert.equal(drafts(calls)[2].body.room.theme, 'space');
    assert.equal(await page.locator('#paper').evaluate((p) => p.style.getPropertyValue('--a')), EZ.THEMES.space.a);
  }, { clock: true });
});

test('station fields update the open card head and the preview in place', async () => {
  await editor(null, async ({ page }) => {
    const title = page.getByLabel('כותרת התחנה');
    const head = card(page, 0).locator('.card-title');
    await title.fill('');
    await caughtUp(page);
    await title.pressSequentially('חידה');
    await caughtUp(page);
    assert.equal(await head.textContent(), 'חידה');
    assert.equal(await page.locator('#pvBody .pv-title').textContent(), 'חידה');
    assert.equal(await page.evaluate(() => document.activeElement.id === document.querySelector('.card.open .card-body input').id), true, 'the field keeps the focus');
    await title.fill('');
    await caughtUp(page);
    assert.equal(await head.textContent(), 'אותיות מבולבלות', 'an empty title shows the type name');
    assert.equal(await page.locator('#pvBody .pv-title').textContent(), 'תחנה 1', 'and the kit default in the preview');

    // the answer line and problem marking follow the secret
    const secret = page.getByLabel('המילה לערבב', { exact: true });
    await secret.fill('');
    await caughtUp(page);
    assert.match(await card(page, 0).getAttribute('class'), /\bbad\b/);
    assert.equal(await card(page, 0).locator('.card-warn').textContent(), '⚠ כתבו את המילה לערבב (באותיות עבריות)');
    assert.equal(await page.locator('#pvBody .pv-bad').textContent(), '⚠ כתבו את המילה לערבב (באותיות עבריות)');
    assert.equal(await status(page), '⚠ תחנה אחת עוד לא מוכנה');
    await secret.fill('נרות');
    await caughtUp(page);
    assert.doesNotMatch(await card(page, 0).getAttribute('class'), /\bbad\b/);
    assert.equal(await card(page, 0).locator('.card-sub').textContent(), '🔀 אותיות מבולבלות · תשובה: נרות');
    assert.equal(await card(page, 0).locator('.card-warn').textContent(), '');
    assert.equal(await status(page), '✓ 6 תחנות מוכנות · 45 דקות · מילה סודית: נס גדול');
    assert.match(await page.locator('#pvBody .pv-ok').textContent(), /^✓ התשובה: נרות · האות הסודית: \S/);

    // the hints write the room's two hint texts
    await page.getByLabel('רמז 2 (לא חובה)').fill('רמז שני');
    await caughtUp(page);
    assert.deepEqual((await room(page)).stations[0].hints, ['יהודה היה אחד מהם.', 'רמז שני']);
  });
});

test('keystrokes: the letters show first, a burst is followed by one redraw, and any other edit catches up at once', async () => {
  await editor(null, async ({ page }) => {
    const seen = await page.evaluate(() => {
      let builds = 0;
      const refresh = ED.refresh;
      ED.refresh = () => (builds++, refresh());
      const field = document.querySelector('#stations .card.open .card-body input[type="text"]');
      const head = () => document.querySelector('#stations .card.open .card-title').textContent;
      const typed = [];
      for (const word of ['מ', 'מנ', 'מנו', 'מנורה']) {
        field.value = word;
        field.dispatchEvent(new Event('input', { bubbles: true }));
        typed.push(ED.st.room.stations[ED.st.open].title);
      }
      const now = { builds, head: head(), preview: document.querySelector('#pvBody .pv-title').textContent, typed };
      return new Promise((r) => requestAnimationFrame(() => setTimeout(() => {
        r({ now, after: { builds, head: head(), preview: document.querySelector('#pvBody .pv-title').textContent } });
      }, 0)));
    });
    assert.deepEqual(seen.now.typed, ['מ', 'מנ', 'מנו', 'מנורה'], 'the room takes every letter at once');
    assert.equal(seen.now.builds, 0, 'nothing is redrawn before the letters are painted');
    assert.notEqual(seen.now.preview, 'מנורה');
    assert.deepEqual(seen.after, { builds: 1, head: 'מנורה', preview: 'מנורה' }, 'one redraw for the burst, right after the frame');

    // a keystroke, then at once an edit that is not one: the kit, the card and the status are up to date
    // when that edit's handler returns, and the frame adds no redraw of its own
    const mixed = await page.evaluate(() => {
      let builds = 0;
      const refresh = ED.refresh;
      ED.refresh = () => (builds++, refresh());
      const secret = [...document.querySelectorAll('#stations .card.open .card-body input[type="text"]')].find((f) => f.value === 'חנוכה' || f.labels[0]?.textContent === 'המילה לערבב');
      secret.value = '';
      secret.dispatchEvent(new Event('input', { bubbles: true }));
      const hard = document.querySelector('input[name=level][value=hard]');
      hard.checked = true;
      hard.dispatchEvent(new Event('change', { bubbles: true }));
      const now = { builds, level: ED.st.kit.level, bad: document.querySelector('#stations .card.open').classList.contains('bad'), status: document.getElementById('status').textContent };
      return new Promise((r) => requestAnimationFrame(() => setTimeout(() => r({ now, builds }), 0)));
    });
    assert.deepEqual(mixed.now, { builds: 1, level: 'hard', bad: true, status: '⚠ תחנה אחת עוד לא מוכנה' });
    assert.equal(mixed.builds, 1);
  });
});

test('keys typed fast share follow-ups, and the last key always ends up in the card, the mark, the preview and the autosave', async () => {
  await editor(null, async ({ page, calls }) => {
    const field = page.locator('#stations .card.open .card-body input[type="text"]').first();
    const base = 'א'.repeat(78);
    await field.fill(base);
    await caughtUp(page);
    const cases = [
      // keys, what the title is then, the mark under the field
      [['KeyB', 'KeyB', 'KeyB', 'KeyB'], base + 'bbbb', '⚠ עד 80 תווים, ועכשיו יש 82. צריך לקצר.'],
      [['Backspace', 'Backspace', 'Backspace'], base + 'b', null],
    ];
    for (const [keys, title, mark] of cases) {
      for (const k of keys) await page.keyboard.press(k, { delay: 0 });
      await caughtUp(page);
      assert.equal(await page.evaluate(() => ED.st.room.stations[ED.st.open].title), title);
      assert.equal(await page.locator('#stations .card.open .card-title').textContent(), title);
      assert.equal(await page.locator('#pvBody .pv-title').textContent(), title);
      assert.equal(await field.evaluate((f) => f.closest('.fld').querySelector(':scope > .lim')?.textContent ?? null), mark);
      await until(() => lastSent(calls, '/api/draft')?.room.stations[0].title === title, 'the autosave of the last key');
    }
  });
});

test('opening and closing cards moves the preview; the head toggles, its buttons never do', async () => {
  await editor(null, async ({ page, calls, host }) => {
    await until(() => drafts(calls).length, 'the autosave of the loaded room');
    const before = drafts(calls).length;
    await card(page, 4).locator('.card-head').click({ position: { x: 300, y: 20 } });
    assert.equal(await openIndex(page), 4);
    assert.equal(await pill(page), 'תחנה 5 מתוך 6');
    assert.equal(await page.locator('#pvBody .pz-grid').count(), 1, 'the grid is drawn');
    await card(page, 4).locator('.card-toggle').click();
    assert.equal(await openIndex(page), -1);
    assert.equal(await page.locator('.card-body').count(), 0);
    assert.equal(await pill(page), 'תחנה 1 מתוך 6', 'with every card closed the preview shows station 1');
    // not an edit: no autosave waits, and none went out
    assert.equal(await page.evaluate(() => ED.st.saveTimer), 0, 'opening and closing is not an edit');
    await seenAll(page, host);
    assert.equal(drafts(calls).length, before, 'opening and closing sent nothing');
    await page.getByRole('button', { name: 'להזיז למטה את תחנה 2' }).click();
    assert.equal(await openIndex(page), 2, 'a move opens the moved station');
  });
});

test('the four station buttons: move, duplicate, delete (after asking), each autosaved', async () => {
  await editor(null, async ({ page, calls }) => {
    const names = (await titles(page));
    assert.equal(await page.getByRole('button', { name: 'להזיז למעלה את תחנה 1' }).isDisabled(), true);
    assert.equal(await page.getByRole('button', { name: 'להזיז למטה את תחנה 6' }).isDisabled(), true);
    assert.equal(await page.getByRole('button', { name: 'שכפול תחנה 1' }).getAttribute('title'), 'שכפול תחנה');

    await page.getByRole('button', { name: 'להזיז למטה את תחנה 1' }).click();
    assert.deepEqual(await titles(page), [names[1], names[0], ...names.slice(2)]);
    assert.equal(await openIndex(page), 1);
    await page.getByRole('button', { name: 'להזיז למעלה את תחנה 2' }).click();
    assert.deepEqual(await titles(page), names);
    assert.equal(await openIndex(page), 0);

    await page.getByRole('button', { name: 'שכפול תחנה 3' }).click();
    const r = await room(page);
    assert.equal(r.stations.length, 7);
    assert.deepEqual(r.stations[3], r.stations[2]);
    assert.equal(await openIndex(page), 3);
    // a deep copy: editing the copy leaves the original
    await page.getByLabel('ההודעה הסודית', { exact: true }).fill('ירושלים');
    await caughtUp(page);
    assert.equal((await room(page)).stations[2].secret, 'מודיעין');

    await page.getByRole('button', { name: 'מחיקת תחנה 4' }).click();
    const dlg = page.getByRole('alertdialog', { name: 'מחיקת תחנה' });
    await dlg.waitFor();
    assert.equal(await page.locator('#askText').textContent(), 'למחוק את תחנה 4?');
    await page.getByRole('button', { name: 'ביטול' }).click();
    assert.equal(await cards(page).count(), 7, 'cancel keeps it');
    await page.getByRole('button', { name: 'מחיקת תחנה 4' }).click();
    await page.getByRole('button', { name: 'כן' }).click();
    assert.equal(await cards(page).count(), 6);
    assert.deepEqual(await titles(page), names);
    assert.equal(await openIndex(page), 3);
    await until(() => lastSent(calls, '/api/draft')?.room.stations.length === 6, 'the autosave after deleting');
  });
});

test('20 stations at most: add and every duplicate button are disabled, deleting enables them', async () => {
  await editor(null, async ({ page }) => {
    const add = page.getByRole('button', { name: '＋ הוספת תחנה' });
    for (let n = 6; n < 20; n++) await add.click();
    assert.equal(await cards(page).count(), 20);
    assert.equal(await openIndex(page), 19, 'the added station is open');
    assert.equal((await room(page)).stations[19].type, 'question');
    assert.equal(await add.isDisabled(), true);
    assert.deepEqual(await page.locator('.tool.dup').evaluateAll((b) => b.map((x) => x.disabled)), Array(20).fill(true));
    // even when invoked, neither adds
    await page.evaluate(() => { document.getElementById('addBtn').disabled = false; document.getElementById('addBtn').click(); });
    assert.equal(await cards(page).count(), 20);
    await page.getByRole('button', { name: 'מחיקת תחנה 20' }).click();
    await page.getByRole('button', { name: 'כן' }).click();
    assert.equal(await cards(page).count(), 19);
    assert.equal(await openIndex(page), 18);
    assert.equal(await add.isEnabled(), true);
    assert.equal(await page.locator('.tool.dup:disabled').count(), 0);
  });
});

test('deleting the only station leaves one blank question station, marked not ready', async () => {
  const one = { ...sample(), stations: [sample().stations[5]] };
  await editor(withDraft(one), async ({ page }) => {
    await page.getByRole('button', { name: 'מחיקת תחנה 1' }).click();
    await page.getByRole('button', { name: 'כן' }).click();
    assert.deepEqual((await room(page)).stations, [blank('question')]);
    assert.equal(await card(page, 0).locator('.card-warn').textContent(), '⚠ כתבו את השאלה');
    assert.equal(await card(page, 0).locator('.card-title').textContent(), 'שאלה או חידה');
    assert.equal(await status(page), '⚠ תחנה אחת עוד לא מוכנה');
    assert.equal(await page.locator('.card.open').count(), 1);
  });
});

test('the gematria box, the fields of each type, and texts kept across type changes', async () => {
  await editor(null, async ({ page }) => {
    await card(page, 3).locator('.card-toggle').click();
    const body = page.locator('.card.open .card-body');
    const labels = () => body.locator('label').allTextContents();
    assert.equal((await labels()).some((l) => l.startsWith('התשובה')), false, 'no answer field for gematria');
    const gem = body.locator('.gem');
    assert.equal(await gem.textContent(), 'הקוד (הגימטריה) מחושב לבד: 89');
    const secret = page.getByLabel('המילה שמחשבים', { exact: true });
    await secret.fill('123');
    await caughtUp(page);
    assert.equal(await gem.textContent(), 'הקוד (הגימטריה) מחושב לבד: —');
    await secret.fill('אבג');
    await caughtUp(page);
    assert.equal(await gem.textContent(), 'הקוד (הגימטריה) מחושב לבד: 6');
    assert.equal(await card(page, 3).locator('.card-sub').textContent(), '🧮 גימטריה · תשובה: 6');

    // the type picker: question shows no secret, others their own labels
    const expected = {
      question: ['כותרת התחנה', 'איפה מחביאים את התחנה הזו (למארגן)', 'השאלה או החידה', 'התשובה', 'רמז 1 (לא חובה)', 'רמז 2 (לא חובה)'],
      mirror: ['כותרת התחנה', 'איפה מחביאים את התחנה הזו (למארגן)', 'שאלה או רמז שמופיעים מעל החידה (לא חובה)', 'ההודעה הסודית', 'התשובה (אם ריק, התשובה היא ההודעה הסודית)', 'רמז 1 (לא חובה)', 'רמז 2 (לא חובה)'],
      shift: ['כותרת התחנה', 'איפה מחביאים את התחנה הזו (למארגן)', 'שאלה או רמז שמופיעים מעל החידה (לא חובה)', 'ההודעה הסודית', 'בכמה מקומות זזה כל אות (1 עד 21)', 'התשובה (אם ריק, התשובה היא ההודעה הסודית)', 'רמז 1 (לא חובה)', 'רמז 2 (לא חובה)'],
    };
    for (const [type, fields] of Object.entries(expected)) {
      const t = EZ.TYPES[type];
      await page.getByRole('button', { name: `${t.icon} ${t.name}`, exact: true }).click();
      assert.equal(await page.getByRole('button', { name: `${t.icon} ${t.name}`, exact: true }).getAttribute('aria-pressed'), 'true');
      assert.deepEqual(await labels(), fields, type);
      assert.equal(await body.locator('.type-desc').textContent(), t.desc);
    }
    await page.getByRole('button', { name: '🧮 גימטריה', exact: true }).click();
    assert.equal(await page.getByLabel('המילה שמחשבים', { exact: true }).inputValue(), 'אבג', 'the secret stayed through the changes');
    assert.equal((await room(page)).stations[3].type, 'gematria');
    assert.equal(await page.getByRole('group', { name: 'סוג החידה' }).getByRole('button').count(), EZ.TYPE_ORDER.length);
  });
});

test('form fields: minutes as a number (empty is 0), level and theme as radio groups', async () => {
  await editor(null, async ({ page }) => {
    await page.getByLabel('זמן (דקות)').fill('');
    await caughtUp(page);
    assert.equal((await room(page)).minutes, 0);
    assert.equal(await status(page), '✓ 6 תחנות מוכנות · 45 דקות · מילה סודית: נס גדול');
    await page.getByLabel('זמן (דקות)').fill('60');
    await caughtUp(page);
    assert.equal((await room(page)).minutes, 60);
    await page.getByLabel('מילה סודית (לא חובה)').fill('');
    await caughtUp(page);
    assert.equal(await status(page), '✓ 6 תחנות מוכנות · 60 דקות');
    const level = page.getByRole('radiogroup', { name: 'רמת קושי' });
    await level.getByText('קשה (לוחות גדולים)').click();
    assert.equal((await room(page)).level, 'hard');
    const themes = page.getByRole('radiogroup', { name: 'עיצוב' });
    assert.deepEqual(await themes.locator('.tile-name').allTextContents(), Object.values(EZ.THEMES).map((t) => t.name));
    await themes.getByText('מסע בזמן').click();
    assert.equal((await room(page)).theme, 'time');
    assert.equal(await page.locator('#pvArt svg').count(), 1);
    // story goes to the room as typed
    await page.getByLabel('סיפור הפתיחה').fill('שורה\nשנייה');
    await caughtUp(page);
    assert.equal((await room(page)).story, 'שורה\nשנייה');
  });
});
