// The page loads as a phone with no console error and draws the first row of balls.
'use strict';
const {test} = require('node:test');
const h = require('./helpers');

const env = h.useSiteAndBrowser();

test('the page draws the five balls of row 0 and the shooter ball, no console error', async () => {
  const {context, page} = await h.phonePage(env.browser);
  await h.openGame(page, env.server.url + '?seed=11&store=memory');
  h.assert.equal((await page.evaluate(() => window.tumbleplink.state())).mainMenu, true,
                 'the page opens on the main menu');
  await h.closeMenu(page);  // and past the balls' entry animation, however slow the machine
  await h.nextFrames(page, 2);
  const shot = await h.screenshotPixels(page);
  const state = await page.evaluate(() => window.tumbleplink.state());
  h.assert.equal(state.columns.filter((c) => c.length === 1).length, 5);
  const k = shot.width / h.phone.viewport.width;  // screenshot pixels per CSS pixel
  const ppu = (await h.worldToCss(page, 1, 0)).x - (await h.worldToCss(page, 0, 0)).x;
  for (const x of h.columnsX) {
    const p = await h.worldToCss(page, x, 3.5);
    h.assert.ok(h.ballSeen(shot, p.x * k, p.y * k, 0.55 * ppu * k), `ball of row 0 at x ${x}`);
  }
  const s = await h.worldToCss(page, 0, -4.9);
  h.assert.ok(h.ballSeen(shot, s.x * k, s.y * k, 0.55 * ppu * k), 'the ball at the shooter');
  // And an empty place shows none: the rule is not fooled by the backdrop.
  const empty = await h.worldToCss(page, 0, -1.3);
  h.assert.ok(!h.ballSeen(shot, empty.x * k, empty.y * k, 0.55 * ppu * k), 'no ball in row 4');
  h.assert.deepEqual(page.errors, []);
  await context.close();
});

// The loss panel brings many pictures and texts the frame meets for the first time: each
// quad is drawn with its own (a texture made in the middle of a frame once took the place of
// the one the quads before it were waiting for, and the panel showed stretched texts).
test('a panel met in one frame is drawn with its own pictures: the loss panel', async () => {
  const {context, page} = await h.phonePage(env.browser);
  const fullBoard = '5;6;5;6;5;0;|5;6;5;6;5;1;|5;6;5;6;5;2;|5;6;5;6;5;3;|5;6;5;6;5;0;|';
  await page.goto(env.server.url + '?store=memory');
  await page.evaluate((v) => localStorage.setItem('tumbleplink.prefs', JSON.stringify(v)),
                      {count: 900, currentLevelData: fullBoard, currentBallValue: 4});
  await h.openGame(page, env.server.url + '?seed=31');
  await h.run(page, 'reload', 'settle');
  h.assert.equal((await page.evaluate(() => window.tumbleplink.state())).lossPanel.shown, true);
  await h.nextFrames(page, 2);
  const shot = await h.screenshotPixels(page);
  const layout = await h.pageLayout(page);
  const view = layout.play;  // the panel is laid out on the play view
  const k = shot.width / layout.width;  // screenshot pixels per canvas pixel
  // The panel's side margins, beside its rows of texts and buttons, are its own flat colour.
  const colours = [];
  for (const fx of [0.13, 0.87]) {
    for (const fy of [0.26, 0.4, 0.55, 0.7]) {
      const x = Math.round((view.x + fx * view.w) * k), y = Math.round((view.y + fy * view.h) * k);
      const i = (y * shot.width + x) * 4;
      colours.push([shot.data[i], shot.data[i + 1], shot.data[i + 2]]);
    }
  }
  for (const [r, g, b] of colours) {
    h.assert.ok(b > r + 50 && b > g + 50, `the panel's blue at every point: ${JSON.stringify(colours)}`);
    h.assert.ok(colours.every(([r2, g2, b2]) => Math.abs(r - r2) + Math.abs(g - g2) + Math.abs(b - b2) <= 24),
                `one flat colour: ${JSON.stringify(colours)}`);
  }
  h.assert.deepEqual(page.errors, []);
  await context.close();
});

test('the page neither scrolls, zooms nor selects', async () => {
  const {context, page} = await h.phonePage(env.browser);
  await h.openGame(page, env.server.url + '?store=memory');
  const css = await page.evaluate(() => {
    const c = getComputedStyle(document.getElementById('canvas'));
    const b = getComputedStyle(document.body);
    return {canvas: c.touchAction, body: b.touchAction, select: b.userSelect,
            overscroll: b.overscrollBehaviorY, viewport: document.querySelector('meta[name=viewport]').content,
            scroll: document.scrollingElement.scrollHeight <= innerHeight};
  });
  h.assert.equal(css.canvas, 'none');
  h.assert.equal(css.body, 'none');
  h.assert.equal(css.select, 'none');
  h.assert.equal(css.overscroll, 'none');
  h.assert.match(css.viewport, /user-scalable=no/);
  h.assert.ok(css.scroll, 'nothing to scroll');
  const prevented = await page.evaluate(() => {
    const e = new MouseEvent('contextmenu', {bubbles: true, cancelable: true});
    document.getElementById('canvas').dispatchEvent(e);
    return e.defaultPrevented;
  });
  h.assert.ok(prevented, 'no long-press menu');
  await context.close();
});

