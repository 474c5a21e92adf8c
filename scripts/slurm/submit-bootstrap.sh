#!/usr/bin/env bash
# Submits `kestal bootstrap` to Slurm: a job array of R replicates and a merge
# job that runs when every task has succeeded (--dependency=afterok; it is
# cancelled when one failed).
#
#   scripts/slurm/submit-bootstrap.sh DIR R[%M] [SEED] [--wait] [--passes P] [--start fitted]
#                                     [--converge[=T]] [--accelerate[=METHODS]]
#                                     [--interval KIND,...] [--parties] [sbatch options...]
#
# R%M runs at most M tasks at once (the array's throttle). --passes, --start,
# --converge and --accelerate go to each replicate (without --converge the
# replicates keep the run's rule from its run.json), --interval and --parties to the merge
# (checked before anything is submitted); every other option goes to both sbatch calls
# (e.g. --partition=..., --cpus-per-task=4, --time=...). Prints the two job
# ids. With --wait it returns when the merge has ended: 0 when it and every
# task completed, 1 otherwise, naming the tasks (array indices) that failed,
# were cancelled or ran out of time. A task stopped by a signal (scancel, the
# time limit) exits 130/143 and so fails, and the merge does not run. The
# task logs are DIR/bootstrap/logs/. Every path reaches the jobs as an
# argument of its own (never inside a shell command), so a directory of any
# name works. The program: $KESTAL, else the build beside this script, else
# `kestal` on the PATH.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

usage() {
  echo "usage: $0 DIR R[%M] [SEED] [--wait] [--passes P] [--start fitted] [--converge[=T]] [--accelerate[=METHODS]] [--interval KIND,...] [--parties] [sbatch options...]" >&2
  exit 2
}
[ $# -ge 2 ] || usage
dir=$1 count=$2
shift 2
case "$count" in
  *%*) replicates=${count%%%*} throttle="%${count#*%}" ;;
  *) replicates=$count throttle="" ;;
esac
[[ "$replicates" =~ ^[0-9]+$ ]] && [ "$replicates" -ge 2 ] || { echo "$0: R must be a number of at least 2" >&2; exit 2; }
[[ -z "$throttle" || "$throttle" =~ ^%[0-9]+$ ]] || { echo "$0: the throttle must be R%M with M a number" >&2; exit 2; }
seed=1
if [ $# -gt 0 ] && [[ "$1" =~ ^[0-9]+$ ]]; then
  seed=$1
  shift
fi
wait_for_it=0
boot_opts=()
merge_opts=()
sbatch_opts=()
# The interval kinds of `kestal bootstrap --interval` (src/tidy/interval_kind.hpp).
check_kinds() {
  local k
  for k in ${1//,/ }; do
    case "$k" in
      percentile|basic|aligned) ;;
      *) echo "$0: --interval $k: not an interval kind (the kinds: percentile, basic, aligned)" >&2; exit 2 ;;
    esac
  done
  merge_opts+=(--interval "$1")
}
# --converge's tolerance, a number in (0, 0.5], and --accelerate's methods,
# checked before anything is submitted (the program checks them again).
check_tolerance() {
  awk -v t="$1" 'BEGIN { exit !(t ~ /^[0-9]*\.?[0-9]+([eE][-+]?[0-9]+)?$/ && t + 0 > 0 && t + 0 <= 0.5) }' || {
    echo "$0: --converge: \"$1\" is not a tolerance: give a number greater than 0 and at most 0.5" >&2
    exit 2
  }
  boot_opts+=("--converge=$1")
}
check_methods() {
  [[ "$1" =~ ^(scale|squarem|weights|slopes)(,(scale|squarem|weights|slopes))*$ ]] || {
    echo "$0: --accelerate: \"$1\" is not a list of methods (scale or squarem, weights, slopes)" >&2
    exit 2
  }
  boot_opts+=("--accelerate=$1")
}
converge_given=0 accelerate_given=0
while [ $# -gt 0 ]; do
  case "$1" in
    --wait) wait_for_it=1 ;;
    --converge)
      converge_given=1
      if [ $# -ge 2 ] && [[ "$2" != -* ]]; then check_tolerance "$2"; shift; else boot_opts+=(--converge); fi ;;
    --converge=*) converge_given=1; check_tolerance "${1#--converge=}" ;;
    --accelerate)
      accelerate_given=1
      if [ $# -ge 2 ] && [[ "$2" != -* ]]; then check_methods "$2"; shift; else boot_opts+=(--accelerate); fi ;;
    --accelerate=*) accelerate_given=1; check_methods "${1#--accelerate=}" ;;
    --passes|--start) [ $# -ge 2 ] || usage; boot_opts+=("$1" "$2"); shift ;;
    --passes=*|--start=*) boot_opts+=("$1") ;;
    --interval) [ $# -ge 2 ] || usage; check_kinds "$2"; shift ;;
    --interval=*) check_kinds "${1#--interval=}" ;;
    --parties) merge_opts+=(--parties) ;;
    *) sbatch_opts+=("$1") ;;
  esac
  shift
