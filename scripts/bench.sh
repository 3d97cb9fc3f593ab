#!/usr/bin/env bash
# Builds in release mode and runs every benchmark. Extra arguments go to the benchmark runner
# (for example --benchmark_filter=Shots).
set -euo pipefail
cd "$(dirname "$0")/.."
# JOBS=N: build on N cores (default: all).
jobs="${JOBS:-$(nproc)}"
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || { echo "bench: JOBS takes a whole number of cores" >&2; exit 2; }
scripts/setup.sh test
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DTP_TESTS=OFF >/dev/null
cmake --build build/bench --target tp_bench -j"$jobs"
exec build/bench/tp_bench "$@"
