#!/usr/bin/env bash
# Times one pass of a legislature at 1, 2, 4, 8 and all threads and prints
# the speed-up of each against one thread, with the peak memory of each run.
# Usage: scripts/bench_threads.sh [DATA_DIR] [COUNTS...]
#   DATA_DIR defaults to ../shared/data/house100_108; COUNTS to "1 2 4 8 all".
# The run's result files are compared with the one-thread run's: a difference
# is reported and makes the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
data=${1:-$top/../shared/data/house100_108}
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1 2 4 8 all)
all=$(nproc)
[ -x build/kestal ] || scripts/setup.sh kestal >/dev/null
[ -d "$data" ] || { echo "bench_threads: no data directory $data" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf "%-8s %10s %9s %12s\n" threads seconds speed-up "peak MB"
base=""
status=0
for n in "${counts[@]}"; do
  [ "$n" = all ] && n=$all
  dir="$work/t$n"
  mkdir -p "$dir"
  cp "$data"/*.DAT "$dir"/
  chmod u+w "$dir"/*
  # One pass: npass2 = npass1.
  awk 'NR == 9 { $0 = substr($0, 1, 25) substr($0, 21, 5) } { print }' "$data/KESTALSTART.DAT" > "$dir/KESTALSTART.DAT"
  start=$(date +%s.%N)
  (cd "$dir" && KESTAL_THREADS=$n /usr/bin/time -f "%M" -o time.txt "$top/build/kestal" --quiet > console.txt)
  end=$(date +%s.%N)
  secs=$(echo "$end - $start" | bc -l)
  mb=$(echo "$(cat "$dir/time.txt") / 1024" | bc -l)
  [ -n "$base" ] || base=$secs
  printf "%-8s %10.1f %9.2f %12.1f\n" "$n" "$secs" "$(echo "$base / $secs" | bc -l)" "$mb"
  if [ "$n" != "${counts[0]}" ]; then
    first="$work/t${counts[0]}"
    for f in "$first"/*; do
      b=$(basename "$f")
      case "$b" in KESTL21.DAT|console.txt|time.txt) continue ;; esac
      cmp -s "$f" "$dir/$b" || { echo "bench_threads: $b differs at $n threads" >&2; status=1; }
    done
    # The run log and console differ only in their two time lines.
    for b in KESTL21.DAT console.txt; do
      if [ "$(diff "$first/$b" "$dir/$b" | grep -c '^[<>]')" -gt 4 ]; then
        echo "bench_threads: $b differs at $n threads" >&2
        status=1
      fi
    done
  fi
done
exit $status
