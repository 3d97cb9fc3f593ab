#!/usr/bin/env bash
# The installed game: `cmake --install` into a scratch prefix must give the two programs, a
# menu entry that desktop-file-validate takes without a word, and the icon in every size the
# entry's theme lookup needs, each a real picture of the art at its stated size. The
# installed programs then run from the prefix with no run path into the build (the game on
# SDL's dummy video and audio drivers, in a scratch home): the game must find its font and
# draw its first frame.
#   tests/install/install_test.sh CMAKE BUILD_DIR
set -euo pipefail
cmake=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" || {
  cat "$work/install.log"
  exit 1
}

for program in tumbleplink tumbleplink-sim; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is not installed as a program"
done

entry="$prefix/share/applications/tumbleplink.desktop"
if [ ! -f "$entry" ]; then
  fail "no share/applications/tumbleplink.desktop"
else
  if command -v desktop-file-validate >/dev/null; then
    # It exits 0 on warnings and hints: any output at all is a finding.
    out=$(desktop-file-validate "$entry" 2>&1) && [ -z "$out" ] ||
      fail "desktop-file-validate: ${out:-exit status $?}"
  else
    echo "SKIP: desktop-file-validate is not installed (desktop-file-utils)"
  fi
  key() { sed -n "s/^$1=//p" "$entry"; }
  [ "$(key Name)" = Tumbleplink ] || fail "Name is '$(key Name)'"
  [ -x "$prefix/bin/$(key Exec | cut -d' ' -f1)" ] || fail "Exec '$(key Exec)' is not an installed program"
  [[ "$(key Categories)" == Game\;* ]] || fail "Categories '$(key Categories)' do not start with Game;"
  icon_name=$(key Icon)
fi

for size in 48 64 128 256 512; do
  png="$prefix/share/icons/hicolor/${size}x${size}/apps/${icon_name:-tumbleplink}.png"
  if [ ! -f "$png" ]; then
    fail "no icon of $size for Icon=${icon_name:-}"
    continue
  fi
  # Width, height, distinct colours and mean alpha, read by ImageMagick, not by our writer
  # (the alpha from its statistics: version 6's fx mean.a is the opacity's mean instead).
  read -r w h colours < <(identify -format '%w %h %k\n' "$png" | head -n 1)
  alpha=$(identify -verbose "$png" | awk '/^ *Alpha:/ { a = 1 } a && /mean:/ && !done { gsub(/[()]/, "", $3); print $3; done = 1 }')
  [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "$png is ${w}x$h"
  # The ball's shading, its number and the ground's gradient: far more than a flat fill.
  [ "$colours" -ge 64 ] || fail "$png has only $colours colours"
  # A rounded square on transparency: neither empty nor opaque to the corners.
  awk -v a="${alpha:-0}" 'BEGIN { exit !(a > 0.6 && a < 0.95) }' || fail "$png has mean alpha $alpha"
  # The corners are clear and the middle is the ball's opaque face.
  read -r corner middle < <(identify -format \
    "%[fx:p{0,0}.a] %[fx:p{$((size / 2)),$((size / 2))}.a]\n" "$png" | head -n 1)
  [ "$corner" = 0 ] && [ "$middle" = 1 ] || fail "$png: corner alpha $corner, middle alpha $middle"
done

# Nothing points back into the build: no run path, and the programs run from the prefix
# with a home of their own.
for program in tumbleplink tumbleplink-sim; do
  if readelf -d "$prefix/bin/$program" | grep -qE 'R(UN)?PATH'; then
    fail "bin/$program keeps a run path: $(readelf -d "$prefix/bin/$program" | grep -E 'R(UN)?PATH')"
  fi
done
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$HOME"
printf 'start\nstate\n' | "$prefix/bin/tumbleplink-sim" --seed 3 >"$work/state.json" ||
  fail "the installed runner failed"
grep -q '"columns"' "$work/state.json" || fail "the installed runner printed no state"
if (cd "$work" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  "$prefix/bin/tumbleplink" --frames 5 --screenshot "$work/menu.png" --prefs "$work/prefs.db") \
  2>"$work/game.log"; then
  grep -i 'not found' "$work/game.log" && fail "the installed game misses a file"
  # A drawn frame: the board, the menu and its texts, not a cleared window.
  read -r w h colours < <(identify -format '%w %h %k\n' "$work/menu.png")
  [ "$w" = 540 ] && [ "$h" = 960 ] && [ "$colours" -ge 256 ] ||
    fail "the installed game drew a ${w}x$h frame of $colours colours"
else
  cat "$work/game.log"
  fail "the installed game did not run"
fi

[ "$failures" -eq 0 ] && echo "install: every file in place under a scratch prefix"
[ "$failures" -eq 0 ]
