#!/usr/bin/env bash
# Closing the desktop game's window is how a desktop player leaves, and it leaves the return
# reminder a day later: the game runs in a virtual X display with stand-ins for the user's
# service manager on PATH (they record their arguments), is told to quit (SIGTERM, which SDL
# turns into the window's close), and the stand-in systemd-run must have been given the
# day's timer and the notification's texts, each as one argument.
#
# Usage: quit_reminder.sh [path/to/tumbleplink]. Needs: Xvfb, xdotool.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
bin="${1:-${TP_DESKTOP_BIN:-$root/build/tumbleplink}}"
fail() {
  echo "quit reminder: FAIL: $*" >&2
  exit 1
}
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || fail "$tool is missing (Debian packages: xvfb xdotool)"
done
[ -x "$bin" ] || fail "no game binary at $bin"

source "$root/tests/smoke/xvfb.sh"
smoke_workdir KILL
start_xvfb "$work" 720x1280

mkdir "$work/bin"
for program in systemd-run systemctl; do
  printf '#!/bin/sh\nprintf "%%s\\n" "$@" >> "%s/%s.args"\n' "$work" "$program" >"$work/bin/$program"
  chmod +x "$work/bin/$program"
done

PATH="$work/bin:$PATH" "$bin" --size 540x960 --prefs "$work/prefs.db" >"$work/game.log" 2>&1 &
game_pid=$!
timeout 20 xdotool search --sync --onlyvisible --name '^Tumbleplink$' >/dev/null 2>&1 ||
  fail "no game window; log: $(cat "$work/game.log")"
sleep 1
[ ! -e "$work/systemd-run.args" ] || fail "a reminder was sent while the game was played"
kill -TERM "$game_pid"
for _ in $(seq 100); do
  kill -0 "$game_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$game_pid" 2>/dev/null && fail "the game did not quit when told to"
wait "$game_pid" || fail "the game quit with a failure; log: $(cat "$work/game.log")"
game_pid=""

[ -s "$work/systemd-run.args" ] || fail "closing the game sent no reminder; log: $(cat "$work/game.log")"
for want in "--user" "--on-active=86400s" "notify-send" "Tumbleplink" "You did great! Come back"; do
  grep -qxF -- "$want" "$work/systemd-run.args" ||
    fail "systemd-run was not given \"$want\" as an argument: $(tr '\n' ' ' <"$work/systemd-run.args")"
done
echo "quit reminder: ok (closing the window left the reminder a day later)"
