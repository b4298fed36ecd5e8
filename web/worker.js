// The rebuilds: traces a scene's text with the field settings of the explorer's order, or
// the share of its lines the request names (part of parts, joined in order by the page), and
// sends back the points with their lines, so that the page keeps drawing while a trace runs. A request that arrives while
// one is traced waits; only the newest waiting one is traced. Each trace is announced as it
// starts, so that the page can end a worker whose trace a newer request made useless.
'use strict';
importScripts('page_module.js');

let module = null;
let waiting = null;

function Trace(request) {
  postMessage({started: request.id});
  const started = performance.now();
  const ok = WithStrings(module, [request.text, request.name, request.settings],
                         (text, name, settings) => module._trace_run(text, name, settings,
                                                                    request.part || 0,
                                                                    request.parts || 1));
  if (!ok) {
    postMessage({id: request.id, error: module.UTF8ToString(module._trace_error_text())});
    return;
  }
  const count = module._trace_point_count();
  const lines = module._trace_line_count();
  const copy = (at, bytes) => module.HEAPU8.slice(at, at + bytes).buffer;
  const points = copy(module._trace_points(), count * module._page_point_bytes());
  const lineOf = copy(module._trace_line_of(), count * 4);
  const strength = copy(module._trace_strength(), count * 8);
  const records = copy(module._trace_lines(), lines * module._page_line_bytes());
  postMessage({
    id: request.id,
    points, lineOf, strength, records,
    count,
    lines,
    summary: JSON.parse(module.UTF8ToString(module._trace_summary_json())),
    ms: performance.now() - started,
  }, [points, lineOf, strength, records]);
}

function Next() {
  if (module === null || waiting === null) return;
  const request = waiting;
  waiting = null;
  try {
    Trace(request);
  } catch (e) {
    // The page waits for an answer to every trace it asked for.
    postMessage({id: request.id, error: request.name + ': the rebuild failed (' + e + ')'});
  }
  setTimeout(Next, 0);  // read the messages that came meanwhile first
}

onmessage = (event) => {
  waiting = event.data;
  setTimeout(Next, 0);
};

LoadFieldlines().then((m) => {
  module = m;
  postMessage({ready: true, simd: m.simd});
  Next();
});
