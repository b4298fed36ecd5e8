#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the Release tree in build/, built
# with warnings as errors and linted by clang-tidy (scripts/tidy.sh), with its unit,
# Qt-backend, X11 and end-to-end tests and its Debian package's (label package, where
# dpkg-deb is there: tests/package/); the sanitizer tree in build-asan/ (unit and X11 tests
# under AddressSanitizer and UndefinedBehaviorSanitizer), the Qt backend's tests under the
# same sanitizers in build-asan-qt/, then bounded runs of the fuzz targets in build-fuzz/.
# The sources must be in the layout of .clang-format (clang-format 14, the version the
# layout was made with).
set -euo pipefail
cd "$(dirname "$0")"

./scripts/deps.sh
# The sources stay in the layout of .clang-format.
find . \( -path './build*' -o -path ./.git \) -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0 |
  xargs -0 clang-format-14 --dry-run --Werror
# Includes run one way between the folders (base, scene, geometry, raster, ... up to the
# front ends).
python3 scripts/check_layers.py
./scripts/build.sh build -DFIELDLINES_WERROR=ON
# clang-tidy with the checks of .clang-tidy over the product code in build/'s compile
# database: any finding fails.
./scripts/tidy.sh build
# The web page's site, which the web tests (label web) open in headless chromium.
./scripts/build-web.sh
(cd build && ctest --output-on-failure --parallel "$(nproc)" --timeout 900)

./scripts/build.sh build-asan -DFIELDLINES_SANITIZE=ON -DFIELDLINES_WITH_QT=OFF
(cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
   UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
   ctest --output-on-failure --parallel "$(nproc)" --timeout 900 -LE slow)

# The Qt backend's tests (label qt, on Qt's offscreen platform and on Xvfb) under the same
# sanitizers: only those test programs are built. Qt and the X libraries are not
# instrumented; the blocks they keep for the life of the process are suppressed in
# tests/sanitizer/lsan.supp (library frames only).
if [ ! -f build-asan-qt/build.ninja ]; then
  cmake -S . -B build-asan-qt -G Ninja -DCMAKE_BUILD_TYPE=Release -DFIELDLINES_SANITIZE=ON
fi
cmake --build build-asan-qt --parallel "$(nproc)" --target qt_toolkit_test qt_xcb_test qt_storm_test
suppressions="$PWD/tests/sanitizer/lsan.supp"
(cd build-asan-qt && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
   LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=0" \
   UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
   ctest --output-on-failure --parallel "$(nproc)" --timeout 900 -L qt)

# Bounded runs of every fuzz target: clang with libFuzzer, ASan and UBSan, in build-fuzz/.
./scripts/fuzz_smoke.sh
