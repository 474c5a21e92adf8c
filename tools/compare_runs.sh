#!/bin/sh
# Compares two finished runs: the fit of the last pass (proportion correct and
# geometric mean probability after the legislators, from KESTL21.DAT) and the
# correlation of the first-dimension positions of the last block of the
# legislator result files, rows matched by congress and id:
#   tools/compare_runs.sh DIR_A DIR_B
set -eu
[ $# -eq 2 ] || { echo "usage: $0 DIR_A DIR_B" >&2; exit 2; }
here=$(cd "$(dirname "$0")/.." && pwd)
fit() { "$here/scripts/summary.sh" "$1" | tail -1 | awk '{ print $(NF-2), $NF }'; }
legres() { sed -n 4p "$1/KESTALSTART.DAT" | cut -c1-64 | sed 's/[ 	]*$//; s/\r$//'; }
a=$(fit "$1"); b=$(fit "$2")
echo "$a $b" | awk '{ printf "last pass: correct %s vs %s (difference %.5f), gmp %s vs %s (difference %.5f)\n", $1, $3, $3 - $1, $2, $4, $4 - $2 }'
last_block() {
  f="$1/$(legres "$1")"
  n=$(wc -l < "$1/$(sed -n 3p "$1/KESTALSTART.DAT" | cut -c1-64 | sed 's/[ 	]*$//')")
  tail -n "$n" "$f"
}
last_block "$1" > "${TMPDIR:-/tmp}/compare_a.$$"
last_block "$2" > "${TMPDIR:-/tmp}/compare_b.$$"
awk '
  FNR == NR { x[substr($0, 1, 10)] = substr($0, 41, 7) + 0; next }
  (substr($0, 1, 10) in x) {
    a = x[substr($0, 1, 10)]; b = substr($0, 41, 7) + 0
    n++; sa += a; sb += b; saa += a * a; sbb += b * b; sab += a * b
  }
  END {
    r = (n * sab - sa * sb) / sqrt((n * saa - sa * sa) * (n * sbb - sb * sb))
    printf "first dimension: %d rows matched by congress and id, correlation %.4f\n", n, r
  }
' "${TMPDIR:-/tmp}/compare_a.$$" "${TMPDIR:-/tmp}/compare_b.$$"
rm -f "${TMPDIR:-/tmp}/compare_a.$$" "${TMPDIR:-/tmp}/compare_b.$$"
