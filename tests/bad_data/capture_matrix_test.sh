#!/usr/bin/env bash
# The bad-data matrix for brommel-capture: every file of the content pack,
# damaged in each way that bad_data_damage knows, plus missing. For each case
# a copy of the pack (links to the other files) is captured at one or more
# frames of every scene; the program must end within the time limit with the
# documented exit code (README, "Data files"): 1 with a message naming the
# file where the file cannot serve, 0 with every frame where it loads. A
# signal, any other code or a time-out is a failure.
# Usage: capture_matrix_test.sh BROMMEL_CAPTURE BAD_DATA_DAMAGE CONTENT_PACK
set -uo pipefail
capture=$1
damage=$2
pack=$(cd "$3" && pwd) || exit 1
source "$(dirname "$0")/expected.sh"

readonly TIME_LIMIT=60  # seconds for one capture; a good one takes about one
# Frames in every scene, late ones in the two flights (where zero-filled
# camera keys would be flown through) and around the scene boundaries.
readonly TIMES=0,9000,10000,20000,30000,38700,40000,50000,58000,60000,77000,80000
readonly FRAME_COUNT=12

if [ ! -f "$pack/kwer_murkel_theme.mp3" ]; then
  echo "FAIL: no content pack in $pack (build the brommel-content target)"
  exit 1
fi
mapfile -t files < <(cd "$pack" && ls)
if [ "${#files[@]}" -ne 30 ]; then
  echo "FAIL: the content pack holds ${#files[@]} files, not 30"
  exit 1
fi

work=$(mktemp -d /tmp/brommel-bad-data.XXXXXX)
failures=0
trap 'if [ $failures -eq 0 ]; then rm -rf "$work"; else echo "cases kept in $work"; fi' EXIT
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

printf '%-24s' file
for class in "${CLASSES[@]}"; do printf ' %-9s' "$class"; done
echo

for file in "${files[@]}"; do
  printf '%-24s' "$file"
  for class in "${CLASSES[@]}"; do
    dir="$work/$file.$class"
    mkdir "$dir"
    for other in "${files[@]}"; do
      [ "$other" = "$file" ] || ln -s "$pack/$other" "$dir/$other"
    done
    if [ "$class" != missing ] && ! "$damage" "$class" "$pack/$file" "$dir/$file"; then
      fail "$file $class: cannot make the damaged copy"
      continue
    fi
    start=${EPOCHREALTIME/[.,]/}
    timeout -s KILL $TIME_LIMIT "$capture" --data "$dir" --times $TIMES --crc --quiet \
      >"$dir.out" 2>"$dir.err"
    code=$?
    ms=$(((${EPOCHREALTIME/[.,]/} - start) / 1000))
    want=$(expected_code "$file" "$class")
    printf ' %-9s' "$code"
    if [ $code -eq 137 ]; then
      fail "$file $class: killed after $TIME_LIMIT s (a hang)"
    elif [ $code -ge 128 ]; then
      fail "$file $class: ended by signal $((code - 128)): $(head -c 300 "$dir.err")"
    elif [[ " $want " != *" $code "* ]]; then
      fail "$file $class: exit code $code, documented $want: $(head -c 300 "$dir.err")"
    elif [ $code -eq 1 ] && ! grep -qF "$file" "$dir.err"; then
      fail "$file $class: the message does not name the file: $(head -c 300 "$dir.err")"
    elif [ $code -eq 0 ] && [ "$(grep -c '^frame ' "$dir.out")" -ne $FRAME_COUNT ]; then
      fail "$file $class: exit code 0 without all $FRAME_COUNT frames"
    fi
    echo "$file $class $code ${ms}ms $(head -n1 "$dir.err")" >>"$work/log"
    [ $failures -eq 0 ] && rm -rf "$dir" "$dir.out" "$dir.err"
  done
  echo
done

echo "messages:"
awk '$3 == 1 { $3 = ""; print "  " $0 }' "$work/log"
slowest=$(sort -k4 -n "$work/log" | tail -n1)
echo "slowest case: $slowest"
if [ $failures -ne 0 ]; then
  echo "$failures case(s) failed"
  exit 1
fi
echo "all $((${#files[@]} * ${#CLASSES[@]})) cases passed"
