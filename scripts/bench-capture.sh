#!/usr/bin/env bash
# Times the whole-demo capture: brommel-capture --crc from 0 to 100,000 ms at
# 60 frames per second (6001 frames, loading included), pinned to one core
# with taskset, a few runs, and reports the median wall time and the processor
# time of each run. The goal is at most 6 s.
#
# Usage: scripts/bench-capture.sh [--runs N] [--build DIR] [--web] [DATA_DIR]
#   DATA_DIR defaults to the content pack in <build>/data, else to the
#   synthetic data set of the pinned output (written to <build>/bench-synthetic).
#   --build DIR  times DIR/tools/brommel-capture (built there first), e.g.
#                build/portable from scripts/check-portable.sh
#   --web        times the WebAssembly build under node instead
#                (build/web/brommel-capture.js, built by scripts/web.sh build)
set -euo pipefail
cd "$(dirname "$0")/.."

runs=3
build=build/ci
data=""
web=0
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    --web) web=1; shift ;;
    -*) echo "Usage: scripts/bench-capture.sh [--runs N] [--build DIR] [--web] [DATA_DIR]" >&2; exit 2 ;;
    *) data="$1"; shift ;;
  esac
done

source scripts/deps.sh
ensure_packages time util-linux
# The build's own options are kept (an existing build/portable stays portable).
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
targets=(brommel-capture)
[ -n "$data" ] || targets+=(brommel-synthetic-data)
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}" >/dev/null
if [ -z "$data" ]; then
  if [ -d "$build/data" ]; then
    data="$build/data"
  else
    data="$build/bench-synthetic"
    [ -d "$data" ] || "$build/tests/brommel-synthetic-data" "$data" pinned
  fi
fi

capture=("$build/tools/brommel-capture")
if [ "$web" -eq 1 ]; then
  [ -f build/web/brommel-capture.js ] || scripts/web.sh build >/dev/null
  capture=(node build/web/brommel-capture.js)
fi
echo "${capture[*]} --crc --fps 60 --until 100000 on $data, one core (taskset -c 0):"
times=()
for ((i = 1; i <= runs; ++i)); do
  report="$(mktemp)"
  /usr/bin/time -f "%e %U %S" -o "$report" taskset -c 0 \
    "${capture[@]}" --data "$data" --fps 60 --until 100000 --crc --quiet >/dev/null
  read -r wall user system < "$report"
  rm -f "$report"
  echo "  run $i: ${wall} s wall, ${user} s user, ${system} s system"
  times+=("$wall")
done
median="$(printf '%s\n' "${times[@]}" | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')"
lowest="$(printf '%s\n' "${times[@]}" | sort -g | head -n 1)"
echo "median wall time: ${median} s, lowest ${lowest} s (goal for the native default: at most 6 s)"
