#!/usr/bin/env bash
# The player in a real window on a virtual X display, with SDL's disk audio
# driver writing what it plays to a file:
#  1. every screenshot during loading shows one of the loading displays, in
#     order, then the second load screen for 7500 ms;
#  2. the first frame after the hold and screenshots in scene 0 and in scene 2
#     show brommel-capture's frame at an Elapsed that the clock allows (the
#     time of the screenshot less that of the music start, give or take how
#     long each took to see and how late a frame may be on screen);
#  3. paced by default: over the 20 s from the music start to scene 2 the
#     player uses well under a core;
#  4. Esc ends the program with exit code 0 within one second;
#  5. the audio file is silent during the hold, then holds the soundtrack at
#     its own level for as long as the demo played;
#  6. Ctrl+C (SIGINT) during the hold ends it cleanly, and a run that probes
#     for a sound device (there is none on a test machine) prints at most the
#     player's one line about it, none of the sound library's;
#  7. a missing data file ends the program with code 1 and its name, after
#     a message box (standard error is no terminal here) that the test
#     closes; a bad soundtrack without a sound device is reported alone;
#  8. without --window the frame fills the screen at a whole scale, centred;
#  9. the program installed with `cmake --install` and then moved elsewhere
#     finds its content pack (the player and brommel-capture alike), and
#     its --scale 3 is lowered to the 2 that fits the 1280x800 screen.
# Exits 77 (skipped) when no virtual display can be started here.
# Usage: window_test.sh BROMMEL BROMMEL_CAPTURE PLAYER_SCREEN_CHECK [CONTENT_PACK
#        [BUILD_DIR CMAKE]]
# The content pack is played where it is complete (the generator writes
# DIR.stamp beside it when it has finished);
# otherwise a synthetic data set is written for the test. The install (9)
# needs BUILD_DIR, CMAKE and the complete pack.
set -uo pipefail
brommel=$1
capture=$2
check=$3
content_pack=${4:-}
build_dir=${5:-}
cmake_program=${6:-cmake}
source "$(dirname "$0")/../support/virtual_display.sh"
readonly SKIP=77
readonly HOLD_MS=7500
readonly SCENE2_START=19374
readonly SCENE2_END=38747
readonly FRAME_LAG_MS=250  # how long before a screenshot its frame may have been drawn
readonly EXIT_LIMIT_MS=1000
readonly BYTES_PER_SECOND=176400  # 44100 Hz, 16-bit stereo: what the mixer opens
readonly CPU_LIMIT_PERCENT=40     # of one core, while paced; unpaced it takes a whole core
# Only the run that checks the message box shows one.
export BROMMEL_NO_MESSAGE_BOX=1

if ! command -v Xvfb >/dev/null; then
  echo "SKIP: Xvfb is not installed (scripts/test.sh installs it); the window test needs it."
  exit $SKIP
fi
for tool in xdotool xwd xwininfo sox ffmpeg; do
  if ! command -v $tool >/dev/null; then
    echo "FAIL: $tool is missing (scripts/test.sh installs it)"
    exit 1
  fi
done

work=$(mktemp -d /tmp/brommel-player-test.XXXXXX)
xvfb_pid=""
player_pid=""
failures=0
cleanup() {
  [ -n "$player_pid" ] && kill -KILL "$player_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  if [ "$failures" -eq 0 ]; then rm -rf "$work"; else echo "screenshots and logs kept in $work"; fi
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
now() { NOW=$((${EPOCHREALTIME/[.,]/} / 1000)); }  # wall clock in ms, no fork
sleep_until() {
  now
  local left=$(($1 - NOW))
  [ $left -gt 0 ] && sleep "$(printf '%d.%03d' $((left / 1000)) $((left % 1000)))"
}

# --- the virtual display -----------------------------------------------------
if ! start_virtual_display "$work" 1280x800x24; then
  failures=0
  exit $SKIP
fi
echo "virtual display $DISPLAY"

# --- data and the loading displays it gives ------------------------------------
if [ -n "$content_pack" ] && [ -f "${content_pack%/}.stamp" ]; then
  data=$(cd "$content_pack" && pwd)
else
  data="$work/data"
  "$check" data "$data" || { fail "cannot write the test data"; exit 1; }
fi
echo "data: $data"
"$check" loading "$data" >"$work/loading.txt" || { fail "cannot list the loading displays"; exit 1; }
declare -A display_count
while read -r kind a b; do
  case $kind in
    display) display_count[$b]=$a ;;
    hold) hold_crc=$a ;;
    black) black_crc=$a ;;
  esac
