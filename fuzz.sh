#!/usr/bin/env bash
# Runs every libFuzzer target for SECONDS seconds (default 60) and prints how many inputs
# each one survived. Builds build-fuzz/ first if needed. New interesting inputs collect in
# build-fuzz/corpus/<target>/ (merge the useful ones into fuzz/corpus/ by hand); a failing
# input is saved under build-fuzz/artifacts/.
#   ./fuzz.sh [SECONDS]
# FUZZ_JOBS limits the build's parallelism (default: every processor).
set -euo pipefail
cd "$(dirname "$0")"
SECONDS_PER_TARGET=${1:-60}
BUILD_DIR=build-fuzz
JOBS=${FUZZ_JOBS:-$(nproc)}

./scripts/deps.sh
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  CC=clang-14 CXX=clang++-14 cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DFIELDLINES_FUZZ=ON -DFIELDLINES_WITH_QT=OFF >/dev/null
fi
cmake --build "$BUILD_DIR" --target fuzz_targets --parallel "$JOBS"

TARGETS=$(cd fuzz && ls fuzz_*.cpp | sed 's/\.cpp$//')
mkdir -p "$BUILD_DIR/artifacts" "$BUILD_DIR/logs"
status=0
summary=()
for t in $TARGETS; do
  mkdir -p "$BUILD_DIR/corpus/$t"
  log="$BUILD_DIR/logs/$t.log"
  corpus=()
  if [ -d "fuzz/corpus/$t" ]; then corpus=("fuzz/corpus/$t"); fi
  # The whole-viewer target is slow per input; let its inputs grow long at once.
  extra=()
  if [ "$t" = fuzz_viewer ]; then extra=(-len_control=0 -max_len=512); fi
  echo "fuzz: $t for ${SECONDS_PER_TARGET}s"
  if "$BUILD_DIR/bin/$t" -max_total_time="$SECONDS_PER_TARGET" -print_final_stats=1 "${extra[@]}" \
       -artifact_prefix="$BUILD_DIR/artifacts/$t-" \
       "$BUILD_DIR/corpus/$t" "${corpus[@]}" >"$log" 2>&1; then
    runs=$(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -Eo '[0-9]+$' || echo "?")
    summary+=("$t: $runs executions, no failure")
  else
    tail -n 60 "$log"
    summary+=("$t: FAILED, see $log and $BUILD_DIR/artifacts/")
    status=1
  fi
done
printf '%s\n' "${summary[@]}"
exit $status
