// Score sharing in the page: the Web Share API (stubbed here as a browser would answer)
// gets the picture of the frame in which the button was pressed, the subject and the text;
// its answer, the player's cancel included, reaches the Share event unchanged; where files
// cannot be shared the picture is downloaded and the text put on the clipboard, and the game
// says so on screen for a few seconds; a sheet that never answers leaves the game playing with one console line. No key and not the link
// shows in a console line.
'use strict';
const {test} = require('node:test');
const h = require('./helpers');

const config = {
  analyticsKey: '0123456789abcdef0123456789abcdef',
  attributionKey: 'AbCdEfGhIjKlMnOpQrStUv',
  attributionCallback: 'AttributionReceiverObject',
  adAppKey: '9f8e7d6c',
  storeId: 'com.example.tumbleplinkstore',
  shareLink: 'https://example.com/tumbleplink',
};
const text = `I scored 0 points in Tumbleplink! ${config.shareLink}`;

const env = h.useSiteAndBrowser();

// A phone page whose browser answers shares as `answer` says: 'resolve', 'abort' (the
// player cancels), 'never', or 'nofiles' (no Web Share of files: canShare says no). What
// the page hands over is kept in window.shares (the files themselves in window.sharedFiles),
// window.downloads and window.clipboardText; what it reads back from its canvas, in
// window.readBacks.
async function sharePage(answer) {
  const {context, page} = await h.phonePage(env.browser, {serviceWorkers: 'block'});
  await page.route('**/config.json', (r) => r.fulfill({contentType: 'application/json',
                                                       body: JSON.stringify(config)}));
  await page.addInitScript((how) => {
    window.shares = [];
    window.sharedFiles = [];
    window.downloads = [];
    window.readBacks = [];
    window.clipboardText = null;
    const define = (o, name, value) => Object.defineProperty(o, name, {value, configurable: true});
    define(navigator, 'canShare', (d) => how !== 'nofiles' && !!(d && d.files && d.files.length));
    define(navigator, 'share', async (d) => {
      const files = [];
      for (const f of d.files || []) {
        window.sharedFiles.push(f);
        files.push({name: f.name, type: f.type, bytes: Array.from(new Uint8Array(await f.arrayBuffer()))});
      }
      window.shares.push({title: d.title, text: d.text, files});
      if (how === 'abort') throw new DOMException('Share canceled', 'AbortError');
      if (how === 'never') await new Promise(() => {});
    });
    define(navigator, 'clipboard', {writeText: async (t) => { window.clipboardText = t; }});
    const createObjectURL = URL.createObjectURL;
    URL.createObjectURL = (b) => {
      window.downloads.push(b);
      return createObjectURL.call(URL, b);
    };
    // The canvas' pixels as the page reads them for the picture (GL's rows, from the bottom),
    // however the read is called (WebGL 2 takes an offset into the heap).
    const readPixels = WebGL2RenderingContext.prototype.readPixels;
    WebGL2RenderingContext.prototype.readPixels = function(x, y, w, h, format, type, dst, at) {
      readPixels.apply(this, arguments);
      if (format === this.RGBA && dst && dst.BYTES_PER_ELEMENT === 1)
        window.readBacks.push({w, h, rgba: dst.slice(at || 0, (at || 0) + w * h * 4)});
    };
    // A PNG file decoded by the browser against the last read-back: the pixels whose colour
    // differs and those not opaque.
    window.againstReadBack = async (file) => {
      const read = window.readBacks[window.readBacks.length - 1];
      const image = await createImageBitmap(file, {premultiplyAlpha: 'none',
                                                   colorSpaceConversion: 'none'});
      const canvas = document.createElement('canvas');
      canvas.width = image.width;
      canvas.height = image.height;
      const g = canvas.getContext('2d');
      g.drawImage(image, 0, 0);
      const got = g.getImageData(0, 0, image.width, image.height).data;
      const out = {size: [image.width, image.height], read: read && [read.w, read.h],
                   reads: window.readBacks.length, wrong: 0, translucent: 0};
      if (!read || read.w !== image.width || read.h !== image.height) return out;
      for (let y = 0; y < read.h; ++y)
        for (let x = 0; x < read.w; ++x) {
          const i = (y * read.w + x) * 4, j = ((read.h - 1 - y) * read.w + x) * 4;
          if (got[i] !== read.rgba[j] || got[i + 1] !== read.rgba[j + 1] ||
              got[i + 2] !== read.rgba[j + 2])
            ++out.wrong;
          if (got[i + 3] !== 255) ++out.translucent;
        }
      return out;
    };
  }, answer);
  await h.openGame(page, `${env.server.url}?seed=5&store=memory`);
  await h.closeMenu(page);
  return {context, page};
}

