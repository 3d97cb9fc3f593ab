// The page fills the screen whatever its shape: the backdrop reaches every edge (no black
// band), the 9:16 play view stands in the middle of the safe area with the top bar and the
// bottom buttons at the safe area's edges, and a panel's shade covers the whole screen. Every
// control lies inside the screen and its safe area (the insets of a notch and a home bar
// emulated), and a touch on each reaches it. A page of no size, or hidden, asks for no frame
// and lays the game out again when it comes back; turning the phone redraws at the new size.
'use strict';
const {test} = require('node:test');
const h = require('./helpers');

const env = h.useSiteAndBrowser();

const shapes = h.screens;

// The panels' shades (scene/*.cpp): their colour and alpha.
const MENU_SHADE = [0.05, 0.03, 0.16, 0.93];
const LOSS_SHADE = [0.02, 0.01, 0.08, 0.72];

// A returning player's board (a best score: no finger hint, which would keep the page from
// resting, and the hammer button from the start) on which a 128 shot anywhere lands without
// a merge, and coins for a continue.
const board = {currentLevelData: '0;|1;|2;|3;|4;|', currentBallValue: 6, CoinCount: 1000, bestCount: 10};
const lost = {currentLevelData: '0;1;0;1;0;1;|1;0;1;0;1;0;|0;1;0;1;0;1;|1;0;1;0;1;0;|0;1;0;1;0;1;|',
              currentBallValue: 4, CoinCount: 1000, bestCount: 10};

// The page as the shape, its store holding `prefs`, its shares answered (window.shares).
async function open(shape, prefs) {
  const {context, page} = await h.screenPage(env.browser, shape);
  await page.addInitScript(() => {
    window.shares = [];
    const define = (o, name, value) => Object.defineProperty(o, name, {value, configurable: true});
    define(navigator, 'canShare', () => true);
    define(navigator, 'share', async (d) => { window.shares.push(d.text); });
  });
  await page.goto(`${env.server.url}?store=memory`);
  await page.evaluate((v) => localStorage.setItem('tumbleplink.prefs', JSON.stringify(v)), prefs);
  await h.openGame(page, `${env.server.url}?seed=91`);
  return {context, page};
}

const state = (page) => page.evaluate(() => window.tumbleplink.state());
const until = (page, f, arg) => page.waitForFunction(f, arg, {timeout: 20000});

// Waits until the game waits for the player and the page rests on the picture of it.
async function atRest(page) {
  await until(page, () => window.tumbleplink.resting());
}

// Points two pixels in from each edge of a screenshot, ten along each.
function edgePoints(shot) {
  const pts = [];
  for (let i = 0; i < 10; ++i) {
    const x = Math.round(2 + ((shot.width - 5) * i) / 9), y = Math.round(2 + ((shot.height - 5) * i) / 9);
    pts.push([x, 2], [x, shot.height - 3], [2, y], [shot.width - 3, y]);
  }
  return pts;
}

function pixel(shot, [x, y]) {
  const i = (y * shot.width + x) * 4;
  return [shot.data[i], shot.data[i + 1], shot.data[i + 2]];
}

// The board's screen: every edge point is the backdrop's deep blue (or the top bar's dark
// blue over it), never black or a grey bar.
function assertBackdropAtEdges(shot, what) {
  for (const p of edgePoints(shot)) {
    const [r, g, b] = pixel(shot, p);
    h.assert.ok(b >= 40 && b >= r + 20 && b >= g + 20,
                `${what}: the edge at ${p} is (${r},${g},${b}), not the backdrop`);
  }
}

// A panel's screen: its shade lies over every edge, each point the board's pixel there under
// the shade's colour (a bubble drifting by may spoil a point or two).
function assertShadeAtEdges(panelShot, boardShot, shade, what) {
  let off = [];
  for (const p of edgePoints(panelShot)) {
    const under = pixel(boardShot, p), seen = pixel(panelShot, p);
    const want = under.map((v, k) => shade[k] * 255 * shade[3] + v * (1 - shade[3]));
    if (seen.some((v, k) => Math.abs(v - want[k]) > 8)) off.push(`${p}: (${seen}) not (${want.map(Math.round)})`);
  }
  h.assert.ok(off.length <= 2, `${what}: the shade is missing at the edges ${off.join('; ')}`);
}