done <"$work/loading.txt"

# --- helpers -----------------------------------------------------------------
# start_player LOGNAME ENV... : starts the player in a window; sets player_pid
# and win. Job control keeps SIGINT at its default for the player.
start_player() {
  local log=$1
  shift
  set -m
  env "$@" "$brommel" --window --data "$data" >"$work/$log.out" 2>"$work/$log.err" &
  player_pid=$!
  set +m
  # Looked for often, so that the first screenshots still see the loading.
  win=""
  for _ in $(seq 1000); do
    find_window
    [ -n "$win" ] && break
    kill -0 "$player_pid" 2>/dev/null || break
    sleep 0.01
  done
  if [ -z "$win" ]; then
    fail "$log: no window appeared; the player said:"
    cat "$work/$log.err"
    return 1
  fi
}

# find_window: the player's visible window into win (empty when none).
find_window() {
  win=$(xdotool search --onlyvisible --name '^Brommel$' 2>/dev/null | head -n1)
}

# shot NAME: a screenshot of the window; sets crc, and shot_before and
# shot_after (ms), between which the screen was read. The window is looked
# up again if it went away.
shot() {
  now
  shot_before=$NOW
  if ! xwd -id "$win" -silent >"$work/$1.xwd" 2>>"$work/shots.err"; then
    find_window
    xwd -id "$win" -silent >"$work/$1.xwd" 2>>"$work/shots.err"
  fi
  crc=$("$check" crc "$work/$1.xwd" 2>>"$work/shots.err") || crc="unreadable"
  now
  shot_after=$NOW
}

# find_elapsed CRC CENTRE LO HI: the Elapsed in LO..HI, tried outwards from
# CENTRE, whose brommel-capture frame has CRC; empty when none has. The
# capture is stopped at the first match.
find_elapsed() {
  local crc=$1 centre=$2 lo=$3 hi=$4 times="" d index time frame_crc
  [ "$centre" -lt "$lo" ] && centre=$lo
  [ "$centre" -gt "$hi" ] && centre=$hi
  for ((d = 0; centre - d >= lo || centre + d <= hi; d++)); do
    [ $((centre - d)) -ge "$lo" ] && times+="$((centre - d)),"
    [ $d -gt 0 ] && [ $((centre + d)) -le "$hi" ] && times+="$((centre + d)),"
  done
  coproc CAPTURE {
    exec stdbuf -oL "$capture" --data "$data" --times "${times%,}" --crc --quiet 2>/dev/null
  }
  local capture_pid=$CAPTURE_PID
  while read -r -u "${CAPTURE[0]}" _ index time frame_crc; do
    if [ "$frame_crc" = "$crc" ]; then
      echo "$time"
      break
    fi
  done
  kill "$capture_pid" 2>/dev/null
  wait "$capture_pid" 2>/dev/null
}

# keep_scene_shot NAME SCENE_LO SCENE_HI: notes the screenshot just taken for
# check_scene_shots, with the scene's range of Elapsed.
scene_shots=()
keep_scene_shot() {
  scene_shots+=("$1 $crc $shot_before $shot_after $2 $3")
}

# check_scene_shots: each kept screenshot must show brommel-capture's frame at
# an Elapsed the clock allows. The music started between music_lo and
# music_hi, and the screen was read between a shot's before and after; the
# frame on screen was drawn up to FRAME_LAG_MS before. Run after the player
# has ended, so that the captures do not slow it down.
check_scene_shots() {
  local entry name crc before after scene_lo scene_hi lo hi found
  for entry in "${scene_shots[@]}"; do
    read -r name crc before after scene_lo scene_hi <<<"$entry"
    lo=$((before - music_hi - FRAME_LAG_MS))
    hi=$((after - music_lo))
    [ "$lo" -lt "$scene_lo" ] && lo=$scene_lo
    [ "$hi" -gt "$scene_hi" ] && hi=$scene_hi
    if [ "$lo" -gt "$hi" ]; then
      fail "$name: the clock allows no Elapsed of the scene ($scene_lo..$scene_hi)"
      continue
    fi
    found=$(find_elapsed "$crc" $(((before + after - music_lo - music_hi) / 2 - 20)) "$lo" "$hi")
    if [ -n "$found" ]; then
      echo "ok: $name shows capture's frame at Elapsed $found (the clock allows $lo..$hi)"
    else
      fail "$name matches no capture frame at Elapsed $lo..$hi (see $name.xwd)"
    fi
  done
}

