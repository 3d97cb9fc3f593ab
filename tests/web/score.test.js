// The page's score client: with scoreServer in config.json the main menu's Today's best asks
// the server for the day's top list with fetch and lists it; the names come back as the
// game's own text, and nothing of the answer reaches the document. The first finished daily
// round asks for the player's name, typed at the keyboard into a text input that lies over
// the field the game draws, and the round goes with it.
'use strict';
const {test} = require('node:test');
const h = require('./helpers');

const env = h.useSiteAndBrowser();
const server = 'https://scores.example.test';

// A phone's page whose config.json names the stubbed server (no service worker between).
async function pageOnServer() {
  const {context, page} = await h.phonePage(env.browser, {serviceWorkers: 'block'});
  await page.route('**/config.json', (r) => r.fulfill({contentType: 'application/json',
                                                       body: JSON.stringify({scoreServer: server})}));
  return {context, page};
}

test("the menu's Today's best comes by fetch and its hostile names stay text", async () => {
  const {context, page} = await pageOnServer();
  const asked = [];
  await page.route(`${server}/**`, (r) => {
    const url = new URL(r.request().url());
    asked.push(`${r.request().method()} ${url.pathname}${url.search}`);
    const date = url.pathname.split('/')[3];
    r.fulfill({status: 200, contentType: 'application/json',
               headers: {'Access-Control-Allow-Origin': '*'},
               body: JSON.stringify({date, total: 2, entries: [
                 {rank: 1, name: '<img src=x onerror="window.pwned=1">', score: 980, replay: 'BB'},
                 {rank: 2, name: 'A\u0000B\u001b<b>C</b>', score: 5, replay: 'CC'}]})});
  });
  await h.openGame(page, `${env.server.url}?seed=5&store=memory`);
  h.assert.equal(asked.length, 0, 'nothing is asked for before the panel opens');
  await h.touchControl(page, 'TodaysBestOpen');
  await page.waitForFunction(() => {
    const s = window.tumbleplink.state();
    return s.scoreServer && s.scoreServer.top.length === 2;
  });
  const state = await page.evaluate(() => window.tumbleplink.state());
  h.assert.equal(asked.length, 1);
  h.assert.match(asked[0], /^GET \/v1\/daily\/\d{4}-\d\d-\d\d\/top\?limit=10$/);
  h.assert.equal(state.texts.TodaysBestName1, '<img src=x onerr');
  h.assert.equal(state.texts.TodaysBestName2, 'AB<b>C</b>');
  h.assert.equal(state.texts.TodaysBestScore1, '980');
  h.assert.equal(await page.evaluate(() => document.querySelectorAll('img, b').length), 0);
  h.assert.equal(await page.evaluate(() => window.pwned), undefined);
  h.assert.deepEqual(page.errors, []);
  await context.close();
});

test("a round of Today's best touched in real time opens its watch, and Play this board leaves it", async () => {
  // A round of the runner's: a few shots from a seeded start, as its code.
  const lines = ['start'];
  for (const c of [0, 1, 2, 3]) lines.push(`shoot ${c}`, 'settle');
  lines.push('state');
  const states = h.simStates(lines.join('\n') + '\n', 3);
  const code = JSON.parse(states[states.length - 1]).replay;
  const {context, page} = await pageOnServer();
  await page.route(`${server}/**`, (r) => {
    const date = new URL(r.request().url()).pathname.split('/')[3];
    r.fulfill({status: 200, contentType: 'application/json',
               headers: {'Access-Control-Allow-Origin': '*'},
               body: JSON.stringify({date, total: 1, entries: [
                 {rank: 1, name: 'Ann', score: 40, replay: code}]})});
  });
  await h.openGame(page, `${env.server.url}?seed=5&store=memory`);
  // Touches alone, real time stepping the game: no script line.
  await h.touchControl(page, 'TodaysBestOpen');
  await page.waitForFunction(() => window.tumbleplink.controls().some(
      (c) => c.handler === 'TodaysBestWatch1' && c.pressable));
  await page.waitForTimeout(500);  // the panel's entry played out
  await h.touchControl(page, 'TodaysBestWatch1');
  await page.waitForFunction(() => window.tumbleplink.state().watch !== null, null, {timeout: 10000});
  const watching = await page.evaluate(() => window.tumbleplink.state());
  h.assert.equal(watching.watch.total, 4);
  h.assert.equal(watching.mainMenu, false);
  await page.waitForFunction(() => window.tumbleplink.controls().some(
      (c) => c.handler === 'PlayThisBoard' && c.pressable), null, {timeout: 60000});
  await page.waitForTimeout(500);
  await h.touchControl(page, 'PlayThisBoard');
  await page.waitForFunction(() => window.tumbleplink.state().watch === null, null, {timeout: 10000});
  const playing = await page.evaluate(() => window.tumbleplink.state());
  h.assert.equal(playing.mainMenu, false);
  h.assert.equal(playing.score, 0, 'a new round on the code\'s first board');
  h.assert.deepEqual(page.errors, []);
  await context.close();
});

