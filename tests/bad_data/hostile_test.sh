#!/usr/bin/env bash
# Hostile data directories for brommel-capture, made as an attacker who
# controls the data directory would make them: a FIFO with no writer, a link
# to /dev/zero, a directory and the file followed by 2 GiB of zeros (sparse)
# in place of one file of each kind; over-long numbers; PNG chunks with a
# wrong CRC or of an unknown critical type; a soundtrack of one whole MPEG
# frame and a byte. Each case must end with the documented exit code (README,
# "Data files"; 1 with a message naming the file) within 3 seconds of
# processor time and at most 400 MB resident, and within 10 seconds on the
# clock (a run blocked on a FIFO uses no processor time; the clock limit is
# looser because the test machine is shared). Under the sanitizers
# ("relaxed"), which make every run slower and larger, only a limit of 30
# seconds on the clock is kept.
# Usage: hostile_test.sh BROMMEL_CAPTURE BAD_DATA_DAMAGE CONTENT_PACK [strict|relaxed]
set -uo pipefail
capture=$1
damage=$2
pack=$(cd "$3" && pwd) || exit 1
mode=${4:-strict}

if [ "$mode" = strict ]; then
  readonly CPU_LIMIT_MS=3000 CLOCK_LIMIT_MS=10000 RSS_LIMIT_KB=400000
else
  readonly CPU_LIMIT_MS=0 CLOCK_LIMIT_MS=30000 RSS_LIMIT_KB=0
fi
readonly KILL_AFTER=60  # seconds: a hang is ended here and reported

if [ ! -f "$pack/kwer_murkel_theme.mp3" ]; then
  echo "FAIL: no content pack in $pack (build the brommel-content target)"
  exit 1
fi
mapfile -t files < <(cd "$pack" && ls)

# One file of each kind, and what is made of each.
kinds=(loadscreen.png scene1_cutsphere.mesh scene2_bublo.raw scene2.map sky.object scene2.camera
  weight.dat loop.wav kwer_murkel_theme.mp3)
cases=()
for file in "${kinds[@]}"; do
  for class in fifo device directory huge; do cases+=("$file $class 1"); done
done
cases+=("scene2.camera longcount 1" "scene2.camera longreal 1" "weight.dat longcount 1"
  "scene1_cutsphere.mesh longcount 1" "scene2_text.png badcrc 1" "scene2_text.png critical 1"
  "kwer_murkel_theme.mp3 oneframe 0")

work=$(mktemp -d /tmp/brommel-hostile.XXXXXX)
failures=0
trap 'if [ $failures -eq 0 ]; then rm -rf "$work"; else echo "cases kept in $work"; fi' EXIT
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

for entry in "${cases[@]}"; do
  read -r file class want <<<"$entry"
  dir="$work/$file.$class"
  mkdir "$dir"
  for other in "${files[@]}"; do
    [ "$other" = "$file" ] || ln -s "$pack/$other" "$dir/$other"
  done
  if ! "$damage" "$class" "$pack/$file" "$dir/$file"; then
    fail "$file $class: cannot make the damaged copy"
    continue
  fi
  start=${EPOCHREALTIME/[.,]/}
  /usr/bin/time -f '%U %S %M' -o "$dir.usage" timeout -s KILL $KILL_AFTER \
    "$capture" --data "$dir" --times 0 --crc --quiet >"$dir.out" 2>"$dir.err"
  code=$?
  ms=$(((${EPOCHREALTIME/[.,]/} - start) / 1000))
  read -r user system rss < <(tail -n 1 "$dir.usage")
  cpu_ms=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%d", (u + s) * 1000 }')
  message=$(head -n 1 "$dir.err")
  printf '%-24s %-10s exit %s %5d ms (%5d ms processor) %7s KB  %s\n' "$file" "$class" "$code" \
    "$ms" "$cpu_ms" "$rss" "${message//$dir\//}"
  if [ $code -eq 137 ]; then
    fail "$file $class: killed after $KILL_AFTER s (a hang)"
  elif [ "$code" != "$want" ]; then
    fail "$file $class: exit code $code, documented $want: $(head -c 300 "$dir.err")"
  elif [ $code -eq 1 ] && ! grep -qF "$file" "$dir.err"; then
    fail "$file $class: the message does not name the file"
  elif [ $ms -gt $CLOCK_LIMIT_MS ]; then
    fail "$file $class: took $ms ms, more than $CLOCK_LIMIT_MS"
  elif [ $CPU_LIMIT_MS -gt 0 ] && [ "$cpu_ms" -gt $CPU_LIMIT_MS ]; then
    fail "$file $class: took $cpu_ms ms of processor time, more than $CPU_LIMIT_MS"
  elif [ $RSS_LIMIT_KB -gt 0 ] && [ "$rss" -gt $RSS_LIMIT_KB ]; then
    fail "$file $class: $rss KB resident, more than $RSS_LIMIT_KB"
  fi
  [ $failures -eq 0 ] && rm -rf "$dir" "$dir.out" "$dir.err" "$dir.usage"
done

if [ $failures -ne 0 ]; then
  echo "$failures case(s) failed"
  exit 1
fi
echo "all ${#cases[@]} hostile cases passed"