done
if [ "$accelerate_given" -eq 1 ] && [ "$converge_given" -eq 0 ]; then
  echo "$0: --accelerate needs --converge: an accelerated replicate stops at its verdict (e.g. --converge --accelerate)" >&2
  exit 2
fi
[ -d "$dir" ] || { echo "$0: $dir is not a directory" >&2; exit 2; }
dir=$(cd "$dir" && pwd)
if [ -z "${KESTAL:-}" ]; then
  if [ -x "$here/../../build/kestal" ]; then KESTAL=$(cd "$here/../../build" && pwd)/kestal; else KESTAL=kestal; fi
fi
export KESTAL
logs=$dir/bootstrap/logs
mkdir -p "$logs"
# sbatch reads % in --output as a pattern: a literal one is %%.
out=${logs//%/%%}

array=$(sbatch --parsable --array="1-$replicates$throttle" --output="$out/replicate-%a.out" \
  "${sbatch_opts[@]}" "$here/bootstrap.sbatch" "$dir" "$seed" "${boot_opts[@]}")
array=${array%%;*}
merge=$(sbatch --parsable --job-name=kestal-bootstrap-merge --dependency="afterok:$array" \
  --kill-on-invalid-dep=yes --output="$out/merge.out" "${sbatch_opts[@]}" "$here/merge.sbatch" "$dir" \
  "$replicates" "${merge_opts[@]}")
merge=${merge%%;*}
echo "replicates: job $array (array 1-$replicates$throttle)"
echo "merge: job $merge"
[ "$wait_for_it" -eq 1 ] || exit 0

# The state of every task of the array, one "INDEX STATE" line each (INDEX
# may be a range, e.g. 3-4, for tasks cancelled before they started): from
# the accounting when the cluster keeps one, else from the controller (which
# keeps ended jobs for MinJobAge).
task_states() {
  local s
  s=$(sacct -n -X -P -j "$1" -o JobID,State 2>/dev/null |
    awk -F'|' 'NF >= 2 && $1 ~ /_/ { i = $1; sub(/^[^_]*_/, "", i); gsub(/[][]/, "", i); split($2, w, " "); print i, w[1] }' ||
    true)
  if [ -z "$s" ]; then
    s=$(scontrol -o show job "$1" 2>/dev/null |
      sed -n 's/.* ArrayTaskId=\([0-9,%-]*\) .* JobState=\([A-Z_]*\) .*/\1 \2/p' || true)
  fi
  echo "$s"
}
job_state() {
  local s
  s=$(sacct -n -X -P -j "$1" -o State 2>/dev/null | awk 'NF { print $1; exit }' || true)
  [ -n "$s" ] || s=$(scontrol -o show job "$1" 2>/dev/null | sed -n 's/.* JobState=\([A-Z_]*\) .*/\1/p' || true)
  echo "${s:-UNKNOWN}"
}
while squeue -h -j "$array,$merge" -o %i 2>/dev/null | grep -q .; do sleep 1; done
tasks=$(task_states "$array")
merge_state=$(job_state "$merge")
completed=$(echo "$tasks" | awk '$2 == "COMPLETED" { n++ } END { print n + 0 }')
# The tasks that did not complete, by state: "2 4 (FAILED), 3 (CANCELLED)".
not_done=$(echo "$tasks" | awk 'NF == 2 && $2 != "COMPLETED" { by[$2] = by[$2] (by[$2] == "" ? "" : " ") $1 }
  END { for (s in by) printf "%s%s (%s)", (n++ ? ", " : ""), by[s], s }')
if [ "$completed" -ne "$replicates" ] || [ "$merge_state" != COMPLETED ]; then
  echo "$0: the bootstrap failed: $completed of $replicates tasks completed${not_done:+; tasks $not_done}; merge: $merge_state; logs in $logs" >&2
  exit 1
fi
echo "merged: $dir/bootstrap.csv"
