#!/usr/bin/env bash
# Builds brommel-capture with the software extended type on this machine
# (BROMMEL_PORTABLE_EXTENDED=ON, into build/portable, the capture program
# alone) and checks its CRC lines against tests/pinned at every SIMD level
# the processor has (scripts/check-pinned.sh). Then the same with only the
# plain paths as well (BROMMEL_PLAIN_SIMD=ON, into build/portable-plain): the
# build a processor without SSE2 gets, such as ARM64, whose long double is
# not the x87 format either; its one level is named plain.
#
# Usage: scripts/check-portable.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
ensure_packages "${BUILD_PACKAGES[@]}"
options=(-DCMAKE_BUILD_TYPE=Release -DBROMMEL_PORTABLE_EXTENDED=ON -DBROMMEL_BUILD_TESTS=OFF
  -DBROMMEL_BUILD_BENCH=OFF -DBROMMEL_BUILD_PLAYER=OFF -DBROMMEL_BUILD_DATAGEN=OFF)

build=build/portable
cmake -S . -B "$build" "${options[@]}" -DBROMMEL_PLAIN_SIMD=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target brommel-capture
scripts/check-pinned.sh --simd sse2 --simd avx2 --simd avx512 "$build/tools/brommel-capture"

plain=build/portable-plain
cmake -S . -B "$plain" "${options[@]}" -DBROMMEL_PLAIN_SIMD=ON >/dev/null
cmake --build "$plain" -j "$(nproc)" --target brommel-capture
scripts/check-pinned.sh --simd plain "$plain/tools/brommel-capture"