// The page's layout is the game's (worked out again here from the canvas and the insets),
// and the safe area keeps clear of the insets.
async function assertLayout(page, shape) {
  const mine = await h.pageLayout(page);
  const its = await page.evaluate(() => window.tumbleplink.layout());
  h.assert.equal(its.width, Math.round(shape.viewport.width * shape.scale), 'the canvas at the pixel ratio');
  h.assert.equal(its.height, Math.round(shape.viewport.height * shape.scale));
  h.assert.deepEqual([its.width, its.height, its.safe, its.play], [mine.width, mine.height, mine.safe, mine.play]);
  const px = (v) => Math.round((v || 0) * shape.scale);
  const ins = shape.insets || {};
  h.assert.deepEqual(its.safe, {x: px(ins.left), y: px(ins.top), w: its.width - px(ins.left) - px(ins.right),
                                h: its.height - px(ins.top) - px(ins.bottom)}, 'the safe area');
  return mine;
}

// Every shown control inside the screen and inside its safe area; each of `pressable` shown
// and taking a press at its centre. Returns them by handler (rects in canvas pixels).
async function assertControls(page, layout, pressable, what) {
  const controls = await page.evaluate(() => window.tumbleplink.controls());
  const {safe} = layout;
  for (const c of controls) {
    const r = c.rect;
    h.assert.ok(r.x >= safe.x - 0.5 && r.y >= safe.y - 0.5 && r.x + r.w <= safe.x + safe.w + 0.5 &&
                r.y + r.h <= safe.y + safe.h + 0.5,
                `${what}: ${c.handler} at ${JSON.stringify(r)} is not inside the safe area ${JSON.stringify(safe)}`);
  }
  const byHandler = {};
  for (const c of controls) if (c.pressable) byHandler[c.handler] = c;
  for (const handler of pressable) h.assert.ok(byHandler[handler], `${what}: ${handler} takes no press`);
  return byHandler;
}

// A tap of the finger at the centre of a control (canvas pixels), through the browser's touch.
async function tap(page, layout, control) {
  const r = control.rect;
  const at = {x: (r.x + r.w / 2) * layout.k, y: (r.y + r.h / 2) * layout.k};
  await h.touchDrag(page, at, at, 0);
}

async function tapHandler(page, layout, handler) {
  const controls = await assertControls(page, layout, [handler], `before ${handler}`);
  await tap(page, layout, controls[handler]);
}

