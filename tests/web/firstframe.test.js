// The first frame comes before the art is painted whole: its sprites and texts are drafts,
// painted at a fraction of their size, which the frames after it paint whole; then the page
// rests, showing the very picture a page painting everything whole from the start shows. On
// the players' site, what is served.
'use strict';
const {test} = require('node:test');
const h = require('./helpers');

const env = h.useSiteAndBrowser(h.playerSite);  // what players receive

// The page at rest once its art is whole: how many drafts its first frame had, and its pixels.
async function restingPicture(url) {
  const {context, page} = await h.phonePage(env.browser);
  await h.openGame(page, url);  // waits for no draft left
  await page.waitForFunction(() => window.tumbleplink.resting(), null, {timeout: 20000});
  const frames = await page.evaluate(() => window.tumbleplink.frames());
  const firstDrafts = await page.evaluate(() => window.tumbleplinkFirstDrafts);
  const shot = await h.screenshotPixels(page);
  h.assert.equal(await page.evaluate(() => window.tumbleplink.frames()), frames,
                 'no frame while resting');
  h.assert.deepEqual(page.errors, []);
  await context.close();
  return {firstDrafts, frames, shot};
}

test('the first frame is drawn from drafts, painted whole after it: the picture painted whole ' +
     'at once', async () => {
  // Scripted videos: no video becomes available meanwhile, so the two pictures are of the
  // same moment of the main menu.
  const url = `${env.server.url}?seed=7&store=memory&ads=scripted`;
  const drafted = await restingPicture(url);
  const whole = await restingPicture(url + '&paint=whole');
  // The main menu over the board: the backdrop, the balls, the panels, the buttons, the texts.
  h.assert.ok(drafted.firstDrafts >= 20, `drafts in the first frame: ${drafted.firstDrafts}`);
  h.assert.equal(whole.firstDrafts, 0);
  h.assert.ok(drafted.frames > 1, 'the drafts were painted whole in later frames');
  h.assert.equal(drafted.shot.width, whole.shot.width);
  h.assert.equal(drafted.shot.height, whole.shot.height);
  let differ = 0;
  for (let i = 0; i < drafted.shot.data.length; ++i)
    if (drafted.shot.data[i] !== whole.shot.data[i]) ++differ;
  h.assert.equal(differ, 0, 'the refined picture is the one painted whole');
});

// The first picture reaches the screen once the task that drew it ends, so that task paints
// nothing after it: at the next animation frame (before the page's own second frame, whose
// request comes later) every draft of the first frame is still a draft, and the page has
// drawn one frame. The frames after it then paint them whole.
test('nothing is painted whole in the first frame\'s task', async () => {
  const {context, page} = await h.phonePage(env.browser);
  await h.watchFrameAfterFirst(page);
  await h.openGame(page, `${env.server.url}?seed=7&store=memory&ads=scripted`);
  const {drafts, frames} = await page.evaluate(() => window.tpAfterFirstFrame);
  const firstDrafts = await page.evaluate(() => window.tumbleplinkFirstDrafts);
  h.assert.ok(firstDrafts >= 20, `drafts in the first frame: ${firstDrafts}`);
  h.assert.deepEqual({drafts, frames}, {drafts: firstDrafts, frames: 1});
  h.assert.equal(await page.evaluate(() => window.tumbleplink.drafts()), 0);
  h.assert.deepEqual(page.errors, []);
  await context.close();
});
