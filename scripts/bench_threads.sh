#!/usr/bin/env bash
# Times one pass of a legislature at 1, 2, 4, 8 and all threads and prints
# the speed-up of each against one thread, with the peak memory of each run.
# Usage: scripts/bench_threads.sh [DATA_DIR] [COUNTS...]
#   DATA_DIR defaults to ../shared/data/house100_108; COUNTS to "1 2 4 8 all".
# The run's result files are compared with the one-thread run's: a difference
# is reported and makes the script fail.
#
# Two binaries side by side: with KESTAL_BEFORE=/path/to/old/kestal, every
# thread count runs the old binary and then this tree's build/kestal (or
# KESTAL_AFTER) on the same data, and one table shows both: seconds, speed-up
# against each binary's own first count, peak MB, and the old time over the
# new one. The new binary's result files are also compared with the old one's
# at every count.
#
# KESTAL_PASSES=P times P passes instead of one; KESTAL_CPUS=LIST runs every
# binary under `taskset -c LIST` (e.g. KESTAL_CPUS=0,1 with COUNTS 2 for a
# two-core machine).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
data=${1:-$top/../shared/data/house100_108}
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1 2 4 8 all)
all=$(nproc)
before=${KESTAL_BEFORE:-}
passes=${KESTAL_PASSES:-1}
[[ "$passes" =~ ^[1-9][0-9]*$ ]] || { echo "bench_threads: KESTAL_PASSES=$passes is not a positive number of passes" >&2; exit 2; }
pin=""
if [ -n "${KESTAL_CPUS:-}" ]; then
  taskset -c "$KESTAL_CPUS" true 2>/dev/null || { echo "bench_threads: KESTAL_CPUS=$KESTAL_CPUS is not a CPU list taskset accepts here" >&2; exit 2; }
  pin="taskset -c $KESTAL_CPUS"
fi
after=${KESTAL_AFTER:-$top/build/kestal}
if [ -z "${KESTAL_AFTER:-}" ]; then
  [ -x build/kestal ] || scripts/setup.sh kestal >/dev/null
fi
[ -d "$data" ] || { echo "bench_threads: no data directory $data" >&2; exit 2; }
[ -x "$after" ] || { echo "bench_threads: no binary $after" >&2; exit 2; }
if [ -z "${KESTAL_AFTER:-}" ] && grep -q '^KESTAL_CHECKS:BOOL=ON' build/CMakeCache.txt 2>/dev/null; then
  echo "bench_threads: build/ has the asserts on (the test command builds it so); scripts/setup.sh builds it without them" >&2
  exit 2
fi
[ -z "$before" ] || [ -x "$before" ] || { echo "bench_threads: no binary $before" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# run BIN DIR N: the passes of the data in DIR with N threads; prints the
# seconds and the peak MB.
run() {
  local bin=$1 dir=$2 n=$3
  mkdir -p "$dir"
  cp "$data"/*.DAT "$dir"/
  chmod u+w "$dir"/*
  # P passes: npass2 = npass1 + P - 1 (columns 26-30 of control line 9).
  awk -v p="$passes" 'NR == 9 { $0 = substr($0, 1, 25) sprintf("%5d", substr($0, 21, 5) + p - 1) substr($0, 31) } { print }' \
    "$data/KESTALSTART.DAT" > "$dir/KESTALSTART.DAT"
  local start end
  start=$(date +%s.%N)
  (cd "$dir" && KESTAL_THREADS=$n /usr/bin/time -f "%M" -o time.txt $pin "$bin" --quiet > console.txt)
  end=$(date +%s.%N)
  echo "$(echo "$end - $start" | bc -l) $(echo "$(cat "$dir/time.txt") / 1024" | bc -l)"
}

# same A B WHAT: fails (status 1) when the results in A and B differ; the run
# log and the console may differ only in their two time lines, run.json is
# not compared.
status=0
same() {
  local a=$1 b=$2 what=$3 f name
  for f in "$a"/*; do
    name=$(basename "$f")
    [ -f "$f" ] || continue
    # run.json records the threads, the command and the times by intent.
    case "$name" in KESTL21.DAT|console.txt|time.txt|run.json) continue ;; esac
    cmp -s "$f" "$b/$name" || { echo "bench_threads: $name differs $what" >&2; status=1; }
  done
  for name in KESTL21.DAT console.txt; do
    if [ "$(diff "$a/$name" "$b/$name" | grep -c '^[<>]')" -gt 4 ]; then
      echo "bench_threads: $name differs $what" >&2
      status=1
    fi
  done
}

first=${counts[0]}
[ "$first" = all ] && first=$all
if [ -z "$before" ]; then
  printf "%-8s %10s %9s %12s\n" threads seconds speed-up "peak MB"
else
  printf "%-8s %10s %10s %9s %9s %9s %9s %10s\n" threads "before s" "after s" "before x" "after x" \
    "before MB" "after MB" "before/after"
fi
base="" base0=""
for n in "${counts[@]}"; do
  [ "$n" = all ] && n=$all
  if [ -z "$before" ]; then
    read -r secs mb < <(run "$after" "$work/t$n" "$n")
    [ -n "$base" ] || base=$secs
    printf "%-8s %10.1f %9.2f %12.1f\n" "$n" "$secs" "$(echo "$base / $secs" | bc -l)" "$mb"
  else
    read -r secs0 mb0 < <(run "$before" "$work/b$n" "$n")
    read -r secs mb < <(run "$after" "$work/t$n" "$n")
    [ -n "$base" ] || { base=$secs; base0=$secs0; }
    printf "%-8s %10.1f %10.1f %9.2f %9.2f %9.1f %9.1f %10.2f\n" "$n" "$secs0" "$secs" \
      "$(echo "$base0 / $secs0" | bc -l)" "$(echo "$base / $secs" | bc -l)" "$mb0" "$mb" \
      "$(echo "$secs0 / $secs" | bc -l)"
    same "$work/b$n" "$work/t$n" "between the binaries at $n threads"
    [ "$n" = "$first" ] || same "$work/b$first" "$work/b$n" "at $n threads (before)"
  fi
  [ "$n" = "$first" ] || same "$work/t$first" "$work/t$n" "at $n threads"
done
exit $status
