// The page's lifecycle: hidden and shown again calls the pause hook with true and then
// false (also through pagehide and pageshow, each change once); the game does not race to
// catch up the time it was away; Escape and the phone's back gesture reach the back key,
// and the back gesture leaves the player on the page.
'use strict';
const {test} = require('node:test');
const h = require('./helpers');

const env = h.useSiteAndBrowser();

test('hidden, then shown: the pause hook is called with true and then false', async () => {
  const {context, page} = await h.phonePage(env.browser);
  await h.openGame(page, `${env.server.url}?seed=71&store=memory`);
  await h.setHidden(page, true);
  await page.evaluate(() => window.dispatchEvent(new Event('pagehide')));  // no second call
  await h.setHidden(page, false);
  await page.evaluate(() => window.dispatchEvent(new PageTransitionEvent('pageshow')));
  await page.evaluate(() => window.dispatchEvent(new Event('pagehide')));
  await page.evaluate(() => window.dispatchEvent(new PageTransitionEvent('pageshow')));
  const events = await page.evaluate(() => window.tumbleplink.lifecycle());
  h.assert.deepEqual(events, ['pause:true', 'pause:false', 'pause:true', 'pause:false']);
  h.assert.deepEqual(page.errors, []);
  await context.close();
});

test('a hidden page steps no game time: a shot let go as it hides flies only once shown', async () => {
  const {context, page} = await h.phonePage(env.browser);
  await h.openGame(page, `${env.server.url}?seed=72&store=memory`);
  await h.closeMenu(page);
  const before = await page.evaluate(() => window.tumbleplink.state());
  const cdp = await context.newCDPSession(page);
  const at = await h.worldToCss(page, h.columnsX[1], -4);
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [at]});
  await h.nextFrames(page, 3);
  // Hiding lets go of the held finger (the game must not keep a drag behind the player's
  // back); with the page paused, that release waits for the next frame of game time.
  await h.setHidden(page, true);
  await page.waitForTimeout(1000);
  const hidden = await page.evaluate(() => window.tumbleplink.state());
  h.assert.deepEqual(hidden.columns, before.columns, 'nothing flew while hidden');
  h.assert.equal(hidden.shooter, before.shooter);
  await h.setHidden(page, false);
  await page.waitForFunction((c) => JSON.stringify(window.tumbleplink.state().columns) !== c,
                             JSON.stringify(before.columns), {timeout: 10000});
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
  h.assert.deepEqual(page.errors, []);
  await context.close();
});

test('Escape and the back gesture reach the back key; the page stays', async () => {
  const {context, page} = await h.phonePage(env.browser);
  await h.openGame(page, `${env.server.url}?seed=73&store=memory`);
  await page.keyboard.press('Escape');
  await page.evaluate(() => history.back());
  await page.waitForFunction(() => window.tumbleplink.lifecycle().length >= 2);
  await page.evaluate(() => history.back());  // the entry was laid again: still our page
  await page.waitForFunction(() => window.tumbleplink.lifecycle().length >= 3);
  h.assert.deepEqual(await page.evaluate(() => window.tumbleplink.lifecycle()), ['back', 'back', 'back']);
  // Each back key flips the game's pause, one a frame (two may come between two frames):
  // three leave it paused, time standing still.
  await h.nextFrames(page, 5);
  const s = await page.evaluate(() => window.tumbleplink.state());
  h.assert.equal(s.pausePanel, true);
  h.assert.equal(s.timeScale, 0);
  h.assert.equal(s.texts.PauseHint, 'Press back to play on', 'the page names its own back key');
  h.assert.match(page.url(), /seed=73/);
  await h.run(page, 'shoot 0', 'settle');
  h.assert.deepEqual(page.errors, []);
  await context.close();
});
