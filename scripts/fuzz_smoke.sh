#!/usr/bin/env bash
# Builds the libFuzzer targets in build-fuzz/ (clang 14, address and undefined-behaviour
# sanitizers) and runs each one for a bounded number of inputs: the checked-in corpus
# first, then fresh mutations. A crash, a leak or a sanitizer report fails the script.
#   scripts/fuzz_smoke.sh [RUNS]      RUNS mutated inputs per target (default 10000; the
#                                     whole-viewer target, which starts a viewer per input,
#                                     runs a twentieth of them)
# An input that runs longer than 60 s counts as a hang and fails the script too.
# FUZZ_JOBS limits the build's parallelism (default: every processor).
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=${1:-10000}
BUILD_DIR=build-fuzz
JOBS=${FUZZ_JOBS:-$(nproc)}

if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  CC=clang-14 CXX=clang++-14 cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DFIELDLINES_FUZZ=ON -DFIELDLINES_WITH_QT=OFF >/dev/null
fi
cmake --build "$BUILD_DIR" --target fuzz_targets --parallel "$JOBS"

TARGETS=$(cd fuzz && ls fuzz_*.cpp | sed 's/\.cpp$//')
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$BUILD_DIR/artifacts"
for t in $TARGETS; do
  mkdir -p "$WORK/$t"
  runs=$RUNS
  if [ "$t" = fuzz_viewer ]; then runs=$(( RUNS / 20 > 0 ? RUNS / 20 : 1 )); fi
  echo "fuzz smoke: $t ($runs runs)"
  # New inputs go to the scratch directory; the checked-in corpus is only read.
  corpus=()
  if [ -d "fuzz/corpus/$t" ]; then corpus=("fuzz/corpus/$t"); fi
  if ! "$BUILD_DIR/bin/$t" -runs="$runs" -seed=1 -timeout=60 -print_final_stats=0 \
        -artifact_prefix="$BUILD_DIR/artifacts/$t-" \
        "$WORK/$t" "${corpus[@]}" >"$WORK/$t.log" 2>&1; then
    tail -n 60 "$WORK/$t.log"
    echo "fuzz smoke: $t FAILED (input saved under $BUILD_DIR/artifacts/)"
    exit 1
  fi
  grep -E '^Done [0-9]+ runs' "$WORK/$t.log" || true
done
echo "fuzz smoke: all targets passed"