# wait_exit LIMIT_MS: waits for the player to end; sets exit_code and
# exit_ms (from the call), or fails after LIMIT_MS.
wait_exit() {
  now
  local start=$NOW
  while kill -0 "$player_pid" 2>/dev/null; do
    now
    if [ $((NOW - start)) -gt "$1" ]; then
      exit_code="none"
      kill -KILL "$player_pid" 2>/dev/null
      wait "$player_pid" 2>/dev/null
      player_pid=""
      return 1
    fi
    sleep 0.01
  done
  now
  exit_ms=$((NOW - start))
  wait "$player_pid"
  exit_code=$?
  player_pid=""
}

# cpu_ticks PID: the processor time the process has used, in clock ticks.
cpu_ticks() {
  awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0
}

# top_window NAME: the id of a top-level window of that name (empty if none);
# xdotool does not list windows that carry nothing but a name.
top_window() {
  xwininfo -root -children 2>/dev/null | awk -v name="\"$1\":" 'index($0, name) { print $1; exit }'
}

# sox_stat FIELD FILE [EFFECT...]: one field of sox's statistics of 16-bit
# stereo raw audio at 44100 Hz, after the effects (e.g. trim START LENGTH).
sox_stat() {
  local field=$1 file=$2
  shift 2
  sox -t raw -r 44100 -e signed -b 16 -c 2 -L "$file" -n "$@" stat 2>&1 |
    awk -F: -v f="$field" '$1 ~ f { gsub(/ /, "", $2); print $2; exit }'
}

# --- run 1: loading, the hold, scenes 0 and 2, Esc, the sound ------------------
start_player run1 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw" || exit 1

# Loading: screenshots as fast as they come until the hold is over. The hold
# began between hold_start_lo and hold_start_hi and ended (the music
# started) between music_lo and music_hi.
now
deadline=$((NOW + 30000))
previous_before=$NOW
last_count=-1
seen_counts=""
hold_start_lo=""
music_lo=""
music_hi=""
n=0
while [ -z "$music_hi" ]; do
  now
  if [ "$NOW" -gt "$deadline" ]; then
    fail "loading: the hold did not end within 30 s"
    exit 1
  fi
  n=$((n + 1))
  shot "loading_$n"
  if [ "$crc" = "$hold_crc" ]; then
    if [ -z "$hold_start_lo" ]; then
      hold_start_lo=$previous_before
      hold_start_hi=$shot_after
    fi
    music_lo=$shot_before
  elif [ -n "$hold_start_lo" ]; then
    music_hi=$shot_after
    mv "$work/loading_$n.xwd" "$work/first_frame.xwd"
    keep_scene_shot first_frame 0 9686
  elif [ -n "${display_count[$crc]:-}" ]; then
    count=${display_count[$crc]}
    if [ "$count" -lt "$last_count" ]; then
      fail "loading: display $count shown after display $last_count"
    fi
    [ "$count" -ne "$last_count" ] && seen_counts+=" $count"
    last_count=$count
  elif [ "$crc" = "$black_crc" ] && [ "$last_count" -lt 0 ]; then
    : # the window before its first presentation
  else
    fail "loading: screenshot loading_$n ($crc) is none of the loading displays"
    cp "$work/loading_$n.xwd" "$work/bad_loading_$n.xwd"
    break
  fi
  previous_before=$shot_before
  rm -f "$work/loading_$n.xwd"
done
echo "ok: loading displays seen:${seen_counts:- none (loading was quicker than a screenshot)}"
# The hold lasts 7500 ms by the player's clock; a busy machine may show the
# first frame after it a little late, never early.
hold_min=$((music_lo - hold_start_hi))
hold_max=$((music_hi - hold_start_lo))
if [ $hold_max -lt $((HOLD_MS - 20)) ] || [ $hold_min -gt $((HOLD_MS + 500)) ]; then
  fail "the second load screen stayed between $hold_min and $hold_max ms, not $HOLD_MS"
