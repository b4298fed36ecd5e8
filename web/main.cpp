// The functions the page's scripts call: app.js on the page (one Page), worker.js in the
// worker (the rebuilds). Strings go in as UTF-8 in the module's memory and come back as
// pointers to text that stays valid until the next call of the same function.

#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.h"
#include "explorer/view_link.h"
#include "flight/flight.h"
#include "scene/scene_names.h"
#include "web/page.h"
#include "web/trace_job.h"

namespace {

Page& ThePage() {
  static Page page;
  return page;
}

const char* Keep(std::string& slot, std::string text) {
  slot = std::move(text);
  return slot.c_str();
}

std::string fragment_text, command_text, open_error, scene_info, trace_error, trace_summary;
Trace traced;
PointArray incoming;

// The renderer of a row of kRenderers; the first for a row that is not there.
SceneRenderer RendererAt(int32_t index) {
  return index >= 0 && index < kRendererCount ? kRenderers[index].second : kRenderers[0].second;
}

// The row of kRenderers that holds renderer.
int32_t RendererIndex(SceneRenderer renderer) {
  for (int32_t k = 0; k < kRendererCount; ++k)
    if (kRenderers[k].second == renderer) return k;
  return 0;
}

// The keys of the page's keyboard events that move the flight, and their bits.
constexpr std::pair<std::string_view, MoveKey> kMoveKeyNames[] = {
    {"ArrowUp", MoveKey::Forward},  {"ArrowDown", MoveKey::Back}, {"ArrowLeft", MoveKey::Left},
    {"ArrowRight", MoveKey::Right}, {"Control", MoveKey::Down},   {"Shift", MoveKey::Up}};

std::string JsonString(std::string_view text) {
  std::string json = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') json += '\\';
    if (uint8_t(c) >= 0x20) json += c;
  }
  return json + "\"";
}

LineColouring ColouringAt(int32_t index) {
  return index == 1 ? LineColouring::Strength : LineColouring::Charges;
}

}  // namespace

