#!/usr/bin/env python3
"""Renders a plane scene as SVG and PDF with the built tool and reads the SVG with Python's
XML parser: a valid document of the picture's size whose elements carry the figure's
classes. Usage: check_svg.py FIELDLINES SCENE. Exit status 0 when all holds."""
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from pathlib import Path

SVG = "{http://www.w3.org/2000/svg}"


def main():
    tool, scene = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as folder:
        svg, pdf = Path(folder) / "figure.svg", Path(folder) / "figure.pdf"
        for out in (svg, pdf):
            subprocess.run([tool, "render", "--scene", scene, "--size", "640x480", "--out",
                            str(out)], check=True)
        root = ET.parse(svg).getroot()
        assert root.tag == SVG + "svg", root.tag
        assert (root.get("width"), root.get("height")) == ("640", "480")
        classes = {}
        for element in root.iter():
            kind = element.get("class")
            if kind:
                classes[kind] = classes.get(kind, 0) + 1
        for kind in ("field-line", "equipotential", "arrow", "charge"):
            assert classes.get(kind, 0) > 0, f"no element of class {kind}: {classes}"
        assert classes["charge"] == 2, classes
        assert pdf.read_bytes().startswith(b"%PDF-"), "not a PDF"
    return 0


if __name__ == "__main__":
    sys.exit(main())
