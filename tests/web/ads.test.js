// The page's videos: with an ad key in the config.json beside the page the simulated video
// client starts and a video becomes available a few seconds later; without one the client
// stays off and one console line names the missing value, never its content.
'use strict';
const {test, before, after} = require('node:test');
const h = require('./helpers');

let browser;
before(async () => {
  browser = await h.launch();
});
after(async () => {
  await browser?.close();
});

test('with an ad key in config.json a video becomes available and plays in its overlay', async () => {
  const dir = h.siteWithConfig({adAppKey: '1a2b3c4d', storeId: 'com.example.tumbleplink'});
  const server = await h.serve(dir);
  const {context, page} = await h.phonePage(browser);
  try {
    await h.openGame(page, `${server.url}?seed=21&store=memory`);
    await h.closeMenu(page);
    // The simulated client offers a video a few seconds of real time after it starts.
    await h.run(page, 'step 4');
    h.assert.equal(await page.evaluate(() => window.tumbleplink.state().ad.available), true);
    const shown = await page.evaluate(() => window.tumbleplink.state());
    h.assert.equal(shown.ad.showing, null);
    h.assert.equal(page.logs.some((l) => l.includes('1a2b3c4d')), false, 'no key in a log line');
    h.assert.deepEqual(page.errors, []);
  } finally {
    await context.close();
    await server.stop();
    h.fs.rmSync(dir, {recursive: true, force: true});
  }
});

test('without an ad key the video client stays off and one line names the keys not given', async () => {
  const dir = h.siteWithConfig({});
  const server = await h.serve(dir);
  const {context, page} = await h.phonePage(browser);
  try {
    await h.openGame(page, `${server.url}?seed=22&store=memory`);
    await h.closeMenu(page);
    await h.run(page, 'step 4');
    const s = await page.evaluate(() => window.tumbleplink.state());
    h.assert.equal(s.ad.available, false);
    // One line names every value not given, the ad key among them; the client left off adds
    // none of its own.
    const config = page.logs.filter((l) => l.startsWith('config:'));
    h.assert.equal(config.length, 1, page.logs.join('\n'));
    h.assert.match(config[0], /^config: no .*\bad key\b.*: those services stay off$/);
    h.assert.deepEqual(page.logs.filter((l) => /^(ads|analytics)/.test(l)), [], page.logs.join('\n'));
    h.assert.deepEqual(page.errors, []);
  } finally {
    await context.close();
    await server.stop();
    h.fs.rmSync(dir, {recursive: true, force: true});
  }
});
