#!/usr/bin/env bash
# One slice of a long flight per task of a Slurm job array: task i of N renders frames
# [i * ceil(FRAMES / N), (i + 1) * ceil(FRAMES / N)) under their numbers in the whole flight,
# into one folder every node sees. docs/distributed-flights.md shows how to submit it and
# join the frames; tests/package/split_flight_test.sh runs it task by task without Slurm.
#SBATCH --job-name=flight
#SBATCH --array=0-11
#SBATCH --cpus-per-task=8
#SBATCH --output=flight_%A_%a.log
set -euo pipefail

FIELDLINES=${FIELDLINES:-fieldlines}
SCENE=${SCENE:-/usr/share/fieldlines/scenes/quadrupole.toml}
FRAMES=${FRAMES:-3600}          # the flight: an orbit of this many frames
SIZE=${SIZE:-1920x1080}
OUT=${OUT:-frames}              # the shared folder of the frames
task=${SLURM_ARRAY_TASK_ID:?run as a job array (sbatch) or set SLURM_ARRAY_TASK_ID}
tasks=${SLURM_ARRAY_TASK_COUNT:-12}
threads=${SLURM_CPUS_PER_TASK:-$(nproc)}

per=$(( (FRAMES + tasks - 1) / tasks ))
from=$(( task * per ))
to=$(( from + per < FRAMES ? from + per : FRAMES ))
if [ "$from" -ge "$FRAMES" ]; then exit 0; fi  # more tasks than slices
mkdir -p "$OUT"
"$FIELDLINES" render --scene "$SCENE" --orbit "$FRAMES" --size "$SIZE" --threads "$threads" \
  --frames "$from:$to" --out "$OUT/frame%05d.png"
