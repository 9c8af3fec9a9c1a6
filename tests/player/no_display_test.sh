#!/usr/bin/env bash
# The player's answers that need no display: --help, a wrong argument, and a
# run where no display can be reached (nothing set, or only SDL's invisible
# offscreen and dummy drivers), which must say so and exit with 1 instead of
# playing into nowhere.
# Usage: no_display_test.sh BROMMEL
set -uo pipefail
brommel=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# expect NAME CODE PATTERN -- COMMAND...: runs COMMAND (10 s at most) and
# checks its exit code and that its output matches PATTERN.
expect() {
  local name=$1 code=$2 pattern=$3
  shift 4
  timeout 10 "$@" >"$work/out" 2>&1
  local rc=$?
  if [ "$rc" -ne "$code" ]; then
    fail "$name: exit code $rc, expected $code; output:"
    cat "$work/out"
  elif ! grep -q -- "$pattern" "$work/out"; then
    fail "$name: the output does not mention '$pattern':"
    cat "$work/out"
  else
    echo "ok: $name (exit $rc)"
  fi
}

mkdir -p "$work/data"
expect "help" 0 "--window" -- "$brommel" --help
expect "unknown argument" 2 "unknown argument '--fast'" -- "$brommel" --fast
expect "scale out of range" 2 "--scale" -- "$brommel" --window --scale 0
expect "missing data directory" 1 "$work/nothing" -- "$brommel" --data "$work/nothing"
expect "no display at all" 1 "no display" -- \
  env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$brommel" --data "$work/data"
for driver in offscreen dummy; do
  expect "only the $driver driver" 1 "no display" -- \
    env SDL_VIDEODRIVER=$driver "$brommel" --window --data "$work/data"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
