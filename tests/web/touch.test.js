// A touch press, drag and release on the canvas shoots the column under the finger, and the
// game after settle is what the runner gives for the same seed and the same presses.
'use strict';
const {test} = require('node:test');
const h = require('./helpers');

const env = h.useSiteAndBrowser();

// Press under one column, drag to another, let go: the shot goes where the finger left.
const cases = [
  {seed: 21, from: 3, to: 1},
  {seed: 22, from: 0, to: 4},
  {seed: 23, from: 2, to: 2},
];

for (const c of cases) {
  test(`seed ${c.seed}: pressed under column ${c.from}, released under ${c.to}`, async () => {
    const {context, page} = await h.phonePage(env.browser);
    await h.openGame(page, `${env.server.url}?seed=${c.seed}&store=memory`);
    await h.closeMenu(page);
    const before = await page.evaluate(() => window.tumbleplink.state());
    const from = await h.worldToCss(page, h.columnsX[c.from], -4);
    const to = await h.worldToCss(page, h.columnsX[c.to], -4);
    await h.touchDrag(page, from, to);
    await h.nextFrames(page, 3);  // the page's own loop hands the release to the game
    await h.run(page, 'settle');
    const after = await page.evaluate(() => window.tumbleplink.state());
    h.assert.notDeepEqual(after.columns[c.to], before.columns[c.to], 'the column under the finger');
    for (let i = 0; i < 5; ++i)
      if (i !== c.to) h.assert.deepEqual(after.columns[i], before.columns[i], `column ${i} untouched`);
    const [sim] = h.simStates(
        `start\npress ${h.columnsX[c.from]} -4\ndrag ${h.columnsX[c.to]} -4\nrelease\nsettle\nstate\n`,
        c.seed);
    const expected = JSON.parse(sim);
    for (const key of ['columns', 'balls', 'shooter', 'score', 'coins', 'hammers', 'prefs', 'texts'])
      h.assert.deepEqual(after[key], expected[key], key);
    h.assert.deepEqual(page.errors, []);
    await context.close();
  });
}

// The players' site (no test hook, no state line): the menu's Play button and five shots,
// each a touch, play the round the runner plays for the same seed and presses, as the
// store the page keeps in localStorage tells after each shot.
test('the players\' site plays a round by touches alone, as the runner does', async () => {
  const seed = 24;
  const columns = [1, 3, 0, 4, 2];
  const lines = ['menu', 'start', 'tap StartButtonClick', 'settle'];
  for (const c of columns) lines.push(`shoot ${c}`, 'settle', 'state');
  const expected = h.simStates(lines.join('\n') + '\n', seed).map((l) => JSON.parse(l).prefs);
  const play = await h.placeOfControl(env.browser, `?seed=${seed}&store=memory`, 'StartButtonClick');
  const server = await h.serve(h.playerSite);
  const {context, page} = await h.phonePage(env.browser);
  try {
    await h.openGame(page, `${server.url}?seed=${seed}`);
    h.assert.equal(await page.evaluate(() => typeof window.tumbleplink.run), 'undefined',
                   'no script lines on the players\' page');
    await page.touchscreen.tap(play.x, play.y);
    const stored = () => page.evaluate(() => JSON.parse(localStorage.getItem('tumbleplink.prefs') || '{}'));
    for (let k = 0; k < columns.length; ++k) {
      await page.waitForTimeout(300);  // the board takes presses again
      const at = await h.worldToCss(page, h.columnsX[columns[k]], -4);
      await h.touchDrag(page, at, at, 1);
      await page.waitForFunction((code) => JSON.parse(localStorage.getItem('tumbleplink.prefs') || '{}')
                                     .replay === code, expected[k].replay, {timeout: 20000});
      const now = await stored();
      for (const key of ['replay', 'count', 'currentLevelData', 'currentBallValue', 'bestCount'])
        h.assert.deepEqual(now[key], expected[k][key], `shot ${k + 1}: ${key}`);
    }
    h.assert.deepEqual(page.errors, []);
  } finally {
    await context.close();
    await server.stop();
  }
});
