#!/usr/bin/env bash
# Smoke test of the desktop game in a virtual X display: the game starts, takes one shot
# from a real (XTEST) mouse press and release on the middle column, runs on, and at exit
# writes its own screenshot, in which all five balls of the first row must be seen.
#
# A ball is seen when at least 8 of 24 points on two rings around its centre are
# ball-coloured: bright and saturated, and far from the backdrop, which is sampled in the
# margins beside the first and last ball of the row. The face number and the gloss cover
# some points; an empty place or a backdrop-coloured one gives none.
# Geometry: orthographic camera, half-height 6 world units, centred at 0,0, the view
# letterboxed to 9:16 in the window; row 0 sits at world y = 3.5, columns at x = -2.4 .. 2.4.
#
# Usage: desktop_smoke.sh [path/to/tumbleplink]   (default: $TP_DESKTOP_BIN, else build/)
# Needs: Xvfb (xvfb), xdotool, ImageMagick's convert and identify (imagemagick).
# On failure the screenshot is kept as $TP_SMOKE_OUT (default /tmp/desktop_smoke_fail.png).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
bin="${1:-${TP_DESKTOP_BIN:-$root/build/tumbleplink}}"
keep="${TP_SMOKE_OUT:-/tmp/desktop_smoke_fail.png}"

fail() {
  echo "desktop smoke: FAIL: $*" >&2
  exit 1
}

for tool in Xvfb xdotool convert identify; do
  command -v "$tool" >/dev/null || fail "$tool is missing (Debian packages: xvfb xdotool imagemagick)"
done
[ -x "$bin" ] || fail "no game binary at $bin (pass its path or set TP_DESKTOP_BIN)"

work="$(mktemp -d)"
xvfb_pid=""
game_pid=""
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number to fd 3.
Xvfb -displayfd 3 -screen 0 1280x1280x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb gave no display number"
export DISPLAY=":$(head -n1 "$work/display")"

# 540x960 points is exactly 9:16; about five seconds of frames at 60 per second.
shot="$work/shot.png"
"$bin" --size 540x960 --frames 300 --seed 7 --screenshot "$shot" >"$work/game.log" 2>&1 &
game_pid=$!

wid="$(timeout 20 xdotool search --sync --onlyvisible --name '^Tumbleplink$' 2>/dev/null | head -n1 || true)"
[ -n "$wid" ] || fail "the game window did not appear; game log: $(cat "$work/game.log")"
sleep 1.5  # let the first frames and the opening animation run

# One shot on the middle column: press in the play area, nudge, release.
xdotool mousemove --window "$wid" 270 640
xdotool mousedown 1
sleep 0.1
xdotool mousemove --window "$wid" 272 640
sleep 0.1
xdotool mousemove --window "$wid" 270 640
xdotool mouseup 1

for _ in $(seq 600); do
  kill -0 "$game_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$game_pid" 2>/dev/null; then
  fail "the game did not quit after its frame limit"
fi
rc=0
wait "$game_pid" || rc=$?
game_pid=""
[ "$rc" -eq 0 ] || fail "the game exited with status $rc; log: $(cat "$work/game.log")"
[ -s "$shot" ] || fail "the game wrote no screenshot; log: $(cat "$work/game.log")"

read -r width height < <(identify -format '%w %h\n' "$shot")

# Sample points: 24 per ball, 12 each on rings at 0.55 and 0.8 of its radius, then the two
# backdrop references.
points="$(awk -v W="$width" -v H="$height" 'BEGIN {
  if (W * 16 <= H * 9) { vw = W; vh = int((W * 16 + 4) / 9); if (vh > H) vh = H }
  else { vh = H; vw = int((H * 9 + 8) / 16); if (vw > W) vw = W }
  vx = int((W - vw) / 2); vy = int((H - vh) / 2); ppu = vh / 12; r = 0.55 * ppu
  cy = vy + vh / 2 + 2.0 * ppu
  for (b = 0; b < 5; b++) {
    cx = vx + vw / 2 + (-2.4 + 1.2 * b) * ppu
    for (k = 0; k < 24; k++) {
      a = (k * 30 + (k < 12 ? 0 : 15)) * 3.14159265 / 180
      f = k < 12 ? 0.55 : 0.8
      printf "%d %d\n", int(cx + cos(a) * f * r), int(cy + sin(a) * f * r)
    }
  }
  printf "%d %d\n", int(vx + vw / 2 - 3.2 * ppu), int(cy)
  printf "%d %d\n", int(vx + vw / 2 + 3.2 * ppu), int(cy)
}')"

format=""
while read -r x y; do
  format+="%[fx:int(255*p{$x,$y}.r)] %[fx:int(255*p{$x,$y}.g)] %[fx:int(255*p{$x,$y}.b)]\n"
done <<<"$points"
colors="$(convert "$shot" -format "$format" info:)"

verdict="$(awk '
  { r[NR] = $1; g[NR] = $2; b[NR] = $3 }
  END {
    n = NR; br = (r[n - 1] + r[n]) / 2; bg = (g[n - 1] + g[n]) / 2; bb = (b[n - 1] + b[n]) / 2
    bad = 0
    for (ball = 0; ball < 5; ball++) {
      seen = 0; detail = ""
      for (k = 1; k <= 24; k++) {
        i = ball * 24 + k
        hi = r[i]; lo = r[i]
        if (g[i] > hi) hi = g[i]; if (b[i] > hi) hi = b[i]
        if (g[i] < lo) lo = g[i]; if (b[i] < lo) lo = b[i]
        d = (r[i] > br ? r[i] - br : br - r[i]) + (g[i] > bg ? g[i] - bg : bg - g[i]) + \
            (b[i] > bb ? b[i] - bb : bb - b[i])
        if (hi >= 100 && hi - lo >= 50 && d >= 90) seen++
        detail = detail sprintf(" (%d,%d,%d)", r[i], g[i], b[i])
      }
      if (seen < 8) {
        printf "ball %d of row 0 not seen: %d of 24 points ball-coloured;%s; backdrop (%d,%d,%d)\n", \
          ball, seen, detail, br, bg, bb
        bad++
      }
    }
    if (!bad) printf "ok\n"
  }' <<<"$colors")"

if [ "$verdict" != "ok" ]; then
  cp "$shot" "$keep" 2>/dev/null || true
  fail "$verdict (screenshot kept at $keep)"
fi
echo "desktop smoke: ok (five balls seen in row 0 of a ${width}x${height} screenshot)"
