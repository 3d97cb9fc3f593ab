// The page's score client: with scoreServer in config.json the main menu asks the server for
// today's best with fetch and lists it; the names come back as the game's own text, and
// nothing of the answer reaches the document.
'use strict';
const {test} = require('node:test');
const h = require('./helpers');

const env = h.useSiteAndBrowser();
const server = 'https://scores.example.test';

test("the menu's Today's best comes by fetch and its hostile names stay text", async () => {
  const {context, page} = await h.phonePage(env.browser, {serviceWorkers: 'block'});
  await page.route('**/config.json', (r) => r.fulfill({contentType: 'application/json',
                                                       body: JSON.stringify({scoreServer: server})}));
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

test('a score server that cannot be reached leaves the menu playing without a list', async () => {
  const {context, page} = await h.phonePage(env.browser, {serviceWorkers: 'block'});
  await page.route('**/config.json', (r) => r.fulfill({contentType: 'application/json',
                                                       body: JSON.stringify({scoreServer: server})}));
  let asked = 0;
  await page.route(`${server}/**`, (r) => {
    asked++;
    r.abort('internetdisconnected');
  });
  await h.openGame(page, `${env.server.url}?seed=5&store=memory`);
  for (let i = 0; i < 400 && asked === 0; i++) await page.waitForTimeout(25);
  await h.nextFrames(page, 10);
  const state = await page.evaluate(() => window.tumbleplink.state());
  h.assert.equal(asked, 1);
  h.assert.deepEqual(state.scoreServer.top, []);
  h.assert.equal(state.texts.TodaysBestName1, undefined);
  // The browser's own line for the failed load is all the console says.
  h.assert.deepEqual(page.errors.filter((e) => !e.includes('ERR_INTERNET_DISCONNECTED')), []);
  await context.close();
});
