#!/bin/bash
# One generation of a zorvel-sim tune run as a Slurm job array: array task K of N plays share K/N of
# the next generation's games and writes their results to eval-K.jsonl.gz in the folder it was
# submitted from. TUNE holds tune's settings and --out; RESUME is --resume once that checkpoint
# exists. Once the array is done, `zorvel-sim tune $TUNE $RESUME --from eval-*.jsonl.gz` closes the
# generation (the README's "Weights as data" shows the loop over generations).
#SBATCH --job-name=tune-shards
#SBATCH --array=1-64
#SBATCH --cpus-per-task=4
#SBATCH --output=tune-shard-%a.log
set -euo pipefail
# Word splitting of TUNE and RESUME is meant: they are option lists.
# shellcheck disable=SC2086
zorvel-sim tune $TUNE ${RESUME:-} --threads "$SLURM_CPUS_PER_TASK" \
  --shard "$SLURM_ARRAY_TASK_ID/$SLURM_ARRAY_TASK_COUNT" --evaluations "eval-$SLURM_ARRAY_TASK_ID.jsonl.gz"
