// Loads the module that both the page and the worker run: fieldlines.js with
// fieldlines.wasm, built with WebAssembly SIMD, where the browser validates a SIMD
// instruction, else fieldlines-scalar.js with fieldlines-scalar.wasm.
'use strict';

// A module of one function that uses i8x16.splat and i8x16.popcnt.
const kSimdProbe = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1,
  0, 10, 10, 1, 8, 0, 65, 0, 253, 15, 253, 98, 11]);

function HasWasmSimd() {
  try {
    return WebAssembly.validate(kSimdProbe);
  } catch (e) {
    return false;
  }
}

// Runs the module's script, which defines FieldlinesModule.
function LoadScript(url) {
  if (typeof importScripts === 'function') {  // in the worker
    importScripts(url);
    return Promise.resolve();
  }
  return new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = url;
    script.onload = resolve;
    script.onerror = () => reject(new Error('cannot load ' + url));
    document.head.appendChild(script);
  });
}

// ?wasm=scalar in the page's address (and the worker's) takes the scalar build whatever
// the browser has.
function WantsScalar() {
  return new URLSearchParams(self.location.search).get('wasm') === 'scalar';
}

// Resolves to the instantiated module; module.simd says which build it is.
function LoadFieldlines() {
  const simd = HasWasmSimd() && !WantsScalar();
  return LoadScript(simd ? 'fieldlines.js' : 'fieldlines-scalar.js')
      .then(() => FieldlinesModule())
      .then((module) => {
        module.simd = simd;
        return module;
      });
}

// Copies a string into the module's memory; free the pointer with module._free.
function ModuleString(module, text) {
  const size = module.lengthBytesUTF8(text) + 1;
  const pointer = module._malloc(size);
  module.stringToUTF8(text, pointer, size);
  return pointer;
}

// Calls fn with the strings copied in, and frees them afterwards.
function WithStrings(module, texts, fn) {
  const pointers = texts.map((t) => ModuleString(module, t));
  try {
    return fn(...pointers);
  } finally {
    pointers.forEach((p) => module._free(p));
  }
}
