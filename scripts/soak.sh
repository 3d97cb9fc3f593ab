#!/usr/bin/env bash
# The soak: the whole game tried at the scale players give it, under AddressSanitizer and
# UndefinedBehaviorSanitizer, with one figure line per test. At full size: 10,000,000 random
# input events over many seeds with the invariants after every frame, 1,000 runners killed
# with SIGKILL at random moments of play on a real store file, 1,200 random cases of every
# kind of player action with the app restarted at every frame from the action to 120 frames
# after it, 200 random endless and 200 random daily rounds each played back from its replay
# code on a fresh game, and each fuzz target for a set time (scripts/fuzz.sh). Every part is
# bounded by its count and by time.
#   scripts/soak.sh [--minutes N] [--quick] [--build-dir DIR] [--workers W]
#     --minutes N     bound the whole run to about N minutes (the counts stay the ceilings)
#     --quick         the short pass for CI: seconds in all, no fuzzing
#     --build-dir DIR a sanitizer build to reuse (default build/soak, made when missing)
#     --workers W     processes at once (default: JOBS when set, else the number of cores)
# Exits non-zero on any failure; each failure prints how to reproduce it.
set -euo pipefail
cd "$(dirname "$0")/.."

minutes=0
quick=0
build=build/soak
workers="${JOBS:-$(nproc)}"
while [ $# -gt 0 ]; do
  case "$1" in
    --minutes) minutes="${2:?--minutes takes a number}"; shift 2 ;;
    --quick) quick=1; shift ;;
    --build-dir) build="${2:?--build-dir takes a folder}"; shift 2 ;;
    --workers) workers="${2:?--workers takes a number}"; shift 2 ;;
    -h|--help) sed -n '2,14p' "$0"; exit 0 ;;
    *) echo "soak: unknown argument $1" >&2; exit 2 ;;
  esac
done
[[ "$minutes" =~ ^[0-9]+$ && "$workers" =~ ^[1-9][0-9]*$ ]] ||
  { echo "soak: --minutes, --workers and JOBS take whole numbers" >&2; exit 2; }

start=$SECONDS
scripts/setup.sh test
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTP_SANITIZE=ON -DTP_BENCH=OFF \
    -DTP_DESKTOP=OFF >/dev/null
fi
grep -q '^TP_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" ||
  { echo "soak: $build is not a sanitizer build (-DTP_SANITIZE=ON)" >&2; exit 2; }
echo "== soak: build tp_soak and tumbleplink-sim in $build"
cmake --build "$build" -j"$workers" --target tp_soak tumbleplink-sim >/dev/null
soak="$build/tp_soak"
sim="$build/tumbleplink-sim"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Sizes and time bounds of each part, in seconds.
events=10000000
per_seed=20000
kills=1000
# A hundred cases of each of the twelve kinds of action.
restart_cases=1200
fuzz_seconds=60
random_cap=7200
kill_cap=3600
restart_cap=3600
rounds=200
round_actions=200
rounds_cap=1800
if [ "$quick" = 1 ]; then
  # The same seeds and counts on any number of cores.
  events=12000
  per_seed=1500
  kills=30
  # One case of each kind: on the Debug sanitizer build of CI a case takes about 2 s.
  restart_cases=12
  random_cap=8
  kill_cap=8
  restart_cap=20
  # A few short rounds of each kind: on the Debug sanitizer build an endless round of up to
  # 60 actions, checked line by line, takes a few seconds.
  rounds=4
  round_actions=60
  rounds_cap=40
elif [ "$minutes" -gt 0 ]; then
  left=$((minutes * 60 - (SECONDS - start)))
  [ "$left" -lt 30 ] && left=30
  random_cap=$((left * 35 / 100))
  rounds_cap=$((left * 10 / 100))
  kill_cap=$((left * 15 / 100))
  restart_cap=$((left * 15 / 100))
  fuzz_seconds=$((left * 20 / 100))
  # The targets one after the other unless there are cores for all at once.
  [ "$workers" -lt 4 ] && fuzz_seconds=$((fuzz_seconds / 4))
  [ "$fuzz_seconds" -lt 2 ] && fuzz_seconds=2
