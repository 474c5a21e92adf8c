#!/usr/bin/env bash
# Submits `kestal bootstrap` to Slurm: a job array of R replicates and a merge
# job that runs when every task has succeeded (--dependency=afterok; it is
# cancelled when one failed).
#
#   scripts/slurm/submit-bootstrap.sh DIR R[%M] [SEED] [--wait] [--passes P] [--start fitted]
#                                     [--interval KIND,...] [--parties] [sbatch options...]
#
# R%M runs at most M tasks at once (the array's throttle). --passes and
# --start go to each replicate, --interval and --parties to the merge
# (checked before anything is submitted); every other option goes to both sbatch calls
# (e.g. --partition=..., --cpus-per-task=4, --time=...). Prints the two job
# ids. With --wait it returns when the merge has ended: 0 when it and every
# task completed, 1 otherwise. The task logs are DIR/bootstrap/logs/. The
# program: $KESTAL, else the build beside this script, else `kestal` on the
# PATH.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

usage() {
  echo "usage: $0 DIR R[%M] [SEED] [--wait] [--passes P] [--start fitted] [--interval KIND,...] [--parties] [sbatch options...]" >&2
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
merge_opts=""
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
  merge_opts+=" --interval $1"
}
while [ $# -gt 0 ]; do
  case "$1" in
    --wait) wait_for_it=1 ;;
    --passes|--start) [ $# -ge 2 ] || usage; boot_opts+=("$1" "$2"); shift ;;
    --passes=*|--start=*) boot_opts+=("$1") ;;
    --interval) [ $# -ge 2 ] || usage; check_kinds "$2"; shift ;;
    --interval=*) check_kinds "${1#--interval=}" ;;
    --parties) merge_opts+=" --parties" ;;
    *) sbatch_opts+=("$1") ;;
  esac
  shift
done
[ -d "$dir" ] || { echo "$0: $dir is not a directory" >&2; exit 2; }
dir=$(cd "$dir" && pwd)
if [ -z "${KESTAL:-}" ]; then
  if [ -x "$here/../../build/kestal" ]; then KESTAL=$(cd "$here/../../build" && pwd)/kestal; else KESTAL=kestal; fi
fi
export KESTAL
logs=$dir/bootstrap/logs
mkdir -p "$logs"

array=$(sbatch --parsable --array="1-$replicates$throttle" --output="$logs/replicate-%a.out" \
  "${sbatch_opts[@]}" "$here/bootstrap.sbatch" "$dir" "$seed" "${boot_opts[@]}")
array=${array%%;*}
merge=$(sbatch --parsable --job-name=kestal-bootstrap-merge --dependency="afterok:$array" \
  --kill-on-invalid-dep=yes --output="$logs/merge.out" "${sbatch_opts[@]}" \
  --wrap "exec '$KESTAL' bootstrap '$dir' --merge --replicates $replicates$merge_opts --quiet")
merge=${merge%%;*}
echo "replicates: job $array (array 1-$replicates$throttle)"
echo "merge: job $merge"
[ "$wait_for_it" -eq 1 ] || exit 0

# The states of a job's tasks: from the accounting when the cluster keeps
# one, else from the controller (which keeps ended jobs for MinJobAge).
states() {
  local s
  s=$(sacct -n -X -P -j "$1" -o State 2>/dev/null | awk 'NF' || true)
  if [ -z "$s" ]; then
    s=$(scontrol -o show job "$1" 2>/dev/null | sed -n 's/.*JobState=\([A-Z_]*\).*/\1/p' || true)
  fi
  echo "$s"
}
while squeue -h -j "$array,$merge" -o %i 2>/dev/null | grep -q .; do sleep 1; done
failed=0
for job in "$array" "$merge"; do
  s=$(states "$job")
  if [ -z "$s" ] || echo "$s" | grep -qv '^COMPLETED'; then failed=1; fi
done
if [ "$failed" -ne 0 ]; then
  echo "$0: the bootstrap failed (replicates: $(states "$array" | sort | uniq -c | xargs); merge: $(states "$merge" | xargs)); logs in $logs" >&2
  exit 1
fi
echo "merged: $dir/bootstrap.csv"
