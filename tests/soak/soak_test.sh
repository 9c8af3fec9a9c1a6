#!/usr/bin/env bash
# Long runs of brommel-capture on the content pack:
#  1. the whole demo and then MINUTES minutes of scene 5 at FPS frames a
#     second, with --stats: the resident memory stays flat through scene 5
#     (its highest value in the last tenth of the scene's frames is no more
#     than RSS_SLACK_KIB above that of the first tenth) and the frames do not
#     get slower (the mean processor time of a frame in the last tenth is at
#     most TIME_GROWTH times that of the first tenth);
#  2. a timeline that skips whole scenes (as after a stall): each frame is
#     drawn by the one scene whose interval holds its time, and equals the
#     frame that a run through every scene draws at that time.
# In every frame of both, exactly that one scene draws.
# Usage: soak_test.sh BROMMEL_CAPTURE CONTENT_PACK [MINUTES [FPS]]
set -uo pipefail
capture=$1
pack=$2
minutes=${3:-30}
fps=${4:-10}
readonly SCENE_STARTS="0 9687 19374 38748 58122 77496"
readonly SCENE5_START=77496
readonly RSS_SLACK_KIB=256
readonly TIME_GROWTH=1.5

work=$(mktemp -d /tmp/brommel-soak.XXXXXX)
failures=0
trap 'if [ $failures -eq 0 ]; then rm -rf "$work"; else echo "logs kept in $work"; fi' EXIT
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

[ "$minutes" -ge 1 ] || { echo "FAIL: MINUTES must be at least 1"; exit 1; }

# check_scenes STATS NAME: every stats line must name exactly the scene whose
# interval holds its time as the one that drew the frame.
check_scenes() {
  local wrong
  wrong=$(awk -v starts="$SCENE_STARTS" '
    BEGIN { n = split(starts, s, " ") }
    $1 == "stats" {
      scene = 0
      for (k = 2; k <= n; k++) if ($3 >= s[k]) scene = k - 1
      if ($7 != scene "") { print "at " $3 " ms scene(s) " $7 " drew, not " scene; exit }
    }' "$1")
  [ -z "$wrong" ] || fail "$2: $wrong"
}

# --- 1. scene 5 for MINUTES minutes --------------------------------------------
until_ms=$((SCENE5_START + minutes * 60000))
frames=$(((until_ms + 1) * fps - 1))
frames=$((frames / 1000 + 1))
start=$SECONDS
"$capture" --data "$pack" --fps "$fps" --until "$until_ms" --crc --stats \
  >"$work/soak.crc" 2>"$work/soak.stats"
code=$?
seconds=$((SECONDS - start))
if [ $code -ne 0 ]; then
  fail "soak: exit code $code: $(grep -v '^stats' "$work/soak.stats" | head -c 300)"
elif [ "$(grep -c '^stats' "$work/soak.stats")" -ne "$frames" ] ||
  [ "$(grep -c '^frame' "$work/soak.crc")" -ne "$frames" ]; then
  fail "soak: not all $frames frames were drawn"
else
  check_scenes "$work/soak.stats" soak
  # Fields: stats index elapsed wall_us cpu_us rss_kib scenes.
  report=$(awk -v start=$SCENE5_START '
    $1 == "stats" && $3 >= start { n++; wall[n] = $4; cpu[n] = $5; rss[n] = $6 }
    $1 == "stats" { if ($6 > peak) peak = $6 }
    END {
      tenth = int(n / 10)
      for (i = 1; i <= tenth; i++) {
        fw += wall[i]; fc += cpu[i]; if (rss[i] > frss) frss = rss[i]
        j = n - tenth + i
        lw += wall[j]; lc += cpu[j]; if (rss[j] > lrss) lrss = rss[j]
      }
      printf "%d %d %d %d %d %d %d %d\n", n, fw / tenth, fc / tenth, lw / tenth, lc / tenth,
        frss, lrss, peak
    }' "$work/soak.stats")
  read -r n first_wall first_cpu last_wall last_cpu first_rss last_rss peak_rss <<<"$report"
  echo "soak: $frames frames ($n in scene 5, $minutes min at $fps fps) in $seconds s"
  echo "soak: scene 5 frame time, first tenth: ${first_wall} us wall, ${first_cpu} us cpu;" \
    "last tenth: ${last_wall} us wall, ${last_cpu} us cpu"
  echo "soak: resident memory, first tenth of scene 5: $first_rss KiB; last tenth:" \
    "$last_rss KiB; highest in the run: $peak_rss KiB"
  if [ "$last_rss" -gt $((first_rss + RSS_SLACK_KIB)) ]; then
    fail "soak: memory grew from $first_rss KiB to $last_rss KiB during scene 5"
  fi
  if awk -v f="$first_cpu" -v l="$last_cpu" -v g=$TIME_GROWTH 'BEGIN { exit !(l > f * g) }'; then
    fail "soak: frames got slower: $first_cpu us of processor time at first, $last_cpu us at last"
  fi
fi

# --- 2. a timeline that skips whole scenes -------------------------------------
# From scene 0 to scene 2 (skipping 1), to scene 4 (skipping 3), to scene 5;
# from scene 0 straight to scene 5; then 10-minute steps in scene 5.
skipping_runs=("0,20000,60000,80000,85000,685000,1285000,1877496" "0,100000")
# The same times with a frame at the start of every scene between them.
visiting="0,9687,19374,20000,38748,58122,60000,77496,80000,85000,100000,685000,1285000,1877496"
"$capture" --data "$pack" --times "$visiting" --crc --quiet >"$work/visiting.crc" 2>"$work/visiting.err" ||
  fail "the run through every scene failed: $(head -c 300 "$work/visiting.err")"
declare -A reference
while read -r _ _ time crc; do reference[$time]=$crc; done <"$work/visiting.crc"
for times in "${skipping_runs[@]}"; do
  if ! "$capture" --data "$pack" --times "$times" --crc --stats >"$work/skip.crc" \
    2>"$work/skip.stats"; then
    fail "skipping timeline $times: $(grep -v '^stats' "$work/skip.stats" | head -c 300)"
    continue
  fi
  failures_before=$failures
  check_scenes "$work/skip.stats" "skipping timeline $times"
  drawn=0
  while read -r _ _ time crc; do
    drawn=$((drawn + 1))
    [ "$crc" = "${reference[$time]:-none}" ] ||
      fail "skipping timeline $times: the frame at $time differs from the run through every scene"
  done <"$work/skip.crc"
  [ "$drawn" -eq "$(tr ',' '\n' <<<"$times" | wc -l)" ] || fail "skipping timeline $times: frames missing"
  [ $failures -eq "$failures_before" ] &&
    echo "skipping timeline $times: $drawn frames, each drawn by its own scene alone and as in" \
      "the run through every scene"
done

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
