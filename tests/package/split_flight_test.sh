#!/usr/bin/env bash
# A flight rendered in three slices by GNU parallel (--frames FROM:TO, here on this machine:
# --sshlogin :) gives the same frame files, byte for byte, as one run of the whole flight;
# where ffmpeg is there, one ffmpeg step joins the slices' frames into a video of every frame.
# The Slurm job array's script of docs/distributed-flights.md, run task by task here, does
# the same in six slices.
# Usage: split_flight_test.sh FIELDLINES SCENE WORK_DIR SBATCH_SCRIPT
set -euo pipefail
tool=$1 scene=$2 work=$3 sbatch_script=$4
frames=24

fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work/single" "$work/split" "$work/array"
"$tool" render --scene "$scene" --orbit "$frames" --size 96x54 --threads 2 \
  --out "$work/single/frame%05d.png"
parallel --will-cite --sshlogin : --jobs 3 --halt now,fail=1 \
  "$tool" render --scene "$scene" --orbit "$frames" --size 96x54 --threads 2 \
  --frames {} --out "$work/split/frame%05d.png" ::: 0:8 8:16 16:

for task in 0 1 2 3 4 5 6; do  # 4 frames a task: the seventh renders nothing
  SLURM_ARRAY_TASK_ID=$task SLURM_ARRAY_TASK_COUNT=7 SLURM_CPUS_PER_TASK=2 \
    FIELDLINES=$tool SCENE=$scene FRAMES=$frames SIZE=96x54 OUT=$work/array \
    bash "$sbatch_script"
done

single=$(cd "$work/single" && ls)
[ "$(wc -l <<<"$single")" -eq "$frames" ] || fail "one run wrote $(wc -l <<<"$single") frames"
for split in split array; do
  [ "$(cd "$work/$split" && ls)" = "$single" ] || fail "the $split frames' names differ"
  for frame in $single; do
    cmp "$work/single/$frame" "$work/$split/$frame" || fail "$split/$frame differs"
  done
done

if command -v ffmpeg >/dev/null; then
  ffmpeg -nostdin -loglevel error -framerate 24 -i "$work/split/frame%05d.png" \
    -c:v libx264 -pix_fmt yuv420p "$work/flight.mp4"
  count=$(ffprobe -v error -count_frames -select_streams v:0 \
    -show_entries stream=nb_read_frames -of csv=p=0 "$work/flight.mp4")
  [ "$count" -eq "$frames" ] || fail "the video has $count frames"
fi
echo "split flight: $frames frames in three slices, the same bytes as one run"
