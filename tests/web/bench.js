// The page's figures (a benchmark, not a test: it prints, it does not judge):
//   - bytes a first visit transfers, every file of the site gzip -9 (goal at most 180 KB);
//   - navigation to the first drawn frame, served locally, first visits, median of 10, at 1x
//     and at 4x and 6x CPU throttling (goals at most 400 ms at 4x and 600 ms at 6x);
//     TP_BENCH_RATES=1,4 and TP_BENCH_VISITS=N choose others; beside it, the next animation
//     frame after the first one, when its picture is on the screen;
//   - CPU time of one frame in the page (the game's steps and the draw) at 390 x 844 x 3
//     during a chain (goal at most 2 ms).
// The bytes and the first frames are the players' site's (what is served); the chain, whose
// board a script line sets up, is played on the test site.
// Run: node tests/web/bench.js (after scripts/web.sh build; tests/web/run.sh installs).
'use strict';
const zlib = require('node:zlib');
const h = require('./helpers');

function median(xs) {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
}
function quantile(xs, q) {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(q * s.length))];
}

(async () => {
  let total = 0;
  const sizes = [];
  for (const f of h.fs.readdirSync(h.playerSite).sort()) {
    const bytes = h.fs.readFileSync(h.path.join(h.playerSite, f));
    const gz = zlib.gzipSync(bytes, {level: 9}).length;
    total += gz;
    sizes.push(`${f} ${(gz / 1000).toFixed(1)}`);
  }
  console.log(`load average ${require('node:os').loadavg().map((x) => x.toFixed(1)).join(' ')} on ${require('node:os').cpus().length} cores`);
  console.log(`first visit, gzip -9: ${(total / 1000).toFixed(1)} KB (${sizes.join(', ')})`);

  const server = await h.serve(h.playerSite);
  const browser = await h.launch();
  // Fresh visits (a new profile each) at 1x and with chromium's CPU throttling, the usual
  // stand-in for a phone: 4x for a mid-range one, 6x for a low-end one.
  const rates = (process.env.TP_BENCH_RATES || '1,4,6').split(',').map(Number);
  const visits = Number(process.env.TP_BENCH_VISITS || 10);
  for (const rate of rates) {
    const firsts = [], shown = [];
    for (let i = 0; i < visits; ++i) {
      const {context, page} = await h.phonePage(browser);
      const cdp = await context.newCDPSession(page);
      await cdp.send('Emulation.setCPUThrottlingRate', {rate});
      await h.watchFrameAfterFirst(page);  // the first picture on the screen
      await h.openGame(page, `${server.url}?seed=${i + 1}&store=memory`);
      firsts.push(await page.evaluate(() => window.tumbleplinkFirstFrame));
      shown.push(await page.evaluate(() => window.tpAfterFirstFrame.at));
      await cdp.detach();
      await context.close();
    }
    console.log(`navigation to the first drawn frame at ${rate}x CPU throttling: ` +
                `median ${median(firsts).toFixed(0)} ms (min ${Math.min(...firsts).toFixed(0)}, ` +
                `max ${Math.max(...firsts).toFixed(0)}, ${visits} fresh visits)`);
    console.log(`  the next animation frame after it (the picture on the screen): ` +
                `median ${median(shown).toFixed(0)} ms (min ${Math.min(...shown).toFixed(0)}, ` +
                `max ${Math.max(...shown).toFixed(0)})`);
  }

  await server.stop();
  const testServer = await h.serve();
  // A chain: the saved board 2;1 | 0;3 | 1;2 | 4 | 0 with a 2 at the shooter, shot at the
  // middle, merges twice; its frames are those from the shot to the settled board.
  const {context, page} = await h.phonePage(browser);
  await page.goto(`${testServer.url}?store=memory`);
  await page.evaluate(() => localStorage.setItem('tumbleplink.prefs', JSON.stringify(
      {currentLevelData: '2;1;|0;3;|1;2;|4;|0;|', currentBallValue: 2})));
  await h.openGame(page, `${testServer.url}?seed=1`);
  await h.closeMenu(page);
  await page.waitForTimeout(1500);  // start-up art rasterised, entry animations done
  const times = [];
  for (let round = 0; round < 5; ++round) {
    const at = await h.worldToCss(page, 0, -4);
    const before = await page.evaluate(() => window.tumbleplink.frames());
    await h.touchDrag(page, at, at, 1);
    await page.waitForTimeout(2500);
    const after = await page.evaluate(() => window.tumbleplink.frames());
    const settled = await page.evaluate(() => window.tumbleplink.state());
    if (settled.score === 0) throw new Error('the chain did not happen');
    const all = await page.evaluate(() => window.tumbleplink.frameTimes());
    times.push(...all.slice(all.length - (after - before)));
    // The same chain again from the same board.
    await page.evaluate(() => localStorage.setItem('tumbleplink.prefs', JSON.stringify(
        {currentLevelData: '2;1;|0;3;|1;2;|4;|0;|', currentBallValue: 2})));
    await page.reload();
    await h.openGame(page, `${testServer.url}?seed=1`);
    await h.closeMenu(page);
    await page.waitForTimeout(1500);
  }
  console.log(`one frame during a chain at 390 x 844 x 3: median ${median(times).toFixed(2)} ms, ` +
              `p95 ${quantile(times, 0.95).toFixed(2)} ms, max ${Math.max(...times).toFixed(2)} ms ` +
              `(${times.length} frames)`);
  await context.close();
  await browser.close();
  await testServer.stop();
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
