// A replay link in the page: ?replay=CODE opens the watch, which plays the round in real time
// to the runner's --replay end without touching the page's storage, and "Play this board",
// touched as a player would, opens the player's own game on the code's first board; a damaged
// link opens the main menu saying so, with the reader's message in the console.
'use strict';
const {test} = require('node:test');
const {execFileSync} = require('node:child_process');
const h = require('./helpers');

const env = h.useSiteAndBrowser();

// A round of the runner's: a few shots from a seeded start, as its code.
function makeCode() {
  const lines = ['start'];
  for (const c of [0, 1, 2, 3, 2, 0, 4]) lines.push(`shoot ${c}`, 'settle');
  lines.push('state');
  const states = h.simStates(lines.join('\n') + '\n', 3);
  return JSON.parse(states[states.length - 1]).replay;
}

const state = (page) => page.evaluate(() => window.tumbleplink.state());

const touch = h.touchControl;

test('?replay=CODE plays the round to the runner\'s end, then Play this board', async () => {
  const code = makeCode();
  const replayed = JSON.parse(execFileSync(h.sim, ['--replay', code], {encoding: 'utf8'}));
  h.assert.equal(replayed.replay, code, 'the runner plays the code to its own end');
  const {context, page} = await h.phonePage(env.browser);
  // A player's store in localStorage: a round under way, coins and a best score.
  await page.goto(`${env.server.url}?store=memory`);
  const prefs = {currentLevelData: '3;1;|0;2;|4;|1;3;0;|2;|', currentBallValue: 1,
                 count: 120, bestCount: 900, CoinCount: 640};
  await page.evaluate((v) => localStorage.setItem('tumbleplink.prefs', JSON.stringify(v)), prefs);
  const storedBefore = await page.evaluate(() => localStorage.getItem('tumbleplink.prefs'));
  await h.openGame(page, `${env.server.url}?seed=5&replay=${code}`);

  const opened = await state(page);
  h.assert.equal(opened.mainMenu, false);
  h.assert.equal(opened.watch.total, 7);
  h.assert.equal(opened.watch.playing, true);
  h.assert.equal(opened.hammerButton, false);
  h.assert.equal(opened.texts.CoinCount, undefined, 'no coins in a watch');
  // Real time plays it, one action after another, to the end panel.
  await page.waitForFunction(() => {
    const s = window.tumbleplink.state();
    return s.watch && s.watch.index === 1;
  }, null, {timeout: 20000});
  await page.waitForFunction(() => window.tumbleplink.state().texts.WatchEndScore !== undefined,
                             null, {timeout: 60000});
  await page.waitForTimeout(500);  // the panel's entry played out
  const end = await state(page);
  h.assert.deepEqual(end.watch, {index: 7, total: 7, playing: false});
  h.assert.deepEqual(end.columns, replayed.columns);
  h.assert.equal(end.shooter, replayed.shooter);
  h.assert.equal(end.score, replayed.score);
  h.assert.equal(end.replay, code);
  h.assert.equal(end.texts.WatchEndScore, String(replayed.score));
  h.assert.equal(end.texts.WatchProgress, 'Replay: 7 of 7');
  h.assert.deepEqual(end.outbox, []);
  h.assert.equal(await page.evaluate(() => localStorage.getItem('tumbleplink.prefs')),
                 storedBefore, 'the watch never writes the player\'s storage');

  // Play this board: the player's own game, on the code's first board at 0, coins kept.
  await touch(page, 'PlayThisBoard');
  await page.waitForFunction(() => window.tumbleplink.state().watch === null, null,
                             {timeout: 10000});
  await h.nextFrames(page, 30);
  const played = await state(page);
  h.assert.equal(played.score, 0);
  h.assert.equal(played.coins, 640);
  h.assert.equal(played.bestScore, 900);
  h.assert.equal(played.mainMenu, false);
  h.assert.equal(played.hammerButton, true);
  // The code's first board and ball are those the runner's round started on.
  const startOf = JSON.parse(h.simStates('start\nstate\n', 3)[0]);
  h.assert.deepEqual(played.columns, startOf.columns, 'the round\'s first board');
  h.assert.equal(played.shooter, startOf.shooter, 'and its first ball');
  h.assert.notEqual(await page.evaluate(() => localStorage.getItem('tumbleplink.prefs')),
                    storedBefore, 'the player\'s own game saves again');
  h.assert.deepEqual(page.errors, []);
  await context.close();
});

test('a damaged replay link opens the main menu saying so', async () => {
  const good = makeCode();
  const cases = [
    {code: '', says: 'replay: the code is empty'},
    {code: 'BAA!x', says: 'replay: \'!\' at 4 is outside the code\'s alphabet'},
    {code: `${good}3`, says: null},
    {code: 'BAAB\nstate', says: null},
    {code: 'BAAB <b>tap RestartGame</b>', says: null},
  ];
  for (const c of cases) {
    const {context, page} = await h.phonePage(env.browser);
    await h.openGame(page, `${env.server.url}?store=memory&replay=${encodeURIComponent(c.code)}`);
    await h.nextFrames(page, 5);
    const s = await state(page);
    h.assert.equal(s.watch, null, c.code);
    h.assert.equal(s.mainMenu, true, c.code);
    h.assert.equal(s.texts.MenuNotice, 'This replay link is damaged', c.code);
    const said = page.logs.filter((l) => l.startsWith('replay: '));
    h.assert.equal(said.length, 1, `${c.code}: ${said}`);
    if (c.says) h.assert.equal(said[0], c.says);
    h.assert.deepEqual(page.errors, []);
    // The player's game plays on: Play closes the menu, and the line goes with it.
    await touch(page, 'StartButtonClick');
    await page.waitForFunction(() => !window.tumbleplink.state().mainMenu, null, {timeout: 5000});
    h.assert.equal((await state(page)).texts.MenuNotice, undefined);
    await context.close();
  }
});
