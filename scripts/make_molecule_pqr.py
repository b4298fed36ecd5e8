#!/usr/bin/env python3
"""Writes a synthetic, molecule-like PQR file: a helical chain of residues whose backbone
atoms carry alternating partial charges (each residue sums to 0), charged side-chain ends on
fourteen residues (eight lysines, six glutamates) and two ions: a net charge of +2 e. It is no real
molecule; it gives the charge-file reader and sphere seeding a scene of a few hundred charges
in angstrom.

  scripts/make_molecule_pqr.py RESIDUES OUT.pqr     (scenes/molecule.pqr: 48 residues)
"""
import math
import sys

# Backbone atoms of a residue: name, radius from the axis (A), turn offset (degrees), rise
# offset (A), partial charge (e), radius of the atom (A).
BACKBONE = [
    ("N", 1.55, -28.0, -0.45, -0.40, 1.82),
    ("H", 2.30, -45.0, -1.05, 0.30, 1.00),
    ("CA", 2.30, 0.0, 0.00, 0.10, 1.90),
    ("C", 1.65, 28.0, 0.50, 0.55, 1.90),
    ("O", 2.20, 40.0, 1.40, -0.55, 1.66),
    ("CB", 3.40, 4.0, 0.25, 0.00, 1.90),  # no charge: the reader leaves it out
]
RISE = 1.5  # A per residue
TURN = 100.0  # degrees per residue


def atoms(residues):
    out = []
    for i in range(residues):
        theta = i * TURN
        kind = "LYS" if i % 8 == 2 or i % 24 == 11 else "GLU" if i % 8 == 6 else "ALA"
        for name, r, dt, dz, q, radius in BACKBONE:
            a = math.radians(theta + dt)
            out.append(("ATOM", name, kind, i + 1, r * math.cos(a), r * math.sin(a),
                        i * RISE + dz, q, radius))
        if kind != "ALA":  # the charged end of a long side chain, pointing outwards
            r = 6.2 if kind == "LYS" else 5.6
            a = math.radians(theta + 8.0)
            out.append(("ATOM", "NZ" if kind == "LYS" else "OE1", kind, i + 1,
                        r * math.cos(a), r * math.sin(a), i * RISE + 0.6,
                        1.0 if kind == "LYS" else -1.0, 1.7))
    top = (residues - 1) * RISE
    out.append(("HETATM", "NA", "NA", residues + 1, 9.0, 0.0, top * 0.25, 1.0, 1.2))
    out.append(("HETATM", "CL", "CL", residues + 2, -9.0, 0.0, top * 0.75, -1.0, 1.8))
    # Centred on the origin, so that a bound from the origin is a bound about the molecule.
    mid = top / 2
    return [(rec, n, res, k, x, y, z - mid, q, rad) for rec, n, res, k, x, y, z, q, rad in out]


def main():
    residues = int(sys.argv[1])
    path = sys.argv[2]
    list_ = atoms(residues)
    nearest = min(math.dist(a[4:7], b[4:7]) for i, a in enumerate(list_) for b in list_[:i])
    net = sum(a[7] for a in list_)
    with open(path, "w") as f:
        f.write("REMARK   synthetic helix of %d residues, %d atoms, net charge %+.2f e\n"
                % (residues, len(list_), net))
        f.write("REMARK   written by scripts/make_molecule_pqr.py; no real molecule\n")
        for serial, (rec, name, res, k, x, y, z, q, rad) in enumerate(list_, start=1):
            f.write("%-6s %5d %-4s %3s A %4d    %8.3f %8.3f %8.3f %7.4f %6.4f\n"
                    % (rec, serial, name, res, k, x, y, z, q, rad))
        f.write("TER\nEND\n")
    print("%s: %d atoms, net charge %+.2f e, nearest pair %.3f A"
          % (path, len(list_), net, nearest))


if __name__ == "__main__":
    main()
