// The page on a phone and on a wide screen, in the system's Chromium, served from 127.0.0.1:
//  - at every width from 320 to 2560 CSS px, portrait and landscape, with touch and without: no
//    horizontal scroll, the canvas and the panel in view and apart, the largest size that fits
//    (whole steps from 1x up), the on-screen keys finger-high with their labels whole;
//  - on a phone (390 x 844, touch): finger-sized buttons, the help on "?" and its heading and
//    tooltip naming no key where the wide screen's name H or F1, the title's quit entry ending the
//    program with an offer to start again, a tap that starts a game, the on-screen keys pausing,
//    stepping and, held, acting once; looking back with the arrow keys (held, they repeat) at the
//    boards of the page's own record, a trial on T, a game continued on C; a finger painting in the
//    editor; the page reloads and plays offline;
//  - on a wide screen (1400 x 900, no touch): the panel right beside the canvas at 1x, no on-screen
//    keys, the help on H and F1; installable; a new version replaces the old one when taken;
//  - no console error anywhere.
// Usage: node devices_test.js --site DIR [--chromium PATH] [--screenshots DIR]
'use strict';
const assert = require('assert');
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const {decodePng} = require('./png_pixels');
const {loadChromium, collectErrors, runBrowserTest, option} = require('./site');

const site = path.resolve(option('site', ''));
const chromiumPath = option('chromium', process.env.CHROMIUM || '/usr/bin/chromium');
const screenshots = option('screenshots', '');
if (!fs.existsSync(path.join(site, 'index.html'))) {
  console.error('usage: node devices_test.js --site DIR [--chromium PATH] [--screenshots DIR]');
  process.exit(2);
}
const chromium = loadChromium(chromiumPath);

const kPhone = {viewport: {width: 390, height: 844}, deviceScaleFactor: 3, isMobile: true, hasTouch: true};
const kWide = {viewport: {width: 1400, height: 900}, deviceScaleFactor: 1};
// The help's fill (render/help_screen.h) at a place of the screen where the play screen is black:
// in the help's right margin, which its layout keeps free of text.
const kHelpFill = [16, 24, 48];
const kHelpProbe = {x: 633, y: 460};
// The band of the help's first line, its keys' heading (yellow), in the picture's pixels.
const kHelpHeading = {top: 8, bottom: 26};
// The trial's panel over the previews (render/ai_view.h): its fill, right of its texts.
const kTrialFill = [16, 24, 48];
const kTrialProbe = {x: 632, y: 180};

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function waitForFrames(page, count) {
  await page.waitForFunction((n) => Number(document.body.dataset.frames || 0) > n, count, {timeout: 30000});
}

async function open(browser, base, device, query, errors) {
  const context = await browser.newContext(device);
  const page = await context.newPage();
  collectErrors(page, device.viewport.width + 'x' + device.viewport.height + query, errors);
  await page.goto(base + '/' + query);
  await waitForFrames(page, 0);
  return {context, page};
}

// Where everything is, in CSS pixels of the view.
function measure(page) {
  return page.evaluate(() => {
    const box = (id) => {
      const r = document.getElementById(id).getBoundingClientRect();
      return {left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height};
    };
    return {
      scrollWidth: document.documentElement.scrollWidth,
      viewWidth: document.documentElement.clientWidth,
      viewHeight: window.innerHeight,
      scale: Number(document.body.dataset.scale),
      sideways: document.getElementById('layout').classList.contains('sideways'),
      canvas: box('screen'),
      panel: box('panel'),
      keys: document.getElementById('keys').hidden ? null : box('keys'),
      keyButtons: [...document.querySelectorAll('#keys button')].map((b) => {
        const label = document.createRange();
        label.selectNodeContents(b);
        const r = b.getBoundingClientRect();
        return {label: b.getAttribute('aria-label') || b.textContent, height: r.height,
                whole: label.getBoundingClientRect().width <= r.width};
      }),
    };
  });
}

const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

