// Replay codes in the page: the codes of 20 random rounds of the runner (shots, hammer
// strikes, continues), each played in the page by the `replay CODE` command through its hook,
// come to the very columns, shooter and score that `tumbleplink-sim --replay` gives; a bad
// code answers the runner's own error and changes nothing.
'use strict';
const {test} = require('node:test');
const {execFileSync} = require('node:child_process');
const h = require('./helpers');

const env = h.useSiteAndBrowser();

// Three full columns, two of four balls; nothing merges.
const crowded = '5;6;5;6;|6;5;6;5;6;1;|5;6;5;6;5;2;|6;5;6;5;6;3;|5;6;5;6;|';

// A random round's lines: a player with hammers and coins to spare, shots, strikes and
// continues (a continue or a strike when its control is not shown is left out by playRound).
function roundLines(seed) {
  const next = h.generator(seed);
  const lines = ['pref bestCount 100', 'pref HummerCount 50', 'pref CoinCount 100000'];
  // Every other round goes on from a crowded board (stored without a code), soon lost.
  if (seed % 2 === 0) lines.push(`pref currentLevelData "${crowded}"`, `pref currentBallValue ${next(5)}`);
  lines.push('start');
  const actions = 30 + next(60);
  for (let i = 0; i < actions; ++i) {
    const r = next(20);
    if (r < 16) lines.push(`shoot ${next(5)}`, 'settle');
    else if (r < 18) lines.push('tap PowerUpSelect', `ball ${next(5)} ${next(4)}`, 'settle');
    else lines.push('tap ByContinue', 'settle');
  }
  lines.push('settle', 'state');
  return lines;
}

// Plays the round in the runner, leaving out each line it refuses (a press on a control not
// shown at that moment, a ball that is not there), until it runs through; its lines and its
// last state.
function playRound(seed) {
  const lines = roundLines(seed);
  for (let tries = 0; tries < 400; ++tries) {
    try {
      const states = h.simStates(lines.join('\n') + '\n', seed);
      return {lines, state: JSON.parse(states[states.length - 1])};
    } catch (e) {
      const m = /^line (\d+): /m.exec(String(e.stderr));
      if (!m) throw e;
      const refused = lines[Number(m[1]) - 1];
      h.assert.match(refused, /^(tap|ball) /, `only a press can be refused: ${e.stderr}`);
      lines.splice(Number(m[1]) - 1, 1);
    }
  }
  throw new Error(`seed ${seed}: the round kept being refused`);
}

// The board a state line shows.
function boardOf(state) {
  return {columns: state.columns, shooter: state.shooter, score: state.score, replay: state.replay};
}

test('20 codes of random rounds play in the page to the runner\'s board', async () => {
  const rounds = [];
  for (let seed = 1; seed <= 20; ++seed) rounds.push(playRound(seed));
  const codes = rounds.map((r) => r.state.replay);
  for (const code of codes) h.assert.match(code, /^[A-Za-z0-9_-]+$/);
  h.assert.equal(new Set(codes).size, 20, 'every round has a code of its own');
  // The rounds between them struck with the hammer and bought continues.
  const kept = rounds.flatMap((r) => r.lines);
  h.assert.ok(kept.filter((l) => l.startsWith('ball ')).length > 10, 'hammer strikes');
  h.assert.ok(kept.includes('tap ByContinue'), 'a continue');

  const {context, page} = await h.phonePage(env.browser);
  await h.openGame(page, `${env.server.url}?seed=3&store=memory`);
  await h.run(page, 'reload');
  for (const [i, code] of codes.entries()) {
    const sim = JSON.parse(execFileSync(h.sim, ['--replay', code], {encoding: 'utf8'}));
    h.assert.deepEqual(boardOf(sim), boardOf(rounds[i].state), `the runner's watch of round ${i + 1}`);
    await h.run(page, `replay ${code}`);
    const shown = await page.evaluate(() => window.tumbleplink.state());
    h.assert.deepEqual(boardOf(shown), boardOf(sim), `round ${i + 1}: ${code}`);
  }
  h.assert.deepEqual(page.errors, []);
  await context.close();
});

test('a bad code answers the runner\'s error and leaves the board as it was', async () => {
  const {context, page} = await h.phonePage(env.browser);
  await h.openGame(page, `${env.server.url}?seed=4&store=memory`);
  await h.run(page, 'reload', 'replay BAABDBBBEABCBHZP');
  const before = await page.evaluate(() => window.tumbleplink.state());
  h.assert.deepEqual(before.columns, [[], [2], [4], [3], []]);
  h.assert.equal(before.score, 24);
  const cases = [
    ['replay BAABDBBBEABCBH4', 'replay: action 2: \'4\' is no action'],
    ['replay CAABDBBBEABCB', 'replay: version 2 is not one this game reads'],
    ['replay BAA<b>', 'replay: \'<\' at 4 is outside the code\'s alphabet'],
    ['replay BAABDBBBEABCBr', 'replay: action 1: no ball to strike at column 3, row 0'],
  ];
  for (const [line, error] of cases) {
    h.assert.equal(await page.evaluate((l) => window.tumbleplink.run(l), line), error, line);
    const after = await page.evaluate(() => window.tumbleplink.state());
    h.assert.deepEqual(boardOf(after), boardOf(before), line);
  }
  h.assert.deepEqual(page.errors, []);
  await context.close();
});
