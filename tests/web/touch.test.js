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
