#!/usr/bin/env bash
# Prints the README's performance table on the content pack: for each scene
# the median frame time (brommel-scene-times: every 60 fps frame of the
# scene, each timed alone), the loading sequence without the hold, and the
# whole-demo capture (brommel-capture --crc --fps 60 --until 100000), each
# as drawn by the reference code ("before": the revision named in
# tests/pinned/REFERENCE, built apart in build/pin-reference) and by the work
# tree on one core (taskset -c 0) and on two. Wall times, each the lowest of
# RUNS runs (3 by default; the reference's capture runs once): on a shared
# machine other work only ever adds time, so the lowest is the steadiest.
# The "after" figures use the SIMD level in BROMMEL_SIMD, or else the highest
# the processor runs, and the report names it.
#
# Usage: scripts/bench-report.sh [--runs N] [--no-before]
set -euo pipefail
cd "$(dirname "$0")/.."

runs=3
before=yes
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --no-before) before=no; shift ;;
    *) echo "Usage: scripts/bench-report.sh [--runs N] [--no-before]" >&2; exit 2 ;;
  esac
done

source scripts/deps.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" time util-linux
jobs="$(nproc)"
build=build/ci
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$jobs" --target brommel-scene-times brommel-capture brommel-content \
  >/dev/null
data="$build/data"

# Every "after" figure uses one SIMD level: BROMMEL_SIMD where it is set, else
# the highest this processor runs (the level both programs pick by default).
if [ -z "${BROMMEL_SIMD:-}" ]; then
  for level in avx512 avx2 sse2; do
    if "$build/tools/brommel-capture" --simd "$level" --data "$data" --times 0 --quiet \
      >/dev/null 2>&1; then
      BROMMEL_SIMD=$level
      break
    fi
  done
fi
export BROMMEL_SIMD

# The reference revision's library and capture tool, and the timer built
# against that library.
if [ $before = yes ]; then
  commit="$(git rev-parse --verify "$(tr -d ' \n' < tests/pinned/REFERENCE)^{commit}")"
  source scripts/reference-build.sh
  build_reference "$commit" brommel-capture brommel_core
  c++ -std=c++20 -O2 -ffp-contract=off -I "$reference/src/src" bench/timer/scene_times.cpp \
    "$reference/build/src/libbrommel_core.a" -lpng -lz -pthread -o "$reference/scene-times"
fi

# scene_medians TIMER RUNS [taskset args...]: "loading MS" and "scene N MEDIAN"
# lines, each the lowest over RUNS runs of the timer.
scene_medians() {
  local timer=$1 count=$2
  shift 2
  for ((i = 1; i <= count; ++i)); do
    "$@" "$timer" "$data" | awk '/^loading/ { print "loading", $2 } /^scene/ { print "scene", $2, $6 }'
  done | awk '{ key = $1 " " ($1 == "loading" ? "" : $2); v = $NF
      if (!(key in best) || v < best[key]) best[key] = v }
    END { for (key in best) print key, best[key] }' | awk 'NF == 2 { print $1, $2 } NF == 3'
}

# capture_seconds CAPTURE RUNS [taskset args...]: the lowest wall seconds.
capture_seconds() {
  local capture=$1 count=$2
  shift 2
  local report times=()
  for ((i = 1; i <= count; ++i)); do
    report="$(mktemp)"
    /usr/bin/time -f "%e" -o "$report" "$@" "$capture" --data "$data" --fps 60 --until 100000 \
      --crc --quiet >/dev/null
    times+=("$(cat "$report")")
    rm -f "$report"
  done
  printf '%s\n' "${times[@]}" | sort -g | head -n1
}

one_core=(taskset -c 0)
declare -A figure
while read -r kind a b; do
  [ "$kind" = loading ] && figure[after1.loading]=$a || figure[after1.$a]=$b
done < <(scene_medians "$build/bench/brommel-scene-times" "$runs" "${one_core[@]}")
while read -r kind a b; do
  [ "$kind" = loading ] && figure[after2.loading]=$a || figure[after2.$a]=$b
done < <(scene_medians "$build/bench/brommel-scene-times" "$runs")
figure[after1.demo]="$(capture_seconds "$build/tools/brommel-capture" "$runs" "${one_core[@]}")"
figure[after2.demo]="$(capture_seconds "$build/tools/brommel-capture" "$runs")"
if [ $before = yes ]; then
  while read -r kind a b; do
    [ "$kind" = loading ] && figure[before.loading]=$a || figure[before.$a]=$b
  done < <(scene_medians "$reference/scene-times" "$runs" "${one_core[@]}")
  figure[before.demo]="$(capture_seconds "$reference/build/tools/brommel-capture" 1 \
    "${one_core[@]}")"
fi

b() { echo "${figure[before.$1]:-—}"; }
echo "SIMD level of the \"after\" figures: $BROMMEL_SIMD"
echo
echo "| Figure (content pack) | Before, one core | After, one core | After, two cores | Goal |"
echo "|---|---|---|---|---|"
for scene in 0 1 2 3 4 5; do
  echo "| Scene $scene, median frame (ms) | $(b $scene) | ${figure[after1.$scene]} |" \
    "${figure[after2.$scene]} | ≤ 1.0 |"
done
echo "| Whole demo, capture --crc at 60 fps (s) | $(b demo) | ${figure[after1.demo]} |" \
  "${figure[after2.demo]} | ≤ 6 |"
echo "| Loading without the hold (ms) | $(b loading) | ${figure[after1.loading]} |" \
  "${figure[after2.loading]} | ≤ 500 |"
