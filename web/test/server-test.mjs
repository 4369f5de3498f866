// The page with a games server: a real vellora-server started here on loopback, allowed to be
// called from the page's origin and from no other, and Debian's Chromium, headless. A
// committed replay played in the page wins its level; the server proves the win; the account's
// token kept in the browser's storage signs the page in again after a reload; and the
// leaderboards card shows the player's rank. Ends with "N passed, N failed".
//   node web/test/server-test.mjs --site build-web/site --server build-web/native/vellora-server
//        [--shots DIR]   (screenshots of the board at a desktop's and a phone's sizes)
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { spawn } from 'node:child_process';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from '../serve.mjs';
import { launchChromium } from './chromium.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const site = path.resolve(option('--site', path.join(here, '..', '..', 'build-web', 'site')));
const serverProgram = path.resolve(option('--server', path.join(site, '..', 'native', 'vellora-server')));
const chromium = option('--chromium', process.env.CHROMIUM || '/usr/bin/chromium');
const shots = option('--shots', '');
const replay = (name) => readFileSync(path.join(here, '..', '..', 'tests', 'replays', name), 'utf8');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const results = [];
async function check(name, fn) {
  try {
    await fn();
    results.push(true);
    console.log(`ok: ${name}`);
  } catch (e) {
    results.push(false);
    console.log(`FAILED: ${name}: ${e.message}`);
  }
}
function expect(ok, what) {
  if (!ok) throw new Error(what);
}

