// The daily board in the page: the same date's round with the same presses prints the same
// state lines, byte for byte, in two pages and in tumbleplink-sim;
// the main menu's Daily opens the day the page's clock is on; a finished round shows its
// result panel and "Play again" deals the same board.
'use strict';
const {test} = require('node:test');
const h = require('./helpers');

const env = h.useSiteAndBrowser();

// A round played to its end and one more attempt, with the state after every tenth shot.
function dailyLines() {
  const lines = ['daily 2026-06-01', 'settle', 'state'];
  for (let i = 0; i < 150; ++i) {
    lines.push(`shoot ${(i * 7 + Math.floor(i / 5)) % 5}`, 'settle');
    if (i % 10 === 9) lines.push('state');
  }
  lines.push('state', 'tap DailyPlayAgain', 'settle', 'state', 'shoot 1', 'settle', 'shoot 3',
             'settle', 'state');
  return lines;
}

async function pageStates(seed, lines) {
  const {context, page} = await h.phonePage(env.browser);
  await h.openGame(page, `${env.server.url}?seed=${seed}&store=memory`);
  // The page's first game ran on the clock; a reload starts one that only the script steps.
  await h.run(page, 'reload');
  const states = [];
  for (const line of lines) {
    if (line === 'state') states.push(await page.evaluate(() => window.tumbleplink.stateJson()));
    else await h.run(page, line);
  }
  h.assert.deepEqual(page.errors, []);
  await context.close();
  return states;
}

test('the same date and presses give the same state lines in two pages and the runner', async () => {
  const lines = dailyLines();
  // One seed for all three: the page's first game lays out an endless board from it, which
  // the state's prefs show. The daily board draws nothing from it (tests/daily_test.cpp
  // plays it on other seeds).
  const a = await pageStates(11, lines);
  const b = await pageStates(11, lines);
  const sim = h.simStates(['start', 'reload', ...lines].join('\n') + '\n', 11);
  h.assert.equal(a.length, lines.filter((l) => l === 'state').length);
  const ended = JSON.parse(a[a.length - 3]);
  h.assert.equal(ended.dailyPanel, true, 'the round ended with its result panel');
  h.assert.equal(ended.daily.date, '2026-06-01');
  h.assert.equal(JSON.parse(a[a.length - 2]).daily.attempt, 2, 'Play again is the second attempt');
  h.assert.deepEqual(JSON.parse(a[a.length - 2]).columns, JSON.parse(a[0]).columns,
                     'the same first row');
  for (let i = 0; i < a.length; ++i) {
    h.assert.equal(a[i], b[i], `state line ${i + 1}: page against page`);
    h.assert.equal(a[i], sim[i], `state line ${i + 1}: page against runner`);
  }
});

test('the main menu opens Daily for the day of the page\'s clock, and Play goes back', async () => {
  const {context, page} = await h.phonePage(env.browser);
  await h.openGame(page, `${env.server.url}?seed=3&store=memory`);
  await h.run(page, 'reload', 'tap HomeButtonClick', 'tap DailyButtonClick', 'settle');
  let state = await page.evaluate(() => window.tumbleplink.state());
  // While script lines step the game, the page's clock is the runner's: 2026-06-01.
  h.assert.equal(state.daily.date, '2026-06-01');
  h.assert.equal(state.hammerButton, false);
  h.assert.equal('CoinCount' in state.texts, false, 'no coins shown');
  await h.run(page, 'tap HomeButtonClick', 'tap StartButtonClick', 'settle');
  state = await page.evaluate(() => window.tumbleplink.state());
  h.assert.equal(state.daily, null);
  h.assert.equal('CoinCount' in state.texts, true);
  h.assert.deepEqual(page.errors, []);
  await context.close();
});
