#!/usr/bin/env bash
# The desktop game's real mix, heard through SDL's disk audio driver (SDL_AUDIODRIVER=disk
# writes what the game plays to SDL_DISKAUDIOFILE as raw 16-bit stereo at 44.1 kHz): in a
# virtual X display the game starts, Play is pressed and a shot is taken, and sox measures
# the output of each case:
#   sound and music on:  the music plays (a steady level);
#   music off, sound on: the click and the shot are heard;
#   both off:            not one sample other than zero.
#
# Usage: audio_mix.sh [path/to/tumbleplink]   (the runner tumbleplink-sim beside it makes the
# stores). Needs: Xvfb, xdotool, sox.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
bin="${1:-${TP_DESKTOP_BIN:-$root/build/tumbleplink}}"
sim="$(dirname "$bin")/tumbleplink-sim"

fail() {
  echo "audio mix: FAIL: $*" >&2
  exit 1
}
for tool in Xvfb xdotool sox; do
  command -v "$tool" >/dev/null || fail "$tool is missing (Debian packages: xvfb xdotool sox)"
done
[ -x "$bin" ] && [ -x "$sim" ] || fail "no game and runner at $bin and $sim"

source "$root/tests/smoke/xvfb.sh"
smoke_workdir

start_xvfb "$work" 720x1280

# Plays one case; prints sox's maximum and RMS amplitude of the whole output.
play() {
  local name="$1" sound="$2" music="$3"
  printf 'pref soundParam %s\npref musicParam %s\nstart\n' "$sound" "$music" |
    "$sim" --prefs "$work/$name.db" >/dev/null
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/$name.raw" \
    "$bin" --size 540x960 --frames 240 --seed 7 --prefs "$work/$name.db" >"$work/$name.log" 2>&1 &
  game_pid=$!
  local wid
  wid="$(timeout 20 xdotool search --sync --onlyvisible --name '^Tumbleplink$' 2>/dev/null |
    head -n1 || true)"
  [ -n "$wid" ] || fail "$name: no game window; log: $(cat "$work/$name.log")"
  sleep 1
  # Play (left of Daily, a little below the middle of the 540 x 960 window), then a shot on
  # the middle column.
  xdotool mousemove --window "$wid" 162 500 mousedown 1
  sleep 0.1
  xdotool mouseup 1
  sleep 0.5
  xdotool mousemove --window "$wid" 270 640 mousedown 1
  sleep 0.1
  xdotool mouseup 1
  wait "$game_pid" || fail "$name: the game failed; log: $(cat "$work/$name.log")"
  game_pid=""
  [ -s "$work/$name.raw" ] || fail "$name: nothing was written to the disk audio file"
  sox -t raw -r 44100 -e signed -b 16 -c 2 "$work/$name.raw" -n stat 2>&1 |
    awk '/^Maximum amplitude/ { max = $3 } /^RMS +amplitude/ { rms = $3 }
         END { printf "%s %s\n", max, rms }'
}

read -r max rms < <(play both-on 1 1)
echo "audio mix: sound and music on: peak $max, RMS $rms"
awk -v r="$rms" 'BEGIN { exit !(r > 0.005) }' || fail "the music was not heard (RMS $rms)"

read -r max rms < <(play music-off 1 0)
echo "audio mix: music off: peak $max, RMS $rms"
awk -v m="$max" 'BEGIN { exit !(m > 0.05) }' || fail "the click and the shot were not heard (peak $max)"
awk -v m="$max" 'BEGIN { exit !(m < 1) }' || fail "the effects clip (peak $max)"

read -r max rms < <(play both-off 0 0)
echo "audio mix: both off: peak $max, RMS $rms"
awk -v m="$max" 'BEGIN { exit !(m == 0) }' || fail "sound and music off, yet something played (peak $max)"
echo "audio mix: ok"