test('without WebGL 2 the page says in one plain line that the browser cannot run the game', async () => {
  const {context, page} = await h.phonePage(env.browser);
  await context.addInitScript(() => {
    const get = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function(kind, ...rest) {
      return kind === 'webgl2' ? null : get.call(this, kind, ...rest);
    };
  });
  await page.goto(env.server.url + '?store=memory');
  await page.waitForSelector('p.nogame', {timeout: 30000});
  const text = await page.evaluate(() => document.body.innerText.trim());
  h.assert.match(text, /^This browser cannot run the game/);
  h.assert.equal(text.split('\n').length, 1);
  h.assert.deepEqual(page.errors, []);
  await context.close();
});

// The page loads the program itself (web/index.html): compiled as it downloads, or, when the
// server gives it another type or the browser cannot compile a download, asked for again and
// compiled from its bytes, with one console line; the game starts alike either way.
const loads = [
  {name: 'served as application/wasm', fallback: false},
  {name: 'served under another type', type: 'application/octet-stream', fallback: true},
  {name: 'in a browser that cannot compile a download', fallback: true,
   init: () => { delete WebAssembly.compileStreaming; }},
];
for (const c of loads) {
  test(`the program ${c.name} starts the game, no console error`, async () => {
    const {context, page} = await h.phonePage(env.browser);
    if (c.type) {
      await page.route('**/tumbleplink.wasm', async (route) => {
        const response = await route.fetch();
        await route.fulfill({response, headers: {...response.headers(), 'content-type': c.type}});
      });
    }
    if (c.init) await context.addInitScript(c.init);
    await h.openGame(page, env.server.url + '?seed=11&store=memory');
    h.assert.equal((await page.evaluate(() => window.tumbleplink.state())).columns
                       .filter((col) => col.length === 1).length, 5, 'the first row dealt');
    h.assert.equal(page.logs.filter((l) => /compiled from its bytes/.test(l)).length,
                   c.fallback ? 1 : 0, page.logs.join('\n'));
    h.assert.deepEqual(page.errors, []);
    await context.close();
  });
}

// (The game's script, run without WebAssembly, would throw: a page error.)
test('without WebAssembly the page says so in one plain line and runs no script', async () => {
  const {context, page} = await h.phonePage(env.browser);
  await context.addInitScript(() => { delete window.WebAssembly; });
  await page.goto(env.server.url + '?store=memory');
  await page.waitForSelector('p.nogame', {timeout: 30000});
  await page.waitForTimeout(500);  // the time a script would take to run
  const text = await page.evaluate(() => document.body.innerText.trim());
  h.assert.equal(text, 'This browser cannot run the game: it has no WebAssembly.');
  h.assert.deepEqual(page.errors, []);
  await context.close();
});

// A browser from before the saturating conversions and sign extension (the page's wasm uses
// both): its engine finds any module with them invalid, the page's among them. It is told so,
// and the game's script is not asked for (the program is, by the html's preload).
test('a browser whose WebAssembly is too old for the program is told so in one plain line', async () => {
  const {context, page} = await h.phonePage(env.browser);
  await context.addInitScript(() => {
    const later = (bytes) => {
      const b = new Uint8Array(bytes.buffer || bytes);
      return b.some((x, i) => i >= 8 && (x === 0xfc || (x >= 0xc0 && x <= 0xc4)));
    };
    const validate = WebAssembly.validate;
    WebAssembly.validate = (bytes) => !later(bytes) && validate(bytes);
  });
  const asked = [];
  page.on('request', (r) => asked.push(new URL(r.url()).pathname));
  await page.goto(env.server.url + '?store=memory');
  await page.waitForSelector('p.nogame', {timeout: 30000});
  await page.waitForTimeout(500);  // the time the script's download would take to start
  const text = await page.evaluate(() => document.body.innerText.trim());
  h.assert.equal(text, 'This browser cannot run the game: its WebAssembly is too old.');
  h.assert.deepEqual(asked.filter((p) => p.endsWith('tumbleplink.js')), [], asked.join(' '));
  h.assert.deepEqual(page.errors, []);
  await context.close();
});

test('a lost GPU context comes back and the board is drawn again', async () => {
  const {context, page} = await h.phonePage(env.browser);
  await h.openGame(page, env.server.url + '?seed=12&store=memory');
  await h.closeMenu(page);
  await page.evaluate(() => {
    window.loseContext = document.getElementById('canvas').getContext('webgl2').getExtension('WEBGL_lose_context');
    window.loseContext.loseContext();
  });
  await h.run(page, 'shoot 1', 'settle');  // the game plays on while it is gone
  await page.evaluate(() => window.loseContext.restoreContext());
  await h.nextFrames(page, 5);
  await page.waitForTimeout(300);
  const shot = await h.screenshotPixels(page);
  const k = shot.width / h.phone.viewport.width;
  const ppu = (await h.worldToCss(page, 1, 0)).x - (await h.worldToCss(page, 0, 0)).x;
  for (const x of h.columnsX) {
    const p = await h.worldToCss(page, x, 3.5);
    h.assert.ok(h.ballSeen(shot, p.x * k, p.y * k, 0.55 * ppu * k), `ball of row 0 at x ${x}`);
  }
  h.assert.deepEqual(page.errors, []);
  await context.close();
});