else
  echo "ok: the second load screen stayed between $hold_min and $hold_max ms"
fi

cpu_start=$(cpu_ticks "$player_pid")
now
cpu_start_ms=$NOW
sleep_until $((music_hi + 3000))
shot scene_0
keep_scene_shot scene_0 0 9686

sleep_until $((music_hi + SCENE2_START + 1600))
cpu_end=$(cpu_ticks "$player_pid")
now
cpu_ms=$(( (cpu_end - cpu_start) * 1000 / $(getconf CLK_TCK) ))
wall_ms=$((NOW - cpu_start_ms))
if [ $((cpu_ms * 100)) -gt $((wall_ms * CPU_LIMIT_PERCENT)) ]; then
  fail "pacing: the player used $cpu_ms ms of processor time in $wall_ms ms (limit $CPU_LIMIT_PERCENT%)"
else
  echo "ok: paced: $cpu_ms ms of processor time in $wall_ms ms of frames"
fi
shot scene_2
keep_scene_shot scene_2 $SCENE2_START $SCENE2_END

now
esc_time=$NOW
xdotool key --window "$win" Escape 2>/dev/null
if ! wait_exit $EXIT_LIMIT_MS; then
  fail "Esc: the player was still running after $EXIT_LIMIT_MS ms"
elif [ "$exit_code" -ne 0 ]; then
  fail "Esc: exit code $exit_code; the player said:"
  cat "$work/run1.err"
else
  echo "ok: Esc ended the player in $exit_ms ms with exit code 0"
fi
played_ms=$((esc_time - music_lo))

check_scene_shots

# The sound: silence through the hold, then the soundtrack.
audio="$work/audio.raw"
size=$(stat -c %s "$audio" 2>/dev/null || echo 0)
audio_ms=$((size * 1000 / BYTES_PER_SECOND))
expected_ms=$((esc_time - hold_start_lo))
# The disk driver writes at the pace of real time, a little slower under load.
if [ $audio_ms -lt $((expected_ms * 8 / 10)) ] || [ $audio_ms -gt $((expected_ms + 1000)) ]; then
  fail "audio: the file holds $audio_ms ms of sound; the output was open for about $expected_ms ms"
else
  echo "ok: audio file of $audio_ms ms for about $expected_ms ms of open output"
fi
hold_peak=$(sox_stat "Maximum amplitude" "$audio" trim 0.1 6.0)
if [ "$hold_peak" != "0.000000" ]; then
  fail "audio: not silent during the hold (peak $hold_peak)"
fi
audible_ms=$(sox -t raw -r 44100 -e signed -b 16 -c 2 -L "$audio" -n silence 1 0.001 0.05% stat 2>&1 |
  awk -F: '$1 ~ "Length" { gsub(/ /, "", $2); print int($2 * 1000); exit }')
audible_ms=${audible_ms:-0}
if [ "$audible_ms" -lt $((played_ms * 8 / 10)) ] || [ "$audible_ms" -gt $((played_ms + 1000)) ]; then
  fail "audio: $audible_ms ms of sound after the silence; the music played about $played_ms ms"
else
  echo "ok: $audible_ms ms of sound after the hold for about $played_ms ms of music"
fi
# Within 3 dB of the soundtrack over 8 s from shortly after the hold.
rms=$(sox_stat "RMS     amplitude" "$audio" trim 8.5 8)
# The soundtrack decoded as the mixer plays it: a mono track on both sides at
# full level (ffmpeg's own upmix would lower it by 3 dB).
soundtrack="$data/kwer_murkel_theme.mp3"
channels=$(ffprobe -v error -select_streams a:0 -show_entries stream=channels -of csv=p=0 \
  "$soundtrack")
to_stereo=(-ac 2)
[ "$channels" = 1 ] && to_stereo=(-af "pan=stereo|c0=c0|c1=c0")
ffmpeg -v error -i "$soundtrack" -ss 1 -t 8 "${to_stereo[@]}" -f s16le -ar 44100 \
  "$work/soundtrack.raw"
