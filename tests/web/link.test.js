// Replay links in the page: the loss panel's "Copy replay link" puts the page's own address
// with the lost round's code on the browser's clipboard (the real one, allowed by the
// context's permissions) and says so; where the asynchronous clipboard refuses, the older
// copy command carries the link; where both refuse, the game says it could not copy it. A
// share hands the Web Share the round's replay link as its url, its text unchanged.
'use strict';
const {test} = require('node:test');
const h = require('./helpers');

const env = h.useSiteAndBrowser();

const lostBoard = '0;1;0;1;0;1;|1;0;1;0;1;0;|0;1;0;1;0;1;|1;0;1;0;1;0;|0;1;0;1;0;1;|';
const origin = () => env.server.url.replace(/\/$/, '');

// A phone page on a lost round, with `setup` run in the page before its scripts (the
// clipboard's stand-ins), and the clipboard allowed when `allow` says so.
async function lostPage({allow = false, setup = null} = {}) {
  const {context, page} = await h.phonePage(env.browser, {serviceWorkers: 'block'});
  if (allow) await context.grantPermissions(['clipboard-read', 'clipboard-write'], {origin: origin()});
  if (setup) await page.addInitScript(setup);
  await page.goto(`${env.server.url}?store=memory`);
  await page.evaluate((board) => localStorage.setItem('tumbleplink.prefs', JSON.stringify(
      {currentLevelData: board, currentBallValue: 4, count: 1234, bestCount: 10})), lostBoard);
  await h.openGame(page, `${env.server.url}?seed=7`);
  await h.run(page, 'tap StartButtonClick', 'settle');
  const state = await page.evaluate(() => window.tumbleplink.state());
  h.assert.equal(state.lossPanel.shown, true);
  h.assert.ok(state.replay, 'the lost round has a code');
  return {context, page, link: `${env.server.url}?replay=${state.replay}`};
}

// The copy row's line once the clipboard has answered, with the clipboard state then.
async function copyAnswer(page) {
  await h.run(page, 'tap CopyReplayLink');
  await page.evaluate(() => window.tumbleplink.resume());
  const handle = await page.waitForFunction(() => {
    const s = window.tumbleplink.state();
    return s.texts.CopyReplayLinkNotice ? {notice: s.texts.CopyReplayLinkNotice, clipboard: s.clipboard} : null;
  });
  return handle.jsonValue();
}

test('the loss panel copies the page address with the lost round\'s code to the clipboard', async () => {
  const {context, page, link} = await lostPage({allow: true});
  h.assert.ok(link.startsWith(`${origin()}/?replay=`), link);
  h.assert.deepEqual(await copyAnswer(page), {notice: 'Replay link copied', clipboard: link});
  h.assert.equal(await page.evaluate(() => navigator.clipboard.readText()), link);
  h.assert.deepEqual(page.errors, []);
  await context.close();
});

test('where the asynchronous clipboard refuses, the copy command carries the link', async () => {
  const {context, page, link} = await lostPage({setup: () => {
    window.commandCopies = [];
    Object.defineProperty(navigator, 'clipboard', {configurable: true, value: {
      writeText: async () => { throw new DOMException('not allowed', 'NotAllowedError'); }}});
    // The copy command as a browser that allows it: it copies the selected text area's text.
    document.execCommand = (name) => {
      const area = document.activeElement;
      if (name !== 'copy' || !area || area.tagName !== 'TEXTAREA') return false;
      window.commandCopies.push(area.value.slice(area.selectionStart, area.selectionEnd));
      return true;
    };
  }});
  h.assert.deepEqual(await copyAnswer(page), {notice: 'Replay link copied', clipboard: link});
  h.assert.deepEqual(await page.evaluate(() => window.commandCopies), [link]);
  // The text area is gone again.
  h.assert.equal(await page.evaluate(() => document.querySelectorAll('textarea').length), 0);
  h.assert.deepEqual(page.errors, []);
  await context.close();
});

test('a copy both ways refuse is told as not copied, and nothing is on the clipboard', async () => {
  const {context, page} = await lostPage({setup: () => {
    Object.defineProperty(navigator, 'clipboard', {configurable: true, value: {
      writeText: async () => { throw new DOMException('not allowed', 'NotAllowedError'); }}});
    document.execCommand = () => false;
  }});
  h.assert.deepEqual(await copyAnswer(page), {notice: 'Could not copy the link', clipboard: null});
  h.assert.deepEqual(page.errors, []);
  await context.close();
});

test('a clipboard that never answers is told as not copied after two seconds', async () => {
  const {context, page} = await lostPage({setup: () => {
    Object.defineProperty(navigator, 'clipboard', {configurable: true, value: {
      writeText: () => new Promise(() => {})}});
    document.execCommand = () => false;
  }});
  const start = Date.now();
  h.assert.deepEqual(await copyAnswer(page), {notice: 'Could not copy the link', clipboard: null});
  h.assert.ok(Date.now() - start >= 1900, 'told only once the wait is over');
  await context.close();
});

// A share in a page that can share files (with a url beside them unless `noUrl`): what
// navigator.share was handed.
async function sharedData(config, noUrl = false) {
  const {context, page} = await h.phonePage(env.browser, {serviceWorkers: 'block'});
  await page.route('**/config.json', (r) => r.fulfill({contentType: 'application/json',
                                                       body: JSON.stringify(config)}));
  await page.addInitScript((withoutUrl) => {
    window.shares = [];
    const define = (o, name, value) => Object.defineProperty(o, name, {value, configurable: true});
    define(navigator, 'canShare', (d) => !!(d && d.files && d.files.length) && !(withoutUrl && d.url));
    define(navigator, 'share', async (d) => {
      window.shares.push({title: d.title, text: d.text, url: d.url, files: (d.files || []).length,
                          keys: Object.keys(d).sort()});
    });
  }, noUrl);
  await h.openGame(page, `${env.server.url}?seed=5&store=memory`);
  await h.closeMenu(page);
  await h.run(page, 'tap ClickShare', 'settle');
  await page.waitForFunction(() => window.shares.length === 1);
  const {replay} = await page.evaluate(() => window.tumbleplink.state());
  const [shared] = await page.evaluate(() => window.shares);
  h.assert.deepEqual(page.errors, []);
  await context.close();
  return {shared, replay};
}

test('a share hands the Web Share the replay link as its url and keeps its text', async () => {
  const shareLink = 'https://example.com/tumbleplink';
  {
    const {shared, replay} = await sharedData({shareLink});
    h.assert.ok(replay);
    h.assert.equal(shared.url, `${shareLink}?replay=${replay}`);
    h.assert.equal(shared.text, `I scored 0 points in Tumbleplink! ${shareLink}`);
    h.assert.equal(shared.files, 1);
  }
  {
    // No share link configured: the page's own address.
    const {shared, replay} = await sharedData({});
    h.assert.equal(shared.url, `${env.server.url}?replay=${replay}`);
    h.assert.equal(shared.text, 'I scored 0 points in Tumbleplink! ');
  }
  {
    // A browser that takes no url beside the picture gets none.
    const {shared} = await sharedData({shareLink}, true);
    h.assert.deepEqual(shared.keys, ['files', 'text', 'title']);
    h.assert.equal(shared.files, 1);
  }
});