async function checkFits(page, label) {
  const m = await measure(page);
  assert.ok(m.scrollWidth <= m.viewWidth, label + ': scrolls sideways (' + m.scrollWidth + ' > ' + m.viewWidth + ')');
  for (const name of ['canvas', 'panel', 'keys']) {
    if (!m[name]) continue;
    assert.ok(m[name].left >= 0 && m[name].right <= m.viewWidth, label + ': ' + name + ' outside the view');
  }
  assert.ok(!overlap(m.canvas, m.panel), label + ': the canvas covers the panel');
  if (m.keys) {
    assert.ok(!overlap(m.keys, m.panel) && m.keys.top >= m.canvas.bottom, label + ': keys misplaced');
    for (const key of m.keyButtons) {
      assert.ok(key.height >= 44, label + ': the key ' + key.label + ' is ' + key.height + ' px tall');
      // In a view too low for the picture even at its least size, the keys are as narrow as it.
      assert.ok(key.whole || m.scale === 0.25, label + ': the key ' + key.label + ' cuts its label');
    }
  }
  const below = m.keys ? m.keys.bottom : m.canvas.bottom;
  assert.ok(below <= m.viewHeight || m.scale === 0.25, label + ': the canvas (and its keys) taller than the view');
  // The largest size: whole steps from 1x, and the next step would not fit; below 1x the canvas
  // fills the width or the height it has.
  // A touch screen held sideways keeps at least 280 px beside the picture for the panel, which
  // then fits in the view's height.
  const width = m.viewWidth - 16 - (m.sideways ? 280 + 16 : 0);
  if (m.sideways) {
    assert.ok(m.panel.left >= m.canvas.right, label + ': the panel beside the picture');
    assert.ok(m.panel.bottom <= m.viewHeight, label + ': the panel ends at ' + m.panel.bottom + ', below the view');
  }
  const keysHeight = m.keys ? m.keys.bottom - m.canvas.bottom : 0;
  const height = m.viewHeight - 16 - keysHeight;
  if (m.scale >= 1) {
    assert.ok(Number.isInteger(m.scale), label + ': scale ' + m.scale + ' is not a whole step');
    assert.ok(640 * (m.scale + 1) > width || 480 * (m.scale + 1) > height, label + ': a larger step fits');
  } else {
    assert.ok(m.canvas.width >= width - 1 || m.canvas.height >= height - 1, label + ': smaller than it could be');
  }
  assert.ok(Math.abs(m.canvas.width - 640 * m.scale) <= 1, label + ': the canvas is not at its scale');
  return m;
}

// The canvas as shown, and a pixel of it at a point of the 640 x 480 picture.
async function canvasShot(page) {
  return page.locator('#screen').screenshot();
}

// Whether the canvas shot's pixel at a point of the 640 x 480 picture is `want`, give or take.
function picturePixelMatches(shot, point, want, tolerance) {
  const [r, g, b] = shot.pixel(Math.floor(point.x * shot.width / 640), Math.floor(point.y * shot.height / 480));
  return [r, g, b].every((v, i) => Math.abs(v - want[i]) <= tolerance);
}

async function helpShown(page) {
  return picturePixelMatches(decodePng(await canvasShot(page)), kHelpProbe, kHelpFill, 6);
}

// Where the help's keys' heading ends, in the picture's pixels: right of it only the fill.
async function helpHeadingEnd(page) {
  const shot = decodePng(await canvasShot(page));
  for (let x = 620; x > 0; --x) {
    for (let y = kHelpHeading.top; y < kHelpHeading.bottom; ++y) {
      const [r, g] = shot.pixel(Math.floor(x * shot.width / 640), Math.floor(y * shot.height / 480));
      if (r > 128 && g > 128) return x;
    }
  }
  return 0;
}

async function waitForHelp(page, shown) {
  const end = Date.now() + 5000;
  while ((await helpShown(page)) !== shown) {
    assert.ok(Date.now() < end, 'the help did not ' + (shown ? 'open' : 'close'));
    await sleep(50);
  }
}

// The picture stands still: two shots 400 ms apart are the same.
async function standsStill(page) {
  const first = await canvasShot(page);
  await sleep(400);
  return first.equals(await canvasShot(page));
}

async function recordLines(page) {
  return page.$eval('#record', (e) => Number(e.dataset.lines || 0));
}

async function recordedPieces(page) {
  const text = await page.$eval('#record', (e) => e.textContent);
  return text.split('\n').filter((l) => l.includes('"piece"')).map((l) => JSON.parse(l));
}

