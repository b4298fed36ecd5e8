#!/usr/bin/env python3
"""The fourth-order tracer against a straightforward numpy one, on one thread.

For each number of random charges (default 200 and 1000) the script writes a scene file
(integrator rk4, flux seeding, about 1000 lines in all, step 0.01, bound 3), times
`fieldlines trace --scene FILE --threads 1` on it, and traces the same seeds with numpy:
every line at once, one classical Runge-Kutta step a round on the unit field direction,
with the tracer's stops (a charge within one step is left out of that step, which is the
last; a zero or non-finite field ends the line; the bound; 4000 steps). Prints both times
(medians of --repeat runs), their ratio and the points
each traced.

  benchmarks/numpy_rk4.py --fieldlines build/bin/fieldlines [--charges 200 1000]

numpy is Debian's python3-numpy (scripts/deps.sh installs it); run the script with the
system's /usr/bin/python3.
"""
import argparse
import math
import os
import statistics
import subprocess
import sys
import tempfile
import time

# One thread for numpy too, should its library start more.
for variable in ("OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ.setdefault(variable, "1")
import numpy as np  # noqa: E402

STEP = 0.01
BOUND = 3.0
STEP_LIMIT = 4000


def random_charges(n, rng):
    """n charges of strength +-1 in the cube [-1, 1]^3, no two within four steps."""
    at = []
    while len(at) < n:
        p = rng.uniform(-1, 1, 3)
        if all(np.linalg.norm(p - a) > 4 * STEP for a in at):
            at.append(p)
    q = np.array([1.0 if k % 2 == 0 else -1.0 for k in range(n)])
    return np.array(at), q


def scene_text(at, q, per_charge):
    lines = ["[field]", 'integrator = "rk4"', 'seeding = "flux"', f"lines = {per_charge}",
             f"step = {STEP!r}", f"bound = {BOUND!r}"]
    for p, c in zip(at, q):
        lines += ["[[charge]]", f"at = [{p[0]!r}, {p[1]!r}, {p[2]!r}]", f"q = {c!r}"]
    return "\n".join(lines) + "\n"


def flux_seeds(at, q, per_charge):
    """The tracer's seeds: per seeding charge round(per_charge |q|) points of a Fibonacci lattice on
    the sphere of radius step x 1.0001 about it."""
    from_negative = q.sum() < 0
    golden_turn = (3 - math.sqrt(5.0)) / 2
    seeds = []
    for p, c in zip(at, q):
        if (c < 0) if from_negative else (c > 0):
            n = max(1, int(np.rint(per_charge * abs(c))))
            radius = STEP * 1.0001
            for i in range(n):
                h = 1 - (2 * i + 1) / n
                ring = math.sqrt(1 - h * h)
                turns = golden_turn * i
                phi = 2 * math.pi * (turns - round(turns))
                seeds.append([p[0] + radius * ring * math.cos(phi), p[1] + radius * h,
                              p[2] + radius * ring * math.sin(phi)])
    return np.array(seeds), (-q if from_negative else q)


def field(x, at, weights):
    """The field at the points x (L x 3) of the charges at (N x 3) with per-line weights
    (L x N): the strengths, 0 for a charge left out."""
    d = x[:, None, :] - at[None, :, :]
    r2 = np.einsum("lnc,lnc->ln", d, d)
    f = weights / (r2 * np.sqrt(r2))
    return np.einsum("ln,lnc->lc", f, d)


def direction(f):
    norm = np.sqrt(np.einsum("lc,lc->l", f, f))
    with np.errstate(divide="ignore", invalid="ignore"):
        u = f / norm[:, None]
    ok = (norm > 0) & np.isfinite(norm) & np.all(np.isfinite(u), axis=1)
    return u, ok


def numpy_trace(seeds, at, q):
    """Traces every line at once; returns the number of points appended."""
    x = seeds.copy()
    points = 0
    steps = 0
    while len(x) and steps <= STEP_LIMIT:
        d = np.sqrt(np.einsum("lnc,lnc->ln", x[:, None, :] - at, x[:, None, :] - at))
        keep = d >= STEP
        stop = ~np.all(keep, axis=1)
        weights = q[None, :] * keep
        k1, ok1 = direction(field(x, at, weights))
        k2, ok2 = direction(field(x + k1 * (STEP / 2), at, weights))
        k3, ok3 = direction(field(x + k2 * (STEP / 2), at, weights))
        k4, ok4 = direction(field(x + k3 * STEP, at, weights))
        nxt = x + (k1 + 2 * k2 + 2 * k3 + k4) * (STEP / 6)
        ok = ok1 & ok2 & ok3 & ok4 & np.all(np.isfinite(nxt), axis=1)
        points += int(ok.sum())
        steps += 1
        beyond = np.sqrt(np.einsum("lc,lc->l", nxt, nxt)) > BOUND
        going = ok & ~stop & ~beyond
        if steps > STEP_LIMIT:
            break
        x = nxt[going]
    return points


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--fieldlines", default="build/bin/fieldlines")
    parser.add_argument("--charges", type=int, nargs="+", default=[200, 1000])
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--lines", type=int, default=1000,
                        help="about this many lines in all (default 1000)")
    args = parser.parse_args()

    rng = np.random.default_rng(args.seed)
    print(f"{'charges':>8} {'lines':>6} {'tool_s':>9} {'numpy_s':>9} {'ratio':>7} "
          f"{'tool_points':>12} {'numpy_points':>13}")
    for n in args.charges:
        at, q = random_charges(n, rng)
        per_charge = max(1, round(2 * args.lines / n))  # half the charges seed lines
        with tempfile.TemporaryDirectory() as tmp:
            scene = os.path.join(tmp, "random.toml")
            with open(scene, "w") as f:
                f.write(scene_text(at, q, per_charge))
            out = os.path.join(tmp, "points.raw")
            times = []
            for _ in range(args.repeat):
                start = time.perf_counter()
                subprocess.run([args.fieldlines, "trace", "--scene", scene, "--threads", "1",
                                "--out", out], check=True)
                times.append(time.perf_counter() - start)
            tool_points = os.path.getsize(out) // 28 - n
        seeds, signed = flux_seeds(at, q, per_charge)
        numpy_times = []
        for _ in range(args.repeat):
            start = time.perf_counter()
            numpy_points = numpy_trace(seeds, at, signed)
            numpy_times.append(time.perf_counter() - start)
        numpy_time = statistics.median(numpy_times)
        tool_time = statistics.median(times)
        print(f"{n:>8} {len(seeds):>6} {tool_time:>9.3f} {numpy_time:>9.3f} "
              f"{numpy_time / tool_time:>7.1f} {tool_points:>12} {numpy_points:>13}")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