extern "C" {

// ---- the page

// The tables the page's scripts take from the module: the renderers (their names in scene
// files and links, and their titles; the panel's choice is a row's index) and the bit of
// each movement key in the held mask that page_fly takes.
EMSCRIPTEN_KEEPALIVE const char* page_tables() {
  static std::string json;
  if (!json.empty()) return json.c_str();
  json = "{\"renderers\":[";
  for (int k = 0; k < kRendererCount; ++k) {
    json += k == 0 ? "{" : ",{";
    json += "\"name\":" + JsonString(kRenderers[k].first) +
            ",\"title\":" + JsonString(kRendererTitles[k]) + "}";
  }
  json += "],\"moveKeys\":{";
  for (const auto& [name, key] : kMoveKeyNames) {
    if (json.back() != '{') json += ",";
    json += JsonString(name) + ":" + std::to_string(MoveBit(key));
  }
  json += "}}";
  return json.c_str();
}

// "" when the scene was taken, else the reader's message.
EMSCRIPTEN_KEEPALIVE const char* page_open(const char* text, const char* name) {
  return Keep(open_error, ThePage().OpenScene(text, name));
}

// The file's settings and start view as JSON, for the panel.
EMSCRIPTEN_KEEPALIVE const char* page_scene_info() {
  const Page& page = ThePage();
  const FieldChoice f = page.FileField();
  const DisplayChoice d = page.FileDisplay();
  std::string json = "{\"name\":" + JsonString(page.Setup().name);
  json += ",\"step\":" + ExactNumber(f.step) + ",\"power\":" + ExactNumber(f.power) +
          ",\"lines\":" + std::to_string(f.lines) +
          ",\"colour\":" + std::to_string(f.colour == LineColouring::Strength ? 1 : 0) +
          ",\"renderer\":" + std::to_string(RendererIndex(d.renderer)) +
          ",\"anaglyph\":" + (d.anaglyph ? "true" : "false") +
          ",\"eyeDistance\":" + ExactNumber(d.eyeDistance) +
          ",\"viewDistance\":" + ExactNumber(d.viewDistance) +
          ",\"charges\":" + std::to_string(page.Setup().charges.size()) + "}";
  return Keep(scene_info, json);
}

EMSCRIPTEN_KEEPALIVE void page_set_display(int32_t renderer, int32_t anaglyph, int32_t swap_eyes,
                                           double eye_distance, double view_distance) {
  DisplayChoice d;
  d.renderer = RendererAt(renderer);
  d.anaglyph = anaglyph != 0;
  d.swapEyes = swap_eyes != 0;
  d.eyeDistance = eye_distance;
  d.viewDistance = view_distance;
  ThePage().SetDisplay(d);
}

EMSCRIPTEN_KEEPALIVE void page_resize(int32_t w, int32_t h, double ppu) {
  ThePage().Resize(w, h, ppu);
}

EMSCRIPTEN_KEEPALIVE void page_reset_camera() { ThePage().ResetCamera(); }

EMSCRIPTEN_KEEPALIVE void page_set_camera(double px, double py, double pz, double fx, double fy,
                                          double fz, double ux, double uy, double uz) {
  ThePage().SetCamera({px, py, pz}, {fx, fy, fz}, {ux, uy, uz});
}

// Room for count points of a trace, to be filled with the workers' bytes and taken.
// Room for count points from the workers; null when the page's memory cannot hold them.
EMSCRIPTEN_KEEPALIVE void* page_points_buffer(int32_t count) {
  // The cloud shown, the one coming in and the frames share the module's 2 GiB: a cloud is
  // at most a quarter of it.
  constexpr int32_t kMaxPagePoints = int32_t(1) << 24;  // 448 MiB of points
  if (count > kMaxPagePoints) {
    incoming = PointArray();
    return nullptr;
  }
  try {
    incoming.assign(size_t(count), TracePoint{});
  } catch (const std::bad_alloc&) {
    incoming = PointArray();
    return nullptr;
  }
  return incoming.data();
}

EMSCRIPTEN_KEEPALIVE void page_take_points(double step, double power, int32_t lines,
                                           int32_t colour) {
  ThePage().TakePoints(std::move(incoming), {step, power, lines, ColouringAt(colour)});
  incoming = PointArray();
}

EMSCRIPTEN_KEEPALIVE int32_t page_point_bytes() { return int32_t(sizeof(TracePoint)); }

EMSCRIPTEN_KEEPALIVE void page_fly(uint32_t held, int32_t dx, int32_t dy) {
  ThePage().Fly(held, dx, dy);
}

EMSCRIPTEN_KEEPALIVE void page_press(float x, float y) { ThePage().Press(x, y); }

EMSCRIPTEN_KEEPALIVE void page_drag(int32_t buttons, float x, float y, double dpr) {
  ThePage().Drag(buttons, x, y, dpr);
}

// 1 when a new frame was drawn into page_surface(); 0 when the frame would be the same;
// -1 when drawing failed.
EMSCRIPTEN_KEEPALIVE int32_t page_draw() {
  try {
    return ThePage().Draw() ? 1 : 0;
  } catch (const RuntimeError&) {
    return -1;
  }
}

// The frame drawn anew whether or not it changed: what a frame costs.
EMSCRIPTEN_KEEPALIVE void page_redraw() { ThePage().Redraw(); }

EMSCRIPTEN_KEEPALIVE void page_forget_frame() { ThePage().ForgetFrame(); }

// The frame as a canvas's ImageData holds it (red, green, blue, 255), for a canvas
// without WebGL.
EMSCRIPTEN_KEEPALIVE const uint8_t* page_pixels() { return ThePage().CanvasPixels().data(); }

// The frame as drawn: blue, green, red, fourth byte.
EMSCRIPTEN_KEEPALIVE const RGBQUAD* page_surface() { return ThePage().SurfacePixels(); }

// The points shown, for a comparison with the tool's trace.
EMSCRIPTEN_KEEPALIVE const TracePoint* page_points() { return ThePage().Points().data(); }
EMSCRIPTEN_KEEPALIVE int32_t page_point_count() { return int32_t(ThePage().Points().size()); }

EMSCRIPTEN_KEEPALIVE const char* page_command() {
  return Keep(command_text, RenderCommand(ThePage().View()));
}

EMSCRIPTEN_KEEPALIVE const char* page_fragment() {
  return Keep(fragment_text, ViewFragment(ThePage().View()));
}

// The camera for the status line: position then forward, six numbers.
EMSCRIPTEN_KEEPALIVE double page_camera(int32_t index) {
  const ViewCamera& c = ThePage().Camera();
  const double values[6] = {c.Position.x, c.Position.y, c.Position.z,
                            c.Forward.x,  c.Forward.y,  c.Forward.z};
  return index >= 0 && index < 6 ? values[index] : 0.0;
}

// ---- the worker

// 1 when share part of parts of the scene was traced; 0 with trace_error() set.
EMSCRIPTEN_KEEPALIVE int32_t trace_run(const char* text, const char* name, double step,
                                       double power, int32_t lines, int32_t colour, int32_t part,
                                       int32_t parts) {
  traced = Trace();  // the last trace's memory is free for this one
  try {
    TraceOutcome outcome =
        TraceWith(text, name, {step, power, lines, ColouringAt(colour)}, part, parts);
    trace_error = outcome.error;
    traced = std::move(outcome.scene);
  } catch (const std::bad_alloc&) {
    // A module's memory ends at a few gigabytes, well before a desktop's.
    traced = Trace();
    trace_error = std::string(name) +
                  ": too many points for the page's memory; use fewer lines or a longer step";
  }
  trace_summary = TraceSummaryJson(traced);
  return trace_error.empty() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const char* trace_error_text() { return trace_error.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* trace_summary_json() { return trace_summary.c_str(); }
EMSCRIPTEN_KEEPALIVE const TracePoint* trace_points() { return traced.points.data(); }
EMSCRIPTEN_KEEPALIVE int32_t trace_point_count() { return int32_t(traced.points.size()); }
}
