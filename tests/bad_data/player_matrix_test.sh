#!/usr/bin/env bash
# The bad-data matrix for the player, in a window on a virtual X display with
# SDL's dummy audio driver (so that both sounds are decoded as in a real run):
#  - cases that must fail at load: every file with one of its failing damage
#    classes (the classes taken in turn from file to file, so each is seen),
#    and every failing class of the two sound files; the player must end by
#    itself with exit code 1 and a message naming the file;
#  - cases that must load: a cut warp table, a cut and an over-long sample
#    and a cut and a damaged soundtrack, run side by side until well past the
#    hold (the soundtrack is decoded when the music starts), then ended with
#    SIGINT: each must still be running then and exit with code 0.
# Exits 77 (skipped) when no virtual display can be started here.
# Usage: player_matrix_test.sh BROMMEL BAD_DATA_DAMAGE CONTENT_PACK
set -uo pipefail
brommel=$1
damage=$2
pack=$(cd "$3" && pwd) || exit 1
source "$(dirname "$0")/expected.sh"
source "$(dirname "$0")/../support/virtual_display.sh"
readonly SKIP=77
readonly FAIL_LIMIT=30  # seconds for a run that must fail at load
# Loading takes about a second, the hold 7.5 s: by then the music has started.
readonly PLAY_SECONDS=14

if ! command -v Xvfb >/dev/null; then
  echo "SKIP: Xvfb is not installed (scripts/test.sh installs it)"
  exit $SKIP
fi
mapfile -t files < <(cd "$pack" && ls)
if [ "${#files[@]}" -ne 30 ]; then
  echo "FAIL: the content pack in $pack holds ${#files[@]} files, not 30"
  exit 1
fi

work=$(mktemp -d /tmp/brommel-bad-data-player.XXXXXX)
xvfb_pid=""
pids=()
failures=0
cleanup() {
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null; done
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  if [ $failures -eq 0 ]; then rm -rf "$work"; else echo "cases kept in $work"; fi
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

start_virtual_display "$work" 1024x768x24 || exit $SKIP
export SDL_AUDIODRIVER=dummy
# A fatal error would also be shown in a message box (stderr is no terminal).
export BROMMEL_NO_MESSAGE_BOX=1

# make_case FILE CLASS: a copy of the pack with FILE damaged by CLASS, in
# $work/FILE.CLASS; sets dir.
make_case() {
  dir="$work/$1.$2"
  mkdir "$dir"
  for other in "${files[@]}"; do
    [ "$other" = "$1" ] || ln -s "$pack/$other" "$dir/$other"
  done
  [ "$2" = missing ] || "$damage" "$2" "$pack/$1" "$dir/$1"
}

# --- cases that fail at load ---------------------------------------------------
failing=()
turn=0
for file in "${files[@]}"; do
  classes=()
  for class in "${CLASSES[@]}"; do
    [ "$(expected_code "$file" "$class")" = 1 ] && classes+=("$class")  # only sure failures
  done
  [ ${#classes[@]} -eq 0 ] && continue
  case $file in
    *.wav | *.mp3) for class in "${classes[@]}"; do failing+=("$file $class"); done ;;
    *) failing+=("$file ${classes[$((turn % ${#classes[@]}))]}") ;;
  esac
  turn=$((turn + 1))
done

for entry in "${failing[@]}"; do
  read -r file class <<<"$entry"
  make_case "$file" "$class" || { fail "$file $class: cannot make the damaged copy"; continue; }
  timeout -s KILL $FAIL_LIMIT "$brommel" --window --data "$dir" >"$dir.out" 2>"$dir.err"
  code=$?
  message=$(grep -F "$file" "$dir.err" | head -n1)
  if [ $code -eq 137 ]; then
    fail "$file $class: still running after $FAIL_LIMIT s"
  elif [ $code -ne 1 ]; then
    fail "$file $class: exit code $code, documented 1: $(head -c 300 "$dir.err")"
  elif [ -z "$message" ]; then
    fail "$file $class: the message does not name the file: $(head -c 300 "$dir.err")"
  else
    echo "ok: $file $class: exit 1, ${message//$dir\//}"
  fi
done

# --- cases that load -----------------------------------------------------------
loading=("weight.dat half" "loop.wav half" "loop.wav capacity" "kwer_murkel_theme.mp3 half"
  "kwer_murkel_theme.mp3 header")
for entry in "${loading[@]}"; do
  read -r file class <<<"$entry"
  if [ "$(expected_code "$file" "$class")" != 0 ]; then
    fail "$file $class is listed as loading but documented to fail"
    continue
  fi
  make_case "$file" "$class" || { fail "$file $class: cannot make the damaged copy"; continue; }
  # Job control keeps SIGINT at its default for the player.
  set -m
  "$brommel" --window --data "$dir" >"$dir.out" 2>"$dir.err" &
  pids+=($!)
  set +m
done
sleep $PLAY_SECONDS
for i in "${!loading[@]}"; do
  read -r file class <<<"${loading[$i]}"
  pid=${pids[$i]:-}
  [ -z "$pid" ] && continue
  dir="$work/$file.$class"
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    fail "$file $class: ended by itself with code $?: $(head -c 300 "$dir.err")"
    continue
  fi
  kill -INT "$pid"
  code=none
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || { wait "$pid"; code=$?; break; }
    sleep 0.05
  done
  if [ "$code" = 0 ]; then
    echo "ok: $file $class: played ${PLAY_SECONDS} s, exit 0 after SIGINT"
  else
    fail "$file $class: exit code $code after SIGINT: $(head -c 300 "$dir.err")"
  fi
done

if [ $failures -ne 0 ]; then
  echo "$failures case(s) failed"
  exit 1
fi
echo "all $((${#failing[@]} + ${#loading[@]})) player cases passed"