fi

out="$build/soak-out"
rm -rf "$out"
mkdir -p "$out"
failed=0

# --- Random input: each worker plays its own range of seeds.
echo "== soak: random input, $events events, at most ${random_cap} s"
# A seed that fails ends early, so the full run gives each worker seeds to spare; the quick
# pass plays exactly its seeds, 1 to events / per_seed.
r_workers=$workers
if [ "$quick" = 1 ]; then
  seeds=$((events / per_seed))
  [ "$r_workers" -gt "$seeds" ] && r_workers=$seeds
fi
pids=()
for ((k = 0; k < r_workers; k++)); do
  if [ "$quick" = 1 ]; then
    first=$((1 + k * seeds / r_workers))
    last=$(((k + 1) * seeds / r_workers))
  else
    spare=$(((events / workers + per_seed - 1) / per_seed * 20 + 20))
    first=$((1 + k * spare))
    last=$((first + spare - 1))
  fi
  n=$(((events + k) / r_workers))
  [ "$quick" = 1 ] && n=$(((last - first + 1) * per_seed))
  mkdir -p "$out/random-$k"
  timeout $((random_cap + 120)) "$soak" random --seeds "$first" "$last" \
    --events "$n" --per-seed "$per_seed" --seconds "$random_cap" --out "$out/random-$k" \
    >"$out/random-$k.log" 2>&1 &
  pids+=($!)
done
r_events=0 r_seeds=0 r_failures=0 r_seconds=0
for ((k = 0; k < r_workers; k++)); do
  wait "${pids[$k]}" || true
  line="$(grep '^soak random: [0-9]' "$out/random-$k.log" || true)"
  if [ -z "$line" ]; then
    echo "soak: random worker $k died; its log: $out/random-$k.log"
    tail -n 20 "$out/random-$k.log"
    r_failures=$((r_failures + 1))
    continue
  fi
  read -r e s f t < <(sed -E 's/^soak random: ([0-9]+) events over ([0-9]+) seeds, ([0-9]+) failures, [0-9]+ events\/s, ([0-9.]+) s$/\1 \2 \3 \4/' <<<"$line")
  r_events=$((r_events + e))
  r_seeds=$((r_seeds + s))
  r_failures=$((r_failures + f))
  r_seconds="$(awk -v a="$r_seconds" -v b="$t" 'BEGIN { print a + b }')"
  grep -A2 'FAIL' "$out/random-$k.log" | head -n 6 || true
done
# Faults of one kind (the same text but for its numbers) from every worker, summed.
grep -h '^  fault ' "$out"/random-*.log |
  awk '{ n = $2; sub(/x:$/, "", n); $1 = ""; $2 = ""; sum[$0] += n }
       END { for (k in sum) print "soak random: " sum[k] " seeds failed with:" k }' || true
r_rate="$(awk -v e="$r_events" -v s="$r_seconds" 'BEGIN { printf "%d", (s > 0 ? e / s : 0) }')"
[ "$r_failures" -gt 0 ] && failed=1

# --- Kills: each worker kills its own runner on its own store file.
echo "== soak: kill -9, $kills kills over $workers workers, at most ${kill_cap} s"
kill_start="$(date +%s.%N)"
pids=()
for ((k = 0; k < workers; k++)); do
  n=$(((kills + k) / workers))
  timeout $((kill_cap + 120)) "$soak" kill --kills "$n" --seconds "$kill_cap" --sim "$sim" \
    --dir "$out/kill-$k" --seed $((k + 1)) >"$out/kill-$k.log" 2>&1 &
  pids+=($!)
done
k_kills=0 k_failures=0
for ((k = 0; k < workers; k++)); do
  wait "${pids[$k]}" || true
  line="$(grep '^soak kill: [0-9]' "$out/kill-$k.log" || true)"
  if [ -z "$line" ]; then
    echo "soak: kill worker $k died; its log: $out/kill-$k.log"
    tail -n 20 "$out/kill-$k.log"
    k_failures=$((k_failures + 1))
    continue
  fi
  read -r n f < <(sed -E 's/^soak kill: ([0-9]+) kills, ([0-9]+) failures.*/\1 \2/' <<<"$line")
  k_kills=$((k_kills + n))
  k_failures=$((k_failures + f))
  grep -A1 'FAIL' "$out/kill-$k.log" | head -n 6 || true
