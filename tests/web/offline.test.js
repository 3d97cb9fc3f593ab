// Installable and offline: the manifest names the game, portrait, its colours and its icon of
// 512 pixels, a file of the type it says, which the browser itself finds fit to install; the service worker caches every file of the site, so with the server
// stopped a reload still starts the game; a new build's worker replaces the old cache. All of
// it on the players' site, what is served.
'use strict';
const {test, before, after} = require('node:test');
const h = require('./helpers');

// The width and height a PNG or WebP file says it has, and its type by its bytes; null for
// any other file. WebP: a lossy (VP8), lossless (VP8L) or extended (VP8X) picture.
function pictureSize(b) {
  if (b.length >= 24 && b.readUInt32BE(0) === 0x89504e47 && b.toString('latin1', 12, 16) === 'IHDR')
    return {type: 'image/png', width: b.readUInt32BE(16), height: b.readUInt32BE(20)};
  if (b.length < 30 || b.toString('latin1', 0, 4) !== 'RIFF' || b.toString('latin1', 8, 12) !== 'WEBP') return null;
  const chunk = b.toString('latin1', 12, 16);
  if (chunk === 'VP8 ' && b.readUIntBE(23, 3) === 0x9d012a)
    return {type: 'image/webp', width: b.readUInt16LE(26) & 0x3fff, height: b.readUInt16LE(28) & 0x3fff};
  if (chunk === 'VP8L' && b[20] === 0x2f) {
    const bits = b.readUInt32LE(21);
    return {type: 'image/webp', width: (bits & 0x3fff) + 1, height: ((bits >>> 14) & 0x3fff) + 1};
  }
  if (chunk === 'VP8X')
    return {type: 'image/webp', width: b.readUIntLE(24, 3) + 1, height: b.readUIntLE(27, 3) + 1};
  return null;
}

test('a picture\'s size and type are read from its bytes, and anything else is none', () => {
  const png = Buffer.alloc(24);
  png.writeUInt32BE(0x89504e47, 0);
  png.write('IHDR', 12, 'latin1');
  png.writeUInt32BE(192, 16);
  png.writeUInt32BE(96, 20);
  // A lossy WebP's frame header: 512 x 256 with the top two bits (the scaling) set.
  const lossy = Buffer.alloc(30);
  lossy.write('RIFF', 0, 'latin1');
  lossy.write('WEBPVP8 ', 8, 'latin1');
  lossy.writeUIntBE(0x9d012a, 23, 3);
  lossy.writeUInt16LE(512 | 0xc000, 26);
  lossy.writeUInt16LE(256, 28);
  const lossless = Buffer.from(lossy);
  lossless.write('VP8L', 12, 'latin1');
  lossless[20] = 0x2f;
  lossless.writeUInt32LE((100 - 1) | ((50 - 1) << 14), 21);
  const extended = Buffer.from(lossy);
  extended.write('VP8X', 12, 'latin1');
  extended.writeUIntLE(640 - 1, 24, 3);
  extended.writeUIntLE(480 - 1, 27, 3);
  const broken = Buffer.from(lossy);
  broken[23] = 0;  // no start code
  for (const [b, want] of [
    [png, {type: 'image/png', width: 192, height: 96}],
    [lossy, {type: 'image/webp', width: 512, height: 256}],
    [lossless, {type: 'image/webp', width: 100, height: 50}],
    [extended, {type: 'image/webp', width: 640, height: 480}],
    [broken, null],
    [Buffer.from('<svg></svg>'), null],
  ])
    h.assert.deepEqual(pictureSize(b), want);
});

let browser;
before(async () => {
  browser = await h.launch();
});
after(async () => {
  await browser?.close();
});

