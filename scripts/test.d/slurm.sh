#!/usr/bin/env bash
# The bootstrap as a Slurm job array against the same bootstrap run here: a
# one-node cluster on this machine (scripts/slurm/local-cluster.sh), a small
# simulated run, scripts/slurm/submit-bootstrap.sh --wait, the merged files
# compared byte for byte with `kestal bootstrap --replicates` on a copy (the
# run's directory named with a quote and a blank, `o'brien run`, which every
# job must receive as it is); a submission whose tasks fail must end
# non-zero; a task signalled while it runs fails, and --wait names it and a
# cancelled one by index. The cluster is stopped on every way out. Skips (and
# says so) without root, slurm-wlm or munge.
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

run="$work/o'brien run"
"$simulate" --seed 11 --congresses 2 --legislators 24 --rollcalls 24 --dims 2 --passes 1 --out "$run" >/dev/null
"$kestal" run "$run" --quiet --threads 2 >/dev/null
cp -r "$run" "$work/local"
cp -r "$run" "$work/signalled"
"$kestal" bootstrap "$work/local" --replicates 4 --seed 9 --threads 4 --quiet

state=$("$root/scripts/slurm/local-cluster.sh" start "$work/cluster")
export SLURM_CONF=$state/slurm.conf KESTAL=$kestal
"$root/scripts/slurm/submit-bootstrap.sh" "$run" 4%2 9 --wait
for f in bootstrap.csv bootstrap_paths.csv bootstrap_rollcalls.csv bootstrap_weights.csv; do
  cmp "$work/local/$f" "$run/$f" || { echo "slurm test: $f differs from the local run" >&2; exit 1; }
done
echo "slurm: the merged files of the job array are those of the local run (in a directory named o'brien run)"

# Replicates estimated to a verdict: --converge and --accelerate reach every
# task, and the verdicts merged are those of the local run.
cp -r "$work/local" "$work/local-converged"
cp -r "$work/local" "$work/converged"
"$kestal" bootstrap "$work/local-converged" --replicates 3 --seed 9 --threads 3 --quiet --converge 0.3 --accelerate
"$root/scripts/slurm/submit-bootstrap.sh" "$work/converged" 3 9 --converge 0.3 --accelerate --wait >/dev/null
for f in bootstrap.csv bootstrap_weights.csv bootstrap_convergence.csv; do
  cmp "$work/local-converged/$f" "$work/converged/$f" ||
    { echo "slurm test: $f of replicates run to a verdict differs from the local run" >&2; exit 1; }
done
grep -q '^accelerate,scale,weights$' "$work/converged/bootstrap/replicate-1/replicate.txt" ||
  { echo "slurm test: --accelerate did not reach the tasks" >&2; exit 1; }
if "$root/scripts/slurm/submit-bootstrap.sh" "$work/converged" 3 --converge=0 >/dev/null 2>&1; then
  echo "slurm test: --converge=0 was submitted" >&2
  exit 1
fi
echo "slurm: --converge and --accelerate reach the tasks; their verdicts merge as the local run's"

# Three tasks held at their first pass (the program's test pause on a named
# pipe, passed to the jobs in the environment); task 2 gets SIGTERM as a time
# limit sends it, task 3 is cancelled, then the pipe lets them go on. Task 2
# must fail (exit 143, no replicate kept), the merge must not run, and
# --wait must name both tasks.
fifo=$work/pause.fifo
mkfifo "$fifo"
KESTAL_TEST_PAUSE="pass-1:$fifo" "$root/scripts/slurm/submit-bootstrap.sh" "$work/signalled" 3 9 --wait \
  >"$work/signalled.out" 2>"$work/signalled.err" &
submit=$!
array=""
for _ in $(seq 1 300); do
  array=$(sed -n 's/^replicates: job \([0-9]*\).*/\1/p' "$work/signalled.out")
  [ -n "$array" ] && [ "$(squeue -h -j "$array" -t R -o %i 2>/dev/null | wc -l)" -eq 3 ] && break
  sleep 0.1
done
[ -n "$array" ] || { echo "slurm test: the held submission printed no job id" >&2; exit 1; }
sleep 1  # the three reach their pause
scancel --signal=TERM --batch "${array}_2"
scancel "${array}_3"
sleep 1
while squeue -h -j "$array" -o %i 2>/dev/null | grep -q .; do
  timeout 1 sh -c ': >"$1"' _ "$fifo" 2>/dev/null || true
done
if wait "$submit"; then
  echo "slurm test: a submission with a signalled task ended with status 0" >&2
  exit 1
fi
for want in "1 of 3 tasks completed" "2 (FAILED)" "3 (CANCELLED)" "merge: CANCELLED"; do
  grep -qF "$want" "$work/signalled.err" || {
    echo "slurm test: --wait did not say '$want':" >&2
    cat "$work/signalled.err" >&2
    exit 1
  }
done
[ -d "$work/signalled/bootstrap/replicate-1" ] && [ ! -e "$work/signalled/bootstrap/replicate-2" ] &&
  [ ! -e "$work/signalled/bootstrap.csv" ] || {
  echo "slurm test: a signalled task kept its replicate, or the merge ran" >&2
  exit 1
}
echo "slurm: a signalled task fails, the merge does not run, and --wait names the failed and cancelled tasks:"
sed 's/^/  /' "$work/signalled.err"

# Every task fails (not a run): the merge is cancelled and --wait says so.
mkdir "$work/empty"
if "$root/scripts/slurm/submit-bootstrap.sh" "$work/empty" 2 --wait >/dev/null 2>&1; then
  echo "slurm test: a submission whose tasks failed ended with status 0" >&2
  exit 1
fi
echo "slurm: failed tasks make --wait end non-zero"
