// The browser version's frames: Debian's Chromium, headless, WebGL on SwiftShader (a CPU
// rasteriser, so a floor for any real GPU). Three screens (the main menu, level 51, the space
// level played through its finale by its replay) on three screens of players: a 21:9 monitor
// (2560 x 1080), a phone held sideways (844 x 390 page pixels at a pixel ratio of 3, so
// 2532 x 1170) and a 1280 x 720 window with the page's CPU slowed four times, as a phone's is.
// Per screen: the browser's frames per second (the goal is 60), the time between two frames
// (95th percentile), the game's frames per second (60 when it keeps up), the game's own work
// in a browser frame, and the CPU time of the whole browser (every one of its processes: the
// page, the GPU's, the browser's) per frame shown, beside the same for a page that only
// clears a WebGL canvas of the same size each frame (the floor of showing anything there),
// measured over the same seconds in a browser of its own: on a shared machine the two then
// wait for the same cores, and their ratio holds where their figures do not.
//   node bench/web/bench-web.mjs [--site build-web/site] [--seconds 5] [--only DEVICE] [--by-process]
// --by-process also says how many of the milliseconds each kind of process took.
// scripts/web --no-serve builds the site and web/test/install-puppeteer.sh installs
// puppeteer-core first.
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from '../../web/serve.mjs';
import { launchChromium } from '../../web/test/chromium.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.join(here, '..', '..');
const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const site = path.resolve(option('--site', path.join(root, 'build-web', 'site')));
const seconds = Number(option('--seconds', '5'));
const only = option('--only', '');
const byProcess = args.includes('--by-process'); // where the CPU went: the page, the GPU's, ...

// The replays that reach the space level's finale at each picture size (the phone's was found
// by the solver for this benchmark: the committed ones are for the four proven shapes).
const SPACE_REPLAY = {
  '2560x1080': path.join(root, 'tests', 'replays', '2560x1080', '067.txt'),
  '2532x1170': path.join(here, 'replays', '2532x1170-067.txt'),
  '1280x720': path.join(root, 'tests', 'replays', '067.txt'),
};
const DEVICES = [
  { name: '21:9 monitor', width: 2560, height: 1080, ratio: 1 },
  { name: 'phone, ratio 3', width: 844, height: 390, ratio: 3, mobile: true },
  { name: 'CPU slowed 4x', width: 1280, height: 720, ratio: 1, throttle: 4 },
];
const SCREENS = [
  { name: 'main menu', query: '?menu', scene: 'MainMenu' },
  { name: 'level 51', query: '?level=51', scene: 'GameScene' },
  { name: 'space finale', query: '?level=67', scene: 'GameScene', replay: true },
];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// CPU seconds of a process and every process under it, from /proc (Linux).
function treeCpuSeconds(rootPid) {
  const tick = 100; // USER_HZ
  const parent = new Map();
  const cpu = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parent.set(Number(name), Number(fields[1]));
      cpu.set(Number(name), (Number(fields[11]) + Number(fields[12])) / tick);
    } catch {
      // the process ended while we looked
    }
  }
  let total = 0;
  const byType = {};
  for (const [pid, seconds] of cpu) {
    for (let p = pid; p > 1; p = parent.get(p) ?? 0) {
      if (p === rootPid) {
        total += seconds;
        if (byProcess) {
          let type = 'browser';
          try {
            const m = /--type=([a-z-]+)/.exec(readFileSync(`/proc/${pid}/cmdline`, 'utf8'));
            if (m) type = m[1];
          } catch {}
          byType[type] = (byType[type] || 0) + seconds;
        }
        break;
      }
    }
  }
  if (byProcess) treeCpuSeconds.last = byType;
  return total;
}

async function waitForState(page, what, test, timeoutMs = 60000) {
  const until = Date.now() + timeoutMs;
  while (Date.now() < until) {
    const s = await page.evaluate(() => (window.vellora ? window.vellora.state() : null));
    if (s && test(s)) return s;
    await sleep(50);
  }
  throw new Error(`the page never showed ${what}`);
}

// In the page: the animation frames until stop() says so, with the game's frames and work.
function frames(game) {
  return new Promise((resolve) => {
    const times = [];
    const state0 = game ? window.vellora.state() : null;
    const timing0 = game ? window.vellora.timing() : null;
    window.benchStop = false;
    const step = (t) => {
      times.push(t);
      if (!window.benchStop) {
        requestAnimationFrame(step);
        return;
      }
      const gaps = times.slice(1).map((v, i) => v - times[i]).sort((a, b) => a - b);
      const span = (times[times.length - 1] - times[0]) / 1000;
      const out = { shown: gaps.length, fps: gaps.length / span,
        p95Ms: gaps[Math.min(gaps.length - 1, Math.floor(gaps.length * 0.95))] };
      if (game) {
        const state1 = window.vellora.state();
        const timing1 = window.vellora.timing();
        out.gameFps = (state1.frame - state0.frame) / span;
        out.workMs = (timing1.workMs - timing0.workMs) / Math.max(1, timing1.frames - timing0.frames);
        out.scene = state1.game.scene;
      }
      resolve(out);
    };
    requestAnimationFrame(step);
  });
}

