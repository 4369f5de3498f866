// Debian's Chromium, headless, for the browser test and the benchmark: started through
// puppeteer-core, which build-web/test/node_modules holds (web/test/install-puppeteer.sh
// installs it from web/test/package-lock.json, as ctest -L web does first; it downloads no
// browser).
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const modules = process.env.VELLORA_WEB_NODE_MODULES || path.join(here, '..', '..', 'build-web', 'test', 'node_modules');

function loadPuppeteer() {
  const require = createRequire(import.meta.url);
  try {
    return require(require.resolve('puppeteer-core', { paths: [modules] }));
  } catch {
    throw new Error(`puppeteer-core is not installed under ${modules} (web/test/install-puppeteer.sh installs it)`);
  }
}

// A machine without a GPU or a display: WebGL on SwiftShader; sound may start without a gesture.
export const CHROMIUM_ARGS = ['--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--ignore-gpu-blocklist',
  '--autoplay-policy=no-user-gesture-required', '--no-first-run', '--no-default-browser-check',
  ...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [])];

export function launchChromium({ executablePath = process.env.CHROMIUM || '/usr/bin/chromium', ...rest } = {}) {
  return loadPuppeteer().launch({ executablePath, headless: true, args: CHROMIUM_ARGS, ...rest });
}
