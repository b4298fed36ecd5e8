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


def main():
    context, m = medians(sys.argv[1])
    print(f"machine: {context.get('num_cpus', '?')} cpus, {context.get('host_name', '')}")
    rows = []
    for name, b in sorted(m.items()):
        if name.startswith("render/"):
            floor = "floor/" + name[len("render/"):]
            if floor in m:
                rows.append((name, real_time(b) / real_time(m[floor]), floor))
        elif name.startswith("rebuild/"):
            floor = "stepfloor/" + name[len("rebuild/"):]
            if floor in m:
                rows.append((name, real_time(b) / real_time(m[floor]), floor))
    if rows:
        print(f"{'benchmark':40s} {'ratio':>8s}  to")
        for name, r, floor in rows:
            print(f"{name:40s} {r:8.3f}  {floor}")
    ticks = [n for n in m if n.startswith("tick/") and n != "tick/empty"]
    if ticks and "tick/empty" in m:
        empty = real_time(m["tick/empty"])
        print(f"\n{'tick':40s} {'tick':>10s} {'bound':>10s}  (empty + 1.1 x render/start)")
        for name in sorted(ticks):
            program = name[len("tick/"):]
            render = m.get(f"render/{program}/start")
            if render is None:
                continue
            bound = empty + 1.1 * real_time(render)
            unit = m[name].get("time_unit", "")
            print(f"{name:40s} {real_time(m[name]):10.3f} {bound:10.3f} {unit}")
    for name, b in sorted(m.items()):
        if "allocations" in b:
            print(f"{name}: {int(b['allocations'])} heap allocations during 1000 ticks")


if __name__ == "__main__":
    main()
