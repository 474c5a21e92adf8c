#!/usr/bin/env bash
# One replicate of `kestal bootstrap` per task of a Slurm job array:
#
#   sbatch --array=1-R [--cpus-per-task=N] scripts/slurm/bootstrap.sbatch DIR SEED [--passes P] [--start fitted]
#
# DIR is the finished run, on a file system every node sees; task K writes
# DIR/bootstrap/replicate-K (under a temporary name, renamed at its end, so a
# task that is killed leaves nothing the merge would take). Merge once every
# task has ended: kestal bootstrap DIR --merge --replicates R
# (scripts/slurm/submit-bootstrap.sh submits both). The program: $KESTAL, else
# `kestal` on the PATH.
#SBATCH --job-name=kestal-bootstrap
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
set -euo pipefail
if [ $# -lt 2 ] || [ -z "${SLURM_ARRAY_TASK_ID:-}" ]; then
  echo "usage: sbatch --array=1-R bootstrap.sbatch DIR SEED [kestal bootstrap options]" >&2
  exit 2
fi
dir=$1 seed=$2
shift 2
exec "${KESTAL:-kestal}" bootstrap "$dir" --replicate "$SLURM_ARRAY_TASK_ID" --seed "$seed" \
  --threads "${SLURM_CPUS_PER_TASK:-1}" --quiet "$@"
