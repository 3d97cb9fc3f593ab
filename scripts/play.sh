#!/usr/bin/env bash
# Builds the desktop game, the headless runner and the picture taker (tumbleplink-shots) into
# build/release/ and starts the game.
# Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
# JOBS=N: build on N cores (default: all).
jobs="${JOBS:-$(nproc)}"
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || { echo "play: JOBS takes a whole number of cores" >&2; exit 2; }
scripts/setup.sh play
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DTP_TESTS=OFF -DTP_BENCH=OFF >/dev/null
cmake --build build/release --target tumbleplink tumbleplink-sim tumbleplink-shots -j"$jobs"
exec build/release/tumbleplink "$@"
