#!/usr/bin/env bash
# Times `kestal probabilities` on a finished run at 1, 4 and all threads,
# to a plain and to a gzip file, with the peak memory of each, and checks
# that every count gives the same bytes.
# Usage: scripts/bench_probabilities.sh RUN_DIR [COUNTS...]
#   RUN_DIR: a finished run (e.g. a copy of ../shared/data/house001_108 after
#   `kestal run`); COUNTS default to "1 4 all". The tables go to a temporary
#   directory, removed at the end; the run is only read.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${KESTAL_BIN:-$(pwd)/build/kestal}
run=${1:?usage: scripts/bench_probabilities.sh RUN_DIR [COUNTS...]}
shift
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1 4 all)
[ -x "$bin" ] || { echo "bench_probabilities: no binary $bin" >&2; exit 2; }
[ -f "$run/fit.csv" ] || { echo "bench_probabilities: $run holds no finished run (no fit.csv)" >&2; exit 2; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
printf '%-8s %-6s %10s %10s %12s\n' threads file seconds peak_MB bytes
status=0
for n in "${counts[@]}"; do
  t=$n
  [ "$n" = all ] && t=$(nproc)
  for ext in csv csv.gz; do
    f="$out/p$t.$ext"
    /usr/bin/time -f '%e %M' -o "$out/time" "$bin" probabilities "$run" --threads "$t" --out "$f" -q
    read -r secs kb < "$out/time"
    printf '%-8s %-6s %10s %10d %12d\n' "$t" "$ext" "$secs" $((kb / 1024)) "$(stat -c %s "$f")"
    first="$out/first.$ext"
    if [ -f "$first" ]; then
      cmp -s "$first" "$f" || { echo "bench_probabilities: $t threads give other bytes ($ext)" >&2; status=1; }
      rm -f "$f"
    else
      mv "$f" "$first"
    fi
  done
done
echo "votes: $(($(wc -l < "$out/first.csv") - 1))"
exit $status
