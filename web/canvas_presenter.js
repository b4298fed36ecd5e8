// Shows the module's picture on the canvas. The surface holds blue, green, red and a fourth
// byte per pixel, top row first. Where WebGL 2 runs on a graphics processor, the surface
// goes up as a texture as it is, and the shader puts red and blue in their places and
// makes every pixel opaque: no copy on the page's thread. Each texel lands on exactly one
// pixel, unfiltered, so the canvas holds the surface's bytes. Elsewhere (no WebGL 2, or
// WebGL drawn in software, which costs more than the copy) the module writes the frame in
// the canvas's order and putImageData shows it. ?canvas=webgl or ?canvas=2d in the page's
// address chooses either whatever the browser has.
'use strict';

const kVertexShader = `#version 300 es
void main() {
  // One triangle over the whole view: (-1,-1), (3,-1), (-1,3).
  vec2 corner = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
  gl_Position = vec4(corner, 0.0, 1.0);
}`;

const kFragmentShader = `#version 300 es
precision highp float;
precision highp int;
uniform highp sampler2D surface;
out vec4 colour;
void main() {
  ivec2 size = textureSize(surface, 0);
  // Texture row 0 is the surface's top row; the view's row 0 is at the bottom.
  ivec2 at = ivec2(int(gl_FragCoord.x), size.y - 1 - int(gl_FragCoord.y));
  colour = vec4(texelFetch(surface, at, 0).bgr, 1.0);
}`;

// The shaders' program, or null where they do not compile and link.
function LinkProgram(gl) {
  const shader = (type, source) => {
    const s = gl.createShader(type);
    gl.shaderSource(s, source);
    gl.compileShader(s);
    return s;
  };
  const program = gl.createProgram();
  gl.attachShader(program, shader(gl.VERTEX_SHADER, kVertexShader));
  gl.attachShader(program, shader(gl.FRAGMENT_SHADER, kFragmentShader));
  gl.linkProgram(program);
  return gl.getProgramParameter(program, gl.LINK_STATUS) ? program : null;
}

// Whether WebGL 2 can show the frames here (with hardware: on a graphics processor), asked
// of a canvas of its own, since a canvas keeps the first kind of context it gives and the
// picture's must then still be able to fall back to 2D. A browser that hides the renderer's
// name is taken at its word.
function WebGl2Works(hardware) {
  const gl = document.createElement('canvas').getContext('webgl2');
  if (!gl) return false;
  const info = gl.getExtension('WEBGL_debug_renderer_info');
  const renderer = info ? String(gl.getParameter(info.UNMASKED_RENDERER_WEBGL)) : '';
  const works = LinkProgram(gl) !== null &&
                !(hardware && /swiftshader|llvmpipe|softpipe|software/i.test(renderer));
  const lose = gl.getExtension('WEBGL_lose_context');
  if (lose) lose.loseContext();
  return works;
}

class CanvasPresenter {
  constructor(canvas, module) {
    this.canvas = canvas;
    this.module = module;
    // A lost context comes back empty: it is made again and the next frame redrawn.
    this.lost = false;
    this.onRestored = null;
    const wanted = new URLSearchParams(self.location.search).get('canvas');
    const useGl = wanted !== '2d' && WebGl2Works(wanted !== 'webgl');
    this.gl = useGl ? this.startGl() : null;
    this.kind = this.gl ? 'WebGL 2' : '2D';
    if (!this.gl) this.context = canvas.getContext('2d');
    canvas.addEventListener('webglcontextlost', (e) => {
      e.preventDefault();
      this.lost = true;
    });
    canvas.addEventListener('webglcontextrestored', () => {
      this.lost = false;
      this.makeGlResources();
      if (this.onRestored) this.onRestored();
    });
  }

  startGl() {
    const gl = this.canvas.getContext('webgl2', {
      alpha: false, antialias: false, depth: false, stencil: false,
      premultipliedAlpha: false, preserveDrawingBuffer: true,
    });
    if (!gl) return null;
    this.gl = gl;
    // The probe linked the same program: failing here, the context was lost meanwhile, and
    // it is made again when the browser gives it back.
    if (!this.makeGlResources()) this.lost = true;
    return gl;
  }

  makeGlResources() {
    const gl = this.gl;
    const program = LinkProgram(gl);
    if (program === null) return false;
    gl.useProgram(program);
    gl.bindVertexArray(gl.createVertexArray());
    this.texture = gl.createTexture();
    gl.bindTexture(gl.TEXTURE_2D, this.texture);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 4);
    this.textureW = 0;
    this.textureH = 0;
    return true;
  }

  // Shows the frame the module drew last, at the canvas's size.
  show() {
    const w = this.canvas.width, h = this.canvas.height;
    const bytes = w * h * 4;
    if (!this.gl) {
      const at = this.module._page_pixels();
      const pixels = new Uint8ClampedArray(this.module.HEAPU8.buffer, at, bytes);
      this.context.putImageData(new ImageData(pixels, w, h), 0, 0);
      return;
    }
    if (this.lost) return;
    const gl = this.gl;
    const pixels = new Uint8Array(this.module.HEAPU8.buffer, this.module._page_surface(), bytes);
    if (this.textureW !== w || this.textureH !== h) {
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, w, h, 0, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
      this.textureW = w;
      this.textureH = h;
    } else {
      gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, w, h, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
    }
    gl.viewport(0, 0, w, h);
    gl.drawArrays(gl.TRIANGLES, 0, 3);
  }

  // The canvas's pixels, red, green, blue, alpha, top row first: what a person sees.
  readRgba() {
    const w = this.canvas.width, h = this.canvas.height;
    if (!this.gl) return this.context.getImageData(0, 0, w, h).data;
    const copy = document.createElement('canvas');
    copy.width = w;
    copy.height = h;
    const c = copy.getContext('2d');
    c.drawImage(this.canvas, 0, 0);
    return c.getImageData(0, 0, w, h).data;
  }
}
