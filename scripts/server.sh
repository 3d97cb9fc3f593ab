#!/usr/bin/env bash
# Builds the score server into build/server/ and starts it; the arguments go to the server.
#   scripts/server.sh [--listen HOST:PORT] [--db sqlite:PATH | --db postgresql://...]
#                     [--workers N] [--origin URL]...
# Without --db it keeps its scores in SQLite, in tumbleplink/scores.db of the user's data
# folder ($XDG_DATA_HOME, else ~/.local/share). JOBS=N builds on N cores (default: all).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${JOBS:-$(nproc)}"
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || { echo "server: JOBS takes a whole number of cores" >&2; exit 2; }
scripts/setup.sh server
cmake -S . -B build/server -DCMAKE_BUILD_TYPE=Release -DTP_DESKTOP=OFF -DTP_TESTS=OFF \
  -DTP_BENCH=OFF >/dev/null
cmake --build build/server --target tumbleplink-server -j"$jobs"
exec build/server/tumbleplink-server "$@"
