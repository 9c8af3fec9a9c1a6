#!/usr/bin/env bash
# Tests the web page in headless Chromium: installs Debian's chromium and the
# pinned puppeteer-core (tests/web/package-lock.json; it downloads no browser
# of its own), serves the built page (build/web, from ./scripts/web.sh build)
# on 127.0.0.1 and compares its frames with the native brommel-capture (from
# ./scripts/test.sh's build). Screenshots of every tested moment go to
# build/web-shots/. With --bench, runs the page's ?bench instead and prints
# the median time of a frame of each scene.
#   scripts/web-test.sh [CAPTURE]   CAPTURE: default build/ci/tools/brommel-capture
#   scripts/web-test.sh --bench
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
ensure_packages "${WEB_TEST_PACKAGES[@]}"
ensure_npm
if [ ! -f build/web/brommel.wasm ]; then
  echo "web-test: no page in build/web; ./scripts/web.sh build makes it" >&2
  exit 1
fi
if [ "${1:-}" = --bench ]; then
  (cd tests/web && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
  exec node tests/web/bench.mjs build/web
fi
capture=${1:-build/ci/tools/brommel-capture}
if [ ! -x "$capture" ]; then
  echo "web-test: no native capture tool at $capture" >&2
  exit 1
fi
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
export BROMMEL_WEB_DIR="$PWD/build/web"
export BROMMEL_CAPTURE="$PWD/$capture"
export BROMMEL_WEB_SHOTS="$PWD/build/web-shots"
cd tests/web
node --test --test-concurrency=1 --test-reporter=tap
