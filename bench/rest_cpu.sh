#!/usr/bin/env bash
# CPU of the desktop game at rest: a returning player's board standing still (no finger
# hint), measured from the process's own counters (/proc/PID/stat, user + system time, every
# thread) over 10 s in a virtual X display; then the same while the board moves, for scale.
#
# Usage: bench/rest_cpu.sh [BUILD_DIR] [SECONDS]   (default build/release, 10)
# Environment: SDL_AUDIODRIVER as for the game (unset: whatever the machine has; "disk"
# with SDL_DISKAUDIOFILE mixes the music for real into a file, "dummy" mixes into nothing).
# Needs: Xvfb, xdotool (ImageMagick's import for TP_REST_SHOT); the build's tumbleplink and tumbleplink-sim.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/release}"
seconds="${2:-10}"
game="$build/tumbleplink"
sim="$build/tumbleplink-sim"
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "rest_cpu: $tool is missing" >&2; exit 1; }
done
[ -x "$game" ] && [ -x "$sim" ] || { echo "rest_cpu: build $build first" >&2; exit 1; }

fail() {
  echo "rest_cpu: $*" >&2
  exit 1
}
source "$root/tests/smoke/xvfb.sh"
smoke_workdir

# A returning player (a best score, so no finger hint) with a board in play.
printf 'pref bestCount 120\nstart\nshoot 1\nsettle\nshoot 3\nsettle\n' |
  "$sim" --seed 7 --prefs "$work/prefs.db" >/dev/null

start_xvfb "$work" 720x1280

HOME="$work" XDG_DATA_HOME="$work" "$game" --seed 7 --prefs "$work/prefs.db" --size 540x960 \
  2>"$work/game.log" &
game_pid=$!

ticks() {  # user + system clock ticks of the game so far
  awk '{print $14 + $15}' "/proc/$game_pid/stat"
}
measure() {  # prints the share of one core used over $seconds
  local t0 t1 n0 n1
  t0="$(ticks)"
  n0="$(date +%s.%N)"
  sleep "$seconds"
  t1="$(ticks)"
  n1="$(date +%s.%N)"
  awk -v a="$t0" -v b="$t1" -v s="$n0" -v e="$n1" -v hz="$(getconf CLK_TCK)" \
    'BEGIN { printf "%.2f%% of one core (%.2f s of CPU in %.1f s)", 100 * (b - a) / hz / (e - s), (b - a) / hz, e - s }'
}

sleep 3  # start-up: the art and the sounds are made, the menu comes in
win="$(xdotool search --sync --onlyvisible --name Tumbleplink | head -1)"
# The main menu's Play button (the canvas is 1080 x 1920; the button sits 215 left of its
# middle, beside Daily, and 40 below it), then time for the board's opening moves to settle.
xdotool mousemove --window "$win" 163 500 click 1
sleep 3
echo "at rest, board standing: $(measure)"
# TP_REST_SHOT=FILE keeps a picture of the window at rest, to see what was measured.
if [ -n "${TP_REST_SHOT:-}" ]; then import -window "$win" "$TP_REST_SHOT"; fi

# For scale: the same window while something moves (shots every half second).
(
  end=$(( $(date +%s) + seconds ))
  while [ "$(date +%s)" -lt "$end" ]; do
    for x in 110 190 270 350 430; do
      xdotool mousemove --window "$win" "$x" 800 mousedown 1 mouseup 1
      sleep 0.5
    done
  done
) &
shots=$!
echo "in play, a shot every 0.5 s: $(measure)"
wait "$shots" 2>/dev/null || true
