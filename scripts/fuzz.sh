#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang into build-fuzz/ and runs
# each for SECONDS seconds (default 60) from a seed corpus cut from the
# shipped example and the golden inputs:
#   fuzz_read_record  the record reader under every input layout
#   fuzz_load         start-up and the loaders on a five-file input
#   fuzz_import       the import of members and votes tables, and of a matrix
#   fuzz_tidy_csv     the CSV reader of the figures and the tools
#   fuzz_replicate    the bootstrap's replicate files and their merge
# Inputs that find something (a crash, a sanitizer report, a failed check)
# are kept in build-fuzz/findings/ and make the script fail. The corpus
# grown in build-fuzz/corpus/ is reused by the next run. The targets run
# KESTAL_FUZZ_JOBS at a time (default: one per core, at most 4), each for
# its SECONDS.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: skipped (clang++ not found; scripts/setup.sh installs it)"
  exit 0
fi
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 4 ] && jobs=4
# A unity build (each target's files a batch at a time) with line tables
# only: the reports keep their files and lines.
CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTAL_FUZZ=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_UNITY_BUILD=ON -DKESTAL_TESTS=OFF >/dev/null
cmake --build build-fuzz -j"$jobs" --target fuzzers >/dev/null

root=$PWD/build-fuzz  # absolute: fuzz_load works in a scratch directory
seeds=$root/seeds
rm -rf "$seeds"
targets="read_record load import tidy_csv replicate"
for t in $targets; do mkdir -p "$seeds/$t" "build-fuzz/corpus/$t"; done
mkdir -p build-fuzz/findings
ex=examples
# read_record: a layout byte, 0xFFFF (every field), one line of a file of that layout.
seed_line() {  # layout file line
  { printf "\\x$(printf %02x "$1")\\xff\\xff"; sed -n "$3p" "$2" | tr -d '\n'; } \
    >"$seeds/read_record/$1-$(basename "$2")-$3"
}
seed_line 0 $ex/CONGRESS.DAT 101
seed_line 1 $ex/RCSTART.DAT 1
seed_line 1 $ex/RCSTART.DAT 2
seed_line 2 $ex/RCVOTES.DAT 1
seed_line 3 $ex/LEGSTART.DAT 1
seed_line 4 $ex/LEGVOTES.DAT 1
seed_line 5 $ex/KESTALSTART.DAT 9
seed_line 6 $ex/KESTALSTART.DAT 10
# load: the five files separated by 0x1E, then control lines 8-10.
sep=$'\x1e'
{ # congress 101 of the example: 80 roll calls, 60 legislators
  head -n 101 $ex/CONGRESS.DAT; printf %s "$sep"
  head -n 80 $ex/RCSTART.DAT; printf %s "$sep"
  head -n 80 $ex/RCVOTES.DAT; printf %s "$sep"
  head -n 60 $ex/LEGSTART.DAT; printf %s "$sep"
  head -n 60 $ex/LEGVOTES.DAT; printf %s "$sep"
  printf 'SEED\n    2    1  101  101    1    4\n  5.0000  0.5000\n'
} >"$seeds/load/example-101"
g=tests/driver/golden/1d/input
{
  cat $g/CONGRESS.DAT; printf %s "$sep"; cat $g/RCSTART.DAT; printf %s "$sep"
  cat $g/RCVOTES.DAT; printf %s "$sep"; cat $g/LEGSTART.DAT; printf %s "$sep"
  cat $g/LEGVOTES.DAT; printf %s "$sep"; sed -n '8,10p' $g/KESTALSTART.DAT
} >"$seeds/load/golden-1d"

# import: an options byte, then the members table, the votes table and a
# matrix separated by 0x1E (congress 101 of the shipped tables).
{
  printf '\x00'; head -n 40 $ex/csv/members.csv; printf %s "$sep"
  { gzip -dc $ex/csv/votes.csv.gz || true; } | head -n 400; printf %s "$sep"
  printf 'congress,chamber,icpsr,name,party_code,state_icpsr,district_code,V1,V2\n'
  printf '101,House,1,"ONE, A.",100,41,1,1,6\n101,House,2,TWO,200,41,2,6,1\n101,House,3,THREE,200,41,3,6,NA\n'
} >"$seeds/import/example-101"
{
  printf '\x05'; printf 'congress,chamber,icpsr,state_icpsr,district_code,state_abbrev,party_code,bioname\n'
  printf '101,Senate,1,41,0,AL,100,"M\xfcller, A."\n101,Senate,2,41,0,AL,200,"TWO ""B"""\n'
  printf '101,President,99,99,0,USA,200,P\n'; printf %s "$sep"
  printf 'congress,chamber,rollnumber,icpsr,cast_code\n101,Senate,1,1,1\n101,Senate,1,2,6\n101,President,1,99,1\n'
} >"$seeds/import/latin1-senate"
# tidy_csv: CSV files in the layouts the program writes.
printf 'pass,congress,id,name,party,state,state_name,district,time,dim1,dim2,se1,se2,loglik,votes,errors,gmp\n1,101,10963,"SMITH, J",100,41,ALABAMA,1,-1,0.25,NA,NA,NA,-12.5,60,4,0.81\n' \
  >"$seeds/tidy_csv/legislators"
printf 'pass,phase,loglik,votes,correct,proportion_correct,gmp,weight1,weight2,beta\n1,weights,-100.5,500,450,0.9,0.8,1,0.5,5\n1,"roll\ncalls",-99,500,451,NA,NA,1,NA,5\n' \
  >"$seeds/tidy_csv/fit"
# replicate: two replicate files (replicates 1 and 2 of the target's small
# run: two legislator rows in two dimensions, one path, one roll call).
replicate_file() {  # K STATUS
  printf 'kestal bootstrap replicate\nseed,4\nreplicate,%s\nrun,f\npasses,2\nstart,original\nstatus,%s\n' "$1" "$2"
  printf 'weights,0.5%s,5.25\nlegislators,2\n1,0.25,-0.5%s\n0,NA,NA\n' "$1" "$1"
  printf 'paths,1\n7,0.1%s,NA,NA,NA,-0.2,NA,NA,NA\nrollcalls,1\n1,0.3,0.1,0.2,-1e-05\nend\n' "$1"
}
{ replicate_file 1 0; printf %s "$sep"; replicate_file 2 0; } >"$seeds/replicate/two"
{ replicate_file 1 0; printf %s "$sep"; replicate_file 2 1; } >"$seeds/replicate/one-stopped"

run_target() {  # TARGET: fuzzes it; the log says how it went
  build-fuzz/fuzz/fuzz_$1 -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$root/findings/$1-" "$root/corpus/$1" "$seeds/$1" >"build-fuzz/fuzz_$1.log" 2>&1
}
at_once=${KESTAL_FUZZ_JOBS:-$jobs}
status=0
running=()
for t in $targets; do
  run_target "$t" &
  running+=("$t:$!")
  [ ${#running[@]} -lt "$at_once" ] && [ "$t" != "${targets##* }" ] && continue
  for r in "${running[@]}"; do
    t=${r%%:*}
    log=build-fuzz/fuzz_$t.log
    if wait "${r#*:}"; then
      runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
      echo "fuzz: fuzz_$t: ${runs:-?} executions in ${seconds} s, no findings"
    else
      echo "fuzz: fuzz_$t FOUND A FAULT (log $log, inputs in build-fuzz/findings/):"
      grep -E "ERROR|SUMMARY|deadly signal|runtime error" "$log" | head -5 || true
      status=1
    fi
  done
  running=()
done
exit $status