reference_rms=$(sox_stat "RMS     amplitude" "$work/soundtrack.raw")
if awk -v a="${rms:-0}" -v r="${reference_rms:-0}" 'BEGIN { exit !(r > 0 && a > r * 0.7 && a < r * 1.4) }'; then
  echo "ok: sound level $rms against the soundtrack's $reference_rms"
else
  fail "audio: sound level ${rms:-none} is not that of the soundtrack (${reference_rms:-none})"
fi

# --- run 2: SDL probes for a sound device, Ctrl+C during the hold ---------------
start_player run2 -u SDL_AUDIODRIVER || exit 1
now
deadline=$((NOW + 20000))
crc=""
while [ "$crc" != "$hold_crc" ]; do
  now
  [ "$NOW" -gt "$deadline" ] && break
  shot hold2
done
if [ "$crc" != "$hold_crc" ]; then
  fail "run 2: the second load screen never showed"
fi
kill -INT "$player_pid"
if ! wait_exit $EXIT_LIMIT_MS; then
  fail "Ctrl+C: the player was still running after $EXIT_LIMIT_MS ms"
elif [ "$exit_code" -ne 0 ]; then
  fail "Ctrl+C: exit code $exit_code"
else
  echo "ok: Ctrl+C during the hold ended the player in $exit_ms ms with exit code 0"
fi
# Where a device answers there is nothing to say; otherwise the one line.
lines=$(wc -l <"$work/run2.err")
if [ "$lines" -gt 1 ] || { [ "$lines" -eq 1 ] && ! grep -q "^brommel: no audio device" "$work/run2.err"; }; then
  fail "sound device probe: expected at most the player's one line on stderr, got:"
  cat "$work/run2.err"
else
  echo "ok: sound device probe: ${lines} line(s) on stderr: $(cat "$work/run2.err")"
fi

