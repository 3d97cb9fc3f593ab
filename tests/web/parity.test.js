// The rules core is one: the same script gives byte-identical state lines in the page and in
// tumbleplink-sim, over a set of seeded random games (shots, hammer strikes, restarts, the
// loss panel's buttons), and a bad line gives the runner's own error text without throwing.
'use strict';
const {test} = require('node:test');
const h = require('./helpers');

const env = h.useSiteAndBrowser();

// A random game's lines after the page's first game: shots, now and then the hammer, a
// restart or the loss panel's buttons (an error of the page and of the runner alike when
// the control is not shown, so only lines that run are kept, judged by the page).
function randomLines(seed, count) {
  const next = h.generator(seed);
  const lines = [];
  for (let i = 0; i < count; ++i) {
    const r = next(20);
    if (r < 13) lines.push(`shoot ${next(5)}`, 'settle');
    else if (r < 15) lines.push('tap PowerUpSelect', `ball ${next(5)} ${next(3)}`, 'settle');
    else if (r < 16) lines.push('tap RestartGame', 'settle');
    else if (r < 17) lines.push(`press ${(next(60) - 30) / 10} -4`, `drag ${(next(60) - 30) / 10} -3`, 'release', 'settle');
    else if (r < 18) lines.push(next(2) ? 'tap ByContinue' : 'tap LooseGame', 'settle');
    else lines.push('state');
  }
  lines.push('settle', 'state');
  return lines;
}

// What the games went through, over all seeds: the set must reach the rules' corners.
const seen = {strike: 0, lossPanelPress: 0};

for (const seed of [1, 2, 3, 4, 5, 6]) {
  test(`seed ${seed}: page and runner print the same state lines`, async () => {
    const {context, page} = await h.phonePage(env.browser);
    await h.openGame(page, `${env.server.url}?seed=${seed}&store=memory`);
    // The page's first game ran on the clock; a reload starts a game that only the script
    // steps, as the runner's does after the same start and reload.
    const script = ['reload'];
    const states = [];
    const rejected = [];
    for (const line of ['reload', ...randomLines(seed * 7919, 70)]) {
      if (line === 'state') {  // the hook's state() is the runner's state line, events and all
        script.push(line);
        states.push(await page.evaluate(() => window.tumbleplink.stateJson()));
        continue;
      }
      const error = await page.evaluate((l) => window.tumbleplink.run(l), line);
      if (error !== '') {  // a control that is not shown now: the runner would stop there
        h.assert.match(line, /^(tap|ball) /, `only a press can be refused: ${line}: ${error}`);
        rejected.push(`${line}: ${error}`);
        continue;
      }
      if (line !== 'reload') script.push(line);
      if (line.startsWith('ball')) ++seen.strike;
      // The loss panel's buttons take a press only while it is shown: a loss happened.
      if (line === 'tap ByContinue' || line === 'tap LooseGame') ++seen.lossPanelPress;
    }
    const sim = h.simStates(['start', ...script].join('\n') + '\n', seed);
    h.assert.ok(states.length >= 2);
    h.assert.equal(sim.length, states.length);
    for (let i = 0; i < states.length; ++i)
      h.assert.equal(states[i], sim[i], `state line ${i + 1}; lines the page refused: ${rejected.join('; ')}`);
    h.assert.deepEqual(page.errors, []);
    await context.close();
  });
}

// A saved game one shot from the end (every column full, no bottom ball matches the 4 at
// the shooter) read from localStorage by the page and from pref lines by the runner.
const fullBoard = '5;6;5;6;5;0;|5;6;5;6;5;1;|5;6;5;6;5;2;|5;6;5;6;5;3;|5;6;5;6;5;0;|';
for (const [seed, press] of [[31, 'tap ByContinue'], [32, 'tap LooseGame']]) {
  test(`seed ${seed}: a saved lost game, then ${press}, the same in page and runner`, async () => {
    const {context, page} = await h.phonePage(env.browser);
    const saved = {CoinCount: 300, bestValue: 64, count: 900, currentLevelData: fullBoard,
                   currentBallValue: 4};
    await page.goto(`${env.server.url}?store=memory`);
    await page.evaluate((v) => localStorage.setItem('tumbleplink.prefs', JSON.stringify(v)), saved);
    await h.openGame(page, `${env.server.url}?seed=${seed}`);
    const lines = ['settle', 'state', press, 'settle', 'state', ...randomLines(seed, 30)];
    const script = [];
    const rejected = [];
    const states = [];
    for (const line of ['reload', ...lines]) {
      if (line === 'state') {
        script.push(line);
        states.push(await page.evaluate(() => window.tumbleplink.stateJson()));
        continue;
      }
      const error = await page.evaluate((l) => window.tumbleplink.run(l), line);
      if (error !== '') {  // a control that is not shown now: the runner would stop there
        h.assert.match(line, /^(tap|ball) /, `only a press can be refused: ${line}: ${error}`);
        rejected.push(`${line}: ${error}`);
        continue;
      }
      if (line !== 'reload') script.push(line);
      if (line === press) ++seen.lossPanelPress;
    }
    h.assert.equal(JSON.parse(states[0]).lossPanel.shown, true);
    const prefs = Object.entries(saved).map(([k, v]) =>
        `pref ${k} ${typeof v === 'string' ? JSON.stringify(v) : v}`);
    const sim = h.simStates([...prefs, 'start', 'reload', ...script].join('\n') + '\n', seed);
    h.assert.equal(sim.length, states.length);
    for (let i = 0; i < states.length; ++i)
      h.assert.equal(states[i], sim[i], `state line ${i + 1}; lines the page refused: ${rejected.join('; ')}`);
    h.assert.deepEqual(page.errors, []);
    await context.close();
  });
}

test('the seeded games reached hammer strikes, the loss panel and its buttons', () => {
  h.assert.ok(seen.strike > 0, 'a hammer strike');
  h.assert.ok(seen.lossPanelPress > 0, 'a loss, and a press on its panel');
});

test('a bad line answers the runner\'s error text and the game goes on', async () => {
  const {context, page} = await h.phonePage(env.browser);
  await h.openGame(page, `${env.server.url}?seed=9&store=memory`);
  const cases = [
    ['fly 3', 'unknown command: fly'],
    ['shoot 9', 'shoot takes a column from 0 to 4'],
    ['shoot', 'shoot takes 1 argument'],
    ['start', 'the game has already started'],
    ['pref count 5', 'pref must come before start'],
    ['tap NoSuchHandler', 'no control bound to NoSuchHandler is shown'],
    ['step -1', 'step takes seconds from 0 to 3600'],
  ];
  for (const [line, error] of cases)
    h.assert.equal(await page.evaluate((l) => window.tumbleplink.run(l), line), error, line);
  const [simError] = (() => {
    try {
      h.simStates('start\nfly 3\n', 9);
      return ['no error'];
    } catch (e) {
      return [String(e.stderr).trim()];
    }
  })();
  h.assert.equal(simError, 'line 2: unknown command: fly');
  await h.run(page, 'shoot 2', 'settle');
  // The table of commands, each with its help line (features to come add their own).
  const commands = await page.evaluate(() => window.tumbleplink.commands());
  for (const verb of ['random', 'pref', 'start', 'reload', 'press', 'drag', 'release', 'shoot',
                      'tap', 'ball', 'step', 'settle', 'state'])
    h.assert.ok(commands.some((c) => c.verb === verb && c.help.length > 0), verb);
  h.assert.deepEqual(page.errors, []);
  await context.close();
});
