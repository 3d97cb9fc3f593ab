#!/usr/bin/env bash
# Smoke test of the desktop game in a virtual X display. For each window size in the table
# (exactly 9:16, one wider, with the backdrop at the sides of the play view, and one taller,
# with bands of it above and below) the game starts, takes one shot from a real (XTEST) mouse
# press and release on the middle column, runs on, and at exit writes its own screenshot. In
# it all five balls of the first row must be seen, and the shot ball under the middle one;
# and the game must fill the whole window: every point two pixels in from each edge is the
# backdrop's deep blue (or the top bar's over it), never a black or grey band.
#
# A ball is seen when at least 8 of 24 points on two rings around its centre are
# ball-coloured: strongly saturated (brightest minus dimmest channel at least 90, which the
# deep blue backdrop with its glow and bubbles stays well under, at 75 at most), bright, and
# away from the backdrop colour sampled in the margins beside row 0. The face number and the
# gloss cover some points of a ball; an empty place gives none.
# Geometry: orthographic camera, half-height 6 world units, centred at 0,0 over the play
# view, the largest 9:16 rect centred in the window (a window has no safe-area insets); rows
# hang from world y = 3.5 every 1.2 units,
# columns at x = -2.4 .. 2.4. Xvfb has no high-DPI scaling: window points are pixels.
#
# Usage: desktop_smoke.sh [path/to/tumbleplink]   (default: $TP_DESKTOP_BIN, else build/)
# Needs: Xvfb (xvfb), xdotool, ImageMagick's convert and identify (imagemagick).
# A failing screenshot is kept as $TP_SMOKE_OUT-<size>.png (default /tmp/desktop_smoke).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
bin="${1:-${TP_DESKTOP_BIN:-$root/build/tumbleplink}}"
keep="${TP_SMOKE_OUT:-/tmp/desktop_smoke}"

# Window sizes in points.
sizes=(540x960 720x960 540x1100)

fail() {
  echo "desktop smoke: FAIL: $*" >&2
  exit 1
}

for tool in Xvfb xdotool convert identify; do
  command -v "$tool" >/dev/null || fail "$tool is missing (Debian packages: xvfb xdotool imagemagick)"
done
[ -x "$bin" ] || fail "no game binary at $bin (pass its path or set TP_DESKTOP_BIN)"

source "$root/tests/smoke/xvfb.sh"
smoke_workdir

# Without a display the game says so in one line and exits at once, rather than running
# unseen on SDL's offscreen driver.
set +e
nodisplay="$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 20 "$bin" \
  --prefs "$work/nodisplay.db" 2>&1)"
rc=$?
set -e
[ "$rc" -eq 1 ] || fail "without a display the game ended with $rc (124: it kept running), not 1"
[[ "$nodisplay" == *"no display to show the game on"* ]] ||
  fail "without a display the game said: $nodisplay"

start_xvfb "$work"

# Pixel position of world point (x, y) in a W x H window: prints "px py ppu".
world_to_pixel() {
  awk -v W="$1" -v H="$2" -v x="$3" -v y="$4" 'BEGIN {
    if (W * 16 <= H * 9) { vw = W; vh = int((W * 16 + 4) / 9); if (vh > H) vh = H }
    else { vh = H; vw = int((H * 9 + 8) / 16); if (vw > W) vw = W }
    vx = int((W - vw) / 2); vy = int((H - vh) / 2); ppu = vh / 12
    printf "%d %d %f\n", vx + vw / 2 + x * ppu, vy + vh / 2 - y * ppu, ppu
  }'
}

# Prints "ok", or one line per ball not seen. Arguments: the screenshot, then world x y
# pairs of the balls that must be seen.
check_balls() {
  local shot="$1" width height
  shift
  read -r width height < <(identify -format '%w %h\n' "$shot")
  local points="" px py ppu
  while [ $# -gt 1 ]; do
    read -r px py ppu < <(world_to_pixel "$width" "$height" "$1" "$2")
    points+="$(awk -v cx="$px" -v cy="$py" -v r="$(awk -v p="$ppu" 'BEGIN { print 0.55 * p }')" 'BEGIN {
      for (k = 0; k < 24; k++) {
        a = (k * 30 + (k < 12 ? 0 : 15)) * 3.14159265 / 180
        f = k < 12 ? 0.55 : 0.8
        printf "%d %d\n", int(cx + cos(a) * f * r), int(cy + sin(a) * f * r)
      }
    }')"$'\n'
    shift 2
  done
  for side in -3.2 3.2; do  # the backdrop beside row 0
    read -r px py ppu < <(world_to_pixel "$width" "$height" "$side" 3.5)
    points+="$px $py"$'\n'
  done
  local format=""
  while read -r x y; do
    [ -n "$x" ] || continue
    format+="%[fx:int(255*p{$x,$y}.r)] %[fx:int(255*p{$x,$y}.g)] %[fx:int(255*p{$x,$y}.b)]\n"
  done <<<"$points"
  convert "$shot" -format "$format" info: | awk '
    { r[NR] = $1; g[NR] = $2; b[NR] = $3 }
    END {
      n = NR; balls = (n - 2) / 24
      br = (r[n - 1] + r[n]) / 2; bg = (g[n - 1] + g[n]) / 2; bb = (b[n - 1] + b[n]) / 2
      bad = 0
      for (ball = 0; ball < balls; ball++) {
        seen = 0; detail = ""
        for (k = 1; k <= 24; k++) {
          i = ball * 24 + k
          hi = r[i]; lo = r[i]
          if (g[i] > hi) hi = g[i]; if (b[i] > hi) hi = b[i]
          if (g[i] < lo) lo = g[i]; if (b[i] < lo) lo = b[i]
          d = (r[i] > br ? r[i] - br : br - r[i]) + (g[i] > bg ? g[i] - bg : bg - g[i]) + \
              (b[i] > bb ? b[i] - bb : bb - b[i])
          if (hi >= 110 && hi - lo >= 90 && d >= 60) seen++
          if (k <= 6) detail = detail sprintf(" (%d,%d,%d)", r[i], g[i], b[i])
        }
        if (seen < 8) {
          printf "ball %d not seen: %d of 24 points ball-coloured, e.g.%s; backdrop (%d,%d,%d)\n", \
            ball + 1, seen, detail, br, bg, bb
          bad++
        }
      }
      if (!bad) print "ok"
    }'
}

