// The page in a real browser: Debian's Chromium, headless, with software WebGL, driven through
// the DevTools protocol with real input events. It serves the built site on 127.0.0.1, plays
// level 0 by click, touch and the Space key, reloads, opens a second tab and finally stops the
// server to start the game offline. Ends with "N passed, N failed".
//   node web/test/browser-test.mjs [--site build-web/site] [--chromium /usr/bin/chromium]
import { cpSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, utimesSync, writeFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from '../serve.mjs';
import { CHROMIUM_ARGS, launchChromium } from './chromium.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const site = path.resolve(option('--site', path.join(here, '..', '..', 'build-web', 'site')));
const chromium = option('--chromium', process.env.CHROMIUM || '/usr/bin/chromium');
// The game built for Node, beside the site: it writes the settings files the storage cases
// put in the browser's storage, as another tab would have saved them.
const program = path.resolve(option('--program', path.join(site, '..', 'vellora-node')));
const WIDTH = 1280;
const HEIGHT = 720;
const MAX_DOWNLOAD = 6 * 1024 * 1024; // compressed bytes before the game opens
const BACKGROUND = [30, 35, 45]; // the game's own background colour

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// --- The pieces of a check ------------------------------------------------------------------------
const problems = []; // console errors and failed loads, of every page
function watch(page, name) {
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push(`${name}: console error: ${m.text()}`);
  });
  page.on('pageerror', (e) => problems.push(`${name}: uncaught: ${e.message}`));
  page.on('requestfailed', (r) => {
    if (!serverStopped) problems.push(`${name}: failed to load ${r.url()}: ${r.failure()?.errorText}`);
  });
  return page;
}

async function state(page) {
  return page.evaluate(() => (window.vellora ? window.vellora.state() : null));
}

// Runs fn in the page; a page that reloads itself meanwhile (one shown again from the
// back/forward cache after another tab saved starts afresh) is asked again once it has loaded.
async function evaluateAcrossReloads(page, fn) {
  for (let tries = 0; ; ++tries) {
    try {
      return await page.evaluate(fn);
    } catch (e) {
      const reloaded = /Execution context was destroyed|Cannot find context with specified id/.test(String(e && e.message));
      if (!reloaded || tries >= 100) throw e;
      await sleep(100);
    }
  }
}

// Polls the game's state until test(state) holds; throws with the last state after timeoutMs.
async function waitFor(page, what, test, timeoutMs = 60000) {
  const until = Date.now() + timeoutMs;
  let last = null;
  while (Date.now() < until) {
    const failed = await evaluateAcrossReloads(page, () => (window.vellora ? window.vellora.failed() : ''));
    if (failed) throw new Error(`the program stopped: ${failed}`);
    last = await evaluateAcrossReloads(page, () => (window.vellora ? window.vellora.state() : null));
    if (last && test(last)) return last;
    await sleep(30);
  }
  const g = last && last.game;
  throw new Error(`timed out waiting for ${what} (last: ${g ? `${g.scene} level ${g.levelIndex}, completed ` +
    `${g.completed}, frame ${last.frame}` : 'no game running'})`);
}

const inLevel = (index) => (s) => s.game.scene === 'GameScene' && s.game.levelIndex === index;

// Level 0's tap wins between 2 and 4 seconds after it opens: tap 3 seconds in.
async function waitForTapWindow(page) {
  const opened = await waitFor(page, 'level 0 to open', inLevel(0));
  await waitFor(page, 'level 0 to be ready for the tap', (s) => s.frame >= opened.frame + 180);
}

async function expectWin(page, how) {
  await waitFor(page, `${how} to win level 0 and open level 1`, (s) => s.game.completed >= 1 && inLevel(1)(s), 20000);
}

// What the page shows: the screenshot decoded by the page itself (no image library here), and
// analyse(rgba, width, height) run on its pixels there.
async function inScreenshot(page, analyse) {
  const png = await page.screenshot({ encoding: 'base64' });
  return page.evaluate(async (b64, source) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const ctx = c.getContext('2d');
    ctx.drawImage(img, 0, 0);
    const fn = (0, eval)(`(${source})`);
    return fn(ctx.getImageData(0, 0, c.width, c.height).data, c.width, c.height);
  }, png, analyse.toString());
}

