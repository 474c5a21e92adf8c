#!/bin/sh
# Writes the member and vote tables of a five-file input, in the layout of
# the public congressional roll-call tables that `kestal import` reads:
#   tools/tables_from_input.sh DIR MEMBERS.csv VOTES.csv [CHAMBER]
# DIR holds KESTALSTART.DAT and the files it names. One member row per
# legislator-congress row (bioname is the name of the legislator vote file,
# state_abbrev the state name, both without trailing blanks); one vote row per
# vote digit 1-9 or 0 (cast code = digit), none for a blank column.
# CHAMBER (default House) fills the chamber column.
set -eu
[ $# -ge 3 ] || { echo "usage: $0 DIR MEMBERS.csv VOTES.csv [CHAMBER]" >&2; exit 2; }
dir=$1 members=$2 votes=$3 chamber=${4:-House}
ctl="$dir/KESTALSTART.DAT"
[ -f "$ctl" ] || { echo "$0: no control file $ctl" >&2; exit 2; }
# Control lines 5 and 6: the congress table and the legislator vote file.
name() { sed -n "${1}p" "$ctl" | cut -c1-64 | sed 's/[ 	]*$//; s/\r$//'; }
congress="$dir/$(name 5)"
legvotes="$dir/$(name 6)"
rcstart="$dir/$(name 1)"

LC_ALL=C awk -v chamber="$chamber" -v members="$members" -v votes="$votes" '
  function trim(s) { sub(/[ \r]+$/, "", s); sub(/^ +/, "", s); return s }
  function q(s) { gsub(/"/, "\"\"", s); return "\"" s "\"" }
  FILENAME == ARGV[1] { nrc[FNR] = substr($0, 5, 4) + 0; next }   # congress table
  FILENAME == ARGV[2] {                                           # roll-call numbers
    c = substr($0, 1, 3) + 0; seen[c]++; num[c, seen[c]] = substr($0, 4, 5) + 0; next
  }
  FNR == 1 {
    print "congress,chamber,icpsr,state_icpsr,district_code,state_abbrev,party_code,bioname" > members
    print "congress,chamber,rollnumber,icpsr,cast_code" > votes
  }
  {                                                               # legislator vote file
    c = substr($0, 1, 4) + 0; id = substr($0, 5, 6) + 0
    printf "%d,%s,%d,%d,%d,%s,%d,%s\n", c, chamber, id, substr($0, 11, 3) + 0, substr($0, 14, 2) + 0,
           q(trim(substr($0, 17, 7))), substr($0, 25, 4) + 0, q(trim(substr($0, 30, 11))) > members
    for (jj = 1; jj <= nrc[c]; jj++) {
      d = substr($0, 40 + jj, 1)
      if (d ~ /^[0-9]$/) printf "%d,%s,%d,%d,%s\n", c, chamber, num[c, jj], id, d > votes
    }
  }
' "$congress" "$rcstart" "$legvotes"
