#!/usr/bin/python3
"""The frame time of a preset's start view at 1920x1080 in the web page (headless chromium,
the module the page chose: WebAssembly SIMD where the browser has it) beside the native
frame of fieldbench (render/scene/<preset>, with the AVX2 and the SSE2 disc kernel), in one
run, and the size of the modules. Not a test: it prints figures.

    benchmarks/web_frame.py --site build-web/site --fieldbench build/bin/fieldbench [--scene dipole]
"""

import argparse
import json
import os
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'web'))
import web_session  # noqa: E402

FRAMES = 200


def browser_frames(site, scene):
    server = web_session.SiteServer(site)
    browser = web_session.Browser()
    try:
        page = web_session.Page(browser, server.url + '?scene=scenes/%s.toml' % scene)
        page.at_rest()
        return page.js(
            "Call('page_resize', 1920, 1080, 3779.527587890625);"
            "for (let i = 0; i < 3 * arguments[0]; ++i) Call('page_redraw');"  # the tiers up
            "const runs = [];"
            "for (let r = 0; r < 5; ++r) {"
            "  const t0 = performance.now();"
            "  for (let i = 0; i < arguments[0]; ++i) Call('page_redraw');"
            "  runs.push((performance.now() - t0) / arguments[0]);"
            "}"
            "const bytes = 1920 * 1080 * 4;"
            "const pixels = new Uint8ClampedArray(module.HEAPU8.buffer, Call('page_pixels'), bytes);"
            "const image = new ImageData(pixels.slice(), 1920, 1080);"
            "const c = document.createElement('canvas'); c.width = 1920; c.height = 1080;"
            "const g = c.getContext('2d');"
            "const t1 = performance.now();"
            "for (let i = 0; i < 50; ++i) g.putImageData(image, 0, 0);"
            "g.getImageData(0, 0, 1, 1);"
            "return {frame: runs, put: (performance.now() - t1) / 50, simd: module.simd,"
            "        points: Call('page_point_count')};", FRAMES)
    finally:
        browser.close()
        server.close()


def native_frame(fieldbench, scene, kernel):
    env = dict(os.environ)
    if kernel:
        env['FIELDLINES_DISC_KERNEL'] = kernel
    done = subprocess.run([fieldbench, '--benchmark_filter=^render/scene/%s$' % scene,
                           '--benchmark_repetitions=5', '--benchmark_format=json'],
                          env=env, capture_output=True, check=True, text=True)
    runs = [b for b in json.loads(done.stdout)['benchmarks'] if b.get('run_type') == 'iteration']
    return [b['real_time'] for b in runs]  # milliseconds


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--site', required=True)
    parser.add_argument('--fieldbench', required=True)
    parser.add_argument('--scene', default='dipole')
    args = parser.parse_args()

    native_avx2 = native_frame(args.fieldbench, args.scene, None)
    web = browser_frames(args.site, args.scene)
    native_sse2 = native_frame(args.fieldbench, args.scene, 'sse2')
    web_ms = statistics.median(web['frame'])
    avx2_ms = statistics.median(native_avx2)
    sse2_ms = statistics.median(native_sse2)
    print('scene %s at 1920x1080, %d points' % (args.scene, web['points']))
    print('web frame (%s): %.3f ms (runs %s)' % ('wasm SIMD' if web['simd'] else 'wasm scalar',
                                               web_ms, ', '.join('%.3f' % t for t in web['frame'])))
    print('  putImageData of the frame: %.3f ms' % web['put'])
    print('native frame, AVX2 kernel: %.3f ms; SSE2 kernel: %.3f ms' % (avx2_ms, sse2_ms))
    print('web / native: %.2fx (AVX2), %.2fx (SSE2)' % (web_ms / avx2_ms, web_ms / sse2_ms))
    for name in ('fieldlines.wasm', 'fieldlines-scalar.wasm', 'fieldlines.js'):
        print('%s: %d bytes' % (name, os.path.getsize(os.path.join(args.site, name))))


if __name__ == '__main__':
    main()