# Prints "ok", or the edge points that are not the backdrop: ten points along each edge, two
# pixels in, each deep blue (blue at least 40 and 20 above red and green).
check_edges() {
  local shot="$1" width height format="" x y i
  read -r width height < <(identify -format '%w %h\n' "$shot")
  for i in $(seq 0 9); do
    x=$((2 + (width - 5) * i / 9))
    y=$((2 + (height - 5) * i / 9))
    for p in "$x 2" "$x $((height - 3))" "2 $y" "$((width - 3)) $y"; do
      set -- $p
      format+="$1 $2 %[fx:int(255*p{$1,$2}.r)] %[fx:int(255*p{$1,$2}.g)] %[fx:int(255*p{$1,$2}.b)]\n"
    done
  done
  convert "$shot" -format "$format" info: | awk '
    { if (!($5 >= 40 && $5 >= $3 + 20 && $5 >= $4 + 20)) { printf "edge at %d,%d is (%d,%d,%d)\n", $1, $2, $3, $4, $5; bad++ } }
    END { if (!bad) print "ok" }'
}

run_case() {
  local size="$1" w h
  w="${size%x*}"
  h="${size#*x}"
  local shot="$work/shot-$size.png" log="$work/game-$size.log"
  # About five seconds of frames at 60 a second; a fixed seed keeps the shot ball's value
  # different from the middle column's first ball, so it rests under it instead of merging.
  # A store of its own for every run: a fresh player, whatever the machine's data folder holds.
  "$bin" --size "$size" --frames 300 --seed 7 --prefs "$work/prefs-$size.db" --screenshot "$shot" >"$log" 2>&1 &
  game_pid=$!
  local wid
  wid="$(timeout 20 xdotool search --sync --onlyvisible --name '^Tumbleplink$' 2>/dev/null | head -n1 || true)"
  [ -n "$wid" ] || fail "$size: the game window did not appear; game log: $(cat "$log")"
  sleep 1.5  # let the first frames and the opening animation run

  # The game opens on its main menu: its Play button, left of Daily a little below the
  # centre (canvas x -215 of 1080: world x -1.34), starts.
  local px py ppu
  read -r px py ppu < <(world_to_pixel "$w" "$h" -1.34 -0.25)
  xdotool mousemove --window "$wid" "$px" "$py"
  xdotool mousedown 1
  sleep 0.1
  xdotool mouseup 1
  sleep 0.5

  # One shot on the middle column: press in the play area, nudge, release.
  read -r px py ppu < <(world_to_pixel "$w" "$h" 0 -2)
  xdotool mousemove --window "$wid" "$px" "$py"
  xdotool mousedown 1
  sleep 0.1
  xdotool mousemove --window "$wid" "$((px + 2))" "$py"
  sleep 0.1
  xdotool mousemove --window "$wid" "$px" "$py"
  xdotool mouseup 1

  for _ in $(seq 600); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$game_pid" 2>/dev/null && fail "$size: the game did not quit after its frame limit"
  local rc=0
  wait "$game_pid" || rc=$?
  game_pid=""
  [ "$rc" -eq 0 ] || fail "$size: the game exited with status $rc; log: $(cat "$log")"
  [ -s "$shot" ] || fail "$size: the game wrote no screenshot; log: $(cat "$log")"

  local verdict
  verdict="$(check_balls "$shot" -2.4 3.5 -1.2 3.5 0 3.5 1.2 3.5 2.4 3.5 0 2.3)"
  if [ "$verdict" != "ok" ]; then
    cp "$shot" "$keep-$size.png" 2>/dev/null || true
    fail "$size: of row 0 (balls 1-5) and the shot under the middle column (ball 6):
$verdict
(screenshot kept at $keep-$size.png)"
  fi
  verdict="$(check_edges "$shot")"
  if [ "$verdict" != "ok" ]; then
    cp "$shot" "$keep-$size.png" 2>/dev/null || true
    fail "$size: the game does not reach every edge of the window:
$verdict
(screenshot kept at $keep-$size.png)"
  fi
  echo "desktop smoke: $size ok (row 0 and the shot ball seen, the backdrop to every edge)"
}

for size in "${sizes[@]}"; do
  run_case "$size"
done
echo "desktop smoke: ok (${#sizes[@]} window sizes)"