done
k_rate="$(awk -v n="$k_kills" -v a="$kill_start" -v b="$(date +%s.%N)" \
  'BEGIN { printf "%.1f", (b > a ? n / (b - a) : n) }')"
[ "$k_failures" -gt 0 ] && failed=1

# --- Restarts: the workers split the cases of one seed, so that every kind is played.
echo "== soak: restarts after every kind of action, $restart_cases cases, at most ${restart_cap} s"
s_workers=$workers
[ "$quick" = 1 ] && [ "$s_workers" -gt 2 ] && s_workers=2
[ "$s_workers" -gt "$restart_cases" ] && s_workers=$restart_cases
pids=()
for ((k = 0; k < s_workers; k++)); do
  first=$((k * restart_cases / s_workers))
  n=$(((k + 1) * restart_cases / s_workers - first))
  mkdir -p "$out/restarts-$k"
  timeout $((restart_cap + 120)) "$soak" restarts --seed 1 --first "$first" --cases "$n" \
    --seconds "$restart_cap" --out "$out/restarts-$k" >"$out/restarts-$k.log" 2>&1 &
  pids+=($!)
done
s_cases=0 s_restarts=0 s_failures=0 s_reloads=0 s_seconds=0
for ((k = 0; k < s_workers; k++)); do
  wait "${pids[$k]}" || true
  line="$(grep '^soak restarts: [0-9]' "$out/restarts-$k.log" || true)"
  if [ -z "$line" ]; then
    echo "soak: restarts worker $k died; its log: $out/restarts-$k.log"
    tail -n 20 "$out/restarts-$k.log"
    s_failures=$((s_failures + 1))
    continue
  fi
  read -r c r f l t < <(sed -E 's/^soak restarts: ([0-9]+) cases, ([0-9]+) restarts, ([0-9]+) failures, ([0-9]+) real reloads, [0-9]+ restarts\/s, ([0-9.]+) s$/\1 \2 \3 \4 \5/' <<<"$line")
  s_cases=$((s_cases + c))
  s_restarts=$((s_restarts + r))
  s_failures=$((s_failures + f))
  s_reloads=$((s_reloads + l))
  s_seconds="$(awk -v a="$s_seconds" -v b="$t" 'BEGIN { print a + b }')"
  grep -A4 'FAIL' "$out/restarts-$k.log" | head -n 10 || true
done
# Each kind's cases, those that changed the game, and those in which a restart within the 120
# frames found it changed, summed over the workers.
s_kinds="$(grep -h '^  actions' "$out"/restarts-*.log | sed 's/^[^:]*: //' | tr ';' '\n' |
  awk 'NF >= 4 { name = $0; sub(/ +[0-9]+ +[0-9]+ +[0-9]+ *$/, "", name); sub(/^ +/, "", name)
                 if (!(name in n)) order[++kinds] = name
                 n[name] += $(NF - 2); changed[name] += $(NF - 1); found[name] += $NF }
       END { for (i = 1; i <= kinds; i++)
               printf "%s%s %d (%d changed, %d found changed)", (i > 1 ? "; " : ""), order[i],
                 n[order[i]], changed[order[i]], found[order[i]] }' || true)"
# Every kind must have been played when every case ran (the time bound may cut a slow run).
if [ "$s_cases" -ge "$restart_cases" ] && { [ -z "$s_kinds" ] || grep -Eq '(^|; )[^;]* 0 \(' <<<"$s_kinds"; }; then
  echo "soak: restarts: a kind of action was never played: $s_kinds"
  s_failures=$((s_failures + 1))
fi
s_rate="$(awk -v n="$s_restarts" -v s="$s_seconds" 'BEGIN { printf "%d", (s > 0 ? n / s : 0) }')"
[ "$s_failures" -gt 0 ] && failed=1

