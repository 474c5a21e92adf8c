#!/usr/bin/env bash
# The merge of a job array's replicates, run by scripts/slurm/submit-bootstrap.sh
# once every task has succeeded (--dependency=afterok):
#
#   sbatch --dependency=afterok:ARRAY scripts/slurm/merge.sbatch DIR R
#
# DIR and R arrive as arguments, never through a shell command line, so a
# directory of any name (a quote, a blank) reaches the program as it is. The
# program: $KESTAL, else `kestal` on the PATH.
#SBATCH --job-name=kestal-bootstrap-merge
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: sbatch merge.sbatch DIR R [MERGE OPTIONS]" >&2
  exit 2
fi
dir=$1 replicates=$2
shift 2
exec "${KESTAL:-kestal}" bootstrap "$dir" --merge --replicates "$replicates" "$@" --quiet
