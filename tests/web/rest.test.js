// Rest: a board that stands still asks the browser for no frame at all; a touch wakes the
// page, the shot plays in real time, and the page comes to rest again with the ball in place.
'use strict';
const {test} = require('node:test');
const h = require('./helpers');

const env = h.useSiteAndBrowser();

const frames = (page) => page.evaluate(() => window.tumbleplink.frames());
const resting = (page) => page.waitForFunction(() => window.tumbleplink.resting(), null,
                                               {timeout: 20000});

test('before any touch the page makes every sound between frames', async () => {
  const {context, page} = await h.phonePage(env.browser);
  await h.openGame(page, `${env.server.url}?seed=32&store=memory`);
  // Not one touch: the page may not sound yet, and still has its sounds made ahead, so that
  // the first touch does not stop the game to make them.
  await page.waitForFunction(() => window.tumbleplink.sounds().toMake === 0, null,
                             {timeout: 20000});
  h.assert.equal((await page.evaluate(() => window.tumbleplink.sounds())).loaded, 14,
                 'the thirteen effects and the music');
  h.assert.ok(await page.evaluate(() => window.tumbleplink.state().mainMenu),
              'still on the main menu, untouched');
  h.assert.deepEqual(page.errors, []);
  await context.close();
});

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
