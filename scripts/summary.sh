#!/usr/bin/env bash
# Prints the fit of every pass from a run's log (KESTL21.DAT in the given
# directory): the whole-matrix fit after the roll-call phase and after the
# legislator phase, as proportion correct and geometric mean probability.
set -euo pipefail
log="${1:-.}/KESTL21.DAT"
[ -f "$log" ] || { echo "summary: no run log $log" >&2; exit 1; }
echo "Fit per pass (share of votes correctly classified, geometric mean probability):"
awk '
  /^ LOG-L/ { last = $0 }
  /^ UNIQUE LEGISLATORS/ { afterrc = last }
  length($0) == 39 && afterrc != "" {
    pass++
    printf "pass %2d  votes %d  after the roll calls: correct %s gmp %s  after the legislators: correct %s gmp %s\n", pass, substr(last, 7, 10) + 0, substr(afterrc, 27, 8), substr(afterrc, 35, 8), substr(last, 27, 8), substr(last, 35, 8)
    afterrc = ""
  }
' "$log"
