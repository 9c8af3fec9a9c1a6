#!/usr/bin/env bash
# Compares a capture program's CRC lines over the pinned schedule with the
# lines kept in tests/pinned, on the synthetic data set and on the content
# pack, for a build that the test suite does not run (the portable extended
# type, WebAssembly). The data sets are made by the native build in build/ci
# (its writers are built here when missing) and checked against the pins'
# checksums first. Each level named with --simd is run in turn; a level the
# processor lacks is skipped with a line saying so.
#
# Usage: scripts/check-pinned.sh [--simd LEVEL]... [--] PROGRAM [ARGUMENT...]
#   e.g. scripts/check-pinned.sh --simd sse2 --simd avx2 build/portable/tools/brommel-capture
#        scripts/check-pinned.sh node build/web/brommel-capture.js
set -euo pipefail
cd "$(dirname "$0")/.."

levels=()
while [ $# -gt 0 ]; do
  case "$1" in
    --simd) levels+=("$2"); shift 2 ;;
    --) shift; break ;;
    -*) echo "Usage: scripts/check-pinned.sh [--simd LEVEL]... [--] PROGRAM [ARGUMENT...]" >&2; exit 2 ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "scripts/check-pinned.sh: no program given" >&2; exit 2; }
program=("$@")
[ ${#levels[@]} -gt 0 ] || levels=("")

native=build/ci
cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$native" -j "$(nproc)" --target brommel-synthetic-data brommel-content >/dev/null
work="$native/pinned-check"
rm -rf "$work/synthetic" && mkdir -p "$work"
"$native/tests/brommel-synthetic-data" "$work/synthetic" pinned

# The "# data" lines of a pin against the checksums of the picture-making
# files of a data set (sounds left out), as tests/pinned_output_test.cpp.
data_matches() {
  local pin="$1" dir="$2"
  diff <(sed -n 's/^# data //p' "$pin") \
    <(cd "$dir" && find . -maxdepth 1 -type f ! -name '.*' ! -name '*.wav' ! -name '*.mp3' \
        -printf '%f\n' | LC_ALL=C sort | xargs sha256sum --) >/dev/null
}

failed=0
check() {
  local name="$1" dir="$2" pin="tests/pinned/$1.crc"
  if ! data_matches "$pin" "$dir"; then
    echo "FAIL $name: the data set in $dir is not the one $pin was made from" >&2
    failed=1
    return
  fi
  local args
  read -r -a args <<<"$(sed -n 's/^# args: //p' "$pin")"
  for level in "${levels[@]}"; do
    local simd=() label="$name"
    if [ -n "$level" ]; then
      simd=(--simd "$level")
      label="$name at $level"
    fi
    local out="$work/$name${level:+.$level}.out" err="$work/$name${level:+.$level}.err"
    local status=0
    "${program[@]}" --data "$dir" "${simd[@]}" "${args[@]}" --crc --quiet >"$out" 2>"$err" ||
      status=$?
    if [ "$status" -eq 2 ] && grep -q "lacks the SIMD level" "$err"; then
      echo "skipped $label: $(sed 's/^[^:]*: //' "$err")"
      continue
    fi
    if [ "$status" -ne 0 ]; then
      echo "FAIL $label: exit code $status: $(head -c 2000 "$err")" >&2
      failed=1
      continue
    fi
    if diff <(grep '^frame ' "$pin") "$out" >"$work/$name.diff"; then
      echo "ok $label: $(wc -l <"$out") frames equal the pinned ones"
    else
      echo "FAIL $label: the frames differ from $pin; first differences:" >&2
      head -n 8 "$work/$name.diff" >&2
      failed=1
    fi
  done
}

check synthetic "$work/synthetic"
check content "$native/data"
exit $failed
