// The page's analytics outbox and return reminder: with an analytics key in config.json every
// line lands in localStorage (tumbleplink.outbox) in the order sent and survives a reload,
// where the first-run date is not sent again; hiding the page records a reminder a day
// later (a page cannot schedule one) and showing it withdraws it; no key reaches the outbox
// or the console.
'use strict';
const {test, before, after} = require('node:test');
const h = require('./helpers');

const ANALYTICS_KEY = '00112233445566778899aabbccddeeff';
const ATTRIBUTION_KEY = 'Kq3Zr8Tn5Wp1Lx7Vb2Mc4D';
let browser;
before(async () => {
  browser = await h.launch();
});
after(async () => {
  await browser?.close();
});

async function outbox(page) {
  const item = await page.evaluate(() => localStorage.getItem('tumbleplink.outbox'));
  h.assert.ok(item !== null, 'the outbox is in localStorage');
  h.assert.ok(item.endsWith('\n'), 'the item ends with a whole line');
  return item.split('\n').filter((l) => l.length > 0).map((l) => JSON.parse(l));
}

test('the outbox lands in localStorage in order and survives a reload', async () => {
  const dir = h.siteWithConfig({analyticsKey: ANALYTICS_KEY, attributionKey: ATTRIBUTION_KEY,
                              attributionCallback: 'AttributionCallbacks'});
  const server = await h.serve(dir);
  const {context, page} = await h.phonePage(browser);
  try {
    await h.openGame(page, `${server.url}?seed=31`);
    await h.closeMenu(page);
    await h.setHidden(page, true);
    const away = await page.evaluate(() => window.tumbleplink.state());
    h.assert.ok(away.reminder > 86390 && away.reminder <= 86400, `reminder ${away.reminder}`);
    await h.setHidden(page, false);
    h.assert.equal(await page.evaluate(() => window.tumbleplink.state().reminder), null);
    h.assert.ok(page.logs.some((l) => /reminder: .*only recorded/.test(l)), page.logs.join('\n'));

    const first = await outbox(page);
    for (const line of first) {
      h.assert.deepEqual(Object.keys(line), ['time', 'kind', 'name', 'properties']);
      h.assert.equal(typeof line.time, 'number');
    }
    const names = first.map((l) => `${l.kind} ${l.name}`);
    h.assert.deepEqual(names.filter((n) => n.startsWith('session')),
                       ['session start', 'session end', 'session start']);
    const signUp = first.filter((l) => l.name === 'sign_up_date');
    h.assert.equal(signUp.length, 1);
    h.assert.match(signUp[0].properties.value, /^\d{4}-\d{2}-\d{2}$/);
    h.assert.ok(names.includes('attribution start'), names.join(', '));
    h.assert.deepEqual(first.find((l) => l.name === 'CurrentLevel').properties, {value: 1});
    for (let i = 1; i < first.length; ++i) h.assert.ok(first[i].time >= first[i - 1].time, 'in order');

    await page.reload();
    await h.openGame(page, `${server.url}?seed=32`);
    const second = await outbox(page);
    // The first run's lines, then the page's leaving at the reload and the new run's.
    h.assert.deepEqual(second.slice(0, first.length), first);
    const added = second.slice(first.length).map((l) => `${l.kind} ${l.name}`);
    h.assert.ok(added.includes('session start'), added.join(', '));
    h.assert.equal(added.includes('set_once sign_up_date'), false, 'the first date holds');
    const user = JSON.parse(await page.evaluate(() => localStorage.getItem('tumbleplink.analytics')));
    h.assert.equal(user.sign_up_date, signUp[0].properties.value);

    const everything = JSON.stringify(second) + page.logs.join('\n');
    for (const key of [ANALYTICS_KEY, ATTRIBUTION_KEY])
      h.assert.equal(everything.includes(key), false, 'no key in the outbox or the console');
    h.assert.deepEqual(page.errors, []);
  } finally {
    await context.close();
    await server.stop();
    h.fs.rmSync(dir, {recursive: true, force: true});
  }
});