test('the manifest is installable: name, standalone or fullscreen, portrait, colours, icons', async () => {
  const m = JSON.parse(h.fs.readFileSync(h.path.join(h.playerSite, 'manifest.webmanifest'), 'utf8'));
  h.assert.equal(m.name, 'Tumbleplink');
  h.assert.ok(m.short_name);
  h.assert.ok(['standalone', 'fullscreen'].includes(m.display));
  h.assert.equal(m.orientation, 'portrait');
  h.assert.match(m.theme_color, /^#[0-9a-f]{6}$/i);
  h.assert.match(m.background_color, /^#[0-9a-f]{6}$/i);
  // One icon serves every size: a browser scales it down for the tab and the home screen.
  h.assert.equal(m.icons.length, 1);
  const icon = m.icons[0];
  h.assert.equal(icon.sizes, '512x512');
  // A browser takes the icon by the type the manifest gives, and its size from the file.
  const picture = pictureSize(h.fs.readFileSync(h.path.join(h.playerSite, icon.src)));
  h.assert.deepEqual(picture, {type: icon.type, width: 512, height: 512}, icon.src);
  // The page's own links name the same file.
  const html = h.fs.readFileSync(h.path.join(h.playerSite, 'index.html'), 'utf8');
  for (const rel of ['icon', 'apple-touch-icon'])
    h.assert.match(html, new RegExp(`<link rel="?${rel}"? href="?${icon.src.replace('.', '\\.')}"?`), rel);
  // The site is these files and nothing else.
  h.assert.deepEqual(h.fs.readdirSync(h.playerSite).sort(),
                     ['config.json', 'icon-512.webp', 'index.html', 'manifest.webmanifest', 'sw.js',
                      'tumbleplink.js', 'tumbleplink.wasm']);
});

test('with the server stopped, a reload still starts the game', async () => {
  const play = await h.placeOfControl(browser, '?seed=62&store=memory', 'StartButtonClick');
  const server = await h.serve(h.playerSite);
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
  h.assert.deepEqual(cached, ['/', '/config.json', '/icon-512.webp', '/index.html',
                              '/manifest.webmanifest', '/tumbleplink.js', '/tumbleplink.wasm']);
  // The browser decodes each of the manifest's icons at its size.
  const decoded = await page.evaluate(async () => {
    const m = await (await fetch('manifest.webmanifest')).json();
    return Promise.all(m.icons.map((i) => new Promise((resolve) => {
      const img = new Image();
      img.onload = () => resolve(`${img.naturalWidth}x${img.naturalHeight}`);
      img.onerror = () => resolve(`${i.src} does not decode`);
      img.src = i.src;
    })));
  });
  h.assert.deepEqual(decoded, ['512x512']);
  // And the browser's own installability check finds nothing missing: a manifest, an icon it
  // can use, a worker. (The test's profile is an incognito one, which it always names.)
  const cdp = await context.newCDPSession(page);
  const {installabilityErrors} = await cdp.send('Page.getInstallabilityErrors');
  h.assert.deepEqual(installabilityErrors.map((e) => e.errorId).filter((id) => id !== 'in-incognito'), []);
  await server.stop();
  await h.assert.rejects(fetch(server.url), 'the server is down');
  await page.reload();
  await h.openGame(page, `${server.url}?seed=62`);
  // The game started and plays: a touch on Play, one on a column, and the shot is stored.
  await page.touchscreen.tap(play.x, play.y);
  await page.waitForTimeout(300);
  const column = await h.worldToCss(page, h.columnsX[1], -4);
  await h.touchDrag(page, column, column, 1);
  await page.waitForFunction(() => (JSON.parse(localStorage.getItem('tumbleplink.prefs') || '{}')
                                        .replay || '').length > 0, null, {timeout: 20000});
  h.assert.deepEqual(page.errors, []);
  await context.close();
});

test('a new build replaces the old cache on the next visit', async () => {
  // A copy of the site whose worker has another version, served on the same address.
  const copy = h.fs.mkdtempSync('/tmp/tp-site-');
  for (const f of h.fs.readdirSync(h.playerSite)) h.fs.copyFileSync(h.path.join(h.playerSite, f), h.path.join(copy, f));
  const server = await h.serve(copy);
  const {context, page} = await h.phonePage(browser);
  await h.openGame(page, `${server.url}?store=memory`);
  await page.evaluate(() => navigator.serviceWorker.ready);
  const first = await page.evaluate(() => caches.keys());
  const sw = h.path.join(copy, 'sw.js');
  // (The built worker is minified: its quotes and spacing are terser's.)
  h.fs.writeFileSync(sw, h.fs.readFileSync(sw, 'utf8').replace(/const VERSION ?= ?(['"])[^'"]*\1/, "const VERSION = 'next'"));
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
