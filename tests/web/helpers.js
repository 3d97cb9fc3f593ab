// Shared by the browser tests: serving the built site, launching Debian's chromium as a
// phone, waiting for the game, and running the runner for the same script.
'use strict';
const assert = require('node:assert/strict');
const {spawn, execFileSync} = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const {chromium} = require('playwright-core');

const root = path.resolve(__dirname, '../..');
// The test site (the page with the test hook: script lines, the state line), which most tests
// drive, and the players' site, what is served: the tests of what players receive use it.
const site = process.env.TP_WEB_SITE || path.join(root, 'build/web/site-test');
const playerSite = process.env.TP_WEB_PLAYER_SITE || path.join(root, 'build/web/site');
const sim = process.env.TP_SIM || path.join(root, 'build/test/tumbleplink-sim');
const browserPath = process.env.TP_CHROMIUM || '/usr/lib/chromium/chromium';

const phone = {
  viewport: {width: 390, height: 844},
  deviceScaleFactor: 3,
  isMobile: true,
  hasTouch: true,
};

// Serves the site (or another folder) with web/serve.py; resolves once it answers.
async function serve(dir = site) {
  // The server takes a port the system gives it and says which: a port chosen here and
  // bound there could be taken meanwhile by another test file's server.
  const proc = spawn('python3', [path.join(root, 'web/serve.py'), dir, '127.0.0.1', '0'],
                     {stdio: ['ignore', 'pipe', 'ignore']});
  const port = await new Promise((resolve, reject) => {
    let out = '';
    proc.stdout.on('data', (d) => {
      out += d;
      const nl = out.indexOf('\n');
      if (nl >= 0) resolve(Number(out.slice(0, nl)));
    });
    proc.once('exit', (code) => reject(new Error(`the site's server ended (${code})`)));
  });
  const url = `http://127.0.0.1:${port}/`;
  for (let i = 0; i < 100; ++i) {
    try {
      const r = await fetch(url);
      if (r.ok) break;
    } catch (e) {
      await new Promise((r) => setTimeout(r, 50));
    }
  }
  return {url, stop: () => new Promise((resolve) => {
    if (proc.exitCode !== null) return resolve();
    proc.once('exit', resolve);
    proc.kill();
  })};
}

// For a test file: serves the site (the test site unless another is named) and launches the
// browser before its tests, and closes both after them. The returned object's server and
// browser are set once the hook has run.
function useSiteAndBrowser(dir = site) {
  const {before, after} = require('node:test');
  const env = {server: null, browser: null};
  before(async () => {
    env.server = await serve(dir);
    env.browser = await launch();
  });
  after(async () => {
    await env.browser?.close();
    await env.server?.stop();
  });
  return env;
}

async function launch() {
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return chromium.launch({executablePath: browserPath, headless: true, args});
}

// A page as a phone, with every console error and page error kept for the test to check.
// The screens the page is laid out on, by the layout tests and by the pictures (each with a
// `file` name is pictured): a phone of today, the same with a notch's and a home bar's insets
// (emulated through the page's --tp-inset-* variables), an Android phone, a tablet both ways,
// a phone turned with its notch at the side, and a small window at two pixel ratios.
const screens = [
  {name: 'phone', file: '390x844', viewport: {width: 390, height: 844}, scale: 3},
  {name: 'phone with a notch and a home bar', file: '390x844-notch',
   viewport: {width: 390, height: 844}, scale: 3, insets: {top: 47, right: 0, bottom: 34, left: 0}},
  {name: 'android phone', file: '360x800', viewport: {width: 360, height: 800}, scale: 3},
  {name: 'tablet', file: '768x1024', viewport: {width: 768, height: 1024}, scale: 2},
  {name: 'tablet turned', file: '1024x768', viewport: {width: 1024, height: 768}, scale: 1},
  {name: 'phone turned, its notch at the side', viewport: {width: 844, height: 390}, scale: 3,
   insets: {top: 0, right: 47, bottom: 21, left: 47}},
  {name: 'small window', viewport: {width: 200, height: 200}, scale: 1},
  {name: 'small window at 4', viewport: {width: 200, height: 200}, scale: 4},
];

// A page laid out as one of the screens: its size, its pixel ratio and its safe area.
async function screenPage(browser, screen) {
  const {context, page} = await phonePage(browser, {viewport: screen.viewport,
                                                    deviceScaleFactor: screen.scale});
  if (screen.insets) await page.addInitScript(emulateInsets, screen.insets);
  return {context, page};
}

