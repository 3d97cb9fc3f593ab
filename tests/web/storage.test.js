// Progress in localStorage: a reload resumes the unfinished board, score and wallet; damaged,
// foreign and hand-edited values give a playable game; storage that throws (disabled, full)
// plays on in memory with one console line; two tabs leave one whole save, the last one's.
'use strict';
const {test} = require('node:test');
const h = require('./helpers');

const KEY = 'tumbleplink.prefs';
const env = h.useSiteAndBrowser();

async function stored(page) {
  return page.evaluate((k) => localStorage.getItem(k), KEY);
}

// The game is playable: a full first row, input open, and a shot lands.
async function assertPlayable(page) {
  await h.closeMenu(page);
  const s = await page.evaluate(() => window.tumbleplink.state());
  h.assert.equal(s.inputOpen, true, 'input open');
  h.assert.equal(s.columns.every((c) => c.length >= 1), true, 'every column holds a ball');
  await h.run(page, 'shoot 2', 'settle');
  const t = await page.evaluate(() => window.tumbleplink.state());
  h.assert.notDeepEqual(t.columns, s.columns, 'the shot changed the board');
}

test('a reload resumes the unfinished board, score and wallet', async () => {
  const {context, page} = await h.phonePage(env.browser);
  await h.openGame(page, `${env.server.url}?seed=41`);
  await h.closeMenu(page);
  await h.run(page, 'shoot 0', 'settle', 'shoot 1', 'settle', 'shoot 1', 'settle', 'shoot 4', 'settle');
  const played = await page.evaluate(() => window.tumbleplink.state());
  const item = JSON.parse(await stored(page));
  h.assert.equal(item.currentLevelData, played.prefs.currentLevelData, 'the board is saved whole');
  await page.reload();
  await h.openGame(page, `${env.server.url}?seed=99`);
  const resumed = await page.evaluate(() => window.tumbleplink.state());
  for (const key of ['columns', 'shooter', 'score', 'bestScore', 'coins', 'hammers', 'level'])
    h.assert.deepEqual(resumed[key], played[key], key);
  h.assert.deepEqual(page.errors, []);
  await context.close();
});

// Items a person or another program may have left under the game's key.
const damaged = [
  {name: 'not JSON', item: '{"currentLevelData": "1;|', aside: true},
  {name: 'a JSON list', item: '[1, 2, 3]', aside: true},
  {name: 'a bare number', item: '42', aside: true},
  {name: 'trailing bytes', item: '{"count": 5} x', aside: true},
  {name: 'values of the wrong kind',
   item: JSON.stringify({CoinCount: 'lots', HummerCount: 2.5, count: [1], currentLevelData: 7,
                         currentBallValue: true, levelId: 1e12}),
   aside: false},
  {name: 'a board text that is no board',
   item: JSON.stringify({currentLevelData: '9;9;9;9;9;9;9;9;|x;|||||||', currentBallValue: 99}),
   aside: false},
  {name: 'strings with escapes', item: '{"currentLevelData": "\\u0031;|\\ud83d\\ude00|", "x": "\\n"}',
   aside: false},
];

for (const c of damaged) {
  test(`an item of ${c.name} gives a playable game`, async () => {
    const {context, page} = await h.phonePage(env.browser);
    await page.goto(`${env.server.url}?store=memory`);
    await page.evaluate(([k, v]) => localStorage.setItem(k, v), [KEY, c.item]);
    await h.openGame(page, `${env.server.url}?seed=42`);
    await assertPlayable(page);
    const s = await page.evaluate(() => window.tumbleplink.state());
    if (c.name === 'values of the wrong kind') {
      h.assert.equal(s.coins, 200, 'a text where a number belongs reads as the default');
      h.assert.equal(s.hammers, 2);
    }
    const aside = await page.evaluate((k) => localStorage.getItem(k + '.damaged'), KEY);
    if (c.aside) {
      h.assert.equal(aside, c.item, 'the damaged item is kept aside');
      h.assert.ok(page.logs.some((l) => /damaged/.test(l)), 'one console line says so');
    } else {
      h.assert.equal(aside, null);
    }
    const now = JSON.parse(await stored(page));
    h.assert.equal(typeof now.currentLevelData, 'string', 'a new save, whole');
    h.assert.deepEqual(page.errors, []);
    await context.close();
  });
}

// Storage that throws: disabled (every access throws, as some private modes do) or full (a
// write throws the quota error).
const throwing = [
  {name: 'disabled', script: () => {
    for (const m of ['getItem', 'setItem', 'removeItem'])
      Storage.prototype[m] = () => { throw new DOMException('denied', 'SecurityError'); };
  }, line: /disabled/},
  {name: 'full', script: () => {
    Storage.prototype.setItem = () => { throw new DOMException('full', 'QuotaExceededError'); };
  }, line: /full or disabled/},
];

for (const c of throwing) {
  test(`storage ${c.name}: play goes on in memory, one console line, no error`, async () => {
    const {context, page} = await h.phonePage(env.browser);
    await context.addInitScript(c.script);
    await h.openGame(page, `${env.server.url}?seed=43`);
    await assertPlayable(page);
    await h.run(page, 'shoot 3', 'settle', 'shoot 0', 'settle');  // more saves that cannot land
    const s = await page.evaluate(() => window.tumbleplink.state());
    h.assert.ok(s.prefs.currentLevelData, 'the store in memory holds the board');
    h.assert.equal(page.logs.filter((l) => c.line.test(l)).length, 1, 'exactly one line');
    h.assert.deepEqual(page.errors, []);
    await context.close();
  });
}

test('two tabs on one game: the item stays whole and the last save wins', async () => {
  const context = await env.browser.newContext(h.phone);
  const errors = [];
  const tab = async (seed) => {
    const page = await context.newPage();
    page.on('pageerror', (e) => errors.push(String(e)));
    page.on('console', (m) => m.type() === 'error' && errors.push(m.text()));
    await h.openGame(page, `${env.server.url}?seed=${seed}`);
    await h.closeMenu(page);
    return page;
  };
  const a = await tab(51);
  const b = await tab(52);
  await h.run(a, 'shoot 0', 'settle', 'shoot 0', 'settle');
  await h.run(b, 'shoot 4', 'settle');
  await h.run(a, 'shoot 2', 'settle');  // a saves last
  const last = await a.evaluate(() => window.tumbleplink.state());
  const item = JSON.parse(await a.evaluate((k) => localStorage.getItem(k), KEY));
  h.assert.deepEqual(item, last.prefs, 'the item is the last tab\'s store, whole');
  await b.close();
  await a.reload();
  await h.openGame(a, `${env.server.url}?seed=53`);
  const resumed = await a.evaluate(() => window.tumbleplink.state());
  h.assert.deepEqual(resumed.columns, last.columns);
  h.assert.equal(resumed.score, last.score);
  h.assert.deepEqual(errors, []);
  await context.close();
});
