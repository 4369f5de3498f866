#!/usr/bin/env bash
# Installs puppeteer-core, which drives Debian's Chromium for the browser test and the
# benchmark, into DIR/node_modules (default build-web/test) as web/test/package-lock.json pins
# it, from npm; it downloads no browser. Nothing is fetched when DIR already holds that lock
# file's packages. The browser test's fixture runs it (ctest -L web); the site is built
# without it.
#   web/test/install-puppeteer.sh [DIR]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
dir=${1:-$here/../../build-web/test}
if cmp -s "$here/package-lock.json" "$dir/package-lock.json" && [ -d "$dir/node_modules/puppeteer-core" ]; then
  exit 0
fi
if ! command -v npm >/dev/null; then
  echo "install-puppeteer: npm is missing (Debian package npm; scripts/web installs it)" >&2
  exit 1
fi
echo "== puppeteer-core for the browser test, from npm"
mkdir -p "$dir"
cp "$here/package.json" "$here/package-lock.json" "$dir/"
# When npm fails the copied lock file goes again, so that the next run does not take a half
# install for a whole one.
if ! (cd "$dir" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error); then
  rm -f "$dir/package-lock.json"
  echo "install-puppeteer: npm ci failed in $dir (is the npm registry reachable?)" >&2
  exit 1
fi
