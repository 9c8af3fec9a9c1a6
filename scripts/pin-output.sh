#!/usr/bin/env bash
# Regenerates the pinned output, tests/pinned/synthetic.crc and (when the
# content pack can be built) tests/pinned/content.crc: the CRC lines of
# brommel-capture over the pinned schedule. The frames are drawn by the
# reference code, the revision named in tests/pinned/REFERENCE (or --at REV),
# built apart from the work tree; the data sets are written by the work tree's
# own synthetic data writer and content generator.
#
# Usage: scripts/pin-output.sh [--at REV] [synthetic|content|all]
set -euo pipefail
cd "$(dirname "$0")/.."

# Every frame of 10 per second over the whole timeline: 1001 frames, each
# scene's frames spread over its whole length (see tests/pinned/README.md).
SCHEDULE="--fps 10 --until 100000"

rev=""
which=all
while [ $# -gt 0 ]; do
  case "$1" in
    --at) rev="$2"; shift 2 ;;
    --at=*) rev="${1#--at=}"; shift ;;
    synthetic|content|all) which="$1"; shift ;;
    *) echo "Usage: scripts/pin-output.sh [--at REV] [synthetic|content|all]" >&2; exit 2 ;;
  esac
done
[ -n "$rev" ] || rev="$(tr -d ' \n' < tests/pinned/REFERENCE)"
commit="$(git rev-parse --verify "$rev^{commit}")"
jobs="$(nproc)"

# The work tree: the data writers.
current=build/ci
cmake -S . -B "$current" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$current" -j "$jobs" --target brommel-synthetic-data >/dev/null

# The reference: the capture tool at the pinned revision.
source scripts/reference-build.sh
build_reference "$commit" brommel-capture
capture="$reference/build/tools/brommel-capture"

# Writes the pin of the data set in $1 to $2.
pin() {
  local data="$1" out="$2"
  local tmp="$out.tmp"
  {
    echo "# Pinned output of brommel-capture, drawn by the reference code at $commit."
    echo "# Made by scripts/pin-output.sh; the frames must stay identical to the bit."
    echo "# args: $SCHEDULE"
    (cd "$data" && find . -maxdepth 1 -type f ! -name '.*' ! -name '*.wav' ! -name '*.mp3' \
      -printf '%f\n' | LC_ALL=C sort | xargs sha256sum --) | sed 's/^/# data /'
    # shellcheck disable=SC2086
    "$capture" --data "$data" $SCHEDULE --crc --quiet
  } > "$tmp"
  mv "$tmp" "$out"
  echo "Wrote $out ($(grep -c '^frame ' "$out") frames)" >&2
}

if [ "$which" != content ]; then
  synthetic="$reference/synthetic-data"
  rm -rf "$synthetic"
  "$current/tests/brommel-synthetic-data" "$synthetic" pinned
  pin "$synthetic" tests/pinned/synthetic.crc
fi

if [ "$which" != synthetic ]; then
  targets="$(cmake --build "$current" --target help)"
  if grep -q '^\.\.\. brommel-content$' <<< "$targets"; then
    cmake --build "$current" -j "$jobs" --target brommel-content >/dev/null
    pin "$current/data" tests/pinned/content.crc
  else
    echo "The content generator is not in this tree: no content pin made." >&2
    [ "$which" = content ] && exit 1
  fi
fi
