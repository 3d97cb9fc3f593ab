# Sourced by the scripts that run the desktop game in a virtual X display.
# start_xvfb WORKDIR [SIZE]: starts Xvfb on a free display (it writes the number itself),
# exports DISPLAY and sets xvfb_pid; the caller's cleanup kills it. Needs a `fail` function.
start_xvfb() {
  local work="$1" size="${2:-1280x1280}"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    sleep 0.1
  done
  [ -s "$work/display" ] || fail "Xvfb gave no display number"
  export DISPLAY=":$(head -n1 "$work/display")"
}
