#!/usr/bin/env bash
# A flight rendered in three slices by GNU parallel (--frames FROM:TO, here on this machine:
# --sshlogin :) gives the same frame files, byte for byte, as one run of the whole flight;
# where ffmpeg is there, one ffmpeg step joins the slices' frames into a video of every frame.
# docs/distributed-flights.md shows the same over hosts and as a Slurm job array.
# Usage: split_flight_test.sh FIELDLINES SCENE WORK_DIR
set -euo pipefail
tool=$1 scene=$2 work=$3
frames=24

fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work/single" "$work/split"
"$tool" render --scene "$scene" --orbit "$frames" --size 96x54 --threads 2 \
  --out "$work/single/frame%05d.png"
parallel --will-cite --sshlogin : --jobs 3 --halt now,fail=1 \
  "$tool" render --scene "$scene" --orbit "$frames" --size 96x54 --threads 2 \
  --frames {} --out "$work/split/frame%05d.png" ::: 0:8 8:16 16:

single=$(cd "$work/single" && ls)
[ "$(wc -l <<<"$single")" -eq "$frames" ] || fail "one run wrote $(wc -l <<<"$single") frames"
[ "$(cd "$work/split" && ls)" = "$single" ] || fail "the slices' frame names differ"
for frame in $single; do
  cmp "$work/single/$frame" "$work/split/$frame" || fail "$frame differs"
done

if command -v ffmpeg >/dev/null; then
  ffmpeg -nostdin -loglevel error -framerate 24 -i "$work/split/frame%05d.png" \
    -c:v libx264 -pix_fmt yuv420p "$work/flight.mp4"
  count=$(ffprobe -v error -count_frames -select_streams v:0 \
    -show_entries stream=nb_read_frames -of csv=p=0 "$work/flight.mp4")
  [ "$count" -eq "$frames" ] || fail "the video has $count frames"
fi
echo "split flight: $frames frames in three slices, the same bytes as one run"