# --- Replay codes: random rounds of each kind, one worker a kind, every round's code played
# back on a fresh game and store to the round's board, shooter and score.
echo "== soak: replay codes of $rounds endless and $rounds daily rounds, at most ${rounds_cap} s"
pids=()
for kind in endless daily; do
  timeout $((rounds_cap + 120)) "$soak" rounds --rounds "$rounds" --kind "$kind" \
    --seconds "$rounds_cap" --actions "$round_actions" >"$out/rounds-$kind.log" 2>&1 &
  pids+=($!)
done
p_endless=0 p_daily=0 p_failures=0
for kind in endless daily; do
  wait "${pids[0]}" || true
  pids=("${pids[@]:1}")
  line="$(grep '^soak rounds: [0-9]' "$out/rounds-$kind.log" || true)"
  if [ -z "$line" ]; then
    echo "soak: $kind rounds worker died; its log: $out/rounds-$kind.log"
    tail -n 20 "$out/rounds-$kind.log"
    p_failures=$((p_failures + 1))
    continue
  fi
  read -r e d f < <(sed -E 's/^soak rounds: ([0-9]+) endless rounds, ([0-9]+) daily rounds, ([0-9]+) failures.*/\1 \2 \3/' <<<"$line")
  p_endless=$((p_endless + e))
  p_daily=$((p_daily + d))
  p_failures=$((p_failures + f))
  grep -A3 'FAIL' "$out/rounds-$kind.log" | head -n 8 || true
done
p_played="$(for kind in endless daily; do
  grep -h '^  played' "$out/rounds-$kind.log" | sed "s/^  played: /$kind: /" || true
done | paste -sd '|' - | sed 's/|/ -- /g')"
[ "$p_failures" -gt 0 ] && failed=1

# --- Fuzzing: scripts/fuzz.sh builds its own clang targets, which takes minutes, so the
# quick pass leaves it out (the test suite replays the fuzz corpora).
fuzz_lines=""
if [ ! -f scripts/fuzz.sh ]; then
  fuzz_lines="soak fuzz: scripts/fuzz.sh is not there yet; skipped"
elif [ "$quick" = 1 ]; then
  fuzz_lines="soak fuzz: not in the quick pass (scripts/soak.sh without --quick fuzzes)"
else
  echo "== soak: fuzzing, ${fuzz_seconds} s a target"
  fuzz_rc=0
  fuzz_args=(--seconds "$fuzz_seconds")
  [ "$workers" -ge 4 ] && grep -q -- '--parallel' scripts/fuzz.sh && fuzz_args+=(--parallel)
  FUZZ_WORK="$out/fuzz-work" bash scripts/fuzz.sh "${fuzz_args[@]}" >"$out/fuzz.log" 2>&1 ||
    fuzz_rc=$?
  fuzz_lines="$(grep '^fuzz ' "$out/fuzz.log" || true)"
  if [ "$fuzz_rc" -ne 0 ] || grep -Eq '^fuzz .*, [1-9][0-9]* failures' <<<"$fuzz_lines"; then
    failed=1
    tail -n 30 "$out/fuzz.log"
    [ -z "$fuzz_lines" ] && fuzz_lines="soak fuzz: scripts/fuzz.sh failed (exit $fuzz_rc); see $out/fuzz.log"
  fi
fi

echo "== soak: figures ($((SECONDS - start)) s in all, $workers workers; logs in $out)"
echo "soak random-input: $r_events events over $r_seeds seeds, $r_failures failures, $r_rate events/s/core"
echo "soak kill: $k_kills kills, $k_failures failures (torn or lost keys), $k_rate kills/s"
echo "soak restarts: $s_cases cases, $s_restarts restarts, $s_failures failures, $s_reloads real reloads, $s_rate restarts/s/core"
echo "soak restarts by action: $s_kinds"
echo "soak replay codes: $p_endless endless and $p_daily daily rounds played back, $p_failures failures ($p_played)"
echo "$fuzz_lines"
exit "$failed"
