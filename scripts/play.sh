#!/usr/bin/env bash
# Builds the player and the content pack (when missing) and plays the demo.
# Extra arguments go to the player, e.g. --window.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
ensure_packages "${BUILD_PACKAGES[@]}"
build=build/play
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBROMMEL_BUILD_TESTS=OFF \
  -DBROMMEL_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
data="$build/data"
if [ ! -f "$data/.complete" ]; then
  if [ -x "$build/tools/datagen/brommel-data" ]; then
    echo "Generating the content pack in $data ..." >&2
    "$build/tools/datagen/brommel-data" "$data"
    touch "$data/.complete"
  else
    echo "The content generator is not built yet: no data to play." >&2
  fi
fi
if [ -x "$build/src/shell/player/brommel" ]; then
  exec "$build/src/shell/player/brommel" --data "$data" "$@"
fi
echo "The player is not built yet; the core library and tools built in $build." >&2
