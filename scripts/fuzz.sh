#!/usr/bin/env bash
# Coverage-guided fuzzing of every reader of outside input with clang's libFuzzer: the board
# text, the saved game as the scene resumes it, the desktop store's file, the runner's
# script lines, the replay codes, the score server's submission body and its whole request
# path. Builds the targets in build/fuzz (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer), runs each for N seconds over a copy of its seed corpus
# (tests/fuzz/corpus/<target>/, never written to) and prints one figure line per target.
#   scripts/fuzz.sh [--seconds N] [--parallel] [TARGET...]
# JOBS=N builds on N cores (default: all).
# Targets: board_text saved_game store_file store_wal script_lines replay_code submit_body
# request_path (all by default), one after the other, or with --parallel all at once (one
# core each).
# A finding is kept in build/fuzz/work/<target>/findings/ (under $FUZZ_WORK/<target>/ when
# that is set); the script prints its path and the command that replays it, and exits
# non-zero. Add the file to the target's corpus (named for what it shows) so that the corpus
# test replays it from then on.
set -euo pipefail
cd "$(dirname "$0")/.."

all=(board_text saved_game store_file store_wal script_lines replay_code submit_body request_path)
seconds=60
parallel=0
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="${2:?--seconds takes a number}"; shift 2 ;;
    --seconds=*) seconds="${1#--seconds=}"; shift ;;
    --parallel) parallel=1; shift ;;
    -h|--help) sed -n '2,16p' "$0"; exit 0 ;;
    *)
      if [[ " ${all[*]} " != *" $1 "* ]]; then
        echo "fuzz: unknown target $1 (targets: ${all[*]})" >&2
        exit 2
      fi
      targets+=("$1"); shift ;;
  esac
done
[ ${#targets[@]} -eq 0 ] && targets=("${all[@]}")
[[ "$seconds" =~ ^[0-9]+$ ]] || { echo "fuzz: --seconds takes a whole number" >&2; exit 2; }
jobs="${JOBS:-$(nproc)}"
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || { echo "fuzz: JOBS takes a whole number of cores" >&2; exit 2; }

# clang and libFuzzer's runtime, on top of what the game's build needs.
scripts/setup.sh play
missing=()
for p in clang libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "fuzz: installing ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build=build/fuzz
# FUZZ_WORK puts the work folders elsewhere, so that two runs at once keep apart.
work_root="${FUZZ_WORK:-$build/work}"
mkdir -p "$build" "$work_root"
work_root="$(cd "$work_root" && pwd)"
echo "== build the fuzz targets in $build"
# One build at a time in the folder: another run of this script waits here for its turn.
exec 8>"$build/.build.lock"
flock 8
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTP_FUZZ=ON \
  -DTP_DESKTOP=OFF -DTP_TESTS=OFF -DTP_BENCH=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target "${targets[@]/#/fuzz_}"
flock -u 8
# The work folders are this run's alone until it ends.
exec 9>"$work_root/.lock"
if ! flock -n 9; then
  echo "fuzz: another run uses $work_root; waiting for it to end"
  flock 9
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# The store target writes and syncs a file on every input: a folder in memory keeps it fast.
fuzz_tmp="${TMPDIR:-/tmp}"
[ -d /dev/shm ] && [ -w /dev/shm ] && fuzz_tmp=/dev/shm

# Fuzzes one target; leaves its figure line in its work folder, and its findings.
fuzz_one() {
  local t="$1" work="$work_root/$1"
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/findings"
  cp tests/fuzz/corpus/"$t"/* "$work/corpus/" 2>/dev/null || true
  # Fork mode starts the binary anew for every job: a copy of its own keeps the run whole
  # while another run rebuilds the targets.
  cp "$build/fuzz_$t" "$work/fuzz_$t"
  echo "== fuzz $t for ${seconds}s"
  # Fork mode goes on after a finding, so one run can show several; each is kept.
  local status=0
  TMPDIR="$fuzz_tmp" "$work/fuzz_$t" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 \
    -ignore_ooms=1 -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$work/findings/" "$work/corpus" >"$work/log.txt" 2>&1 || status=$?
  # The fork loop's status lines count every execution of every job: "#N: cov: ...".
  local execs elapsed count
  execs="$(grep -oE '^#[0-9]+: cov' "$work/log.txt" | tail -n 1 | tr -dc '0-9')"
  elapsed="$(grep -oE 'time: [0-9]+s' "$work/log.txt" | tail -n 1 | tr -dc '0-9')"
  execs="${execs:-0}"
  elapsed="${elapsed:-$seconds}"
  [ "$elapsed" -gt 0 ] || elapsed=1
  local findings=("$work"/findings/*)
  [ -e "${findings[0]}" ] || findings=()
  count=${#findings[@]}
  {
    if [ "$count" -eq 0 ] && [ "$status" -ne 0 ]; then
      echo "fuzz $t: libFuzzer stopped with status $status (see $work/log.txt)"
      count=1
    fi
    local shown=0 what
    for f in "${findings[@]}"; do
      echo "fuzz $t: FINDING $f"
      echo "  replay: TMPDIR=$fuzz_tmp $build/fuzz_$t $f"
      # What the input shows: the broken contract, or the sanitizer's summary.
      if [ "$shown" -lt 10 ]; then
        what="$(TMPDIR="$fuzz_tmp" timeout 60 "$work/fuzz_$t" "$f" 2>&1 |
          grep -m 1 -E '^broken contract|^SUMMARY: [A-Z]|ERROR: libFuzzer: (timeout|out-of-memory)' || true)"
        echo "  shows: ${what:-(see the replay)}"
        shown=$((shown + 1))
      fi
    done
    echo "fuzz $t: $execs executions, $count failures, $((execs / elapsed)) executions/s"
  } >"$work/figure.txt"
}

if [ "$parallel" = 1 ]; then
  pids=()
  for t in "${targets[@]}"; do
    fuzz_one "$t" &
    pids+=($!)
  done
  for p in "${pids[@]}"; do wait "$p"; done
else
  for t in "${targets[@]}"; do fuzz_one "$t"; done
fi

failed=0
echo "== findings and figures"
for t in "${targets[@]}"; do
  grep -v '^fuzz [a-z_]*: [0-9]* executions' "$work_root/$t/figure.txt" || true
  grep -q ' 0 failures,' "$work_root/$t/figure.txt" || failed=1
done
for t in "${targets[@]}"; do grep '^fuzz [a-z_]*: [0-9]* executions' "$work_root/$t/figure.txt"; done
exit "$failed"
