#!/usr/bin/python3
"""The frame time of a preset's start view at 1920x1080 in the web page (headless chromium,
the module the page chose: WebAssembly SIMD where the browser has it) beside the native
frame of fieldbench (render/scene/<preset>, with the AVX2 and the SSE2 disc kernel), and
the size of the modules. Not a test: it prints figures.

The machine is shared: the two sides are measured in turns, ROUNDS times, each round's web
frame divided by that round's native frames, and the medians of those ratios reported.
--cpu N runs the browser and fieldbench on that one processor, so that both sides share its
load and neither moves between processors.

    benchmarks/web_frame.py --site build-web/site --fieldbench build/bin/fieldbench \
        [--scene dipole] [--cpu N]
"""

import argparse
import json
import os
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'web'))
import web_session  # noqa: E402

FRAMES = 50
ROUNDS = 15

# Medians of runs of FRAMES frames: the frame drawn into the surface, the same with the copy
# in canvas order that a 2D canvas needs, and (where the page shows frames through WebGL)
# the presentation, finished.
MEASURE = """
const n = arguments[0];
const median = (runs) => runs.slice().sort((a, b) => a - b)[runs.length >> 1];
const time = (fn) => {
  for (let i = 0; i < n; ++i) fn();
  const runs = [];
  for (let r = 0; r < 5; ++r) {
    const t0 = performance.now();
    for (let i = 0; i < n; ++i) fn();
    runs.push((performance.now() - t0) / n);
  }
  return median(runs);
};
canvas.width = 1920; canvas.height = 1080;
Call('page_resize', 1920, 1080, 3779.527587890625);
const frame = time(() => Call('page_redraw'));
const copied = time(() => { Call('page_redraw'); Call('page_pixels'); });
let shown = null;
if (presenter.gl) {
  const gl = presenter.gl, one = new Uint8Array(4);
  shown = time(() => { presenter.show(); gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, one); });
}
const pixels = new Uint8ClampedArray(module.HEAPU8.buffer, Call('page_pixels'), 1920 * 1080 * 4);
const image = new ImageData(pixels.slice(), 1920, 1080);
const c = document.createElement('canvas'); c.width = 1920; c.height = 1080;
const g = c.getContext('2d');
const put = time(() => { g.putImageData(image, 0, 0); g.getImageData(0, 0, 1, 1); });
return {frame: frame, copied: copied, shown: shown, put: put, simd: module.simd,
        presenter: presenter.kind, points: Call('page_point_count')};
"""


def native_frame(fieldbench, scene, kernel):
    """The median native frame, milliseconds."""
    env = dict(os.environ)
    if kernel:
        env['FIELDLINES_DISC_KERNEL'] = kernel
    done = subprocess.run([fieldbench, '--benchmark_filter=^render/scene/%s$' % scene,
                           '--benchmark_repetitions=3', '--benchmark_min_time=0.2',
                           '--benchmark_format=json'],
                          env=env, capture_output=True, check=True, text=True)
    runs = [b for b in json.loads(done.stdout)['benchmarks'] if b.get('run_type') == 'iteration']
    return statistics.median(b['real_time'] for b in runs)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--site', required=True)
    parser.add_argument('--fieldbench', required=True)
    parser.add_argument('--scene', default='dipole')
    parser.add_argument('--cpu', type=int, help='the one processor both sides run on')
    args = parser.parse_args()
    if args.cpu is not None:
        os.sched_setaffinity(0, {args.cpu})  # the browser and fieldbench inherit it

    server = web_session.SiteServer(args.site)
    browser = web_session.Browser()
    rounds = []
    try:
        page = web_session.Page(browser, server.url + '?scene=scenes/%s.toml' % args.scene)
        page.at_rest()
        for _ in range(ROUNDS):
            avx2 = native_frame(args.fieldbench, args.scene, None)
            web = page.js(MEASURE, FRAMES)
            sse2 = native_frame(args.fieldbench, args.scene, 'sse2')
            rounds.append((web, avx2, sse2))
    finally:
        browser.close()
        server.close()

    def median(key):
        return statistics.median(key(*r) for r in rounds)

    web = rounds[0][0]
    print('scene %s at 1920x1080, %d points; %d rounds%s'
          % (args.scene, web['points'], ROUNDS,
             '' if args.cpu is None else ', on processor %d' % args.cpu))
    print('web frame (%s): %.3f ms; with the copy for a 2D canvas: %.3f ms'
          % ('wasm SIMD' if web['simd'] else 'wasm scalar',
             median(lambda w, a, s: w['frame']), median(lambda w, a, s: w['copied'])))
    if web['shown'] is not None:
        print('  shown through %s (texture upload and draw, finished): %.3f ms'
              % (web['presenter'], median(lambda w, a, s: w['shown'])))
    print('  putImageData of the frame (2D canvas): %.3f ms' % median(lambda w, a, s: w['put']))
    print('native frame, AVX2 kernel: %.3f ms; SSE2 kernel: %.3f ms'
          % (median(lambda w, a, s: a), median(lambda w, a, s: s)))
    frame_ratios = sorted(w['frame'] / a for w, a, s in rounds)
    print('web / native AVX2: %.2fx (frame), %.2fx (with the copy); the frame\'s quartiles %.2f, %.2f'
          % (median(lambda w, a, s: w['frame'] / a), median(lambda w, a, s: w['copied'] / a),
             frame_ratios[len(frame_ratios) // 4], frame_ratios[3 * len(frame_ratios) // 4]))
    print('web / native SSE2: %.2fx (frame), %.2fx (with the copy)'
          % (median(lambda w, a, s: w['frame'] / s), median(lambda w, a, s: w['copied'] / s)))
    for name in ('fieldlines.wasm', 'fieldlines-scalar.wasm', 'fieldlines.js'):
        print('%s: %d bytes' % (name, os.path.getsize(os.path.join(args.site, name))))


if __name__ == '__main__':
    main()
