#!/usr/bin/env python3
"""Prints the ratios of benchmark medians from one fieldbench JSON run."""
import json
import sys


def medians(path):
    with open(path) as f:
        data = json.load(f)
    out = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name") == "median" or b.get("run_type") == "iteration" and b["name"] not in out:
            name = b.get("run_name", b["name"])
            out[name] = b
    return data.get("context", {}), out


def real_time(b):
    return b["real_time"]


def in_ms(b):
    """real_time in milliseconds, whatever unit the benchmark reported in."""
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
    return b["real_time"] * scale


PROGRAMS = ["stereoview"] + [f"flyview-{c}" for c in "abcdef"]
CAMERAS = ["start", "far", "inside", "along"]


def render_order(name):
    """render/<program>/<camera> in the order of the programs and cameras."""
    parts = name.split("/")
    program = PROGRAMS.index(parts[1]) if parts[1] in PROGRAMS else len(PROGRAMS)
    camera = CAMERAS.index(parts[2]) if len(parts) > 2 and parts[2] in CAMERAS else len(CAMERAS)
    return (program, camera, name)


def main():
    context, m = medians(sys.argv[1])
    print(f"machine: {context.get('num_cpus', '?')} cpus, {context.get('host_name', '')}")
    zerofill = m.get("floor/zerofill")
    renders = [n for n in m if n.startswith("render/") and "floor/" + n[len("render/"):] in m]
    if renders:
        unit = m[renders[0]].get("time_unit", "")
        print(f"{'render':32s} {'median':>9s} {'floor':>9s} {'ratio':>7s} {'/zerofill':>10s}  ({unit})")
        for name in sorted(renders, key=render_order):
            floor = m["floor/" + name[len("render/"):]]
            zf = f"{real_time(m[name]) / real_time(zerofill):10.2f}" if zerofill else ""
            print(f"{name:32s} {real_time(m[name]):9.4f} {real_time(floor):9.4f} "
                  f"{real_time(m[name]) / real_time(floor):7.3f} {zf}")
    rows = []
    for name, b in sorted(m.items()):
        if name.startswith("rebuild/"):
            floor = "stepfloor/" + name[len("rebuild/"):]
            if floor in m:
                rows.append((name, real_time(b) / real_time(m[floor]), floor))
    if rows:
        print(f"\n{'benchmark':40s} {'ratio':>8s}  to")
        for name, r, floor in rows:
            print(f"{name:40s} {r:8.3f}  {floor}")
    ticks = [n for n in m if n.startswith("tick/") and n != "tick/empty"]
    if ticks and "tick/empty" in m:
        empty = in_ms(m["tick/empty"])
        unit = "ms"
        print(f"\n{'tick':20s} {'tick':>8s} {'empty':>8s} {'render':>8s} {'bound':>8s} "
              f"{'(t-e)/r':>8s} {'allocs':>7s}  ({unit}; bound = empty + 1.1 x render/<program>/start)")
        for name in sorted(ticks, key=lambda n: PROGRAMS.index(n[5:]) if n[5:] in PROGRAMS else 99):
            program = name[len("tick/"):]
            render = m.get(f"render/{program}/start")
            if render is None:
                continue
            t, r = in_ms(m[name]), in_ms(render)
            bound = empty + 1.1 * r
            allocs = int(m[name].get("allocations", -1))
            verdict = "meets" if t <= bound else "OVER"
            print(f"{name:20s} {t:8.3f} {empty:8.3f} {r:8.3f} {bound:8.3f} {(t - empty) / r:8.2f} "
                  f"{allocs:7d}  {verdict}")
        print(f"{'tick/empty':20s} {empty:8.3f} {'':8s} {'':8s} {'':8s} {'':8s} "
              f"{int(m['tick/empty'].get('allocations', -1)):7d}")
    for name, b in sorted(m.items()):
        if "allocations" in b and not name.startswith("tick/"):
            print(f"{name}: {int(b['allocations'])} heap allocations during 1000 ticks")

if __name__ == "__main__":
    main()
