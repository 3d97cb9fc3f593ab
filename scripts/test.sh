#!/usr/bin/env bash
# Builds and runs every test: the unit and script tests (warnings are errors), the same
# tests under AddressSanitizer and UndefinedBehaviorSanitizer, and a desktop smoke test
# that plays one shot in a real window under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test
jobs="$(nproc)"

echo "== build (warnings are errors)"
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTP_WERROR=ON >/dev/null
cmake --build build/test -j"$jobs"
echo "== tests"
ctest --test-dir build/test --output-on-failure -j"$jobs"

echo "== build with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DTP_WERROR=ON -DTP_SANITIZE=ON -DTP_BENCH=OFF >/dev/null
cmake --build build/asan -j"$jobs" --target tp_tests tumbleplink-sim
echo "== tests under the sanitizers"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/asan --output-on-failure -j"$jobs"

echo "== desktop smoke test under Xvfb"
tests/smoke/desktop_smoke.sh build/test/tumbleplink