// Starts measuring the page's frames and the browser's CPU; stop() ends it and says what it saw.
function startMeasure(browser, page, game) {
  const pid = browser.process().pid;
  const cpu0 = treeCpuSeconds(pid);
  const types0 = treeCpuSeconds.last;
  const result = page.evaluate(frames, game);
  return {
    async stop() {
      await page.evaluate(() => {
        window.benchStop = true;
      });
      const r = await result;
      r.cpuMsPerFrame = ((treeCpuSeconds(pid) - cpu0) * 1000) / Math.max(1, r.shown);
      if (byProcess) {
        const t1 = treeCpuSeconds.last;
        r.byProcess = Object.entries(t1).map(([k, v]) => `${k} ${(((v - (types0[k] || 0)) * 1000) / r.shown).toFixed(2)}`)
          .join('  ');
      }
      return r;
    },
  };
}

// Measures the game's page until done() resolves, and the clearing page beside it over the
// same time: the machine is shared, and both see the same load.
async function measure(browser, page, clear, done) {
  const game = startMeasure(browser, page, true);
  const beside = startMeasure(clear.browser, clear.page, false);
  await done();
  const r = await game.stop();
  r.clearCpu = (await beside.stop()).cpuMsPerFrame;
  return r;
}

async function withBrowser(device, fn) {
  const profile = mkdtempSync(path.join(tmpdir(), 'vellora-bench-'));
  const browser = await launchChromium({
    userDataDir: profile,
    defaultViewport: { width: device.width, height: device.height, deviceScaleFactor: device.ratio,
      isMobile: !!device.mobile, hasTouch: !!device.mobile },
  });
  try {
    const page = await browser.newPage();
    if (device.throttle) {
      const cdp = await page.createCDPSession();
      await cdp.send('Emulation.setCPUThrottlingRate', { rate: device.throttle });
    }
    return await fn(browser, page);
  } finally {
    await browser.close();
    rmSync(profile, { recursive: true, force: true });
  }
}

// A page that only clears a WebGL canvas as large as the game's, every animation frame.
const CLEAR_PAGE = `<!doctype html><html><body style="margin:0;background:#000;overflow:hidden">
<canvas id="c" style="position:fixed;inset:0;width:100vw;height:100vh"></canvas><script>
const c = document.getElementById('c');
c.width = Math.round(innerWidth * devicePixelRatio);
c.height = Math.round(innerHeight * devicePixelRatio);
// The game's own context: no alpha channel and no multisampling (SDL asks for neither).
const gl = c.getContext('webgl', { alpha: false, antialias: false });
let k = 0;
(function f() { gl.clearColor(0.12, 0.14, (k++ % 2) ? 0.18 : 0.17, 1); gl.clear(gl.COLOR_BUFFER_BIT); requestAnimationFrame(f); })();
</script></body></html>`;

const { server, url } = await serve(site, 0);
const rows = [];
for (const device of DEVICES) {
  if (only && !device.name.includes(only)) continue;
  const size = `${Math.round(device.width * device.ratio)}x${Math.round(device.height * device.ratio)}`;
  for (const screen of SCREENS) {
    const r = await withBrowser(device, (clearBrowser, clearPage) => withBrowser(device, async (browser, page) => {
      await clearPage.setContent(CLEAR_PAGE);
      const clear = { browser: clearBrowser, page: clearPage };
      await page.goto(url + screen.query, { waitUntil: 'load' });
      await waitForState(page, screen.scene, (s) => s.game.scene === screen.scene);
      if (!screen.replay) {
        await sleep(3000); // past the fade-in
        return measure(browser, page, clear, () => sleep(seconds * 1000));
      }
      // The space level from its start through its finale, until the menu opens.
      const script = readFileSync(SPACE_REPLAY[size], 'utf8');
      const refused = await page.evaluate((text) => window.vellora.play(text), script);
      if (refused) throw new Error(`the page refused the replay: ${refused}`);
      return measure(browser, page, clear, () =>
        waitForState(page, 'the menu after the finale', (s) => s.game.scene === 'MainMenu', 120000));
    }));
    rows.push({ device: device.name, size, screen: screen.name, ...r });
  }
}
server.close();

const f = (v, d = 1) => v.toFixed(d).padStart(7);
console.log(`Vellora in headless Chromium (SwiftShader WebGL), ${seconds} s a screen, the finale whole`);
console.log('device          picture    screen         fps   p95 ms  game fps  work ms  CPU ms/frame  clear  ratio');
for (const r of rows)
  console.log(`${r.device.padEnd(16)}${r.size.padEnd(11)}${r.screen.padEnd(13)}${f(r.fps)}  ${f(r.p95Ms, 2)}  ${f(r.gameFps)}` +
    `  ${f(r.workMs, 2)}  ${f(r.cpuMsPerFrame, 2)}      ${f(r.clearCpu, 2)} ${f(r.cpuMsPerFrame / r.clearCpu, 2)}` +
    (r.byProcess ? `\n    ms a frame by process: ${r.byProcess}` : ''));