test('a score server that cannot be reached leaves the menu playing without a list', async () => {
  const {context, page} = await pageOnServer();
  let asked = 0;
  await page.route(`${server}/**`, (r) => {
    asked++;
    r.abort('internetdisconnected');
  });
  await h.openGame(page, `${env.server.url}?seed=5&store=memory`);
  await h.touchControl(page, 'TodaysBestOpen');
  for (let i = 0; i < 400 && asked === 0; i++) await page.waitForTimeout(25);
  await page.waitForFunction(
      () => window.tumbleplink.state().texts.TodaysBestStatus === 'Could not reach the daily board');
  const state = await page.evaluate(() => window.tumbleplink.state());
  h.assert.equal(asked, 1);
  h.assert.deepEqual(state.scoreServer.top, []);
  h.assert.equal(state.texts.TodaysBestName1, undefined);
  // The browser's own line for the failed load is all the console says.
  h.assert.deepEqual(page.errors.filter((e) => !e.includes('ERR_INTERNET_DISCONNECTED')), []);
  await context.close();
});

test('the first daily round asks for the name, typed into the field, and goes with it', async () => {
  const {context, page} = await pageOnServer();
  const posted = [];
  await page.route(`${server}/**`, (r) => {
    const headers = {'Access-Control-Allow-Origin': '*', 'Access-Control-Allow-Headers': '*'};
    if (r.request().method() === 'OPTIONS') return r.fulfill({status: 204, headers});
    if (r.request().method() === 'POST') posted.push(JSON.parse(r.request().postData()));
    r.fulfill({status: 200, contentType: 'application/json', headers,
               body: JSON.stringify({date: '2026-06-01', score: 1, rank: 1, total: 1, best: 1})});
  });
  await h.openGame(page, `${env.server.url}?seed=5&store=memory`);
  // The round to its end through script lines, then the page's own clock again.
  await h.run(page, 'reload');
  await h.run(page, 'daily 2026-06-01');
  await h.run(page, 'settle');
  for (let i = 0; i < 300; ++i) {
    const s = await page.evaluate(() => window.tumbleplink.state());
    if (s.dailyPanel) break;
    await h.run(page, `shoot ${(i * 7 + Math.floor(i / 5)) % 5}`);
    await h.run(page, 'settle');
  }
  await page.evaluate(() => window.tumbleplink.resume());
  await page.waitForFunction(() => window.tumbleplink.state().texts.NameFieldText !== undefined);
  const asked = await page.evaluate(() => window.tumbleplink.state());
  h.assert.equal(asked.dailyPanel, true);
  h.assert.match(asked.texts.NameFieldText, /^Player\d{4}$/);
  h.assert.equal(asked.texts.DailyRank, 'Not sent yet');
  h.assert.deepEqual(posted, [], 'nothing is sent before the name is given');

  // The page's input lies over the field the game draws (760 of the view's 1080 wide, in
  // its middle), and takes the keys: touched, emptied and typed into, Enter gives the name.
  const layout = await page.evaluate(() => window.tumbleplink.layout());
  const box = await page.locator('#tp-text-field').boundingBox();
  h.assert.ok(box, 'the text input is shown');
  const play = {x: layout.play.x / layout.dpr, w: layout.play.w / layout.dpr};
  h.assert.ok(Math.abs(box.width - play.w * 760 / 1080) < 2, `the input is ${box.width} wide`);
  h.assert.ok(Math.abs(box.x + box.width / 2 - (play.x + play.w / 2)) < 2, 'centred');
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
  h.assert.equal(await page.evaluate(() => document.activeElement.id), 'tp-text-field');
  // The offered name erased as a player would, the caret standing at its end.
  for (let i = 0; i < 10; ++i) await page.keyboard.press('Backspace');
  await page.waitForFunction(() => window.tumbleplink.state().texts.NameFieldText === '');
  await page.keyboard.type('<b>Ann</b> Lee!');
  await page.waitForFunction(() => window.tumbleplink.state().texts.NameFieldText === 'bAnnb Lee');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.tumbleplink.state().texts.DailyRank === '1st of 1 today');
  const after = await page.evaluate(() => window.tumbleplink.state());
  h.assert.equal(after.scoreServer.name, 'bAnnb Lee');
  h.assert.equal(posted.length, 1);
  h.assert.equal(posted[0].name, 'bAnnb Lee');
  h.assert.equal(after.textField, null);
  h.assert.equal(await page.locator('#tp-text-field').isVisible(), false, 'the input goes with the panel');
  h.assert.equal(await page.evaluate(() => document.querySelectorAll('b').length), 0);
  h.assert.deepEqual(page.errors, []);
  await context.close();
});
