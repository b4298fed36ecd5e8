#!/usr/bin/env bash
# The package of this build tree: CPack makes fieldlines_<version>_<arch>.deb in a folder of
# the test's own, dpkg -x unpacks it into a root, and the programs run from that root find
# their presets there. Usage: package_test.sh BUILD_DIR WORK_DIR VERSION PROGRAMS WEB_SITE
# (PROGRAMS: the seven viewers' names, ;-separated; WEB_SITE: what scripts/build-web.sh
# made, which the package holds when it is there).
set -euo pipefail
build=$1 work=$2 version=$3 web_site=$5
IFS=';' read -r -a viewers <<<"$4"

fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
arch=$(dpkg --print-architecture)
deb=$work/out/fieldlines_${version}_${arch}.deb
[ -f "$deb" ] || fail "no $deb: $(ls "$work/out")"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the control file's version"

# The Depends are the libraries the programs link, none of the tests' or benchmarks'.
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libpng16-16 libcairo2 libc6; do
  grep -q "$library" <<<"$depends" || fail "Depends lacks $library: $depends"
done
if grep -Eq "gtest|gmock|benchmark|cli11|-dev" <<<"$depends"; then fail "Depends: $depends"; fi

root=$work/root
dpkg-deb -x "$deb" "$root"
usr=$root/usr
for program in fieldlines fieldview "${viewers[@]}"; do
  [ -x "$usr/bin/$program" ] || fail "no usr/bin/$program"
  [ -e "$usr/share/man/man1/$program.1.gz" ] || fail "no manual page for $program"
done
for program in fieldview "${viewers[@]}"; do
  [ -f "$usr/share/applications/$program.desktop" ] || fail "no desktop entry for $program"
done
[ "${#viewers[@]}" -eq 7 ] || fail "seven viewers: ${viewers[*]}"
for file in share/man/man5/fieldlines-scene.5.gz share/doc/fieldlines/copyright \
  share/doc/fieldlines/changelog.gz share/doc/fieldlines/README.md \
  share/fieldlines/scenes/dipole.toml share/icons/hicolor/scalable/apps/fieldlines.svg \
  share/metainfo/org.fieldlines.fieldview.metainfo.xml; do
  [ -f "$usr/$file" ] || fail "no usr/$file"
done
for size in 16 22 24 32 48 64 128 256; do
  icon=$usr/share/icons/hicolor/${size}x${size}/apps/fieldlines.png
  # A PNG of that size: its IHDR holds the width and height as 32-bit big-endian numbers.
  [ "$(od -An -tx1 -j16 -N8 "$icon" | tr -d ' \n')" = "$(printf '%08x%08x' "$size" "$size")" ] ||
    fail "$icon is not ${size}x${size}"
done
if [ -f "$web_site/index.html" ]; then
  for file in index.html fieldlines.js fieldlines.wasm scenes/index.txt; do
    [ -f "$usr/share/fieldlines/web/$file" ] || fail "no usr/share/fieldlines/web/$file"
  done
fi

# The installed programs: the version of project(), a render of an installed preset.
[ "$("$usr/bin/fieldlines" --version)" = "fieldlines $version" ] || fail "fieldlines --version"
[ "$("$usr/bin/fieldview" --version)" = "fieldview $version" ] || fail "fieldview --version"
"$usr/bin/fieldlines" render --scene "$usr/share/fieldlines/scenes/dipole.toml" \
  --size 160x90 --threads 2 --out "$work/dipole.png"
[ "$(od -An -tx1 -N8 "$work/dipole.png" | tr -d ' \n')" = 89504e470d0a1a0a ] ||
  fail "the render is no PNG"
# ... the same picture as the build tree's program draws.
"$build/bin/fieldlines" render --scene "$usr/share/fieldlines/scenes/dipole.toml" \
  --size 160x90 --threads 2 --out "$work/dipole-build.png"
cmp "$work/dipole.png" "$work/dipole-build.png" || fail "the installed render differs"

# The desktop files and the metadata as their tools check them.
desktop-file-validate "$usr"/share/applications/*.desktop
appstreamcli validate --no-net "$usr/share/metainfo/org.fieldlines.fieldview.metainfo.xml"
if command -v lintian >/dev/null; then
  lintian --fail-on error "$deb"
fi
echo "package: $deb ($(stat -c %s "$deb") bytes)"
