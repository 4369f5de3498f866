// The browser version's frames: Debian's Chromium, headless, WebGL on SwiftShader (a CPU
// rasteriser, so a floor for any real GPU), at 1280 x 720, for level 0, the main menu and the
// space level. Per screen: the browser's frames per second (the goal is 60), the time between
// two frames (mean and 95th percentile), the game's frames per second (60 when it keeps up),
// and the game's own work in a browser frame (stepping, drawing, handing WebGL the picture).
//   node bench/web/bench-web.mjs [--site build-web/site] [--seconds 5]
// scripts/web --no-serve builds the site and web/test/install-puppeteer.sh installs
// puppeteer-core first.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from '../../web/serve.mjs';
import { launchChromium } from '../../web/test/chromium.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const site = path.resolve(option('--site', path.join(here, '..', '..', 'build-web', 'site')));
const seconds = Number(option('--seconds', '5'));
const SCREENS = [
  { name: 'level 0', query: '?level=0', scene: 'GameScene' },
  { name: 'main menu', query: '?menu', scene: 'MainMenu' },
  { name: 'space level', query: '?level=67', scene: 'GameScene' },
];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function waitForScene(page, scene) {
  const until = Date.now() + 60000;
  while (Date.now() < until) {
    const s = await page.evaluate(() => (window.vellora ? window.vellora.state() : null));
    if (s && s.game.scene === scene) return;
    await sleep(50);
  }
  throw new Error(`the page never showed ${scene}`);
}

// In the page: the animation frames of `ms` milliseconds, with the game's frames and work.
function measure(ms) {
  return new Promise((resolve) => {
    const times = [];
    const state0 = window.vellora.state();
    const timing0 = window.vellora.timing();
    const step = (t) => {
      times.push(t);
      if (t - times[0] < ms) {
        requestAnimationFrame(step);
        return;
      }
      const state1 = window.vellora.state();
      const timing1 = window.vellora.timing();
      const gaps = times.slice(1).map((v, i) => v - times[i]).sort((a, b) => a - b);
      const span = (times[times.length - 1] - times[0]) / 1000;
      resolve({
        fps: gaps.length / span,
        meanMs: gaps.reduce((a, b) => a + b, 0) / gaps.length,
        p95Ms: gaps[Math.min(gaps.length - 1, Math.floor(gaps.length * 0.95))],
        gameFps: (state1.frame - state0.frame) / span,
        workMs: (timing1.workMs - timing0.workMs) / Math.max(1, timing1.frames - timing0.frames),
      });
    };
    requestAnimationFrame(step);
  });
}

const { server, url } = await serve(site, 0);
const rows = [];
for (const screen of SCREENS) {
  // A fresh browser for each screen, so none inherits another's caches or progress.
  const profile = mkdtempSync(path.join(tmpdir(), 'vellora-bench-'));
  const browser = await launchChromium({
    userDataDir: profile,
    defaultViewport: { width: 1280, height: 720, deviceScaleFactor: 1 },
  });
  try {
    const page = await browser.newPage();
    await page.goto(url + screen.query, { waitUntil: 'load' });
    await waitForScene(page, screen.scene);
    await sleep(3000); // past the fade-in
    rows.push({ screen: screen.name, ...(await page.evaluate(measure, seconds * 1000)) });
  } finally {
    await browser.close();
    rmSync(profile, { recursive: true, force: true });
  }
}
server.close();

const f = (v, d = 1) => v.toFixed(d).padStart(8);
console.log(`Vellora in headless Chromium (SwiftShader WebGL), 1280 x 720, ${seconds} s a screen`);
console.log('screen          browser fps  frame ms   p95 ms  game fps  game work ms');
for (const r of rows)
  console.log(`${r.screen.padEnd(16)}${f(r.fps)}   ${f(r.meanMs, 2)} ${f(r.p95Ms, 2)}  ${f(r.gameFps)}    ${f(r.workMs, 2)}`);
