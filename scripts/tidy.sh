#!/usr/bin/env bash
# Runs clang-tidy 14, with the checks of .clang-tidy, over the product code in the compile
# database of a build tree (build/ unless another is given), in parallel; any finding is an
# error. The tree must be configured with -DCMAKE_EXPORT_COMPILE_COMMANDS=ON (scripts/build.sh
# does so). Linted: the sources of the product folders and the headers they include from
# those folders; not tests/, benchmarks/, fuzz/, nor what the build generates (the Wayland
# protocol code, the programs' mains, Qt's autogen output if there is any). The page's C++ is
# not in the desktop database: its files are linted with the flags of a desktop library,
# except web/main.cpp, which includes Emscripten's header (the scalar and WebAssembly SIMD
# paths of canvas_pixels.cpp are not seen either, only its portable one).
# TIDY_JOBS sets the number of parallel runs (default: the processors).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build_dir=${1:-build}
database=$build_dir/compile_commands.json
if [ ! -f "$database" ]; then
  echo "tidy.sh: $database is missing; configure $build_dir with" \
    "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON" >&2
  exit 1
fi
folders=(base scene geometry raster program_table formats flight request viewer programs
  platform fieldview web tools)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The product's part of the database, with the page's files added, into $work; the files
# (largest first, so that the long runs start early) into $work/files; the header filter
# into $work/header_filter.
python3 - "$root" "$database" "$work" "${folders[@]}" <<'EOF'
import json, os, re, shlex, sys

root, database, work, folders = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]

def product(path):
    rel = os.path.relpath(os.path.normpath(path), root)
    return rel.split(os.sep)[0] in folders and "_autogen" not in rel

entries = []
for e in json.load(open(database)):
    path = e["file"] if os.path.isabs(e["file"]) else os.path.join(e["directory"], e["file"])
    if product(path) and path.endswith(".cpp"):
        entries.append(dict(e, file=os.path.normpath(path)))
if not entries:
    sys.exit("tidy.sh: no product sources in " + database)

# The page's sources with the flags of a desktop library that the page links (request/).
known = {e["file"] for e in entries}
model = next((e for e in entries if "/request/" in e["file"]), entries[0])
args = model.get("arguments") or shlex.split(model["command"])
web = os.path.join(root, "web")
for name in sorted(os.listdir(web)):
    path = os.path.join(web, name)
    if not name.endswith(".cpp") or name == "main.cpp" or path in known:
        continue
    page = list(args)
    page[page.index("-c") + 1] = path
    if "-o" in page:
        page[page.index("-o") + 1] = os.devnull
    entries.append({"directory": model["directory"], "file": path, "arguments": page})

json.dump(entries, open(os.path.join(work, "compile_commands.json"), "w"), indent=1)
files = sorted({e["file"] for e in entries}, key=lambda f: -os.path.getsize(f))
open(os.path.join(work, "files"), "w").write("".join(f + "\n" for f in files))
open(os.path.join(work, "header_filter"), "w").write(
    "^" + re.escape(root + os.sep) + "(" + "|".join(folders) + ")/")
EOF

count=$(wc -l <"$work/files")
# One file: its findings printed in one piece, without the lines that count the warnings
# clang-tidy did not show (other checks, headers outside the filter).
lint_one() {
  local out status=0
  out=$(clang-tidy-14 -p "$TIDY_WORK" --quiet --warnings-as-errors='*' \
    --header-filter="$TIDY_HEADER_FILTER" "$1" 2>&1) || status=$?
  out=$(grep -Ev '^[0-9]+ warnings? generated\.$' <<<"$out" || true)
  [ -z "$out" ] || printf '%s\n' "$out"
  return "$status"
}
export -f lint_one
export TIDY_WORK=$work
TIDY_HEADER_FILTER=$(cat "$work/header_filter")
export TIDY_HEADER_FILTER
start=$SECONDS
# shellcheck disable=SC2016  # $1 is the file, expanded by the bash that xargs starts
if ! xargs -d '\n' -P "${TIDY_JOBS:-$(nproc)}" -n 1 bash -c 'lint_one "$1"' lint_one \
  <"$work/files"; then
  echo "tidy.sh: findings in $build_dir's product sources (see above)" >&2
  exit 1
fi
echo "tidy.sh: $count files clean in $((SECONDS - start)) s"
