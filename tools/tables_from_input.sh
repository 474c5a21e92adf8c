#!/bin/sh
# Writes the member and vote tables of a five-file input, in the layout of
# the public congressional roll-call tables that `kestal import` reads:
#   tools/tables_from_input.sh DIR MEMBERS.csv VOTES.csv [CHAMBER]
# DIR holds KESTALSTART.DAT and the files it names. One member row per
# legislator-congress row (bioname is the name of the legislator vote file,
# state_abbrev the state name, both without leading and trailing blanks); one
# vote row per vote digit 1-9 or 0 (cast code = digit), none for a blank
# column. CHAMBER (default House) fills the chamber column.
#
# The files are read by the program kestal-tables, built and installed
# beside kestal, through the program's own record codec: $KESTAL_TABLES when
# set, else kestal-tables on the PATH, else the one in this tree's build/.
set -eu
[ $# -ge 3 ] || { echo "usage: $0 DIR MEMBERS.csv VOTES.csv [CHAMBER]" >&2; exit 2; }
prog=${KESTAL_TABLES:-}
[ -n "$prog" ] || prog=$(command -v kestal-tables 2>/dev/null || true)
[ -n "$prog" ] || prog="$(dirname "$0")/../build/kestal-tables"
[ -x "$prog" ] || { echo "$0: kestal-tables not found (build it, or set KESTAL_TABLES)" >&2; exit 2; }
exec "$prog" "$@"
