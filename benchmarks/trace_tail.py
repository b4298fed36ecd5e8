#!/usr/bin/env python3
"""The whole `fieldlines trace` of a heavy scene, as a user runs it.

benchmarks/scenes/cube_of_eight.toml (855 921 points) traced on each of --threads (by
default one thread and every core): the median wall time of --runs runs of each, the one-thread
median over each (when one thread is measured), and of one run on every core the peak
resident memory and the page faults, the memory over the output's size. The thread counts
take turns run by run, so that a change in the machine's load falls on all of them; so do the
trees of --build, when it names several (before and after a change: --build old,build).

Usage: benchmarks/trace_tail.py [--build build] [--runs 11] [--formats raw,ply,csv]
                                [--threads 1,4,8,all]
"""

import argparse
import os
import pathlib
import resource
import statistics
import subprocess
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
SCENE = ROOT / "benchmarks" / "scenes" / "cube_of_eight.toml"


def run(tool, threads, out):
    """Seconds of one run, and the child's peak resident kilobytes and minor faults."""
    # A file just written is still being written back; replacing it waits for that.
    if os.path.exists(out):
        os.remove(out)
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run([tool, "trace", "--scene", str(SCENE), "--threads", str(threads), "--out", out],
                   check=True, stderr=subprocess.DEVNULL)
    seconds = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return seconds, after.ru_maxrss, after.ru_minflt - before.ru_minflt


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--runs", type=int, default=11)
    parser.add_argument("--formats", default="raw,ply,csv")
    parser.add_argument("--threads", default="1,all")
    args = parser.parse_args()
    builds = args.build.split(",")
    tools = {b: str(ROOT / b / "bin" / "fieldlines") for b in builds}
    tool = tools[builds[-1]]
    cores = os.cpu_count()
    counts = [cores if t == "all" else int(t) for t in args.threads.split(",")]
    print(f"{'format':6} {'build':>12} {'threads':>7} {'median s':>9} {'ratio':>6} "
          f"{'output MB':>9} {'faults':>7}")
    with tempfile.TemporaryDirectory() as folder:
        for fmt in args.formats.split(","):
            out = os.path.join(folder, "points." + fmt)
            runs = {(b, t): [] for b in builds for t in counts}
            for _ in range(args.runs):
                for b in builds:
                    for t in counts:
                        runs[b, t].append(run(tools[b], t, out))
            size = os.path.getsize(out)
            for b in builds:
                one = statistics.median(r[0] for r in runs[b, 1]) if 1 in counts else None
                for t in counts:
                    median = statistics.median(r[0] for r in runs[b, t])
                    faults = statistics.median(r[2] for r in runs[b, t])
                    ratio = f"{one / median:6.2f}" if one else f"{'-':>6}"
                    print(f"{fmt:6} {b[-12:]:>12} {t:7} {median:9.4f} {ratio} "
                          f"{size / 1e6:9.1f} {faults:7.0f}")
    # ru_maxrss of the children is the largest of any one run, so it is measured apart.
    for fmt in args.formats.split(","):
        with tempfile.TemporaryDirectory() as folder:
            out = os.path.join(folder, "points." + fmt)
            peak = subprocess.run(["/usr/bin/time", "-f", "%M", tool, "trace", "--scene",
                                   str(SCENE), "--threads", str(cores), "--out", out],
                                  check=True, capture_output=True, text=True)
            peak_kb = int(peak.stderr.strip().splitlines()[-1])
            size = os.path.getsize(out)
            print(f"{fmt}: peak {peak_kb * 1024 / 1e6:.1f} MB on {cores} threads, "
                  f"{peak_kb * 1024 / size:.2f} x the output")


if __name__ == "__main__":
    main()