// The colour most of the picture has, and how many pixels and colours there are besides.
function picture(page) {
  return inScreenshot(page, (d) => {
    const counts = new Map();
    for (let i = 0; i < d.length; i += 4) {
      const k = (d[i] << 16) | (d[i + 1] << 8) | d[i + 2];
      counts.set(k, (counts.get(k) || 0) + 1);
    }
    let top = 0;
    let dominant = 0;
    for (const [k, v] of counts) if (v > top) [top, dominant] = [v, k];
    return { pixels: d.length / 4, colours: counts.size, others: d.length / 4 - top,
      dominant: [dominant >> 16, (dominant >> 8) & 255, dominant & 255] };
  });
}

// --- Every pixel ratio ----------------------------------------------------------------------------
// A laptop at 1.25, phones held sideways at 2 and 3, a phone held upright: the picture fills
// the canvas at the screen's own pixels (letterboxed where the shape differs), and a tap lands
// on what the picture shows there. A browser without WebGL still shows the whole picture.
const SCREENS = [
  { name: 'a desktop at ratio 1', width: 1280, height: 720, ratio: 1 },
  { name: 'a laptop at ratio 1.25', width: 1280, height: 720, ratio: 1.25 },
  { name: 'a phone held sideways at ratio 2', width: 844, height: 390, ratio: 2, mobile: true },
  { name: 'a phone held sideways at ratio 3', width: 844, height: 390, ratio: 3, mobile: true },
  { name: 'a phone held upright at ratio 3', width: 390, height: 844, ratio: 3, mobile: true },
  { name: 'a phone at ratio 2 without WebGL', width: 844, height: 390, ratio: 2, mobile: true, noWebGL: true },
];

// Where a point of the game (y up) shows on the page, in CSS pixels; perPixel: CSS pixels a
// canvas pixel.
function onPage(s, perPixel, x, y) {
  const p = s.picture;
  return [(p.left + x * p.scale) * perPixel, (p.top + (p.height - y) * p.scale) * perPixel];
}

// The box of the screenshot's pixels (device pixels) that are the level's target ring: its
// bright green.
function ringBox(page) {
  return inScreenshot(page, (d, width, height) => {
    let x0 = Infinity, y0 = Infinity, x1 = -1, y1 = -1, n = 0;
    for (let y = 0; y < height; ++y)
      for (let x = 0; x < width; ++x) {
        const i = (y * width + x) * 4;
        if (d[i + 1] > 170 && d[i] > 100 && d[i] < 210 && d[i + 2] < 90) {
          x0 = Math.min(x0, x); x1 = Math.max(x1, x); y0 = Math.min(y0, y); y1 = Math.max(y1, y); ++n;
        }
      }
    return { n, x0, y0, x1, y1 };
  });
}

