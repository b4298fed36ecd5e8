#!/usr/bin/env python3
"""Prints the ratios of benchmark medians from one fieldbench JSON run, with their goals."""
import json
import re
import sys


def medians(path):
    with open(path) as f:
        data = json.load(f)
    out = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name") == "median" or b.get("run_type") == "iteration" and b["name"] not in out:
            # The name as registered, without what the library appends (cpu/...'s
            # "/iterations:1/manual_time").
            name = re.sub(r"/(iterations:\d+|manual_time|real_time)", "",
                          b.get("run_name", b["name"]))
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
# The render benchmarks of each picture size and the floors they read against.
RENDER_FLOORS = {"render/": "floor/", "render4k/": "floor4k/"}
# The programs that draw discs (the others set one pixel per point), and the goals: a
# render at most this many times its floor, a rebuild at most REBUILD_GOAL times its step
# floor, the viewer and the X server together at most this % of one core.
DISC_PROGRAMS = {"stereoview", "flyview-a", "flyview-b"}
DISC_GOAL, PIXEL_GOAL, REBUILD_GOAL = 3.0, 1.25, 1.15
CPU_GOALS = {"rest": 5.0, "flying": 25.0}
# A scene preset has enough lines for the parallel goal (its trace on every core at least
# half the core count times faster than on one) when each core gets at least this many
# lines and no line holds more than 1 / cores of the points, so that the lines can be
# shared out evenly.
SCENE_LINES_PER_CORE = 4


def verdict(value, goal):
    return "meets" if value <= goal else "OVER"


def goal_text(goal):
    return f"<= {goal:g}"


def program_order(program):
    return PROGRAMS.index(program) if program in PROGRAMS else len(PROGRAMS)


def render_order(name):
    """render/<program>/<camera> in the order of the sizes, programs and cameras."""
    parts = name.split("/")
    size = list(RENDER_FLOORS).index(parts[0] + "/")
    camera = CAMERAS.index(parts[2]) if len(parts) > 2 and parts[2] in CAMERAS else len(CAMERAS)
    return (size, program_order(parts[1]), camera, name)


def floor_of(name):
    prefix = name[:name.index("/") + 1]
    return RENDER_FLOORS[prefix] + name[len(prefix):]


def print_cpu(m):
    """cpu/<program>/<state>: the viewer's and the X server's share of one core."""
    cpus = [n for n in m if n.startswith("cpu/")]
    if not cpus:
        return
    print(f"\n{'cpu':26s} {'viewer':>7s} {'xserver':>8s} {'total':>7s} {'goal':>8s}"
          "  (% of one core; picture w x h, stereoview: window)")
    def order(name):
        parts = name.split("/")
        return (program_order(parts[1]), parts[-1] != "rest", name)

    for name in sorted(cpus, key=order):
        b, goal = m[name], CPU_GOALS.get(name.split("/")[-1], 0.0)
        if b.get("error_occurred"):
            print(f"{name:26s} skipped: {b.get('error_message', '')}")
            continue
        total = b["total"]
        size = f"{int(b.get('width', 0))}x{int(b.get('height', 0))}"
        print(f"{name:26s} {b['viewer']:7.1f} {b['xserver']:8.1f} {total:7.1f} "
              f"{goal_text(goal):>8s}  {verdict(total, goal):5s} {size}")


def print_scenes(m, cpus):
    """rebuild-scene/<preset>/1 and /all beside fieldfloor/<preset>, and the speed-up."""
    presets = sorted({n.split("/")[1] for n in m if n.startswith("rebuild-scene/")})
    if not presets:
        return
    goal = cpus / 2
    print(f"\n{'scene':20s} {'1 thread':>9s} {'all':>9s} {'floor':>9s} {'1/floor':>8s} "
          f"{'all/floor':>9s} {'speed-up':>9s} {'goal':>8s}  lines, longest of points"
          f" (ms; floor: the field sums per point on one thread; {cpus} cores)")
    for preset in presets:
        one = m.get(f"rebuild-scene/{preset}/1")
        every = m.get(f"rebuild-scene/{preset}/all")
        floor = m.get(f"fieldfloor/{preset}")
        if one is None or every is None or floor is None:
            continue
        t1, ta, tf = in_ms(one), in_ms(every), in_ms(floor)
        speedup = t1 / ta
        lines, points, longest = int(one["lines"]), one["points"], one.get("longest", 0)
        enough = lines >= SCENE_LINES_PER_CORE * cpus and longest * cpus <= points
        if enough:
            verdict_text = f"{'>= ' + format(goal, 'g'):>8s}  {'meets' if speedup >= goal else 'UNDER'}"
        else:
            verdict_text = f"{'-':>8s}  few  "
        print(f"{preset:20s} {t1:9.3f} {ta:9.3f} {tf:9.3f} {t1 / tf:8.3f} {ta / tf:9.3f} "
              f"{speedup:9.2f} {verdict_text} {lines}, {int(longest)} of {int(points)}")


def main():
    context, m = medians(sys.argv[1])
    print(f"machine: {context.get('num_cpus', '?')} cpus, {context.get('host_name', '')}")
    renders = [n for n in m if n.split("/")[0] + "/" in RENDER_FLOORS and floor_of(n) in m]
    if renders:
        unit = m[renders[0]].get("time_unit", "")
        print(f"{'render':32s} {'median':>9s} {'floor':>9s} {'ratio':>7s} {'/zerofill':>10s} "
              f"{'goal':>8s}  ({unit}; zerofill of the same size)")
        for name in sorted(renders, key=render_order):
            floor = m[floor_of(name)]
            zerofill = m.get(floor_of(name).split("/")[0] + "/zerofill")
            zf = f"{real_time(m[name]) / real_time(zerofill):10.2f}" if zerofill else f"{'':10s}"
            ratio = real_time(m[name]) / real_time(floor)
            goal = DISC_GOAL if name.split("/")[1] in DISC_PROGRAMS else PIXEL_GOAL
            print(f"{name:32s} {real_time(m[name]):9.4f} {real_time(floor):9.4f} "
                  f"{ratio:7.3f} {zf} {goal_text(goal):>8s}  {verdict(ratio, goal)}")
    rows = []
    for name, b in sorted(m.items()):
        if name.startswith("rebuild/"):
            floor = "stepfloor/" + name[len("rebuild/"):]
            if floor in m:
                rows.append((name, real_time(b) / real_time(m[floor]), floor))
    if rows:
        print(f"\n{'benchmark':40s} {'ratio':>8s} {'goal':>8s}  to")
        for name, r, floor in rows:
            print(f"{name:40s} {r:8.3f} {goal_text(REBUILD_GOAL):>8s}  {floor:32s} "
                  f"{verdict(r, REBUILD_GOAL)}")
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
            print(f"{name:20s} {t:8.3f} {empty:8.3f} {r:8.3f} {bound:8.3f} {(t - empty) / r:8.2f} "
                  f"{allocs:7d}  {verdict(t, bound)}")
        print(f"{'tick/empty':20s} {empty:8.3f} {'':8s} {'':8s} {'':8s} {'':8s} "
              f"{int(m['tick/empty'].get('allocations', -1)):7d}")
    print_scenes(m, int(context.get("num_cpus", 1)))
    print_cpu(m)
    for name, b in sorted(m.items()):
        if "allocations" in b and not name.startswith("tick/"):
            print(f"{name}: {int(b['allocations'])} heap allocations during 1000 ticks")

if __name__ == "__main__":
    main()