// The piece of the page's record whose board the field shows, cell by cell lit or dark at the
// cells' centres ("Pause" and "Piece N" are drawn over columns 3 to 7 of rows 10 to 12).
async function pieceShown(page) {
  const shot = decodePng(await canvasShot(page));
  const lit = (column, row) => !picturePixelMatches(shot, {x: 20 * column + 100, y: 470 - 20 * row}, [0, 0, 0], 50);
  const shows = (board) => {
    for (let row = 1; row <= 20; ++row) {
      for (let column = 1; column <= 10; ++column) {
        if (row >= 10 && row <= 12 && column >= 3 && column <= 7) continue;
        if (lit(column, row) !== (board[row - 1][column - 1] !== 0)) return false;
      }
    }
    return true;
  };
  const pieces = (await recordedPieces(page)).filter((line) => shows(line.board)).map((line) => line.piece);
  assert.strictEqual(pieces.length, 1, 'the field shows the board of one recorded piece, not of [' + pieces + ']');
  return pieces[0];
}

// Taps an on-screen key and waits until the program has run a few frames past it.
async function tapKey(page, key) {
  const before = await page.evaluate(() => Number(document.body.dataset.frames));
  await page.tap('#keys [data-key="' + key + '"]');
  await page.waitForFunction((n) => Number(document.body.dataset.frames) > n + 2, before, {timeout: 5000});
}

// A finger held on an element for `ms` (Playwright's tap lifts at once).
async function longPress(context, page, selector, ms) {
  const box = await page.locator(selector).boundingBox();
  const cdp = await context.newCDPSession(page);
  const point = {x: box.x + box.width / 2, y: box.y + box.height / 2};
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [point]});
  await sleep(ms);
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
  await cdp.detach();
}

// A finger put down on each point in turn and lifted after the last, a few frames apart.
async function drag(context, page, points) {
  const cdp = await context.newCDPSession(page);
  for (let i = 0; i < points.length; ++i) {
    await cdp.send('Input.dispatchTouchEvent', {type: i === 0 ? 'touchStart' : 'touchMove', touchPoints: [points[i]]});
    await sleep(100);
  }
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
  await cdp.detach();
}

async function controlled(page) {
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, {timeout: 15000});
}

async function everyWidth(browser, base, errors) {
  const sizes = [];
  for (const width of [320, 360, 390, 414, 600, 768, 1024, 1280, 1400, 1920, 2560]) {
    sizes.push([width, Math.round(width * 16 / 9)], [width, Math.round(width * 9 / 16)], [width, 900]);
  }
  for (const [device, query] of [[{hasTouch: true, isMobile: true}, '?touch=1'], [{}, '?touch=0']]) {
    const {context, page} = await open(browser, base, {viewport: {width: 390, height: 844}, ...device}, query, errors);
    for (const [width, height] of sizes) {
      await page.setViewportSize({width, height});
      await page.waitForFunction((size) => document.body.dataset.fittedTo === size, width + 'x' + height);
      await checkFits(page, width + 'x' + height + query);
    }
    await context.close();
  }
}

// Every button and chooser shown is finger-sized, and its label inside it.
async function checkControls(page, label) {
  const controls = await page.evaluate(() => [...document.querySelectorAll('button, select')]
    .filter((c) => c.offsetParent !== null && !c.closest('#ended, #update'))
    .map((c) => {
      const r = c.getBoundingClientRect();
      const text = document.createRange();
      text.selectNodeContents(c);
      const t = text.getBoundingClientRect();
      return {name: c.getAttribute('aria-label') || c.textContent.trim() || c.id, width: r.width, height: r.height,
              inside: c.tagName === 'SELECT' || (t.width <= r.width + 0.5 && t.height <= r.height + 0.5)};
    }));
  assert.ok(controls.length >= 20, label + ': ' + controls.length + ' controls');
  for (const c of controls) {
    assert.ok(c.height >= 44, label + ': ' + c.name + ' is ' + c.height + ' px tall');
    assert.ok(c.width >= 44, label + ': ' + c.name + ' is ' + c.width + ' px wide');
    assert.ok(c.inside, label + ': the label of ' + c.name + ' is cut');
  }
}

