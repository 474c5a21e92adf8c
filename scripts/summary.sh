#!/usr/bin/env bash
# Prints the fit of every pass from a run's log (KESTL21.DAT in the given
# directory): the whole-matrix fit after the roll-call phase and after the
# legislator phase, as proportion correct and geometric mean probability.
set -euo pipefail
log="${1:-.}/KESTL21.DAT"
[ -f "$log" ] || { echo "summary: no run log $log" >&2; exit 1; }
awk '
  /^ LOG-L/ { last = $0 }
  /^ NUMBER RCs/ { inrc = 1 }
  /^ UNIQUE LEGISLATORS/ { afterrc = last }
  /^ *[0-9]+ +-?[0-9.]+ +-?[0-9.]+ *$/ && afterrc != "" {
    pass++
    split(substr(afterrc, 7), a, " "); split(substr(last, 7), b, " ")
    printf "pass %2d  votes %9d  after roll calls: correct %s  gmp %s   after legislators: correct %s  gmp %s\n", pass, b[1], substr(afterrc, 27, 8), substr(afterrc, 35, 8), substr(last, 27, 8), substr(last, 35, 8)
    afterrc = ""
  }
' "$log"
