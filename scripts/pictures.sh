#!/usr/bin/env bash
# Pictures of the game on screens of several shapes, to look at (it judges nothing): the
# desktop game's window at 540 x 960 and 900 x 960 under Xvfb, and the page as a phone, a
# notched phone, an Android phone and a tablet both ways (tests/web/pictures.js), each on the
# board, with the main menu up and with the loss panel up.
#   scripts/pictures.sh [OUTDIR]     (default build/pictures)
# Needs a desktop build (TP_DESKTOP_BIN and TP_SIM, else build/test's, else build/release's)
# and the site (scripts/web.sh build); Xvfb, xdotool (imagemagick is not needed). Uses the
# display in $DISPLAY when one is set, else starts a virtual one of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
out="$(realpath -m "${1:-build/pictures}")"
pick() {
  for b in "$@"; do [ -x "$b" ] && { echo "$b"; return; }; done
  echo "pictures: no $(basename "$1") built (scripts/test.sh or scripts/play.sh builds one)" >&2
  exit 1
}
bin="${TP_DESKTOP_BIN:-$(pick build/test/tumbleplink build/release/tumbleplink)}"
sim="${TP_SIM:-$(pick build/test/tumbleplink-sim build/release/tumbleplink-sim)}"
mkdir -p "$out"

fail() {
  echo "pictures: $*" >&2
  exit 1
}
source tests/smoke/xvfb.sh
smoke_workdir
[ -n "${DISPLAY:-}" ] || start_xvfb "$work" 1600x1200

# A store holding a returning player's board (no finger hint over the shooter), or a lost one.
board='3;1;|0;2;|4;|1;3;0;|2;|'
lost='0;1;0;1;0;1;|1;0;1;0;1;0;|0;1;0;1;0;1;|1;0;1;0;1;0;|0;1;0;1;0;1;|'
store() {  # store FILE BOARD BALL
  printf 'pref bestCount 10\npref count 1234\npref currentLevelData "%s"\npref currentBallValue %s\n' \
    "$2" "$3" | "$sim" --prefs "$1" >/dev/null
}

# window SIZE NAME BOARD BALL PLAY: the window's last frame after about five seconds, with
# Play pressed on the main menu first when PLAY is 1.
window() {
  local size="$1" name="$2" w="${1%x*}" h="${1#*x}" db="$work/$2.db"
  store "$db" "$3" "$4"
  "$bin" --size "$size" --frames 300 --seed 7 --prefs "$db" \
    --screenshot "$out/desktop-$size-$name.png" >"$work/$name.log" 2>&1 &
  game_pid=$!
  local wid
  wid="$(timeout 20 xdotool search --sync --onlyvisible --name '^Tumbleplink$' | head -n1 || true)"
  [ -n "$wid" ] || fail "$size: no window; $(cat "$work/$name.log")"
  sleep 1.2
  if [ "$5" = 1 ]; then
    # Play, 215 canvas units left of the middle of the play view (the largest 9:16 rect),
    # beside Daily, and 40 below it.
    local at
    at="$(awk -v W="$w" -v H="$h" 'BEGIN {
      if (W * 16 <= H * 9) { vw = W; vh = int((W * 16 + 4) / 9); if (vh > H) vh = H }
      else { vh = H; vw = int((H * 9 + 8) / 16); if (vw > W) vw = W }
      printf "%d %d\n", int((W - vw) / 2) + vw / 2 - 215 * vh / 1920, int((H - vh) / 2) + vh / 2 + 40 * vh / 1920 }')"
    xdotool mousemove --window "$wid" ${at% *} ${at#* }
    xdotool mousedown 1
    sleep 0.1
    xdotool mouseup 1
  fi
  wait "$game_pid" || fail "$size: the game failed; $(cat "$work/$name.log")"
  game_pid=""
  echo "$out/desktop-$size-$name.png"
}

for size in 540x960 900x960; do
  window "$size" menu "$board" 2 0
  window "$size" board "$board" 2 1
  window "$size" loss "$lost" 4 1
done
TP_SIM="$(realpath "$sim")" node tests/web/pictures.js "$out"
