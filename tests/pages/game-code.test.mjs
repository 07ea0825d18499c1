// The game master's code in the game page and the editor: the editor sends a slow check with a salt
// of its own, worked out through WebCrypto as the code is typed; the game page opens the panel with
// the code and nothing else, for that check and for the fast check of a game file made before.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHost, launchBrowser } from './harness.mjs';

const CODE = '2468';
let host;
let browser;

before(async () => {
  host = await startHost({ settings: { accepted: true, rooms: [] } });
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await host?.stop();
});

async function editorPage() {
  const context = await browser.newContext({ viewport: { width: 1366, height: 768 } });
  const page = await context.newPage();
  await page.goto(`${host.url}/`);
  await page.waitForFunction(() => typeof ED === 'object' && ED.st && ED.st.room);
  return { context, page };
}

// Whether the editor's check of its code is ready: not the engine's own for the kit.
function prepared() {
  const kit = ED.st.kit;
  if (!kit || kit.gm !== '2468') return false;
  return ED.req().game.gm !== EZ.game(kit).gm;
}

// Opens the game of `game` and tries each code in turn; returns what each try showed.
async function tryCodes(game, kit, codes) {
  const res = await host.api('/api/play', { kit, game, options: {} });
  assert.equal(res.status, 200, res.text);
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(`${host.url}${res.json.url}`);
  await page.locator('.screen--start .btn.gold').first().click();
  const seen = [];
  for (const code of codes) {
    await page.getByRole('button', { name: 'מנהל המשחק' }).click();
    await page.getByLabel('קוד מנהל המשחק').fill(code);
    await page.keyboard.press('Enter');
    const opened = page.locator('.gm-status');
    const wrong = page.locator('.ov-body .msg', { hasText: 'הקוד שגוי.' });
    await opened.or(wrong).first().waitFor();
    seen.push((await opened.count()) ? 'opened' : 'wrong');
    await page.keyboard.press('Escape');
    await page.locator('.overlay').waitFor({ state: 'hidden' }).catch(() => {});
  }
  await context.close();
  return seen;
}

test('the editor sends a check with a salt of its own, and the game opens only with the code', async () => {
  const { context, page } = await editorPage();
  await page.fill('#gm', CODE);
  // The check is prepared through WebCrypto while the organizer goes on.
  await page.waitForFunction(prepared);
  const first = await page.evaluate(() => ED.req());
  const [kind, rounds, salt] = first.game.gm.split(':');
  assert.deepEqual([kind, rounds], ['pbkdf2', '600000']);
  assert.match(salt, /^[0-9a-f]{32}$/);
  assert.equal(await page.evaluate(() => ED.req().game.gm), first.game.gm, 'worked out once per code');
  assert.equal(await page.evaluate((g) => EZ.matches('2468', g), first.game.gm), true);
  // Another window, another salt.
  const other = await editorPage();
  await other.page.fill('#gm', CODE);
  await other.page.waitForFunction(prepared);
  assert.notEqual(await other.page.evaluate(() => ED.req().game.gm), first.game.gm);
  await other.context.close();
  await context.close();
  assert.deepEqual(await tryCodes(first.game, first.kit, ['1111', '24680', CODE]), ['wrong', 'wrong', 'opened']);
});

test('a game file made before, with the fast check of its code, still opens with that code', async () => {
  const { context, page } = await editorPage();
  const req = await page.evaluate((code) => {
    const kit = EZ.build(Object.assign(EZ.sample(), { gm: code }));
    const game = EZ.game(kit);
    game.gm = EZ.hash(EZ.normalize(code)); // as the game kept it before
    return { kit, game };
  }, CODE);
  await context.close();
  assert.doesNotMatch(req.game.gm, /:/);
  assert.deepEqual(await tryCodes(req.game, req.kit, ['2469', CODE]), ['wrong', 'opened']);
});