async function pixelRatioChecks() {
  for (const screen of SCREENS) {
    const dir = mkdtempSync(path.join(tmpdir(), 'vellora-ratio-'));
    const b = await launchChromium({ executablePath: chromium, userDataDir: dir,
      ...(screen.noWebGL ? { args: [...CHROMIUM_ARGS, '--disable-webgl', '--disable-3d-apis'] } : {}),
      defaultViewport: { width: screen.width, height: screen.height, deviceScaleFactor: screen.ratio,
        isMobile: !!screen.mobile, hasTouch: true } });
    try {
      const page = watch(await b.newPage(), screen.name);
      await page.goto(url + '?level=0', { waitUntil: 'load' });
      const device = [Math.round(screen.width * screen.ratio), Math.round(screen.height * screen.ratio)];
      let perPixel = 1 / screen.ratio; // CSS pixels a canvas pixel
      await check(`${screen.name}: the level fills the canvas${screen.noWebGL ? '' : ' at the screen\'s own pixels'}`,
        async () => {
          // The ring has faded in after three seconds.
          const s = await waitFor(page, 'three seconds of level 0', (st) => inLevel(0)(st) && st.frame > 180);
          const canvas = await page.evaluate(() => [canvas.width, canvas.height]);
          const p = s.picture;
          if (screen.noWebGL) {
            // SDL's software canvas holds a pixel a page pixel; the browser scales it up.
            expect(p.software, 'drawn through WebGL in a browser that has none');
            expect(canvas.join() === [screen.width, screen.height].join(), `the canvas holds ${canvas} pixels`);
            perPixel = 1;
          } else {
            expect(!p.software, 'drawn by the software canvas, not WebGL');
            expect(canvas.join() === device.join(), `the canvas holds ${canvas} pixels on a ${device} screen`);
            // Sideways, the game is made at the screen's size and drawn one to one: sharp.
            if (screen.width > screen.height) expect(Math.abs(p.scale - 1) < 1e-6 && p.width === device[0] &&
              p.height === device[1], `the ${p.width} x ${p.height} picture is drawn ${p.scale} times its size ` +
              `on a ${device} canvas`);
          }
          // The picture itself: the target ring where the game has it, as large as the game has it.
          const aim = s.game.level.aims[0];
          const ring = await ringBox(page);
          expect(ring.n > 50, `no target ring in the picture (${ring.n} green pixels)`);
          const [cx, cy] = onPage(s, perPixel * screen.ratio, aim.world[0], aim.world[1]);
          const tol = 0.02 * device[0];
          expect(Math.abs((ring.x0 + ring.x1) / 2 - cx) < tol && Math.abs((ring.y0 + ring.y1) / 2 - cy) < tol,
            `the ring's centre is at ${[(ring.x0 + ring.x1) / 2, (ring.y0 + ring.y1) / 2]}, the game has it at ` +
            `${[cx, cy]}`);
          const across = aim.size * p.scale * perPixel * screen.ratio;
          expect(Math.abs(ring.x1 - ring.x0 - across) < 0.1 * across,
            `the ring is ${ring.x1 - ring.x0} pixels across, the game draws it ${across}`);
        });
      await check(`${screen.name}: a tap on the pause button opens the pause bar, and its arrows step the levels`,
        async () => {
          let s = await state(page);
          const w = s.picture.width, h = s.picture.height;
          // The pause button at the top right, the bar's arrows at the bottom ends (game points).
          const pause = onPage(s, perPixel, w - 0.05 * w, h - 0.04 * w);
          const left = onPage(s, perPixel, 0.06 * w, 0.0625 * h);
          const right = onPage(s, perPixel, w - 0.06 * w, 0.0625 * h);
          // Level 0 is won by any tap in its window; the next level is then unlocked.
          await waitFor(page, 'level 0 to be ready for the tap', (st) => st.frame >= 200);
          await page.touchscreen.tap(...onPage(s, perPixel, w / 2, h / 2));
          await expectWin(page, 'the tap');
          s = await waitFor(page, 'level 1 to open', inLevel(1));
          await sleep(2500); // the level fades in before its pause button takes taps
          await page.touchscreen.tap(...pause);
          await waitFor(page, 'the pause bar to open', (st) => st.game.pause.active && !st.game.pause.moving, 5000);
          await page.touchscreen.tap(...left);
          await waitFor(page, 'the left arrow to step back to level 0', inLevel(0), 5000);
          await sleep(1000); // the new level comes in before the arrows take taps again
          await page.touchscreen.tap(...right);
          await waitFor(page, 'the right arrow to step on to level 1', inLevel(1), 5000);
        });
      if (screen.ratio === 1.25) {
        await check(`${screen.name}: a mouse move after an arrow key hides the key frame`, async () => {
          await page.goto(url + '?menu', { waitUntil: 'load' });
          await waitFor(page, 'the menu', (st) => st.game.scene === 'MainMenu' && st.frame > 120);
          await page.mouse.move(10, 10);
          await page.keyboard.press('ArrowRight');
          await waitFor(page, 'the arrow key to frame a control', (st) => st.game.focus.shown, 5000);
          await page.mouse.move(200, 200, { steps: 4 });
          await waitFor(page, 'the mouse move to hide the frame', (st) => !st.game.focus.shown, 5000);
        });
      }
    } finally {
      await b.close();
      rmSync(dir, { recursive: true, force: true });
    }
  }
}

// --- The run ------------------------------------------------------------------------------------------
let serverStopped = false;
const results = [];
async function check(name, fn) {
  try {
    await fn();
    results.push(true);
    console.log(`ok - ${name}`);
  } catch (e) {
    results.push(false);
    console.log(`FAIL - ${name}: ${e.message}`);
  }
}
function expect(ok, what) {
  if (!ok) throw new Error(what);
}

