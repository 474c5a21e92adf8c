#!/usr/bin/env bash
# The calibration study's script on one tiny case (scripts/coverage.sh
# --quick: a few replicates, one pass): it must run to its two tables. The
# figures themselves are the README's, from the full study.
set -euo pipefail
cd "$(dirname "$0")/../.."
echo "== bootstrap calibration script (quick)"
out=$(KESTAL_THREADS=${KESTAL_THREADS:-4} scripts/coverage.sh --quick)
echo "$out"
case "$out" in
  skipped:*) exit 0 ;;
esac
rows=$(echo "$out" | grep -cE '^\| 1 \| 3 x 20 x 30 \| [0-9]+ \|' || true)
[ "$rows" -eq 1 ] || { echo "coverage: the quick case gave no row of the table" >&2; exit 1; }
kinds=$(echo "$out" | grep -cE '^\| 1 \| 3 x 20 x 30 \| (percentile|basic|aligned) \|' || true)
[ "$kinds" -eq 3 ] || { echo "coverage: the quick case gave $kinds rows of the interval kinds, not 3" >&2; exit 1; }
