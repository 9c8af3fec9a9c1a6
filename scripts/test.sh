#!/usr/bin/env bash
# Builds everything and runs every test: the native suite, the capture built
# with the software extended type and as WebAssembly against the pinned CRC
# lines, and the web page in headless Chromium. Installs what it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
build=build/ci
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
./scripts/check-portable.sh
./scripts/web.sh check
./scripts/web-test.sh
