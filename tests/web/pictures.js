// Pictures of the page on screens of several shapes, to look at (not a test: it judges
// nothing): on the board, with the main menu up, with the loss panel up, with its replay link
// just copied and with the daily round's result panel up, each saved as
// OUTDIR/page-<shape>-<screen>.png at the screen's own pixels.
//   node tests/web/pictures.js [OUTDIR]      (default build/pictures; after scripts/web.sh build;
//                                             scripts/pictures.sh takes the desktop's too)
// The shapes: the layout tests' screens that name a picture (tests/web/helpers.js): a phone of
// today (390 x 844 at 3), the same with a notch's and a home bar's insets, an Android phone
// (360 x 800 at 3), a tablet (768 x 1024 at 2) and the same tablet turned (1024 x 768 at 1).
'use strict';
const h = require('./helpers');

const out = h.path.resolve(process.argv[2] || h.path.join(h.root, 'build/pictures'));

const shapes = h.screens.filter((shape) => shape.file);

const lostBoard = '0;1;0;1;0;1;|1;0;1;0;1;0;|0;1;0;1;0;1;|1;0;1;0;1;0;|0;1;0;1;0;1;|';

async function open(browser, shape, prefs) {
  const {context, page} = await h.screenPage(browser, shape);
  await page.goto(`${h.serveUrl}?store=memory`);
  await page.evaluate((v) => localStorage.setItem('tumbleplink.prefs', JSON.stringify(v)), prefs);
  await h.openGame(page, `${h.serveUrl}?seed=7`);
  return {context, page};
}

async function save(page, file) {
  await page.waitForTimeout(400);  // entry animations played out
  await h.nextFrames(page, 2);
  await page.screenshot({path: h.path.join(out, file)});
  console.log(h.path.join(out, file));
}

(async () => {
  h.fs.mkdirSync(out, {recursive: true});
  const server = await h.serve();
  h.serveUrl = server.url;
  const browser = await h.launch();
  for (const shape of shapes) {
    // A returning player's board (a best score: no finger hint over the shooter).
    let {context, page} = await open(browser, shape, {currentLevelData: '3;1;|0;2;|4;|1;3;0;|2;|',
                                                     currentBallValue: 2, bestCount: 10});
    await save(page, `page-${shape.file}-menu.png`);
    await h.closeMenu(page);
    await save(page, `page-${shape.file}-board.png`);
    await context.close();
    ({context, page} = await open(browser, shape, {currentLevelData: lostBoard, currentBallValue: 4,
                                                   count: 1234, bestCount: 10}));
    await h.closeMenu(page);
    await save(page, `page-${shape.file}-loss.png`);
    // The copy row's line where its button stood (the page's address makes the link).
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], {origin: server.url.replace(/\/$/, '')});
    await h.run(page, 'tap CopyReplayLink');
    await page.waitForFunction(() => window.tumbleplink.state().texts.CopyReplayLinkNotice);
    await page.evaluate(() => window.tumbleplink.resume());
    await save(page, `page-${shape.file}-copied.png`);
    if (page.errors.length) throw new Error(`${shape.file}: ${page.errors.join('; ')}`);
    await context.close();
    // The daily round played to its end: its result panel.
    ({context, page} = await open(browser, shape, {bestCount: 10}));
    await h.run(page, 'tap DailyButtonClick', 'settle');
    for (let i = 0; i < 150; ++i) await h.run(page, `shoot ${(i * 7 + Math.floor(i / 5)) % 5}`, 'settle');
    await page.evaluate(() => window.tumbleplink.resume());
    await h.nextFrames(page, 30);
    await save(page, `page-${shape.file}-daily.png`);
    if (page.errors.length) throw new Error(`${shape.file}: ${page.errors.join('; ')}`);
    await context.close();
  }
  await browser.close();
  await server.stop();
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
