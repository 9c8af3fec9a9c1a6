# Sourced by the scripts that need the reference code. build_reference
# COMMIT TARGET... extracts COMMIT into build/pin-reference/src (again only
# when another commit is there), builds TARGET... of it in
# build/pin-reference/build without tests, benchmarks, player or content
# generator, and sets reference=build/pin-reference.
build_reference() {
  local commit=$1
  shift
  reference=build/pin-reference
  if [ "$(cat "$reference/commit" 2>/dev/null)" != "$commit" ]; then
    rm -rf "$reference"
    mkdir -p "$reference/src"
    git archive "$commit" | tar -x -C "$reference/src"
    echo "$commit" > "$reference/commit"
  fi
  cmake -S "$reference/src" -B "$reference/build" -DCMAKE_BUILD_TYPE=Release \
    -DBROMMEL_BUILD_TESTS=OFF -DBROMMEL_BUILD_BENCH=OFF -DBROMMEL_BUILD_PLAYER=OFF \
    -DBROMMEL_BUILD_DATAGEN=OFF >/dev/null
  cmake --build "$reference/build" -j "$(nproc)" --target "$@" >/dev/null
}