// Reads the state until the Share event has come (each state line hands its events over
// once) and the sheet is closed; the events seen on the way.
async function shareEvents(page) {
  const handle = await page.waitForFunction(() => {
    const s = window.tumbleplink.state();
    window.seenEvents = (window.seenEvents || []).concat(s.events);
    const sent = window.seenEvents.filter((e) => e.startsWith('analytics:Share'));
    return s.shareSheet === null && sent.length > 0 ? sent : null;
  });
  return handle.jsonValue();
}

// The on-screen line that tells what a share kept, once the page has reported it (the
// clipboard answers after the share).
async function keptNotice(page) {
  const handle = await page.waitForFunction(() => window.tumbleplink.state().texts.SharePictureSaved);
  return handle.jsonValue();
}

// The keys and the link never show in a console line (the callback object's name is a scene
// object's, which the attribution client's own line names).
function checkLogs(page) {
  h.assert.deepEqual(page.errors, []);
  for (const line of page.logs)
    for (const [field, value] of Object.entries(config))
      if (field !== 'attributionCallback')
        h.assert.ok(!line.includes(value), `${field} in the console line "${line}"`);
}

// Where the top bar's share button is on the page, in CSS pixels: in the top bar's strip,
// the play view's width at the top of the safe area; and the whole canvas, which the shared
// picture is of.
async function shareButtonCss(page) {
  const l = await h.pageLayout(page);
  const {play, safe, k} = l;
  return {x: (play.x + ((1080 - 46) / 1080) * play.w) * k, y: (safe.y + (178 / 1920) * play.h) * k,
          view: {x: 0, y: 0, w: l.width, h: l.height}};
}

test('a touch on the share button hands Web Share the picture of that frame, the subject and the text', async () => {
  const {context, page} = await sharePage('resolve');
  const at = await shareButtonCss(page);
  await h.nextFrames(page, 10);
  const before = await h.screenshotPixels(page);
  await page.touchscreen.tap(at.x, at.y);
  await page.waitForFunction(() => window.shares.length === 1);
  const [shared] = await page.evaluate(() => window.shares);
  h.assert.equal(shared.title, 'Tumbleplink');
  h.assert.equal(shared.text, text);
  h.assert.equal(shared.files.length, 1);
  h.assert.equal(shared.files[0].name, 'shared.png');
  h.assert.equal(shared.files[0].type, 'image/png');
  const png = Buffer.from(shared.files[0].bytes);
  h.assert.ok([2, 6].includes(png[25]), 'an 8-bit RGB or RGBA picture (the browser chooses)');
  const pic = h.decodePng(png);
  h.assert.deepEqual([pic.width, pic.height], [at.view.w, at.view.h], 'the whole screen');
  // Exactly the pixels the page read back from its canvas for the share, opaque.
  h.assert.deepEqual(await page.evaluate(() => window.againstReadBack(window.sharedFiles[0])),
                     {size: [at.view.w, at.view.h], read: [at.view.w, at.view.h], reads: 1,
                      wrong: 0, translucent: 0});
  // The page at rest before the touch shows what the touch's frame drew: the picture matches
  // the screenshot's view within the screenshot's colour handling.
  let off = 0;
  for (let y = 0; y < pic.height; y += 7)
    for (let x = 0; x < pic.width; x += 7)
      for (let k = 0; k < 3; ++k)
        off += Math.abs(pic.data[(y * pic.width + x) * 4 + k] -
                        before.data[((y + at.view.y) * before.width + x + at.view.x) * 4 + k]);
  const samples = Math.ceil(pic.height / 7) * Math.ceil(pic.width / 7) * 3;
  h.assert.ok(off / samples < 4, `the picture is the frame on screen (mean difference ${off / samples})`);
  h.assert.deepEqual(await shareEvents(page), ['analytics:Share:Shared:webshare']);
  checkLogs(page);
  await context.close();
});

