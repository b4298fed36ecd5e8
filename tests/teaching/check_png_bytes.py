#!/usr/bin/env python3
"""Renders a scene's teaching picture with its overlay (labels, title, legend, colour bar,
scale bar) with the built tool three times, on one thread and on every core, and checks that
the PNG bytes are the same each time and that the overlay changed the picture. Usage:
check_png_bytes.py FIELDLINES SCENE. Exit status 0 when all holds."""
import subprocess
import sys
import tempfile
from pathlib import Path


def main():
    tool, scene = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as folder:
        runs = []
        for k, extra in enumerate((["--threads", "1"], [], ["--threads", "3"])):
            out = Path(folder) / f"picture{k}.png"
            subprocess.run([tool, "render", "--scene", scene, "--size", "640x480", "--labels",
                            "--title", "--legend", "--colour-bar", "--scale-bar", "--out",
                            str(out)] + extra, check=True)
            runs.append(out.read_bytes())
        plain = Path(folder) / "plain.png"
        subprocess.run([tool, "render", "--scene", scene, "--size", "640x480", "--no-colour-bar",
                        "--out", str(plain)], check=True)
        assert runs[0].startswith(b"\x89PNG"), "not a PNG"
        assert runs[0] == runs[1] == runs[2], "the PNG bytes differ from run to run"
        assert runs[0] != plain.read_bytes(), "the overlay drew nothing"
    return 0


if __name__ == "__main__":
    sys.exit(main())
