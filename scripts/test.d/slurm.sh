#!/usr/bin/env bash
# The bootstrap as a Slurm job array against the same bootstrap run here: a
# one-node cluster on this machine (scripts/slurm/local-cluster.sh), a small
# simulated run, scripts/slurm/submit-bootstrap.sh --wait, the merged files
# compared byte for byte with `kestal bootstrap --replicates` on a copy; and
# a submission whose tasks fail must end non-zero. The cluster is stopped on
# every way out. Skips (and says so) without root, slurm-wlm or munge.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
echo "== bootstrap on a one-node Slurm cluster"
for prog in munged slurmctld slurmd sbatch squeue scontrol sinfo; do
  if ! command -v "$prog" >/dev/null 2>&1; then
    echo "skipped: the Slurm job-array test ($prog is not installed)"
    exit 0
  fi
done
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: the Slurm job-array test (the one-node cluster needs root)"
  exit 0
fi
kestal=$root/build/kestal simulate=$root/build/kestal-simulate
[ -x "$kestal" ] && [ -x "$simulate" ] || { echo "slurm test: build/kestal is not built" >&2; exit 1; }

work=$(mktemp -d /tmp/kestal-slurm-test-XXXXXX)
state=""
cleanup() {
  [ -n "$state" ] && "$root/scripts/slurm/local-cluster.sh" stop "$state" || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

"$simulate" --seed 11 --congresses 2 --legislators 24 --rollcalls 24 --dims 2 --passes 1 --out "$work/run" >/dev/null
"$kestal" run "$work/run" --quiet --threads 2 >/dev/null
cp -r "$work/run" "$work/local"
"$kestal" bootstrap "$work/local" --replicates 4 --seed 9 --threads 4 --quiet

state=$("$root/scripts/slurm/local-cluster.sh" start "$work/cluster")
export SLURM_CONF=$state/slurm.conf KESTAL=$kestal
"$root/scripts/slurm/submit-bootstrap.sh" "$work/run" 4%2 9 --wait
for f in bootstrap.csv bootstrap_paths.csv bootstrap_rollcalls.csv bootstrap_weights.csv; do
  cmp "$work/local/$f" "$work/run/$f" || { echo "slurm test: $f differs from the local run" >&2; exit 1; }
done
echo "slurm: the merged files of the job array are those of the local run"

# Every task fails (not a run): the merge is cancelled and --wait says so.
mkdir "$work/empty"
if "$root/scripts/slurm/submit-bootstrap.sh" "$work/empty" 2 --wait >/dev/null 2>&1; then
  echo "slurm test: a submission whose tasks failed ended with status 0" >&2
  exit 1
fi
echo "slurm: failed tasks make --wait end non-zero"
