// The page's sound and haptics: nothing sounds before the player's first touch (browsers
// allow none), the first touch starts the music as a 36 s loop, a shot sounds its effects
// as separate sources and its landing asks navigator.vibrate for the light pulse; with sound
// switched off no effect starts, and a browser without Web Audio plays on silent.
'use strict';
const {test} = require('node:test');
const h = require('./helpers');

const env = h.useSiteAndBrowser();

// Records every buffer source started (its length and looping) and every vibration asked.
function listen() {
  window.heard = [];
  window.felt = [];
  window.contexts = [];
  const AC = window.AudioContext;
  window.AudioContext = function() {
    const c = new AC();
    window.contexts.push(c);
    const make = c.createBufferSource.bind(c);
    c.createBufferSource = function() {
      const s = make();
      const start = s.start.bind(s);
      s.start = function(...args) {
        window.heard.push({seconds: Math.round(s.buffer.duration * 1000) / 1000, loop: s.loop});
        return start(...args);
      };
      return s;
    };
    return c;
  };
  navigator.vibrate = function(p) {
    window.felt.push(p);
    return true;
  };
}

const heard = (page) => page.evaluate(() => window.heard);

test('silent until the first touch, then the music loops; a shot sounds and is felt', async () => {
  const {context, page} = await h.phonePage(env.browser);
  await page.addInitScript(listen);
  await h.openGame(page, env.server.url + '?store=memory&seed=3');
  await h.nextFrames(page, 10);
  // Before a touch the page sounds only where the browser lets it: a phone's browser holds
  // the context suspended, and nothing is heard; the test's browser may let it run, and then
  // the music (and nothing else) may start at once.
  const states = await page.evaluate(() => window.contexts.map((c) => c.state));
  h.assert.equal(states.length, 1);
  if (states[0] === 'suspended') h.assert.deepEqual(await heard(page), []);
  h.assert.ok((await heard(page)).every((s) => s.loop && s.seconds === 36));

  await page.touchscreen.tap(20, 400);
  // The clips are made on the first touch: a loaded machine takes longer than a frame or two.
  await page.waitForFunction(() => window.heard.length > 0, null, {timeout: 20000});
  h.assert.deepEqual(await heard(page), [{seconds: 36, loop: true}]);

  await h.closeMenu(page);
  await h.run(page, 'shoot 2', 'settle');
  await h.nextFrames(page, 5);
  const after = (await heard(page)).slice(1);
  // The start button's click, the shot and its landing, each a source of its own.
  h.assert.ok(after.length >= 3, JSON.stringify(after));
  h.assert.ok(after.every((s) => !s.loop && s.seconds < 2), JSON.stringify(after));
  h.assert.deepEqual(await page.evaluate(() => window.felt), [[10]]);
  h.assert.deepEqual(page.errors, []);
  await context.close();
});

test('sound and vibration stored off: the music plays, no effect starts, nothing is felt', async () => {
  const {context, page} = await h.phonePage(env.browser);
  await page.addInitScript(listen);
  await page.addInitScript(() => {
    // The store the page keeps, set before the game reads it.
    localStorage.setItem('tumbleplink.prefs', JSON.stringify({soundParam: 0, vibroParam: 0}));
  });
  await h.openGame(page, env.server.url + '?seed=3');
  await page.touchscreen.tap(20, 400);
  await page.waitForFunction(() => window.heard.length > 0, null, {timeout: 20000});
  await h.closeMenu(page);
  await h.run(page, 'shoot 2', 'settle');
  await h.nextFrames(page, 5);
  const state = JSON.parse(await page.evaluate(() => window.tumbleplink.stateJson()));
  h.assert.equal(state.prefs.soundParam, 0);
  h.assert.equal(state.prefs.vibroParam, 0);
  h.assert.deepEqual(await heard(page), [{seconds: 36, loop: true}]);
  h.assert.deepEqual(await page.evaluate(() => window.felt), []);
  h.assert.deepEqual(page.errors, []);
  await context.close();
});

test('a browser without Web Audio plays on, silent, with one line', async () => {
  const {context, page} = await h.phonePage(env.browser);
  await page.addInitScript(() => {
    delete window.AudioContext;
    delete window.webkitAudioContext;
  });
  await h.openGame(page, env.server.url + '?store=memory&seed=3');
  await page.touchscreen.tap(20, 400);
  await h.closeMenu(page);
  await h.run(page, 'shoot 2', 'settle');
  const lines = page.logs.filter((l) => l.startsWith('audio:'));
  h.assert.equal(lines.length, 1, JSON.stringify(lines));
  h.assert.deepEqual(page.errors, []);
  await context.close();
});