async function phone(browser, base, server, errors) {
  const {context, page} = await open(browser, base, kPhone, '?seed=9&speed=3&record=1', errors);
  const m = await checkFits(page, 'phone');
  assert.ok(m.keys, 'the on-screen keys show on a touch screen');
  assert.ok(m.panel.top >= m.keys.bottom, 'the panel under the canvas on a narrow screen');
  await checkControls(page, 'phone');
  // Drawn at the screen's own pixels: three device pixels to the CSS pixel here.
  const backing = await page.$eval('#screen', (c) => ({width: c.width, css: c.getBoundingClientRect().width}));
  assert.ok(backing.width >= 2 * backing.css, 'the canvas holds ' + backing.width + ' pixels for ' + backing.css);
  for (const [width, height] of [[320, 568], [844, 390], [568, 320], [390, 844]]) {
    await page.setViewportSize({width, height});
    await page.waitForFunction((size) => document.body.dataset.fittedTo === size, width + 'x' + height);
    await checkControls(page, width + 'x' + height);
  }
  // A tap on "Start, Reset" reaches the button, not the canvas.
  const start = await page.locator('button[data-command="0"]').boundingBox();
  assert.strictEqual(await page.evaluate(([x, y]) => document.elementFromPoint(x, y).dataset.command,
                                         [start.x + start.width / 2, start.y + start.height / 2]), '0');

  assert.strictEqual(await page.getAttribute('#help-button', 'title'), 'Help', 'the tooltip names no key');
  await page.tap('#help-button');
  await waitForHelp(page, true);
  const headingEnd = await helpHeadingEnd(page);
  await page.tap('#help-button');
  await waitForHelp(page, false);

  // Down then Z on the title: the line beside the picture says what Z or a tap will do; the
  // program ends, the page says so and starts it again.
  const state = () => page.textContent('#state');
  assert.strictEqual(await state(), 'Title, Start selected: Z or a tap on the picture starts a game');
  await page.tap('#keys [data-key="ArrowDown"]');
  await page.waitForFunction(() => document.getElementById('state').textContent.includes('Quit selected'));
  assert.strictEqual(await state(), 'Title, Quit selected: Z or a tap on the picture ends zorvel');
  await page.tap('#keys [data-key="KeyZ"]');
  await page.waitForSelector('#ended', {state: 'visible', timeout: 5000});
  assert.match(await page.textContent('#ended'), /zorvel has ended\./);
  await Promise.all([page.waitForNavigation(), page.tap('#start-again')]);
  await waitForFrames(page, 10);
  assert.ok(!(await page.isVisible('#ended')), 'started again');

  // A tap on the canvas starts a game.
  await page.tap('#screen');
  await page.waitForFunction(() => Number(document.getElementById('record').dataset.lines || 0) >= 2, null,
                             {timeout: 15000});
  assert.ok(!(await standsStill(page)), 'the game runs');

  // P pauses, N steps one piece and the game stays paused, P held goes on (once).
  await page.tap('#keys [data-key="KeyP"]');
  await sleep(100);
  assert.ok(await standsStill(page), 'P pauses');
  const paused = await canvasShot(page);
  await page.tap('#keys [data-key="KeyN"]');
  const end = Date.now() + 5000;
  while ((await canvasShot(page)).equals(paused)) {
    assert.ok(Date.now() < end, 'N did not step');
    await sleep(50);
  }
  assert.ok(await standsStill(page), 'paused again after one piece');
  const lines = await recordLines(page);
  await longPress(context, page, '#keys [data-key="KeyP"]', 700);
  await sleep(1000);
  assert.ok(!(await standsStill(page)), 'a long press of P is one press: the game goes on');
  assert.ok((await recordLines(page)) > lines, 'pieces again');
  if (screenshots) {
    await page.$eval('#record-area', (e) => (e.hidden = true));  // as without record=1
    await page.screenshot({path: path.join(screenshots, 'page-phone.png'), scale: 'css'});
    await page.setViewportSize({width: 844, height: 390});
    await page.waitForFunction(() => document.body.dataset.fittedTo === '844x390');
    await page.screenshot({path: path.join(screenshots, 'page-phone-sideways.png'), scale: 'css'});
    await page.setViewportSize(kPhone.viewport);
    await page.waitForFunction(() => document.body.dataset.fittedTo === '390x844');
  }

  // Looking back by touch, paused: the first tap of the left arrow shows the latest piece's position
  // (or, between two pieces, the one before), the board the page's record has for it; the next tap
  // the piece before; held, it goes on back; the right arrow comes on again.
  await page.waitForFunction(() => (document.getElementById('record').textContent.match(/"piece"/g) || []).length >= 6,
                             null, {timeout: 15000});
  await tapKey(page, 'KeyP');
  const latest = (await recordedPieces(page)).length;
  await tapKey(page, 'ArrowLeft');
  const looked = await pieceShown(page);
  assert.ok(looked === latest || looked === latest - 1, 'Left shows piece ' + looked + ' of ' + latest);
  await tapKey(page, 'ArrowLeft');
  assert.strictEqual(await pieceShown(page), looked - 1, 'Left again');
  await longPress(context, page, '#keys [data-key="ArrowLeft"]', 700);
  await sleep(100);
  const held = await pieceShown(page);
  assert.ok(held < looked - 2, 'Left held repeats: from piece ' + (looked - 1) + ' to ' + held);
  await tapKey(page, 'ArrowRight');
  assert.strictEqual(await pieceShown(page), held + 1, 'Right');

  // T tries the next piece there, its panel over the previews; T again gives back the screen.
  const lookingBack = await canvasShot(page);
  assert.ok(!picturePixelMatches(decodePng(lookingBack), kTrialProbe, kTrialFill, 6), 'no trial panel before T');
  await tapKey(page, 'KeyT');
  assert.ok(picturePixelMatches(decodePng(await canvasShot(page)), kTrialProbe, kTrialFill, 6), 'T: the trial panel');
  await tapKey(page, 'KeyT');
  assert.ok((await canvasShot(page)).equals(lookingBack), 'T again leaves the trial');

  // C plays on from the position shown, in a game whose start line says where from.
  await tapKey(page, 'KeyC');
  await page.waitForFunction(() => document.getElementById('record').textContent.includes('"from"'), null,
                             {timeout: 5000});
  assert.ok(!(await standsStill(page)), 'the continued game runs');

  // A finger paints in the editor: along the bottom row from column 1 to 3, then saved.
  await page.tap('button[data-command="7"]');
  const canvas = await page.locator('#screen').boundingBox();
  const cell = (column) => ({x: canvas.x + (20 * column + 100) * canvas.width / 640,
                             y: canvas.y + 450 * canvas.height / 480});
  await drag(context, page, [cell(1), cell(2), cell(3)]);
  const download = page.waitForEvent('download');
  await page.tap('button[data-command="8"]');
  const saved = fs.readFileSync(await (await download).path(), 'utf8');
  assert.strictEqual(saved.split('\n')[0], '1,1,1,0,0,0,0,0,0,0', 'the painted bottom row');

  // Offline: the kept page reloads and plays.
  await controlled(page);
  await context.setOffline(true);
  server.down = true;
  await page.reload();
  await waitForFrames(page, 10);
  await page.tap('#screen');
  await page.waitForFunction(() => Number(document.getElementById('record').dataset.lines || 0) >= 2, null,
                             {timeout: 15000});
  server.down = false;
  await context.close();
  return headingEnd;
}