for (const shape of shapes) {
  test(`${shape.name} ${shape.viewport.width}x${shape.viewport.height} at ${shape.scale}: ` +
       'the whole screen, every control on it and pressable', async () => {
    let {context, page} = await open(shape, board);
    const layout = await assertLayout(page, shape);
    // The main menu, over the whole screen.
    await atRest(page);
    const menuShot = await h.screenshotPixels(page);
    await assertControls(page, layout, ['StartButtonClick', 'DailyButtonClick', 'SoundChangeStatus',
                                        'MusicChangeStatus', 'VibroChangeStatus'], 'the main menu');
    for (const [handler, key] of [['SoundChangeStatus', 'sound'], ['MusicChangeStatus', 'music'],
                                  ['VibroChangeStatus', 'vibration']]) {
      await tapHandler(page, layout, handler);
      await until(page, (k) => window.tumbleplink.state()[k] === false, key);
    }
    await tapHandler(page, layout, 'StartButtonClick');
    await until(page, () => !window.tumbleplink.state().mainMenu && window.tumbleplink.state().inputOpen);

    // The board: the backdrop to every edge, the top bar and the buttons at the safe area's.
    await atRest(page);
    const boardShot = await h.screenshotPixels(page);
    assertBackdropAtEdges(boardShot, 'the board');
    assertShadeAtEdges(menuShot, boardShot, MENU_SHADE, 'the main menu');
    const controls = await assertControls(page, layout, ['RestartGame', 'HomeButtonClick', 'PowerUpSelect',
                                                         'ClickShare'], 'the board');
    const k = layout.play.h / 1920;  // canvas pixels per canvas unit
    const share = controls.ClickShare.rect, restart = controls.RestartGame.rect;
    h.assert.ok(share.y >= layout.safe.y && share.y + share.h <= layout.safe.y + 240 * k + 0.5,
                'the share button in the top bar, at the top of the safe area');
    h.assert.ok(restart.y + restart.h <= layout.safe.y + layout.safe.h &&
                restart.y >= layout.safe.y + layout.safe.h - 240 * k - 0.5,
                'the round arrow at the foot of the safe area');
    // A shot: the finger under column 2 sends the ball there.
    const at = await h.worldToCss(page, h.columnsX[2], -4);
    await h.touchDrag(page, at, at, 0);
    await until(page, () => window.tumbleplink.state().columns[2].length === 2 &&
                            window.tumbleplink.state().inputOpen);
    // The hammer button: armed, then disarmed.
    await atRest(page);
    await tapHandler(page, layout, 'PowerUpSelect');
    await until(page, () => window.tumbleplink.state().hammerMode === true);
    await tapHandler(page, layout, 'PowerUpSelect');
    await until(page, () => window.tumbleplink.state().hammerMode === false);
    await tapHandler(page, layout, 'ClickShare');
    await until(page, () => window.shares.length === 1);
    await tapHandler(page, layout, 'RestartGame');
    await until(page, () => window.tumbleplink.state().columns.every((c) => c.length === 1));
    await tapHandler(page, layout, 'HomeButtonClick');
    await until(page, () => window.tumbleplink.state().mainMenu === true);
    h.assert.deepEqual(page.errors, []);
    await context.close();

    // The loss panel, over the whole screen; its continue and its share take their presses.
    ({context, page} = await open(shape, lost));
    await tapHandler(page, layout, 'StartButtonClick');
    await until(page, () => window.tumbleplink.state().lossPanel.shown);
    await atRest(page);
    assertShadeAtEdges(await h.screenshotPixels(page), boardShot, LOSS_SHADE, 'the loss panel');
    await assertControls(page, layout, ['ByContinue', 'LooseGame', 'ClickShare'], 'the loss panel');
    await tapHandler(page, layout, 'ClickShare');
    await until(page, () => window.shares.length === 1);
    await tapHandler(page, layout, 'ByContinue');
    await until(page, () => !window.tumbleplink.state().lossPanel.shown &&
                            window.tumbleplink.state().coins === 750);
    h.assert.deepEqual(page.errors, []);
    await context.close();
  });
}

// Pixel ratios from 1 to 4 on one phone: the canvas at each, the layout the game's, the
// backdrop to the edges and every control on screen and pressable.
test('pixel ratios from 1 to 4 lay the game out alike', async () => {
  for (const scale of [1, 1.5, 2.625, 4]) {
    const shape = {viewport: {width: 412, height: 915}, scale};
    const {context, page} = await open(shape, board);
    const layout = await assertLayout(page, shape);
    await h.closeMenu(page);
    await atRest(page);
    assertBackdropAtEdges(await h.screenshotPixels(page), `at ${scale}`);
    await assertControls(page, layout, ['RestartGame', 'HomeButtonClick', 'ClickShare'], `at ${scale}`);
    h.assert.deepEqual(page.errors, []);
    await context.close();
  }
});

