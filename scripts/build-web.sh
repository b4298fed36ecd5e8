#!/usr/bin/env bash
# Builds the web page into build-web/site/: index.html, its scripts, the module
# (fieldlines.js with fieldlines.wasm, built with WebAssembly SIMD, and fieldlines-scalar.js
# with fieldlines-scalar.wasm for browsers without it) and the presets of scenes/. Any static
# web server serves the folder, e.g. `python3 -m http.server -d build-web/site 8000`.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
# Debian's emscripten finds its node modules (acorn) there; a newer Node.js does not look.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))

for variant in simd scalar; do
  tree=build-web/$variant
  simd=$([ "$variant" = simd ] && echo ON || echo OFF)
  if [ ! -f "$tree/build.ninja" ]; then
    emcmake cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DFIELDLINES_WEB_SIMD="$simd" >/dev/null
  fi
  cmake --build "$tree" --parallel "$jobs" --target fieldlines_web
done

site=build-web/site
rm -rf "$site"
mkdir -p "$site/scenes"
cp build-web/simd/bin/fieldlines.js build-web/simd/bin/fieldlines.wasm "$site/"
cp build-web/scalar/bin/fieldlines-scalar.js build-web/scalar/bin/fieldlines-scalar.wasm "$site/"
cp web/index.html web/style.css web/*.js "$site/"
# The page reads no charge files: the scenes that name one stay with the desktop.
for scene in scenes/*.toml; do
  grep -q '^\[\[charge_file\]\]' "$scene" || cp "$scene" "$site/scenes/"
done
(cd "$site/scenes" && ls *.toml) > "$site/scenes/index.txt"
echo "built $site"
