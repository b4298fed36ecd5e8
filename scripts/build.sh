#!/usr/bin/env bash
# Configures and builds the Release tree in build/ (or the directory given), with the CMake
# options that follow. The tree's compile database (compile_commands.json) is what
# scripts/tidy.sh lints.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
shift || true
# Options given are applied to an existing tree too.
if [ ! -f "$BUILD_DIR/build.ninja" ] || [ $# -gt 0 ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON "$@" >/dev/null
fi
cmake --build "$BUILD_DIR" --parallel "$(nproc)"
