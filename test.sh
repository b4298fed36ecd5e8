#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the Release tree in build/
# (unit, Qt-backend and end-to-end tests) and the sanitizer tree in build-asan/
# (unit tests under AddressSanitizer and UndefinedBehaviorSanitizer), then bounded runs of
# the fuzz targets in build-fuzz/.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/deps.sh
./scripts/build.sh build
(cd build && ctest --output-on-failure --parallel "$(nproc)" --timeout 900)

./scripts/build.sh build-asan -DFIELDLINES_SANITIZE=ON -DFIELDLINES_WITH_QT=OFF
(cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
   UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
   ctest --output-on-failure --parallel "$(nproc)" --timeout 900 -LE slow)

# Bounded runs of every fuzz target: clang with libFuzzer, ASan and UBSan, in build-fuzz/.
./scripts/fuzz_smoke.sh