// The server on a free loopback port; resolves once it says where it listens.
function startServer(folder, origin) {
  return new Promise((resolve, reject) => {
    const child = spawn(serverProgram, ['--port', '0', '--db', path.join(folder, 'server.db'), '--allow-origin', origin],
      { stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    const timer = setTimeout(() => reject(new Error('the server did not start in 20 s')), 20000);
    child.on('error', reject);
    child.stdout.on('data', (d) => {
      out += d;
      const m = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(out);
      if (m) {
        clearTimeout(timer);
        resolve({ child, url: m[1] });
      }
    });
  });
}

async function state(page) {
  return page.evaluate(() => (window.vellora ? window.vellora.state() : null));
}
async function waitFor(page, what, test, timeoutMs = 60000) {
  const until = Date.now() + timeoutMs;
  let last = null;
  while (Date.now() < until) {
    const failed = await page.evaluate(() => (window.vellora ? window.vellora.failed() : ''));
    if (failed) throw new Error(`the program stopped: ${failed}`);
    last = await state(page);
    if (last && test(last)) return last;
    await sleep(50);
  }
  throw new Error(`timed out waiting for ${what} (last: ${JSON.stringify(last && last.game && last.game.menu)})`);
}
async function waitUntil(what, test, timeoutMs = 30000) {
  const until = Date.now() + timeoutMs;
  while (Date.now() < until) {
    const got = await test();
    if (got) return got;
    await sleep(100);
  }
  throw new Error(`timed out waiting for ${what}`);
}

const folder = mkdtempSync(path.join(tmpdir(), 'vellora-server-page-'));
const { server: site_, url } = await serve(site, 0);
const origin = new URL(url).origin;
let games = null;
let browser = null;
try {
  games = await startServer(folder, origin);
  const api = games.url;

  await check('the server lets the page\'s origin call it, with a preflight, and no other origin', async () => {
    const ask = (from) => fetch(api + '/v1/wins', { method: 'OPTIONS', headers: { Origin: from,
      'Access-Control-Request-Method': 'POST', 'Access-Control-Request-Headers': 'authorization, content-type' } });
    const ours = await ask(origin);
    expect(ours.status === 204, `the preflight was answered ${ours.status}`);
    expect(ours.headers.get('access-control-allow-origin') === origin, 'the page\'s origin is not allowed');
    expect(/authorization/i.test(ours.headers.get('access-control-allow-headers') || ''), 'the token may not be sent');
    const theirs = await ask('http://127.0.0.1:1');
    expect(!theirs.headers.get('access-control-allow-origin'), 'another origin is allowed too');
  });

  // A player of the test's own, to read the board with.
  const reader = await (await fetch(api + '/v1/accounts', { method: 'POST' })).json();
  const board = async () => (await fetch(api + '/v1/leaderboards/levels-completed',
    { headers: { Authorization: 'Bearer ' + reader.token } })).json();

  const profile = mkdtempSync(path.join(folder, 'chromium-'));
  browser = await launchChromium({ executablePath: chromium, userDataDir: profile,
    defaultViewport: { width: 1280, height: 720, deviceScaleFactor: 1, hasTouch: true } });
  const page = await browser.newPage();
  const errors = [];
  page.on('console', (m) => {
    if (m.type() === 'error') errors.push(m.text());
  });
  page.on('pageerror', (e) => errors.push(e.message));

  await check('a committed replay played in the page wins its level and the server proves it', async () => {
    await page.goto(`${url}/?level=0&server=${encodeURIComponent(api)}`, { waitUntil: 'load' });
    await waitFor(page, 'the game to run', () => true);
    const refused = await page.evaluate((text) => window.vellora.play(text), replay('000.txt'));
    expect(refused === '', `the page refused the script: ${refused}`);
    await waitFor(page, 'the replay to win level 0', (s) => s.game.completed >= 1, 30000);
    const top = await waitUntil('the win to be proven', async () => {
      const b = await board();
      return b.entries && b.entries.some((e) => e.completed === 1) && b;
    });
    expect(top.players === 2, `${top.players} players on the server, not the page's and the test's`);
  });

  await check('after a reload the page is the same player and the card shows its rank', async () => {
    // No ?server= now: the page keeps the server it was given, and the token, in its storage.
    await page.goto(`${url}/?menu`, { waitUntil: 'load' });
    await waitFor(page, 'the game to run', () => true);
    // The settings' gear, then the leaderboards button in the middle of the row.
    const refused = await page.evaluate((text) => window.vellora.play(text),
      '200 down 488 576\n205 up 488 576\n340 down 640 365\n345 up 640 365\n');
    expect(refused === '', `the page refused the script: ${refused}`);
    const s = await waitFor(page, 'the rank on the card',
      (st) => (st.game.menu && st.game.menu.leaderboards || []).includes('rank 1 of 2'), 30000);
    const lines = s.game.menu.leaderboards;
    expect(lines.some((l) => /^1\. {3}a player {3}1$/.test(l)), `the board reads ${JSON.stringify(lines)}`);
    expect((await board()).players === 2, 'the reload made a new account: the token was not kept');
    if (shots) {
      await page.screenshot({ path: path.join(shots, 'board-1280x720.png') });
      await page.setViewport({ width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
      await page.reload({ waitUntil: 'load' });
      await waitFor(page, 'the game to run', () => true);
      const picture = (await state(page)).picture;
      // The same taps, at the phone's picture: the gear and the middle of the screen.
      const at = (x, y) => `${Math.round(x * picture.width)} ${Math.round(y * picture.height)}`;
      await page.evaluate((text) => window.vellora.play(text),
        `200 down ${at(488 / 1280, 576 / 720)}\n205 up ${at(488 / 1280, 576 / 720)}\n` +
        `340 down ${at(0.5, 365 / 720)}\n345 up ${at(0.5, 365 / 720)}\n`);
      await waitFor(page, 'the card on a phone', (st) => (st.game.menu && st.game.menu.leaderboards || []).length > 3);
      await sleep(500);
      await page.screenshot({ path: path.join(shots, 'board-844x390@3.png') });
    }
  });

  await check('a name typed in the page\'s text field is the player\'s name on the server', async () => {
    await page.setViewport({ width: 1280, height: 720, deviceScaleFactor: 1, hasTouch: true });
    await page.goto(`${url}/?menu`, { waitUntil: 'load' });
    await waitFor(page, 'the game to run', () => true);
    // The settings' gear, then the name above the row.
    await page.evaluate((text) => window.vellora.play(text), '200 down 488 576\n205 up 488 576\n340 down 640 115\n345 up 640 115\n');
    await page.waitForSelector('input.text-field', { timeout: 30000 });
    const focused = await page.evaluate(() => document.activeElement && document.activeElement.className);
    expect(focused === 'text-field', `the page's text field does not have the keys (${focused})`);
    await page.keyboard.type('Ada Lovelace');
    if (shots) await page.screenshot({ path: path.join(shots, 'typing-1280x720.png') });
    await page.keyboard.press('Enter');
    await waitUntil('the name on the server', async () => (await board()).entries.some((e) => e.name === 'Ada Lovelace'));
    await waitFor(page, 'the settings to say so', (st) => {
      const a = st.game.menu && st.game.menu.account;
      return a && a.name === 'name: Ada Lovelace' && a.message === 'The name is saved';
    }, 10000);
    expect(await page.$('input.text-field') === null, 'the text field stayed after Return');
    if (shots) await page.screenshot({ path: path.join(shots, 'named-1280x720.png') });
  });

  await check('no console error', async () => {
    expect(errors.length === 0, errors.join('; '));
  });
} catch (e) {
  results.push(false);
  console.log(`FAILED: ${e.message}`);
} finally {
  if (browser) await browser.close();
  if (games) games.child.kill('SIGTERM');
  site_.closeAllConnections();
  site_.close();
  rmSync(folder, { recursive: true, force: true });
}
const passed = results.filter(Boolean).length;
console.log(`${passed} passed, ${results.length - passed} failed`);
process.exit(results.length > 0 && passed === results.length ? 0 : 1);
