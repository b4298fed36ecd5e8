#!/usr/bin/env bash
# Builds and runs the benchmarks: ./bench.sh [--json FILE] [--filter REGEX] [extra benchmark flags]
# --filter runs only the benchmarks whose names match REGEX (--benchmark_filter), e.g.
# --filter '^(render|floor)/' for the renders and their floors.
# With --json, runs five repetitions, writes Google Benchmark's JSON to FILE and prints
# the ratios of the medians (render to floor, rebuild to step floor, tick to its bound) and
# the viewers' processor shares, each against its goal.
# The repetitions of all benchmarks run interleaved in random order, so that a change of
# load on a shared machine falls on every benchmark of a ratio alike.
set -euo pipefail
cd "$(dirname "$0")"

json=""
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --json) json=$2; shift 2 ;;
    --filter) args+=("--benchmark_filter=$2"); shift 2 ;;
    *) args+=("$1"); shift ;;
  esac
done

./scripts/deps.sh
./scripts/build.sh build

xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  # The tick benchmarks show frames on a real X server, tall enough for a 1920x1080 picture
  # with the menu bar or the settings panel of its window; the cpu benchmarks measure the
  # processor time of this server's process too. It takes the first free display number of
  # FIELDLINES_E2E_DISPLAYS (e.g. 120-129, or one number) where that is set, as the tests
  # that start X servers do, else of 90-130.
  range=${FIELDLINES_E2E_DISPLAYS:-90-130}
  first=${range%-*} last=${range#*-}
  if ! [[ $first =~ ^[0-9]+$ && $last =~ ^[0-9]+$ ]]; then
    echo "bench.sh: FIELDLINES_E2E_DISPLAYS must be N or FIRST-LAST, not '$range'" >&2
    exit 2
  fi
  for n in $(seq "$first" "$last"); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1920x1200x24 -dpi 96 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$n" FIELDBENCH_XSERVER_PID=$xvfb_pid
    for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    break
  done
fi

if [ -n "$json" ]; then
  build/bin/fieldbench --benchmark_out="$json" --benchmark_out_format=json \
    --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_enable_random_interleaving=true "${args[@]}"
  python3 scripts/bench_ratios.py "$json"
else
  build/bin/fieldbench "${args[@]}"
fi
