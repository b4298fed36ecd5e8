#!/usr/bin/env bash
# Builds the Debian package fieldlines_<version>_<arch>.deb from the Release tree in build/
# (or the directory given): installs what is missing (scripts/deps.sh), builds the tree
# (scripts/build.sh), the web page's site when emscripten is there (scripts/build-web.sh;
# without it the package has no web page), then CPack's DEB generator, and lintian over the
# package. The package lands in the build tree. packaging/README.md tells what it holds.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}

./scripts/deps.sh
./scripts/build.sh "$BUILD_DIR"
if command -v emcmake >/dev/null; then
  ./scripts/build-web.sh
else
  echo "emscripten not found: the package holds no web page" >&2
fi
(cd "$BUILD_DIR" && cpack --config CPackConfig.cmake)
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$BUILD_DIR/CPackConfig.cmake")
deb=$BUILD_DIR/fieldlines_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "no $deb" >&2; exit 1; }
# Errors fail the build; warnings and notes are shown (packaging/README.md says which remain).
lintian --display-info --fail-on error "$deb"
echo "built $deb"
