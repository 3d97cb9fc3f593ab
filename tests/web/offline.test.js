// Installable and offline: the manifest names the game, portrait, its colours and icons of
// 192 and 512 pixels; the service worker caches every file of the site, so with the server
// stopped a reload still starts the game; a new build's worker replaces the old cache.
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

test('the manifest is installable: name, standalone or fullscreen, portrait, colours, icons', async () => {
  const m = JSON.parse(h.fs.readFileSync(h.path.join(h.site, 'manifest.webmanifest'), 'utf8'));
  h.assert.equal(m.name, 'Tumbleplink');
  h.assert.ok(m.short_name);
  h.assert.ok(['standalone', 'fullscreen'].includes(m.display));
  h.assert.equal(m.orientation, 'portrait');
  h.assert.match(m.theme_color, /^#[0-9a-f]{6}$/i);
  h.assert.match(m.background_color, /^#[0-9a-f]{6}$/i);
  for (const size of [192, 512]) {
    const icon = m.icons.find((i) => i.sizes === `${size}x${size}`);
    h.assert.ok(icon, `an icon of ${size}`);
    const png = h.fs.readFileSync(h.path.join(h.site, icon.src));
    h.assert.equal(png.readUInt32BE(16), size, 'its width');
    h.assert.equal(png.readUInt32BE(20), size, 'its height');
  }
  // The site is these files and nothing else.
  h.assert.deepEqual(h.fs.readdirSync(h.site).sort(),
                     ['config.json', 'icon-192.png', 'icon-512.png', 'index.html', 'manifest.webmanifest', 'sw.js',
                      'tumbleplink.js', 'tumbleplink.wasm']);
});

test('with the server stopped, a reload still starts the game', async () => {
  const server = await h.serve();
  const {context, page} = await h.phonePage(browser);
  await h.openGame(page, `${server.url}?seed=61&store=memory`);
  // Installed and in control of the page, with every file of the site in its cache.
  await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    if (!navigator.serviceWorker.controller)
      await new Promise((r) => navigator.serviceWorker.addEventListener('controllerchange', r));
  });
  const cached = await page.evaluate(async () => {
    const names = await caches.keys();
    const c = await caches.open(names.find((n) => n.startsWith('tumbleplink-')));
    return (await c.keys()).map((r) => new URL(r.url).pathname).sort();
  });
  h.assert.deepEqual(cached, ['/', '/config.json', '/icon-192.png', '/icon-512.png', '/index.html',
                              '/manifest.webmanifest', '/tumbleplink.js', '/tumbleplink.wasm']);
  await server.stop();
  await h.assert.rejects(fetch(server.url), 'the server is down');
  await page.reload();
  await h.openGame(page, `${server.url}?seed=62&store=memory`);
  await h.run(page, 'shoot 1', 'settle');
  const s = await page.evaluate(() => window.tumbleplink.state());
  h.assert.equal(s.columns.filter((c) => c.length > 0).length, 5);
  h.assert.deepEqual(page.errors, []);
  await context.close();
});

test('a new build replaces the old cache on the next visit', async () => {
  // A copy of the site whose worker has another version, served on the same address.
  const copy = h.fs.mkdtempSync('/tmp/tp-site-');
  for (const f of h.fs.readdirSync(h.site)) h.fs.copyFileSync(h.path.join(h.site, f), h.path.join(copy, f));
  const server = await h.serve(copy);
  const {context, page} = await h.phonePage(browser);
  await h.openGame(page, `${server.url}?store=memory`);
  await page.evaluate(() => navigator.serviceWorker.ready);
  const first = await page.evaluate(() => caches.keys());
  const sw = h.path.join(copy, 'sw.js');
  h.fs.writeFileSync(sw, h.fs.readFileSync(sw, 'utf8').replace(/const VERSION = '[^']*'/, "const VERSION = 'next'"));
  await page.reload();
  await h.openGame(page, `${server.url}?store=memory`);
  await page.waitForFunction(async () => {
    const keys = await caches.keys();
    return keys.length === 1 && keys[0] === 'tumbleplink-next';
  }, null, {timeout: 20000});
  h.assert.equal(first.length, 1);
  h.assert.notEqual(first[0], 'tumbleplink-next');
  await context.close();
  await server.stop();
  h.fs.rmSync(copy, {recursive: true});
});
