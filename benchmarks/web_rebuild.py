#!/usr/bin/env python3
"""The page's rebuild of a large scene on one worker and on several, in headless chromium.

A preset's lines and step are set in the panel (ring_of_eight.toml at 500 lines a unit charge
and a step of 1 mm: 2000 lines, about 1.5 million points) and the time from the change to the
joined points being taken is measured, the median of --rounds rebuilds, for each worker count.

    benchmarks/web_rebuild.py --site build-web/site [--workers 1,2,4,8] [--rounds 7]
"""

import argparse
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'web'))
import web_session  # noqa: E402

# Changes the lines to arguments[0] and waits for the rebuild to be shown: its milliseconds.
REBUILD = """
const done = arguments[arguments.length - 1];
const e = document.getElementById('lines');
const t0 = performance.now();
e.value = arguments[0];
e.dispatchEvent(new Event('change'));
const wait = () => {
  if (shownTrace === requested) done([performance.now() - t0, lastSummary.points, lastRebuildMs]);
  else setTimeout(wait, 0);
};
wait();
"""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--site', required=True)
    parser.add_argument('--scene', default='scenes/ring_of_eight.toml')
    parser.add_argument('--lines', type=int, default=500)
    parser.add_argument('--step', default='0.001')
    parser.add_argument('--workers', default='1,2,4,8')
    parser.add_argument('--rounds', type=int, default=7)
    args = parser.parse_args()
    server = web_session.SiteServer(args.site)
    browser = web_session.Browser()
    try:
        browser.driver.set_script_timeout(300)
        print('%7s %10s %12s %9s %8s' % ('workers', 'points', 'rebuild ms', 'trace ms', 'speed-up'))
        first = None
        for n in [int(w) for w in args.workers.split(',')]:
            page = web_session.Page(browser, server.url + '?workers=%d&scene=%s' % (n, args.scene))
            page.at_rest()
            page.set_panel({'step': args.step})
            page.at_rest()
            runs = []
            for r in range(args.rounds):
                # Alternate line counts, so that every round is a new trace of the same size.
                lines = args.lines + (r % 2)
                runs.append(browser.driver.execute_async_script(REBUILD, str(lines)))
            ms = statistics.median(run[0] for run in runs)
            trace_ms = statistics.median(run[2] for run in runs)
            first = first or ms
            print('%7d %10d %12.1f %9.1f %8.2f' % (n, runs[-1][1], ms, trace_ms, first / ms))
    finally:
        browser.close()
        server.close()


if __name__ == '__main__':
    main()