const { server, url } = await serve(site, 0);
const profile = mkdtempSync(path.join(tmpdir(), 'vellora-chromium-'));
let browser;
try {
  browser = await launchChromium({
    executablePath: chromium,
    userDataDir: profile,
    defaultViewport: { width: WIDTH, height: HEIGHT, deviceScaleFactor: 1, hasTouch: true },
  });
  const page = watch(await browser.newPage(), 'first tab');
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  let transferred = 0;
  cdp.on('Network.loadingFinished', (e) => {
    transferred += e.encodedDataLength;
  });

  let openedAfter = 0;
  await check('the page loads and the game opens level 0 with no console error', async () => {
    await page.goto(url, { waitUntil: 'load' });
    await waitFor(page, 'level 0 to open', inLevel(0));
    openedAfter = transferred;
    expect(problems.length === 0, problems.join('; '));
  });

  await check(`the game opens after at most ${MAX_DOWNLOAD / 1048576} MB transferred`, async () => {
    console.log(`  ${(openedAfter / 1048576).toFixed(2)} MB transferred (compressed) before the game opened`);
    expect(openedAfter > 0 && openedAfter <= MAX_DOWNLOAD, `${openedAfter} bytes`);
    const font = await page.evaluate(() =>
      performance.getEntriesByType('resource').some((r) => r.name.includes('chinese_japanese')));
    expect(!font, 'the Chinese and Japanese font was fetched though no language needs it');
  });

  await check('the canvas shows the level', async () => {
    await waitFor(page, 'a second of level 0', (s) => inLevel(0)(s) && s.frame > 60);
    const p = await picture(page);
    const near = p.dominant.every((v, i) => Math.abs(v - BACKGROUND[i]) <= 6);
    expect(near, `the picture is mostly rgb(${p.dominant}), not the game's background`);
    expect(p.others > p.pixels * 0.005 && p.colours > 20,
      `an empty frame: ${p.others} pixels besides the background, ${p.colours} colours`);
  });

  await check('the canvas follows a resize, in the screen\'s own pixels', async () => {
    const size = () => page.evaluate(() => [canvas.width, canvas.height]);
    await page.setViewport({ width: 600, height: 900, deviceScaleFactor: 2, hasTouch: true });
    await sleep(500);
    const turned = await size();
    await page.setViewport({ width: WIDTH, height: HEIGHT, deviceScaleFactor: 1, hasTouch: true });
    await sleep(500);
    const back = await size();
    expect(turned[0] === 1200 && turned[1] === 1800, `a 600 x 900 window at twice the density: ${turned}`);
    expect(back[0] === WIDTH && back[1] === HEIGHT, `back at ${WIDTH} x ${HEIGHT}: ${back}`);
  });

  await check('the Chinese and Japanese font is fetched in the background when the game first reads it', async () => {
    // The first read finds it not there yet (the page does not stop for the network); it
    // reads whole once it has arrived.
    const bytes = await page.evaluate(async () => {
      const path = '/Resources/fonts/chinese_japanese.ttf';
      const listed = Module.FS.stat(path).size;
      let first = 'read';
      try {
        Module.FS.readFile(path);
      } catch (e) {
        first = 'failed';
      }
      for (let i = 0; i < 200; ++i) {
        try {
          const read = Module.FS.readFile(path);
          // A TrueType font starts with version 1.0.
          return [listed, read.length, read[0], read[1], read[2], read[3], first];
        } catch (e) {
          await new Promise((r) => setTimeout(r, 100));
        }
      }
      return [listed, 0, 0, 0, 0, 0, first];
    });
    expect(bytes[6] === 'failed', 'the first read waited for the network');
    bytes.pop();
    expect(bytes[0] > 1000000 && bytes[1] === bytes[0], `listed ${bytes[0]} bytes, read ${bytes[1]}`);
    expect(bytes.slice(2).join() === '0,1,0,0', `not a TrueType font: it starts with ${bytes.slice(2)}`);
  });

  await check('a click wins level 0 and level 1 opens', async () => {
    await waitForTapWindow(page);
    await page.mouse.click(WIDTH / 2, HEIGHT / 2);
    await expectWin(page, 'the click');
  });

  await check('after a reload "completed" is kept and level 1 opens', async () => {
    await sleep(500); // the storage is written right after the save; a reload is not that quick
    await page.reload({ waitUntil: 'load' });
    const s = await waitFor(page, 'the game to start again', (st) => st.game.scene === 'GameScene');
    expect(s.game.completed >= 1, `"completed" is ${s.game.completed}`);
    await waitFor(page, 'level 1 to open', inLevel(1));
  });

  await check('a touch wins level 0', async () => {
    await page.goto(url + '?level=0', { waitUntil: 'load' });
    await waitForTapWindow(page);
    await page.touchscreen.tap(WIDTH / 2, HEIGHT / 2);
    await expectWin(page, 'the touch');
  });

  await check('a light press slows time only a little, as its pressure asks', async () => {
    // A touch at a tenth of the full force asks for a time scale of 0.8; a screen without
    // pressure would slow to 0.1 by holding.
    await page.goto(url + '?level=0', { waitUntil: 'load' });
    await waitFor(page, 'level 0 to open', inLevel(0));
    await waitFor(page, 'level 0 to take touches', (s) => s.frame >= 100);
    const point = (x) => [{ x, y: HEIGHT / 2, force: 0.1, radiusX: 5, radiusY: 5 }];
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point(WIDTH / 2) });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: point(WIDTH / 2 + 2) });
    await sleep(500);
    const held = await state(page);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    expect(held.timeScale > 0.6 && held.timeScale < 0.95, `the time scale is ${held.timeScale} while pressed lightly`);
  });

  await check('a Space press wins level 0', async () => {
    await page.goto(url + '?level=0', { waitUntil: 'load' });
    await waitForTapWindow(page);
    await page.keyboard.press('Space');
    await expectWin(page, 'the Space key');
  });

  await check('a committed replay played in the page wins its level, as it does headless', async () => {
    // The page at 1280 x 720 makes the picture the replay was found at.
    const script = readFileSync(path.join(here, '..', '..', 'tests', 'replays', '005.txt'), 'utf8');
    await page.goto(url + '?level=5', { waitUntil: 'load' });
    await waitFor(page, 'the game to run', () => true);
    const refused = await page.evaluate((text) => window.vellora.play(text), script);
    expect(refused === '', `the page refused the script: ${refused}`);
    await waitFor(page, 'the replay to win level 5 and open level 6', inLevel(6), 30000);
  });

  await check('with speech on, the page\'s live region says the level that opens, for a screen reader', async () => {
    const region = await page.$eval('#speech', (r) => [r.getAttribute('aria-live'), r.textContent]);
    expect(region[0] === 'assertive', `the region's aria-live is ${region[0]}`);
    expect(region[1] === '', `the region said "${region[1]}" with speech off`);
    await storeSettings(page, settingsFile(['speech=1', 'completed=6']));
    await page.goto(url + '?level=6', { waitUntil: 'load' });
    await waitFor(page, 'level 6 to open', inLevel(6), 30000);
    const until = Date.now() + 10000;
    let said = '';
    while (Date.now() < until && !said.includes('Level 7')) {
      said = await page.$eval('#speech', (r) => r.textContent);
      await sleep(50);
    }
    expect(said.includes('Level 7'), `the region says "${said}"`);
    expect(await page.$eval('#speech', (r) => r.lang) === 'en', 'the region is not marked as English');
    await storeSettings(page, settingsFile(['completed=6']));
  });

  await pixelRatioChecks();

  let second = null;
  await check('a second tab waits for the first and starts when it closes', async () => {
    second = watch(await browser.newPage(), 'second tab');
    await second.goto(url, { waitUntil: 'load' });
    await sleep(1500);
    expect((await state(second)) === null, 'the second tab started a game of its own');
    const notice = await second.$eval('#notice', (n) => !n.hidden && n.textContent.includes('another tab'));
    expect(notice, 'the second tab does not say why it waits');
    await page.close();
    const s = await waitFor(second, 'the second tab to start', (st) => st.game.scene === 'GameScene', 30000);
    expect(s.game.completed >= 1, `the second tab lost the progress ("completed" is ${s.game.completed})`);
  });

  await check('with the server gone, the game still starts from the offline copy', async () => {
    expect(second, 'no tab left open');
    await second.evaluate(() => navigator.serviceWorker.ready);
    server.closeAllConnections();
    await new Promise((r) => server.close(r));
    serverStopped = true;
    await second.reload({ waitUntil: 'load' });
    await waitFor(second, 'the game to start offline', (st) => st.game.scene === 'GameScene', 30000);
  });

  await check('no console error on any page', async () => {
    expect(problems.length === 0, problems.join('; '));
  });
} catch (e) {
  results.push(false);
  console.log(`FAIL - the browser test could not run: ${e.message}`);
} finally {
  if (browser) await browser.close();
  if (!serverStopped) server.close();
  rmSync(profile, { recursive: true, force: true });
}

