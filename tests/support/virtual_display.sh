# Sourced by the scripts that run the player on a virtual X display.
# start_virtual_display WORK SCREEN starts Xvfb with the screen SCREEN (for
# example 1024x768x24), its log in WORK/xvfb.log, and waits up to five
# seconds for it to name its display. Sets xvfb_pid (for the caller's clean-up)
# and exports DISPLAY; returns 1, after saying why, when no display comes up.
start_virtual_display() {
  local work=$1 screen=$2
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
  done
  if [ ! -s "$work/display" ]; then
    echo "SKIP: Xvfb could not start a virtual display here:"
    cat "$work/xvfb.log"
    return 1
  fi
  export DISPLAY=":$(head -n1 "$work/display")"
}