// Insets that change on a running page (a rotation, a bar shown) lay it out again.
test('a safe area that changes lays the game out again inside it', async () => {
  const shape = shapes[0];
  const {context, page} = await open(shape, board);
  await h.closeMenu(page);
  await atRest(page);
  const notched = {...shape, insets: {top: 59, right: 0, bottom: 34, left: 0}};
  await h.setInsets(page, notched.insets);
  await until(page, () => window.tumbleplink.layout().safe.y === 177);
  const layout = await assertLayout(page, notched);
  await atRest(page);
  const controls = await assertControls(page, layout, ['RestartGame', 'HomeButtonClick', 'ClickShare'], 'notched');
  h.assert.ok(controls.ClickShare.rect.y >= 177, 'the top bar below the notch');
  assertBackdropAtEdges(await h.screenshotPixels(page), 'notched');
  h.assert.deepEqual(page.errors, []);
  await context.close();
});

// A page laid out to nothing, or hidden, asks for no frame; given pixels again, or shown, it
// lays the game out at the size it has then and draws it.
test('a page of no size or hidden rests, and lays out again when it comes back', async () => {
  const {context, page} = await open(shapes[0], board);
  await h.closeMenu(page);
  await atRest(page);
  const frames = () => page.evaluate(() => window.tumbleplink.frames());

  await page.evaluate(() => { document.getElementById('canvas').style.cssText = 'width: 0; height: 0'; });
  await h.run(page, 'shoot 1');  // something to draw, which a page of no size leaves undrawn
  await page.evaluate(() => window.tumbleplink.resume());
  // (The resize observer's call, which comes after a layout, wakes it once to find no size.)
  await page.waitForTimeout(300);
  await until(page, () => window.tumbleplink.resting());
  let before = await frames();
  await page.waitForTimeout(500);
  h.assert.equal(await frames(), before, 'no frame while the canvas has no size');
  h.assert.equal((await state(page)).shooter, null, 'the shot waits in the air');
  await page.evaluate(() => { document.getElementById('canvas').style.cssText = ''; });
  await until(page, (n) => window.tumbleplink.frames() > n, before);
  await until(page, () => window.tumbleplink.state().inputOpen && window.tumbleplink.resting());
  h.assert.equal((await state(page)).columns[1].length, 2, 'the shot landed');
  await assertLayout(page, shapes[0]);
  assertBackdropAtEdges(await h.screenshotPixels(page), 'back from no size');

  // Hidden, turned meanwhile: no frame; shown again, laid out for the turned screen.
  await h.setHidden(page, true);
  await until(page, () => window.tumbleplink.resting());
  before = await frames();
  const turned = {viewport: {width: 844, height: 390}, scale: 3};
  await page.setViewportSize(turned.viewport);
  await page.waitForTimeout(400);
  h.assert.equal(await frames(), before, 'no frame while hidden');
  await h.setHidden(page, false);
  await until(page, (n) => window.tumbleplink.frames() > n && window.tumbleplink.resting(), before);
  const layout = await assertLayout(page, turned);
  assertBackdropAtEdges(await h.screenshotPixels(page), 'shown again, turned');
  await assertControls(page, layout, ['RestartGame', 'HomeButtonClick', 'ClickShare'], 'shown again');
  h.assert.deepEqual(page.errors, []);
  await context.close();
});

test('turning the phone redraws at the new size, the first row in the play view', async () => {
  const {context, page} = await open(shapes[0], board);
  await h.closeMenu(page);
  for (const viewport of [{width: 844, height: 390}, {width: 390, height: 844}]) {
    await page.setViewportSize(viewport);
    await h.nextFrames(page, 3);
    await atRest(page);
    const layout = await assertLayout(page, {viewport, scale: 3});
    const shot = await h.screenshotPixels(page);
    assertBackdropAtEdges(shot, `${viewport.width}x${viewport.height}`);
    const k = shot.width / layout.width / layout.k;  // screenshot pixels per CSS pixel
    const ppu = (await h.worldToCss(page, 1, 0)).x - (await h.worldToCss(page, 0, 0)).x;
    for (const x of h.columnsX) {
      const p = await h.worldToCss(page, x, 3.5);
      h.assert.ok(h.ballSeen(shot, p.x * k, p.y * k, 0.55 * ppu * k), `ball of row 0 at ${x}`);
    }
  }
  h.assert.deepEqual(page.errors, []);
  await context.close();
});
