#!/usr/bin/env bash
# Builds in release mode and runs every benchmark. Extra arguments go to the benchmark runner
# (for example --benchmark_filter=Shots).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DTP_TESTS=OFF >/dev/null
cmake --build build/bench --target tp_bench -j"$(nproc)"
exec build/bench/tp_bench "$@"
