#!/usr/bin/env python3
"""Checks that includes run one way between the project's folders.

Each folder may include the folders listed for it below and nothing else of the project.
scripts/layering-known.txt lists the includes that run the wrong way today, one
"FILE: INCLUDED" a line; an include that runs the wrong way and is not listed fails the
check, and so does a listed one that is gone (take it off the list). Exit status 0 when the
tree keeps its layers, 1 otherwise, with one line for each fault.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
KNOWN = ROOT / "scripts" / "layering-known.txt"

LOWER = ["base", "scene", "geometry", "raster", "program_table", "formats", "flight", "request"]
ALLOWED = {
    "base": {"base"},
    "scene": {"base", "scene"},
    "geometry": {"base", "scene", "geometry"},
    "raster": {"base", "scene", "geometry", "raster"},
    "program_table": {"base", "scene", "geometry", "raster", "program_table"},
    "formats": {"base", "scene", "geometry", "raster", "formats"},
    "flight": {"base", "scene", "geometry", "raster", "flight"},
    "request": set(LOWER),
    "platform": {"base", "raster", "platform"},
    "viewer": set(LOWER) | {"platform", "viewer"},
    "programs": set(LOWER) | {"platform", "viewer", "programs"},
    "explorer": set(LOWER) | {"explorer"},
    "fieldview": set(LOWER) | {"platform", "explorer", "fieldview"},
    "web": set(LOWER) | {"explorer", "web"},
    "tools": set(LOWER) | {"tools"},
    # The test-and-bench support, below the tests, the benchmarks and the fuzz targets.
    "testing": set(LOWER) | {"platform", "viewer", "testing"},
    "benchmarks": set(LOWER) | {"platform", "viewer", "explorer", "testing", "benchmarks"},
    "fuzz": set(LOWER) | {"platform", "viewer", "explorer", "tools", "testing", "fuzz"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/[^"]+"', re.MULTILINE)


def wrong_way():
    found = set()
    for folder, allowed in ALLOWED.items():
        for path in sorted((ROOT / folder).rglob("*")):
            if path.suffix not in (".h", ".cpp", ".in") or not path.is_file():
                continue
            text = path.read_text(encoding="utf-8", errors="replace")
            for match in INCLUDE.finditer(text):
                top = match.group(1)
                if (ROOT / top).is_dir() and top not in allowed:
                    line = text[match.start():match.end()].strip()
                    found.add(f"{path.relative_to(ROOT)}: {line.split(chr(34))[1]}")
    return found


def main():
    known = set()
    if KNOWN.exists():
        for line in KNOWN.read_text(encoding="utf-8").splitlines():
            line = line.strip()
            if line and not line.startswith("#"):
                known.add(line)
    found = wrong_way()
    faults = [f"include runs the wrong way: {f}" for f in sorted(found - known)]
    faults += [f"listed in {KNOWN.relative_to(ROOT)} but gone: {k}" for k in sorted(known - found)]
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