// --- Storage, the one-tab lock, the back/forward cache, deploys, the font offline ------------
// Each in a browser of its own: site data blocked, IndexedDB failing, a plain-HTTP site (no
// Web Locks), a page left for another and come back to, a new build on a server that sends no
// Cache-Control, and the Chinese and Japanese font with the network gone.

// A settings file as the game saves it, with these values (--pref key=value ...).
function settingsFile(prefs) {
  const dir = mkdtempSync(path.join(tmpdir(), 'vellora-settings-'));
  try {
    execFileSync(program, ['--headless', '--frames', '1', '--data-dir', dir, ...prefs.flatMap((p) => ['--pref', p])],
      { stdio: ['ignore', 'ignore', 'pipe'] });
    return [...readFileSync(path.join(dir, 'settings.json'))];
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// Puts a settings file in the page's origin's storage where the game keeps it, as another
// tab's save would (the origin's storage exists once the game has run there).
async function storeSettings(page, bytes) {
  await page.evaluate((data) => new Promise((resolve, reject) => {
    const open = indexedDB.open('/data');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      const tx = db.transaction(['FILE_DATA'], 'readwrite');
      tx.objectStore('FILE_DATA').put({ timestamp: new Date(), mode: 0o100600, contents: new Uint8Array(data) },
        '/data/settings.json');
      tx.oncomplete = () => {
        db.close();
        resolve();
      };
      tx.onerror = () => reject(tx.error);
    };
  }), bytes);
}

// The notes saying the progress will not be kept, and whether the waiting notice shows.
const storageNotes = (page) => page.$$eval('.storage-note', (n) => n.map((e) => e.textContent));
const saysWaiting = (page) => page.$eval('#notice', (n) => !n.hidden && n.textContent.includes('another tab'));

async function withBrowser(options, fn) {
  const dir = mkdtempSync(path.join(tmpdir(), 'vellora-chromium-'));
  if (options.preferences) {
    const prefsDir = path.join(dir, 'Default');
    mkdirSync(prefsDir, { recursive: true });
    writeFileSync(path.join(prefsDir, 'Preferences'), JSON.stringify(options.preferences));
  }
  const b = await launchChromium({
    executablePath: chromium,
    userDataDir: dir,
    defaultViewport: { width: WIDTH, height: HEIGHT, deviceScaleFactor: 1, hasTouch: true },
    args: [...CHROMIUM_ARGS, ...(options.args || [])],
  });
  try {
    await fn(b);
  } finally {
    await b.close();
    rmSync(dir, { recursive: true, force: true });
  }
}

{
  const problemsBefore = problems.length;
  const { server: own, url: ownUrl } = await serve(site, 0);
  const port = new URL(ownUrl).port;
  try {
    // Site data blocked (the lock request and IndexedDB refuse), and IndexedDB alone failing.
    const storageCases = [
      { name: 'with site data blocked', preferences: { profile: { default_content_setting_values: { cookies: 2 } } } },
      {
        name: 'with IndexedDB failing while the lock works',
        before: () => {
          IDBFactory.prototype.open = function open() {
            throw new DOMException('IndexedDB is out of order', 'UnknownError');
          };
        },
      },
    ];
    for (const c of storageCases) {
      await check(`${c.name}, the game plays and says once that the progress will not be kept`, async () => {
        await withBrowser({ preferences: c.preferences }, async (b) => {
          const p = watch(await b.newPage(), c.name);
          if (c.before) await p.evaluateOnNewDocument(c.before);
          await p.goto(ownUrl + '?level=0', { waitUntil: 'load' });
          await waitForTapWindow(p);
          await p.mouse.click(WIDTH / 2, HEIGHT / 2);
          await expectWin(p, 'the click');
          await sleep(500); // the save after the win
          const notes = await storageNotes(p);
          expect(notes.length === 1 && notes[0].includes('not be kept'), `the page said: ${JSON.stringify(notes)}`);
        });
      });
    }

    // A plain-HTTP site: a name for this machine that is not "localhost", so not a secure page.
    const plainUrl = `http://vellora.test:${port}/`;
    await withBrowser({ args: ['--host-resolver-rules=MAP vellora.test 127.0.0.1'] }, async (b) => {
      await check('on a plain-HTTP site a second tab waits, and a save keeps the larger progress another tab saved',
        async () => {
          const first = watch(await b.newPage(), 'plain site, first tab');
          await first.goto(plainUrl + '?level=0', { waitUntil: 'load' });
          await waitFor(first, 'level 0 to open', inLevel(0));
          const secure = await first.evaluate(() => [window.isSecureContext, !!navigator.locks]);
          expect(!secure[0] && !secure[1], `the page is secure or has Web Locks: ${secure}`);
          const second = watch(await b.newPage(), 'plain site, second tab');
          await second.goto(plainUrl, { waitUntil: 'load' });
          await sleep(2000);
          expect((await state(second)) === null, 'the second tab started a game of its own');
          expect(await saysWaiting(second), 'the second tab does not say why it waits');
          // Another tab saved "completed" 2 since the first read the storage; the first then wins
          // level 0, which it would save as 1.
          await first.bringToFront();
          await storeSettings(first, settingsFile(['completed=2']));
          await waitForTapWindow(first);
          await first.mouse.click(WIDTH / 2, HEIGHT / 2);
          await expectWin(first, 'the click');
          const after = await state(first);
          expect(after.game.completed === 2, `"completed" is ${after.game.completed} after the first tab's save`);
          await first.close();
          await second.bringToFront();
          const s = await waitFor(second, 'the second tab to start', (st) => st.game.scene === 'GameScene', 30000);
          expect(s.game.completed === 2, `the second tab starts with "completed" ${s.game.completed}`);
          await second.close();
        });

      await check('on a plain-HTTP site the lock of a tab that crashed goes after a few seconds', async () => {
        const crashed = await b.newPage(); // not watched: it crashes
        await crashed.goto(plainUrl + '?level=0', { waitUntil: 'load' });
        await waitFor(crashed, 'level 0 to open', inLevel(0));
        const cdp = await crashed.createCDPSession();
        cdp.send('Page.crash').catch(() => {});
        await sleep(500);
        const next = watch(await b.newPage(), 'plain site, tab after a crash');
        await next.goto(plainUrl + '?level=0', { waitUntil: 'load' });
        await waitFor(next, 'the next tab to start', inLevel(0), 30000);
        await crashed.close().catch(() => {});

        // A tab whose lock was taken over while it could not answer (its mark overwritten, as a
        // newcomer does) stops, says so, and starts again from the storage once the lock is free.
        const reloaded = next.waitForNavigation({ waitUntil: 'load', timeout: 30000 });
        await next.evaluate(() => localStorage.setItem('vellora-lock', JSON.stringify({ id: 'another', at: Date.now() })));
        await sleep(2000);
        expect(await saysWaiting(next), 'the tab plays on though another took the lock over');
        await reloaded;
        await waitFor(next, 'the tab to start again', inLevel(0), 30000);
        await next.close();
      });
    });

    await withBrowser({}, async (b) => {
      await check('a page left for another lets the lock go, and takes it back when it comes back', async () => {
        const left = watch(await b.newPage(), 'page left');
        const cdp = await left.createCDPSession();
        await cdp.send('Page.enable');
        const notCached = [];
        cdp.on('Page.backForwardCacheNotUsed', (e) => notCached.push(e.notRestoredExplanations.map((x) => x.reason)));
        await left.goto(ownUrl + '?level=0', { waitUntil: 'load' });
        await waitFor(left, 'level 0 to open', inLevel(0));
        // Once the offline copy is made (a worker taking a page over evicts it from the cache).
        await left.evaluate(async () => {
          await navigator.serviceWorker.ready;
          while (!navigator.serviceWorker.controller) await new Promise((r) => setTimeout(r, 100));
        });
        await left.goto('data:text/html,<title>Another site</title>', { waitUntil: 'load' });
        const other = watch(await b.newPage(), 'tab opened meanwhile');
        await other.goto(ownUrl, { waitUntil: 'load' });
        await waitFor(other, 'the new tab to start', (st) => st.game.scene === 'GameScene' || st.game.scene === 'Loading',
          30000);
        await other.close();
        await left.bringToFront();
        await left.goBack({ waitUntil: 'load' });
        expect(notCached.length === 0, `not kept in the back/forward cache: ${notCached.join('; ')}`);
        await waitFor(left, 'the game to run again', (st) => st.game.scene === 'GameScene', 30000);
        const third = watch(await b.newPage(), 'tab opened after the return');
        await third.goto(ownUrl, { waitUntil: 'load' });
        await sleep(1500);
        expect((await state(third)) === null && (await saysWaiting(third)), 'the page that came back does not hold the lock');
        await third.close();
      });
    });
  } finally {
    own.closeAllConnections();
    own.close();
  }

  // A server that sends no Cache-Control, with files last changed a year ago: browsers would
  // keep them for weeks.
  const deployed = mkdtempSync(path.join(tmpdir(), 'vellora-deployed-'));
  cpSync(site, deployed, { recursive: true });
  const yearAgo = new Date(Date.now() - 365 * 86400 * 1000);
  const age = (dir) => {
    for (const f of readdirSync(dir)) {
      const full = path.join(dir, f);
      if (statSync(full).isDirectory()) age(full);
      utimesSync(full, yearAgo, yearAgo);
    }
  };
  age(deployed);
  const { server: plain, url: deployUrl } = await serve(deployed, 0, '127.0.0.1', { plain: true });
  let plainStopped = false;
  try {
    await withBrowser({}, async (b) => {
      let p = watch(await b.newPage(), 'deployed site');
      const warnings = [];
      p.on('console', (m) => warnings.push(m.text()));
      const version = () => p.evaluate(() => JSON.parse(document.getElementById('build').textContent).version);
      await check('a new build on a server that sends no Cache-Control reaches the next visit', async () => {
        await p.goto(deployUrl, { waitUntil: 'load' });
        await waitFor(p, 'the game to start', (st) => st.game.scene === 'GameScene', 30000);
        await p.evaluate(async () => {
          await navigator.serviceWorker.ready;
          while (!navigator.serviceWorker.controller) await new Promise((r) => setTimeout(r, 100));
        });
        await p.reload({ waitUntil: 'load' });
        const old = await version();
        // The deploy: a new index.html and service worker (the build's other files keep their
        // names when their content stays).
        for (const f of ['index.html', 'sw.js']) {
          const file = path.join(deployed, f);
          writeFileSync(file, readFileSync(file, 'utf8').replaceAll(old, 'deployed0001'));
        }
        await p.goto(deployUrl + '?level=0', { waitUntil: 'load' });
        const now = await version();
        expect(now === 'deployed0001', `the next visit got build ${now}, not the one deployed`);
        await waitFor(p, 'level 0 to open', inLevel(0));
      });

      await check('in Chinese the font is fetched before the game starts and kept for offline play', async () => {
        // The stored language is Chinese: put in by another page of the site once the game has
        // closed, so that the game does not save over it (that page's browser asks for a
        // favicon the site does not have: not watched).
        await p.close();
        const helper = await b.newPage();
        await helper.goto(deployUrl + 'icon-192.png', { waitUntil: 'load' });
        await storeSettings(helper, settingsFile(['qx_lang=3']));
        await helper.close();
        p = watch(await b.newPage(), 'deployed site in Chinese');
        p.on('console', (m) => warnings.push(m.text()));
        const fontRead = () => p.evaluate(() => {
          try {
            return Module.FS.readFile('/Resources/fonts/chinese_japanese.ttf').length;
          } catch (e) {
            return 0;
          }
        });
        await p.goto(deployUrl + '?level=0', { waitUntil: 'load' });
        await waitFor(p, 'the game to start in Chinese', (st) => st.game.scene === 'GameScene', 30000);
        expect((await fontRead()) > 1000000, 'the font was not there when the game started');
        const cached = await p.evaluate(async () => {
          const url = JSON.parse(document.getElementById('build').textContent).lazy['/Resources/fonts/chinese_japanese.ttf'].url;
          for (let i = 0; i < 100; ++i) {
            if (await caches.match(url)) return true;
            await new Promise((r) => setTimeout(r, 100));
          }
          return false;
        });
        expect(cached, 'the font is not in the offline copy');
        plain.closeAllConnections();
        await new Promise((r) => plain.close(r));
        plainStopped = true;
        warnings.length = 0;
        await p.reload({ waitUntil: 'load' });
        await waitFor(p, 'the game to start offline', (st) => st.game.scene === 'GameScene', 30000);
        expect((await fontRead()) > 1000000, 'offline, the font is missing');
        const fontTrouble = warnings.filter((w) => /font/i.test(w));
        expect(fontTrouble.length === 0, `offline: ${fontTrouble.join('; ')}`);
      });
    });
  } finally {
    if (!plainStopped) {
      plain.closeAllConnections();
      plain.close();
    }
    rmSync(deployed, { recursive: true, force: true });
  }

  await check('no console error on the pages of these cases', async () => {
    const these = problems.slice(problemsBefore);
    expect(these.length === 0, these.join('; '));
  });
}
const passed = results.filter(Boolean).length;
console.log(`${passed} passed, ${results.length - passed} failed`);
process.exit(results.length > 0 && passed === results.length ? 0 : 1);
