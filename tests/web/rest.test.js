// Rest: a board that stands still asks the browser for no frame at all; a touch wakes the
// page, the shot plays in real time, and the page comes to rest again with the ball in place.
'use strict';
const {test} = require('node:test');
const h = require('./helpers');

const env = h.useSiteAndBrowser();

const frames = (page) => page.evaluate(() => window.tumbleplink.frames());
const resting = (page) => page.waitForFunction(() => window.tumbleplink.resting(), null,
                                               {timeout: 20000});

test('a board standing still draws no frame until a touch, then rests again', async () => {
  const {context, page} = await h.phonePage(env.browser);
  // A returning player (a best score): no finger hint moves on the board.
  await page.addInitScript(() => {
    if (!localStorage.getItem('tumbleplink.prefs'))
      localStorage.setItem('tumbleplink.prefs', JSON.stringify({bestCount: 120}));
  });
  await h.openGame(page, `${env.server.url}?seed=31`);
  await h.closeMenu(page);
  await resting(page);
  const still = await frames(page);
  await page.waitForTimeout(1000);
  h.assert.equal(await frames(page), still, 'a resting page runs no frame');

  const before = await page.evaluate(() => window.tumbleplink.state());
  const at = await h.worldToCss(page, h.columnsX[2], -4);
  await h.touchDrag(page, at, at);
  h.assert.equal(await page.evaluate(() => window.tumbleplink.resting()), false,
                 'the touch woke the page');
  await resting(page);
  const after = await page.evaluate(() => window.tumbleplink.state());
  h.assert.ok(await frames(page) > still + 10, 'the shot was played frame by frame');
  h.assert.notDeepEqual(after.columns[2], before.columns[2], 'the shot ball is in column 2');
  h.assert.deepEqual(page.errors, []);
  await context.close();
});