async function phonePage(browser, options = {}) {
  const context = await browser.newContext({...phone, ...options});
  const page = await context.newPage();
  page.errors = [];
  page.logs = [];
  page.on('console', (m) => {
    page.logs.push(m.text());
    if (m.type() === 'error') page.errors.push(m.text());
  });
  page.on('pageerror', (e) => page.errors.push(String(e)));
  return {context, page};
}

// Opens the game and waits for its first frame, a started game and its first picture's art
// painted whole (the first frame is drawn from drafts, painted whole in the frames after it).
// The players' page has no state line: its first frame is drawn from a started game.
async function openGame(page, url) {
  await page.goto(url);
  await page.waitForFunction(() => window.tumbleplink && window.tumbleplinkFirstFrame > 0 &&
                                   (!window.tumbleplink.stateJson ||
                                    window.tumbleplink.stateJson() !== 'null') &&
                                   window.tumbleplink.drafts() === 0, null,
                             {timeout: 30000});
}

// Waits until the page's loop has run n more frames, or rests (then the picture on screen
// is the current one and no frame comes until something wakes the page).
async function nextFrames(page, n) {
  const start = await page.evaluate(() => window.tumbleplink.frames());
  await page.waitForFunction(
      (s) => window.tumbleplink.frames() >= s || window.tumbleplink.resting(), start + n);
}

// The page opens on the main menu: its Play button closes it, then real time steps the game
// again, as for a player.
async function closeMenu(page) {
  await run(page, 'tap StartButtonClick', 'settle');
  await page.evaluate(() => window.tumbleplink.resume());
}

// Runs lines through the page's hook; fails the test on a bad line.
async function run(page, ...lines) {
  for (const line of lines) {
    const error = await page.evaluate((l) => window.tumbleplink.run(l), line);
    assert.equal(error, '', `page: ${line}`);
  }
}

// A small seeded generator (mulberry32), so a test's random script is the same on every run:
// next(n) gives 0 to n - 1.
function generator(seed) {
  let a = seed >>> 0;
  return (n) => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return (((t ^ (t >>> 14)) >>> 0) % n);
  };
}

// The runner's state lines for a script.
function simStates(script, seed, args = []) {
  const out = execFileSync(sim, ['--seed', String(seed), ...args], {input: script, encoding: 'utf8'});
  return out.split('\n').filter((l) => l.length > 0);
}

// The pixels of a page screenshot as RGBA rows (8-bit RGB or RGBA PNG, not interlaced,
// which is what chromium writes), decoded here with zlib.
async function screenshotPixels(page) {
  const png = await page.screenshot();
  return decodePng(png);
}

function decodePng(png) {
  let at = 8, width = 0, height = 0, type = 0;
  const idat = [];
  while (at < png.length) {
    const len = png.readUInt32BE(at);
    const tag = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + len);
    if (tag === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      type = body[9];
      if (body[8] !== 8 || (type !== 2 && type !== 6) || body[12] !== 0)
        throw new Error('unexpected PNG kind');
    } else if (tag === 'IDAT') {
      idat.push(body);
    }
    at += 12 + len;
  }
  const raw = require('node:zlib').inflateSync(Buffer.concat(idat));
  const bpp = type === 6 ? 4 : 3, stride = width * bpp;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const f = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= bpp ? rows[y * stride + x - bpp] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const c = x >= bpp && y > 0 ? rows[(y - 1) * stride + x - bpp] : 0;
      let pred = 0;
      if (f === 1) pred = a;
      else if (f === 2) pred = b;
      else if (f === 3) pred = (a + b) >> 1;
      else if (f === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        pred = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      rows[y * stride + x] = (line[x] + pred) & 0xff;
    }
  }
  const data = Buffer.alloc(width * height * 4);
  for (let i = 0, j = 0; i < width * height; ++i, j += bpp) {
    data[i * 4] = rows[j];
    data[i * 4 + 1] = rows[j + 1];
    data[i * 4 + 2] = rows[j + 2];
    data[i * 4 + 3] = bpp === 4 ? rows[j + 3] : 255;
  }
  return {width, height, data};
}

