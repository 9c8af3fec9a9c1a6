#!/usr/bin/env bash
# The player's answers that need no display: --help, --version, a wrong
# argument, a --data that is missing or a file, and a run where no display
# can be reached (nothing set, or only SDL's invisible offscreen and dummy
# drivers), which must say so in one line and exit with 1 instead of playing
# into nowhere.
# Usage: no_display_test.sh BROMMEL
set -uo pipefail
brommel=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
# No message box for a fatal error, should a display be reachable after all.
export BROMMEL_NO_MESSAGE_BOX=1

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# expect NAME CODE PATTERN [LINES] -- COMMAND...: runs COMMAND (10 s at most)
# and checks its exit code, that its output matches PATTERN and, when LINES
# is given, that it is that many lines.
expect() {
  local name=$1 code=$2 pattern=$3 lines=""
  [ "$4" != "--" ] && { lines=$4; shift; }
  shift 4
  timeout 10 "$@" >"$work/out" 2>&1
  local rc=$?
  if [ "$rc" -ne "$code" ]; then
    fail "$name: exit code $rc, expected $code; output:"
    cat "$work/out"
  elif [ -n "$lines" ] && [ "$(wc -l <"$work/out")" -ne "$lines" ]; then
    fail "$name: expected $lines line(s) of output:"
    cat "$work/out"
  elif ! grep -q -- "$pattern" "$work/out"; then
    fail "$name: the output does not mention '$pattern':"
    cat "$work/out"
  else
    echo "ok: $name (exit $rc)"
  fi
}

mkdir -p "$work/data"
touch "$work/a_file"
expect "help" 0 "runs until you leave" -- "$brommel" --help
expect "version" 0 "^brommel [0-9][0-9.]*$" 1 -- "$brommel" --version
expect "unknown argument" 2 "unknown argument '--fast'" -- "$brommel" --fast
expect "scale out of range" 2 "--scale" -- "$brommel" --window --scale 0
expect "missing data directory" 1 "data directory '$work/nothing' not found" 1 -- \
  "$brommel" --data "$work/nothing"
expect "data is a file" 1 "'$work/a_file' is not a directory" 1 -- "$brommel" --data "$work/a_file"
# No ./data here, and the pack is not installed beside the build's program.
expect "no data found" 1 "no data directory found (looked for 'data', " 1 -- \
  env -C "$work/data" "$brommel"
expect "no display at all" 1 "^brommel: no display found: brommel needs a graphical session$" 1 -- \
  env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$brommel" --data "$work/data"
for driver in offscreen dummy; do
  expect "only the $driver driver" 1 "no display found" 1 -- \
    env SDL_VIDEODRIVER=$driver "$brommel" --window --data "$work/data"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
