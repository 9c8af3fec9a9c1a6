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
# The build also generates the content pack into $build/data (again only
# when the generator has changed or the pack is missing).
cmake --build "$build" -j "$(nproc)"
data="$build/data"
if [ ! -f "$data/kwer_murkel_theme.mp3" ]; then
  echo "No content pack in $data: the content generator is not built." >&2
fi
if [ -x "$build/src/player/brommel" ]; then
  exec "$build/src/player/brommel" --data "$data" "$@"
fi
echo "The player is not built yet; the core library and tools built in $build." >&2