// The game's layout (platform/view.cpp), worked out here on its own to check the page's:
// the largest 9:16 rect centred in an area of w x h pixels...
function fitPlayView(w, h) {
  if (!(w > 0 && h > 0)) return {x: 0, y: 0, w: 0, h: 0};
  let vw, vh;
  if (w * 16 <= h * 9) {
    vw = w;
    vh = Math.min(h, Math.floor((w * 16 + 4) / 9));
  } else {
    vh = h;
    vw = Math.min(w, Math.floor((h * 9 + 8) / 16));
  }
  vw = Math.max(1, vw);
  vh = Math.max(1, vh);
  return {x: Math.floor((w - vw) / 2), y: Math.floor((h - vh) / 2), w: vw, h: vh};
}

// ...and the whole layout of a canvas of w x h pixels with the safe area's insets (canvas
// pixels {top, right, bottom, left}, each held to a quarter of its side): the safe area and
// the play view centred in it, in canvas pixels, origin top left.
function layOut(w, h, insets = {}) {
  if (!(w > 0 && h > 0)) return {width: 0, height: 0, safe: fitPlayView(0, 0), play: fitPlayView(0, 0)};
  const held = (v, side) => Math.min(Math.max(v || 0, 0), Math.floor(side / 4));
  const top = held(insets.top, h), bottom = held(insets.bottom, h);
  const left = held(insets.left, w), right = held(insets.right, w);
  const safe = {x: left, y: top, w: Math.max(1, w - left - right), h: Math.max(1, h - top - bottom)};
  const p = fitPlayView(safe.w, safe.h);
  return {width: w, height: h, safe, play: {x: safe.x + p.x, y: safe.y + p.y, w: p.w, h: p.h}};
}

// The page's canvas, its pixel ratio and the safe area's insets as CSS gives them (the
// hidden #tp-safe element's padding), laid out as the game must have: canvas pixels, and k,
// CSS pixels per canvas pixel.
async function pageLayout(page) {
  const c = await page.evaluate(() => {
    const e = document.getElementById('canvas');
    const st = getComputedStyle(document.getElementById('tp-safe'));
    return {w: e.width, h: e.height, cssW: e.clientWidth, dpr: devicePixelRatio,
            insets: [st.paddingTop, st.paddingRight, st.paddingBottom, st.paddingLeft].map(parseFloat)};
  });
  const px = (v) => Math.round(v * c.dpr);
  const l = layOut(c.w, c.h, {top: px(c.insets[0]), right: px(c.insets[1]), bottom: px(c.insets[2]),
                              left: px(c.insets[3])});
  l.k = c.cssW / c.w;
  l.dpr = c.dpr;
  return l;
}

// Where a world point is on the page, in CSS pixels: the camera shows 12 world units of
// height over the 9:16 play view, centred on the origin (as the desktop's).
async function worldToCss(page, wx, wy) {
  const l = await pageLayout(page);
  const ppu = l.play.h / 12;
  return {x: (l.play.x + l.play.w / 2 + wx * ppu) * l.k, y: (l.play.y + l.play.h / 2 - wy * ppu) * l.k};
}

// A ball is seen at a point (screenshot pixels) when at least 8 of 24 points on two rings
// around it are ball-coloured: strongly saturated and bright, which the deep blue backdrop
// with its glow and bubbles never is (the desktop smoke test's rule).
function ballSeen(shot, x, y, radius) {
  let hits = 0;
  for (const r of [radius * 0.55, radius * 0.8]) {
    for (let k = 0; k < 12; ++k) {
      const a = (k / 12) * 2 * Math.PI;
      const px = Math.round(x + r * Math.cos(a)), py = Math.round(y + r * Math.sin(a));
      if (px < 0 || py < 0 || px >= shot.width || py >= shot.height) continue;
      const i = (py * shot.width + px) * 4;
      const [R, G, B] = [shot.data[i], shot.data[i + 1], shot.data[i + 2]];
      if (Math.max(R, G, B) - Math.min(R, G, B) >= 90 && Math.max(R, G, B) >= 120) ++hits;
    }
  }
  return hits >= 8;
}

// Touch press, drag and release through the browser's own touch input (CSS pixels).
async function touchDrag(page, from, to, steps = 5) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [from]});
  for (let i = 1; i <= steps; ++i) {
    const p = {x: from.x + ((to.x - from.x) * i) / steps, y: from.y + ((to.y - from.y) * i) / steps};
    await cdp.send('Input.dispatchTouchEvent', {type: 'touchMove', touchPoints: [p]});
    await page.waitForTimeout(20);
  }
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
  await cdp.detach();
}

