# Sourced by the scripts that run the desktop game in a virtual X display.
# smoke_workdir [SIGNAL]: makes the scratch folder $work and, on exit, kills the game
# ($game_pid, with SIGNAL, TERM by default) and Xvfb ($xvfb_pid) and removes the folder.
smoke_workdir() {
  work="$(mktemp -d)"
  xvfb_pid=""
  game_pid=""
  game_kill_signal="${1:-TERM}"
  trap smoke_cleanup EXIT
}
smoke_cleanup() {
  [ -n "$game_pid" ] && kill "-$game_kill_signal" "$game_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
# start_xvfb WORKDIR [SIZE]: starts Xvfb on a free display (it writes the number itself),
# exports DISPLAY and sets xvfb_pid, which smoke_workdir's cleanup kills. Needs a `fail`
# function.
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
