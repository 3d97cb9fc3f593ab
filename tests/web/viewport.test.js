// A landscape or very small viewport keeps the 9:16 view letterboxed and playable: the bars
// are plain, the first row is drawn inside the view, and a touch shoots the column under it.
// Turning the phone redraws at the new size.
'use strict';
const {test} = require('node:test');
const h = require('./helpers');

const env = h.useSiteAndBrowser();

const BAR = [0x07, 0x06, 0x1a];

function pixel(shot, x, y) {
  const i = (Math.round(y) * shot.width + Math.round(x)) * 4;
  return [shot.data[i], shot.data[i + 1], shot.data[i + 2]];
}

async function checkView(page, size) {
  const shot = await h.screenshotPixels(page);
  const k = shot.width / size.width;
  const canvas = await page.evaluate(() => [canvas.width, canvas.height, devicePixelRatio]);
  h.assert.equal(canvas[0], Math.round(size.width * canvas[2]), 'the canvas is drawn at the pixel ratio');
  const view = h.letterbox(canvas[0], canvas[1]);
  h.assert.ok(Math.abs(view.w / view.h - 9 / 16) < 0.01, 'the view is 9:16');
  // Bars beside the view (landscape) or above and below it (tall), in the bar colour.
  const bars = view.x > 2 ? [[view.x / 2, canvas[1] / 2], [canvas[0] - view.x / 2, canvas[1] / 2]]
                          : view.y > 2 ? [[canvas[0] / 2, view.y / 2], [canvas[0] / 2, canvas[1] - view.y / 2]] : [];
  for (const [x, y] of bars) h.assert.deepEqual(pixel(shot, (x * k) / canvas[2], (y * k) / canvas[2]), BAR, 'a bar');
  const ppu = (await h.worldToCss(page, 1, 0)).x - (await h.worldToCss(page, 0, 0)).x;
  for (const x of h.columnsX) {
    const p = await h.worldToCss(page, x, 3.5);
    h.assert.ok(h.ballSeen(shot, p.x * k, p.y * k, 0.55 * ppu * k), `ball of row 0 at ${x}`);
  }
}

const sizes = [
  {name: 'landscape phone', viewport: {width: 844, height: 390}, scale: 3},
  {name: 'very small window', viewport: {width: 180, height: 220}, scale: 1},
  {name: 'tablet portrait', viewport: {width: 768, height: 1024}, scale: 2},
];

for (const c of sizes) {
  test(`${c.name} ${c.viewport.width}x${c.viewport.height}: letterboxed and playable`, async () => {
    const {context, page} = await h.phonePage(env.browser, {viewport: c.viewport, deviceScaleFactor: c.scale});
    await h.openGame(page, `${env.server.url}?seed=81&store=memory`);
    await h.run(page, 'tap StartButtonClick', 'settle');  // from now on lines step the game
    await h.nextFrames(page, 2);
    await checkView(page, c.viewport);
    const before = await page.evaluate(() => window.tumbleplink.state());
    const at = await h.worldToCss(page, h.columnsX[3], -4);
    await h.touchDrag(page, at, at, 1);
    await h.run(page, 'step 0.05', 'settle');  // the touch reaches the game at its next frame
    const after = await page.evaluate(() => window.tumbleplink.state());
    h.assert.notDeepEqual(after.columns[3], before.columns[3], 'the touch shot column 3');
    h.assert.deepEqual(page.errors, []);
    await context.close();
  });
}

test('turning the phone redraws at the new size', async () => {
  const {context, page} = await h.phonePage(env.browser);
  await h.openGame(page, `${env.server.url}?seed=82&store=memory`);
  await h.closeMenu(page);
  await page.setViewportSize({width: 844, height: 390});
  await h.nextFrames(page, 3);
  await page.waitForTimeout(300);
  await checkView(page, {width: 844, height: 390});
  await page.setViewportSize({width: 390, height: 844});
  await h.nextFrames(page, 3);
  await page.waitForTimeout(300);
  await checkView(page, {width: 390, height: 844});
  h.assert.deepEqual(page.errors, []);
  await context.close();
});