// Touches the shown control bound to handler, at its centre, as a finger would.
async function touchControl(page, handler) {
  const controls = await page.evaluate(() => window.tumbleplink.controls());
  const dpr = (await page.evaluate(() => window.tumbleplink.layout())).dpr;
  const c = controls.find((x) => x.handler === handler && x.pressable);
  assert.ok(c, `${handler} is shown`);
  await page.touchscreen.tap((c.rect.x + c.rect.w / 2) / dpr, (c.rect.y + c.rect.h / 2) / dpr);
}

// Where the test site shows the control bound to handler once the game at query (the address's
// ?...) is open, in CSS pixels: the players' site, which has no probe of its controls, lays
// the same game out alike on the same screen.
async function placeOfControl(browser, query, handler) {
  const server = await serve(site);
  const {context, page} = await phonePage(browser);
  try {
    await openGame(page, server.url + query);
    const controls = await page.evaluate(() => window.tumbleplink.controls());
    const dpr = (await page.evaluate(() => window.tumbleplink.layout())).dpr;
    const c = controls.find((x) => x.handler === handler && x.pressable);
    assert.ok(c, `${handler} is shown`);
    return {x: (c.rect.x + c.rect.w / 2) / dpr, y: (c.rect.y + c.rect.h / 2) / dpr};
  } finally {
    await context.close();
    await server.stop();
  }
}

// A copy of the site with a config.json of its own; the caller removes the folder.
function siteWithConfig(config) {
  const dir = fs.mkdtempSync(path.join(require('node:os').tmpdir(), 'tp-site-'));
  for (const f of fs.readdirSync(site)) fs.copyFileSync(path.join(site, f), path.join(dir, f));
  fs.writeFileSync(path.join(dir, 'config.json'), JSON.stringify(config));
  return dir;
}

// Headless tabs are never hidden by the browser itself: the page's visibility is set as a
// browser sets it, and its events fire as a browser fires them.
async function setHidden(page, hidden) {
  await page.evaluate((hid) => {
    Object.defineProperty(document, 'visibilityState', {value: hid ? 'hidden' : 'visible', configurable: true});
    Object.defineProperty(document, 'hidden', {value: hid, configurable: true});
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

// A phone's safe-area insets (CSS pixels {top, right, bottom, left}) for a page of a browser
// that has none: the --tp-inset-* variables that web/index.html puts in env()'s place. As an
// init script (page.addInitScript(emulateInsets, insets)) before the game starts...
function emulateInsets(insets) {
  const set = () => {
    for (const side of ['top', 'right', 'bottom', 'left'])
      document.documentElement.style.setProperty(`--tp-inset-${side}`, `${insets[side] || 0}px`);
  };
  if (document.documentElement) return set();
  // An init script runs before the page's root element is made: set them as it comes.
  const watch = new MutationObserver(() => {
    if (!document.documentElement) return;
    watch.disconnect();
    set();
  });
  watch.observe(document, {childList: true});
}

// ...or on a running page, which a resize event tells (a browser sends one when the insets
// change, on a rotation).
async function setInsets(page, insets) {
  await page.evaluate(emulateInsets, insets);
  await page.evaluate(() => window.dispatchEvent(new Event('resize')));
}

const columnsX = [-2.4, -1.2, 0, 1.2, 2.4];

// Before the page loads: at the animation frame after the first one drawn (the first
// picture is on the screen once the task that drew it is over, and that frame's start stands
// for the moment), window.tpAfterFirstFrame holds {at: performance.now(), drafts, frames}.
async function watchFrameAfterFirst(page) {
  await page.addInitScript(() => {
    let at;
    Object.defineProperty(window, 'tumbleplinkFirstFrame', {
      configurable: true,
      get: () => at,
      set: (t) => {
        at = t;
        requestAnimationFrame(() => {
          window.tpAfterFirstFrame = {at: performance.now(), drafts: window.tumbleplink.drafts(),
                                      frames: window.tumbleplink.frames()};
        });
      },
    });
  });
}

module.exports = {watchFrameAfterFirst, playerSite, useSiteAndBrowser, closeMenu, nextFrames, worldToCss, fitPlayView, layOut, pageLayout, ballSeen, touchDrag, columnsX, assert, root, site, sim, phone, serve, launch, phonePage, openGame, run, simStates,
                  screenshotPixels, decodePng, fs, path};
Object.assign(module.exports, {placeOfControl, touchControl, generator, siteWithConfig, setHidden, emulateInsets, setInsets, screens, screenPage});
