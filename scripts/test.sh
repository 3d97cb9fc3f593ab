#!/usr/bin/env bash
# Builds and runs every test: the unit and script tests (warnings are errors), the same
# tests under AddressSanitizer and UndefinedBehaviorSanitizer, and a desktop smoke test
# that plays one shot in a real window under Xvfb. Every stage runs even when one before it
# failed; the last line sums them all up as "N passed, N failed" and the exit status is
# non-zero when anything failed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test
# JOBS=N: N cores for the builds, the tests and the stages after them (default: all).
jobs="${JOBS:-$(nproc)}"
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || { echo "test: JOBS takes a whole number of cores" >&2; exit 2; }
export JOBS="$jobs"
passed=0
failed=0

# ctest's closing line, "100% tests passed, 0 tests failed out of 161", adds its counts.
count_ctest() {
  local line
  line=$(grep -E '[0-9]+ tests failed out of [0-9]+' "$1" | tail -n 1 || true)
  if [ -z "$line" ]; then
    failed=$((failed + 1))
    return
  fi
  local f t
  f=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$line")
  t=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$line")
  passed=$((passed + t - f))
  failed=$((failed + f))
}

# Runs one stage that counts as a single test.
stage() {
  local name=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    echo "== FAILED: $name"
    failed=$((failed + 1))
  fi
}

# Every benchmark once, for a few iterations, so that one that hangs, crashes or reports an
# error fails here and not first in scripts/bench.sh. No figure is checked: speed is measured
# by scripts/bench.sh alone, on a release build.
run_benchmarks() {
  local bench=build/test/tp_bench limit=120 out status=0 listed ran
  if [ ! -x "$bench" ]; then
    echo "no $bench: the benchmarks were not built (is libbenchmark-dev installed?)"
    return 1
  fi
  out=$(mktemp)
  timeout --kill-after=10 "$limit" "$bench" --benchmark_min_time=0.001 --benchmark_color=false \
    >"$out" 2>&1 || status=$?
  cat "$out"
  listed=$("$bench" --benchmark_list_tests | wc -l)
  ran=$(grep -c '^BM_' "$out" || true)
  # A benchmark that gives up (SkipWithError) still lets the run exit with 0.
  if grep -q 'ERROR OCCURRED' "$out"; then
    echo "a benchmark reported an error"
    [ "$status" -ne 0 ] || status=1
  fi
  rm -f "$out"
  case "$status" in
    0) ;;
    124 | 137) echo "the benchmarks did not finish within $limit s"; return 1 ;;
    *) echo "the benchmarks failed (status $status)"; return 1 ;;
  esac
  [ "$ran" -eq "$listed" ] || { echo "$ran of $listed benchmarks reported"; return 1; }
}

log=$(mktemp)
trap 'rm -f "$log"' EXIT

echo "== build (warnings are errors)"
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTP_WERROR=ON >/dev/null
cmake --build build/test -j"$jobs"
echo "== tests"
ctest --test-dir build/test --output-on-failure -j"$jobs" 2>&1 | tee "$log" || true
count_ctest "$log"
echo "== every benchmark once, a few iterations each (no figure checked)"
stage "benchmarks run through" run_benchmarks
echo "== the score server under load, the quick pass (no figure checked)"
if [ -x build/test/tumbleplink-server ] && [ -x build/test/tp-server-load ]; then
  stage "server load (quick)" timeout --kill-after=10 180 bench/server_load.sh --quick --build build/test
else
  echo "the score server was not built (scripts/setup.sh server): its load pass skipped"
fi

echo "== build with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DTP_WERROR=ON -DTP_SANITIZE=ON -DTP_BENCH=OFF >/dev/null
cmake --build build/asan -j"$jobs" --target tp_tests tumbleplink-sim tp_server_tests
echo "== tests under the sanitizers"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/asan --output-on-failure -j"$jobs" 2>&1 | tee "$log" || true
count_ctest "$log"

echo "== soak, the quick pass, on the sanitizer build"
stage "soak (quick)" scripts/soak.sh --quick --build-dir build/asan

echo "== desktop smoke test under Xvfb"
stage "desktop smoke test" tests/smoke/desktop_smoke.sh build/test/tumbleplink
echo "== the desktop's real mix through SDL's disk audio driver"
stage "desktop audio mix" tests/smoke/audio_mix.sh build/test/tumbleplink
echo "== closing the desktop game leaves the return reminder"
stage "desktop quit reminder" tests/smoke/quit_reminder.sh build/test/tumbleplink

echo "== browser tests: the page as a phone in headless chromium (tests/web)"
TP_SIM="$PWD/build/test/tumbleplink-sim" tests/web/run.sh 2>&1 | tee "$log" || true
web_passed=$(sed -nE 's/^# pass ([0-9]+)$/\1/p' "$log" | tail -n 1)
web_failed=$(sed -nE 's/^# fail ([0-9]+)$/\1/p' "$log" | tail -n 1)
if [ -n "$web_passed" ] && [ -n "$web_failed" ]; then
  passed=$((passed + web_passed))
  failed=$((failed + web_failed))
else
  echo "== FAILED: browser tests did not run"
  failed=$((failed + 1))
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