test('a cancelled Web Share is sent as NotShared', async () => {
  const {context, page} = await sharePage('abort');
  await h.run(page, 'tap ClickShare', 'settle');
  h.assert.deepEqual(await shareEvents(page), ['analytics:Share:NotShared:webshare']);
  h.assert.equal(await page.evaluate(() => window.shares.length), 1);
  checkLogs(page);
  await context.close();
});

test('where files cannot be shared, the picture is downloaded and the text copied', async () => {
  const {context, page} = await sharePage('nofiles');
  const download = page.waitForEvent('download');
  await h.run(page, 'tap ClickShare', 'settle');
  const file = await download;
  h.assert.equal(file.suggestedFilename(), 'shared.png');
  const png = h.fs.readFileSync(await file.path());
  h.assert.equal(png.toString('latin1', 1, 4), 'PNG');
  h.assert.ok([2, 6].includes(png[25]));
  // The file downloaded is the picture the page made of its read-back, byte for byte.
  const made = await page.evaluate(async () => {
    const pictures = window.downloads.filter((b) => b.type === 'image/png');
    return {count: pictures.length,
            bytes: Array.from(new Uint8Array(await pictures[0].arrayBuffer())),
            against: await window.againstReadBack(pictures[0])};
  });
  h.assert.equal(made.count, 1);
  h.assert.ok(Buffer.from(made.bytes).equals(png), 'the download is the picture made');
  h.assert.equal(made.against.reads, 1);
  h.assert.deepEqual([made.against.wrong, made.against.translucent], [0, 0]);
  h.assert.deepEqual(made.against.size, made.against.read);
  h.assert.deepEqual(await shareEvents(page), ['analytics:Share:Shared:download']);
  h.assert.equal(await page.evaluate(() => window.clipboardText), text);
  h.assert.equal(await page.evaluate(() => window.shares.length), 0, 'no Web Share was tried');
  // The game says on screen where the share went, and only for a few seconds.
  h.assert.equal(await keptNotice(page), 'Picture saved, text copied');
  await h.run(page, 'step 3');
  h.assert.equal(await keptNotice(page), 'Picture saved, text copied');
  await h.run(page, 'step 1.5');
  h.assert.equal(await page.evaluate(() => window.tumbleplink.state().texts.SharePictureSaved),
                 undefined);
  checkLogs(page);
  await context.close();
});

test('a download whose text the clipboard refuses says only that the picture was saved', async () => {
  const {context, page} = await sharePage('nofiles');
  await page.evaluate(() => {
    Object.defineProperty(navigator, 'clipboard', {
      value: {writeText: async () => { throw new DOMException('no', 'NotAllowedError'); }},
      configurable: true});
    document.execCommand = () => false;  // and so does the older copy command
  });
  await h.run(page, 'tap ClickShare', 'settle');
  h.assert.deepEqual(await shareEvents(page), ['analytics:Share:Shared:download']);
  h.assert.equal(await keptNotice(page), 'Picture saved');
  checkLogs(page);
  await context.close();
});

test('a Web Share that goes through to an app tells nothing of a download', async () => {
  const {context, page} = await sharePage('resolve');
  await h.run(page, 'tap ClickShare', 'settle');
  h.assert.deepEqual(await shareEvents(page), ['analytics:Share:Shared:webshare']);
  await h.nextFrames(page, 3);
  h.assert.equal(await page.evaluate(() => window.tumbleplink.state().texts.SharePictureSaved),
                 undefined);
  await context.close();
});

test('a Web Share that never answers leaves the game playing, with one console line', async () => {
  const {context, page} = await sharePage('never');
  await h.run(page, 'tap ClickShare', 'settle');
  await page.waitForFunction(() => window.shares.length === 1);
  const open = await page.evaluate(() => window.tumbleplink.state());
  h.assert.equal(open.shareSheet.text, text);
  h.assert.equal(open.shareSheet.file, '/cache/shared.png');
  await h.run(page, 'shoot 4', 'settle');
  const after = await page.evaluate(() => window.tumbleplink.state());
  h.assert.notDeepEqual(after.columns, open.columns, 'the shot landed');
  h.assert.equal(after.inputOpen, true);
  await h.run(page, 'tap ClickShare', 'settle', 'tap ClickShare', 'settle');
  const lines = page.logs.filter((l) => l.startsWith('share:'));
  h.assert.equal(lines.length, 1, lines.join('\n'));
  h.assert.equal(await page.evaluate(() => window.shares.length), 1, 'the others wait');
  checkLogs(page);
  await context.close();
});
