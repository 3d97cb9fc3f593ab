// Pictures of the page against a real score server on loopback, to look at (it judges
// nothing): nine players' daily rounds of today sent by the runner, then the page's own
// round, its name typed at the keyboard, its rank on the result panel, and Today's best.
//   node tests/web/server_pictures.js SERVER_BIN OUTDIR   (after scripts/web.sh build)
// The runner is TP_SIM's (tests/web/helpers.js). Ports: the server on 127.0.0.1:18820.
'use strict';
const {spawn} = require('node:child_process');
const os = require('node:os');
const h = require('./helpers');

const [serverBin, outDir] = process.argv.slice(2);
if (!serverBin || !outDir) {
  console.error('usage: node tests/web/server_pictures.js SERVER_BIN OUTDIR');
  process.exit(2);
}
const port = 18820;
const address = `http://127.0.0.1:${port}`;
const today = new Date().toISOString().slice(0, 10);

// A shot pattern's lines for today's round, cut where the round ends (the runner's states say
// where), so that the script's last shot is the one that ends it.
function roundLines(pattern) {
  const shots = [];
  for (let i = 0; i < 300; ++i) shots.push(`shoot ${pattern(i)}`, 'settle', 'state');
  const states = h.simStates([`daily ${today}`, 'start', 'settle', ...shots].join('\n') + '\n', 1);
  const end = states.findIndex((s) => JSON.parse(s).dailyPanel);
  if (end < 0) throw new Error('the round did not end');
  const lines = [];
  for (let i = 0; i <= end; ++i) lines.push(`shoot ${pattern(i)}`, 'settle');
  return lines;
}

(async () => {
  h.fs.mkdirSync(outDir, {recursive: true});
  const dir = h.siteWithConfig({scoreServer: address});
  const site = await h.serve(dir);
  const db = h.fs.mkdtempSync(h.path.join(os.tmpdir(), 'tp-scores-'));
  const server = spawn(serverBin, ['--listen', `127.0.0.1:${port}`, '--db',
                                   `sqlite:${db}/scores.db`, '--origin', new URL(site.url).origin],
                       {stdio: ['ignore', 'inherit', 'inherit']});
  try {
    await new Promise((r) => setTimeout(r, 500));
    const names = ['Mia-7', 'Kai', 'Bob the Great', 'Ann', 'Zed', 'Lou_99', 'Wren', 'Sam Oak',
                   'Pip'];
    names.forEach((name, k) => {
      const lines = roundLines((i) => (i * (k + 2) + Math.floor(i / (k + 3))) % 5);
      h.simStates([`daily ${today}`, 'start', 'settle', ...lines, `type ${name}`, 'enter',
                   'settle', 'score wait', 'state'].join('\n') + '\n', k + 1,
                  ['--score-server', address]);
    });

    const browser = await h.launch();
    const {context, page} = await h.phonePage(browser, {serviceWorkers: 'block'});
    await h.openGame(page, `${site.url}?seed=3&store=memory`);
    await h.run(page, 'reload', `daily ${today}`, 'settle');
    const lines = roundLines((i) => (i * 7 + Math.floor(i / 5)) % 5);
    for (const line of lines) await h.run(page, line);
    await page.evaluate(() => window.tumbleplink.resume());
    await page.waitForFunction(() => window.tumbleplink.state().texts.NameFieldText !== undefined);
    await page.waitForTimeout(800);
    await page.screenshot({path: h.path.join(outDir, 'page-390x844-name.png')});
    const box = await page.locator('#tp-text-field').boundingBox();
    await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
    for (let i = 0; i < 10; ++i) await page.keyboard.press('Backspace');
    await page.keyboard.type('You there');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => /today$/.test(window.tumbleplink.state().texts.DailyRank || ''),
                               null, {timeout: 20000});
    await page.waitForTimeout(800);
    await page.screenshot({path: h.path.join(outDir, 'page-390x844-daily-rank.png')});
    await h.touchControl(page, 'DailyHome');
    await page.waitForTimeout(800);
    await h.touchControl(page, 'TodaysBestOpen');
    await page.waitForFunction(() => window.tumbleplink.state().scoreServer.top.length === 10,
                               null, {timeout: 20000});
    await page.waitForTimeout(800);
    await page.screenshot({path: h.path.join(outDir, 'page-390x844-todays-best.png')});
    console.log(JSON.stringify(await page.evaluate(() => window.tumbleplink.state().scoreServer.top)));
    if (page.errors.length) console.error(page.errors);
    await context.close();
    await browser.close();
  } finally {
    server.kill();
    await site.stop();
    h.fs.rmSync(dir, {recursive: true, force: true});
    h.fs.rmSync(db, {recursive: true, force: true});
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