async function wide(browser, base, server, errors) {
  server.served = [];
  const {context, page} = await open(browser, base, kWide, '?seed=9&speed=5&autostart=1', errors);
  const m = await checkFits(page, 'wide');
  assert.strictEqual(m.scale, 1);
  assert.strictEqual(m.keys, null, 'no on-screen keys without touch');
  assert.ok(Math.abs(m.panel.left - m.canvas.right - 16) <= 1 && Math.abs(m.panel.top - m.canvas.top) <= 1,
            'the panel right beside the canvas');
  assert.ok(Math.abs(m.canvas.left - (m.viewWidth - m.panel.right)) <= 1, 'the two centred in the view');
  const buttonHeight = (await page.locator('button[data-command="0"]').boundingBox()).height;
  assert.strictEqual(buttonHeight, 30, 'the panel as on the desktop');

  assert.strictEqual(await page.getAttribute('#help-button', 'title'), 'Help (H or F1)');
  assert.strictEqual(await page.getByRole('button', {name: 'Help', exact: true}).count(), 1, '"?" is named Help');
  assert.strictEqual(await page.getByRole('img', {name: 'AI zorvel, the game'}).count(), 1, 'the canvas is named');
  assert.strictEqual(await page.textContent('#state'), 'Game playing', 'the canvas\'s description');

  // The keyboard reaches the panel on F10 while the game keeps Tab; there the game hears nothing,
  // Enter presses a button, and Escape gives the keyboard back to the game.
  const focused = () => page.evaluate(() => document.activeElement.dataset.command || document.activeElement.id);
  await page.keyboard.press('Tab');
  assert.notStrictEqual(await focused(), '0', 'Tab stays with the game');
  await page.keyboard.press('F10');
  assert.strictEqual(await focused(), '0', 'F10: the first button');
  await page.keyboard.press('Tab');
  assert.strictEqual(await focused(), '1', 'Tab: the next button');
  await page.keyboard.press('Shift+Tab');
  await page.keyboard.press('h');
  await sleep(200);
  assert.ok(!(await helpShown(page)), 'the game hears no key in the panel');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.getElementById('state').textContent.startsWith('Title'));
  await page.keyboard.press('Escape');
  assert.strictEqual(await focused(), 'screen', 'Escape: back to the game');
  await page.keyboard.press('z');
  await page.waitForFunction(() => document.getElementById('state').textContent.startsWith('Game playing'));
  await page.keyboard.press('h');
  await waitForHelp(page, true);
  const headingEnd = await helpHeadingEnd(page);
  await page.keyboard.press('F1');
  await waitForHelp(page, false);
  await page.click('#help-button');
  await waitForHelp(page, true);
  await page.click('#help-button');
  await waitForHelp(page, false);
  if (screenshots) {
    await sleep(3000);
    await page.screenshot({path: path.join(screenshots, 'page-wide.png')});
  }

  // Installable: the browser finds the manifest, its icons and the worker good enough.
  await controlled(page);
  // The first visit fetched every file once: the worker kept what the page had fetched.
  const times = {};
  for (const {path: name} of server.served) {
    const file = name === '/' ? '/index.html' : name;
    times[file] = (times[file] || 0) + 1;
  }
  assert.deepStrictEqual(Object.keys(times).filter((f) => times[f] > 1), [], 'files fetched twice');
  console.log('first visit: ' + server.served.length + ' files, ' +
              server.served.reduce((n, f) => n + f.bytes, 0) + ' bytes: ' +
              server.served.map((f) => f.path + ' ' + f.bytes).join(', '));
  const cdp = await context.newCDPSession(page);
  const manifest = await cdp.send('Page.getAppManifest');
  assert.deepStrictEqual(manifest.errors, [], 'manifest errors');
  const installability = await cdp.send('Page.getInstallabilityErrors');
  // A test's browser context is a private window, where nothing installs; that says nothing of the page.
  const pageErrors = installability.installabilityErrors.filter((e) => e.errorId !== 'in-incognito');
  assert.deepStrictEqual(pageErrors, [], 'installability errors');
  await cdp.detach();

  // A new version: its worker waits until the page offers it and the user takes it; then the page
  // is the new one and only the new version's files are kept.
  const marker = '<meta name="zorvel-test-version" content="next">';
  let nextVersion = null;
  const nextIndex = (body) => Buffer.from(body.toString().replace('<head>', '<head>\n' + marker));
  server.rewrite = (name, body) => {
    if (name === 'index.html') return nextIndex(body);
    if (name !== 'sw.js') return body;
    // The worker keeps only files of its own version: the new index.html's digest with it.
    const index = fs.readFileSync(path.join(site, 'index.html'));
    const digest = crypto.createHash('sha256').update(nextIndex(index)).digest('hex');
    return Buffer.from(body.toString().replace(/const kVersion = "([0-9a-f]+)";/, (all, v) => {
      nextVersion = v + 'next';
      return 'const kVersion = "' + nextVersion + '";';
    }).replace(/"index\.html":"[0-9a-f]+"/, '"index.html":"' + digest + '"'));
  };
  await page.reload();
  await page.waitForSelector('#update', {state: 'visible', timeout: 15000});
  assert.strictEqual(await page.$('meta[name="zorvel-test-version"]'), null, 'the old version until taken');
  await Promise.all([page.waitForNavigation(), page.click('#update-button')]);
  await waitForFrames(page, 10);
  assert.notStrictEqual(await page.$('meta[name="zorvel-test-version"]'), null, 'the new version after');
  assert.ok(nextVersion, 'the new worker was fetched');
  assert.deepStrictEqual(await page.evaluate(() => caches.keys()), ['zorvel-' + nextVersion]);
  server.rewrite = null;
  await context.close();
  return headingEnd;
}

runBrowserTest('devices test', site, chromium, chromiumPath, async ({browser, base, server, errors}) => {
  await everyWidth(browser, base, errors);
  const phoneHeading = await phone(browser, base, server, errors);
  const wideHeading = await wide(browser, base, server, errors);
  // "? closes this help" on a touch screen, "H or F1 closes this help" with a keyboard.
  assert.ok(wideHeading > 200, 'the help\'s heading on a wide screen ends at ' + wideHeading);
  assert.ok(phoneHeading < wideHeading - 30,
            'the help\'s heading on a phone (ends at ' + phoneHeading + ') names its "?" button, not H or F1');
});