# --- run 3: a missing data file ------------------------------------------------
broken="$work/broken"
mkdir -p "$broken"
for file in "$data"/*; do ln -s "$file" "$broken/"; done
rm "$broken/scene2_bublo.raw"
# Standard error goes to a file, so the error is also shown in a message box;
# the player waits for it to be closed.
env -u BROMMEL_NO_MESSAGE_BOX SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null \
  "$brommel" --window --data "$broken" >"$work/run3.out" 2>"$work/run3.err" &
player_pid=$!
box=""
now
deadline=$((NOW + 20000))
while [ -z "$box" ] && [ "$NOW" -lt "$deadline" ] && kill -0 "$player_pid" 2>/dev/null; do
  grep -q "scene2_bublo.raw" "$work/run3.err" && box=$(top_window "Brommel: error")
  sleep 0.05
  now
done
if [ -z "$box" ]; then
  fail "missing data: no message box appeared; the player said:"
  cat "$work/run3.err"
else
  sleep 0.5
  xwd -id "$box" -silent >"$work/message_box.xwd" 2>/dev/null
  kill -0 "$player_pid" 2>/dev/null || fail "missing data: the player did not wait for the box"
  xdotool key --window "$box" Return 2>/dev/null
fi
if ! wait_exit 5000; then
  fail "missing data: the player did not end after its message box was closed"
elif [ "$exit_code" -ne 1 ] || ! grep -q "scene2_bublo.raw" "$work/run3.err"; then
  fail "missing data: exit code $exit_code; the player said:"
  cat "$work/run3.err"
else
  echo "ok: missing data: a message box, then exit code 1, $(grep scene2_bublo.raw "$work/run3.err")"
fi

# A soundtrack refused at load without a sound device: the error alone, no
# line about playing without sound.
: >"$work/empty.mp3"
rm "$broken/kwer_murkel_theme.mp3"
ln -s "$data/scene2_bublo.raw" "$broken/"
ln -s "$work/empty.mp3" "$broken/kwer_murkel_theme.mp3"
SDL_AUDIODRIVER=no-such-device "$brommel" --window --data "$broken" \
  >"$work/run3b.out" 2>"$work/run3b.err" &
player_pid=$!
if ! wait_exit 20000; then
  fail "bad soundtrack: the player did not end"
elif [ "$exit_code" -ne 1 ] || [ "$(wc -l <"$work/run3b.err")" -ne 1 ] ||
  ! grep -q "kwer_murkel_theme.mp3" "$work/run3b.err"; then
  fail "bad soundtrack: exit code $exit_code; expected the one error line, the player said:"
  cat "$work/run3b.err"
else
  echo "ok: bad soundtrack without sound: only $(cat "$work/run3b.err")"
fi

# --- run 4: fullscreen by default ----------------------------------------------
# On the 1280x800 screen the frame goes at twice its size, centred: 1024x768
# at (128, 16), black around it.
set -m
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null "$brommel" --data "$data" \
  >"$work/run4.out" 2>"$work/run4.err" &
player_pid=$!
set +m
now
deadline=$((NOW + 20000))
crc=""
while [ "$crc" != "$hold_crc" ] && kill -0 "$player_pid" 2>/dev/null; do
  now
  [ "$NOW" -gt "$deadline" ] && break
  xwd -root -silent >"$work/fullscreen.xwd" 2>/dev/null
  crc=$("$check" crc "$work/fullscreen.xwd" 128 16 2 2>"$work/fullscreen.err")
done
if [ "$crc" = "$hold_crc" ]; then
  echo "ok: fullscreen shows the second load screen at twice its size, centred on black"
else
  fail "fullscreen: the second load screen never showed at (128, 16) x2: $(cat "$work/fullscreen.err")"
fi
find_window
[ -n "$win" ] && xdotool key --window "$win" Escape 2>/dev/null
if ! wait_exit 2000 || [ "$exit_code" -ne 0 ]; then
  fail "fullscreen: Esc did not end the player cleanly (exit code ${exit_code:-none})"
fi

# --- run 5: the install, moved, with a scale too large for the screen -----------
if [ -z "$build_dir" ] || [ "$data" = "$work/data" ]; then
  echo "note: no install checked (it needs the build directory and the complete content pack)"
elif ! "$cmake_program" --install "$build_dir" --prefix "$work/installed" >"$work/install.log" 2>&1; then
  fail "install: cmake --install failed:"
  cat "$work/install.log"
else
  mv "$work/installed" "$work/moved"
  mkdir -p "$work/elsewhere"  # no ./data here
  set -m
  (cd "$work/elsewhere" && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null \
    exec "$work/moved/bin/brommel" --scale 3) >"$work/run5.out" 2>"$work/run5.err" &
  player_pid=$!
  set +m
  now
  deadline=$((NOW + 20000))
  crc=""
  win=""
  while [ "$crc" != "$hold_crc" ] && kill -0 "$player_pid" 2>/dev/null; do
    now
    [ "$NOW" -gt "$deadline" ] && break
    [ -z "$win" ] && find_window
    [ -z "$win" ] && { sleep 0.05; continue; }
    xwd -id "$win" -silent >"$work/moved.xwd" 2>/dev/null
    crc=$("$check" crc "$work/moved.xwd" 0 0 2 2>"$work/moved_shot.err")
  done
  if [ "$crc" = "$hold_crc" ]; then
    echo "ok: the moved install plays its own content pack, in a window at scale 2"
  else
    fail "moved install: the second load screen never showed at scale 2: $(cat "$work/run5.err" "$work/moved_shot.err")"
  fi
  if grep -q -- "--scale 3 does not fit the screen's usable 1280x800; using --scale 2" "$work/run5.err"; then
    echo "ok: $(head -n1 "$work/run5.err")"
  else
    fail "--scale 3 on a 1280x800 screen: expected a line on lowering it, got: $(cat "$work/run5.err")"
  fi
  [ -n "$win" ] && xdotool key --window "$win" Escape 2>/dev/null
  if ! wait_exit 2000 || [ "$exit_code" -ne 0 ]; then
    fail "moved install: Esc did not end the player cleanly (exit code ${exit_code:-none})"
  fi
  # brommel-capture finds the same pack, and draws what the build's does.
  moved_crc=$(cd "$work/elsewhere" && "$work/moved/bin/brommel-capture" --times 1000 --crc --quiet 2>&1)
  built_crc=$("$capture" --data "$data" --times 1000 --crc --quiet 2>&1)
  if [ "$moved_crc" = "$built_crc" ] && [ -n "$built_crc" ]; then
    echo "ok: the moved brommel-capture finds its pack: $moved_crc"
  else
    fail "moved brommel-capture: '$moved_crc', the build's: '$built_crc'"
  fi
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"

