// The functions the page's scripts call: app.js on the page (one Page), worker.js in the
// workers (the traces). Strings go in as UTF-8 in the module's memory and come back as
// pointers to text that stays valid until the next call of the same function.

#include <emscripten/emscripten.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.h"
#include "explorer/actions.h"
#include "explorer/settings.h"
#include "flight/flight.h"
#include "request/view_command.h"
#include "scene/scene_names.h"
#include "scene/scene_writer.h"
#include "web/page.h"
#include "web/trace_job.h"

namespace {

Page& ThePage() {
  static Page page;
  return page;
}

Explorer& View() { return ThePage().View(); }

const char* Keep(std::string& slot, std::string text) {
  slot = std::move(text);
  return slot.c_str();
}

std::string command_text, fragment_text, open_error, settings_json, set_refusal, order_json,
    link_refusals, status_json, trace_error, trace_summary, name_text, charges_json, link_note,
    probe_text, scene_text_json;
Trace traced;

// The keys of the page's keyboard events that move the flight, and their bits.
constexpr std::pair<std::string_view, MoveKey> kMoveKeyNames[] = {
    {"ArrowUp", MoveKey::Forward},  {"ArrowDown", MoveKey::Back}, {"ArrowLeft", MoveKey::Left},
    {"ArrowRight", MoveKey::Right}, {"Control", MoveKey::Down},   {"Shift", MoveKey::Up}};

constexpr std::pair<std::string_view, Command> kCommandNames[] = {
    {"fly", Command::Fly},           {"leave", Command::Leave},
    {"frame", Command::Frame},       {"home", Command::Home},
    {"help", Command::Help},         {"copyCommand", Command::CopyCommand},
    {"copyLink", Command::CopyLink}, {"undo", Command::Undo},
    {"redo", Command::Redo},
};

std::string JsonString(std::string_view text) {
  std::string json = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (uint8_t(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(uint8_t(c)));
      json += escaped;
    } else {
      json += c;
    }
  }
  return json + "\"";
}

std::string JsonBool(bool b) { return b ? "true" : "false"; }

// A finite number as JSON; infinity (no bound) as null.
std::string JsonNumber(double v) { return std::isfinite(v) ? ExactNumber(v) : "null"; }

std::string KindName(SettingKind kind) {
  switch (kind) {
    case SettingKind::Number: return "number";
    case SettingKind::Whole: return "whole";
    case SettingKind::Choice: return "choice";
    case SettingKind::Toggle: return "toggle";
  }
  return "number";
}

}  // namespace

extern "C" {

// ---- the page

// The tables the page's scripts take from the module: the renderers, the settings of the
// panel (in the order of their ids), the bit of each movement key in the held mask, the
// keys and mouse actions of the page (the help lists them, the keys run their commands)
// and the ids of the commands the page runs itself.
EMSCRIPTEN_KEEPALIVE const char* page_tables() {
  static std::string json;
  if (!json.empty()) return json.c_str();
  json = "{\"renderers\":[";
  for (int k = 0; k < kRendererCount; ++k) {
    json += k == 0 ? "{" : ",{";
    json += "\"name\":" + JsonString(kRenderers[k].first) +
            ",\"title\":" + JsonString(kRendererTitles[k]) + "}";
  }
  json += "],\"settings\":[";
  for (const SettingInfo& info : SettingInfos()) {
    if (json.back() != '[') json += ",";
    json += "{\"id\":" + std::to_string(int32_t(info.id)) + ",\"key\":" + JsonString(info.key) +
            ",\"name\":" + JsonString(info.name) + ",\"label\":" + JsonString(info.label) +
            ",\"tip\":" + JsonString(info.tip) + ",\"kind\":" + JsonString(KindName(info.kind)) +
            ",\"least\":" + JsonNumber(info.least) + ",\"most\":" + JsonNumber(info.most) +
            ",\"log\":" + JsonBool(info.logarithmic) + ",\"choices\":[";
    for (size_t k = 0; k < info.choices.size(); ++k)
      json += (k == 0 ? "" : ",") + JsonString(info.choices[k]);
    json += "]}";
  }
  json += "],\"moveKeys\":{";
  for (const auto& [name, key] : kMoveKeyNames) {
    if (json.back() != '{') json += ",";
    json += JsonString(name) + ":" + std::to_string(MoveBit(key));
  }
  json += "},\"keys\":[";
  for (const KeyAction& action : KeyActions()) {
    if ((action.where & kInPage) == 0 || action.input.empty()) continue;
    if (json.back() != '[') json += ",";
    json +=
        "{\"input\":" + JsonString(action.input) + ",\"effect\":" + JsonString(action.effect) + "}";
  }
  json += "],\"commands\":{";
  for (const auto& [name, command] : kCommandNames) {
    if (json.back() != '{') json += ",";
    json += JsonString(name) + ":" + std::to_string(int32_t(command));
  }
  json += "}}";
  return json.c_str();
}

// "" when the scene was taken, else the reader's message.
EMSCRIPTEN_KEEPALIVE const char* page_open(const char* text, const char* name) {
  return Keep(open_error, ThePage().OpenScene(text, name));
}

// The scene's name as its file gives it.
EMSCRIPTEN_KEEPALIVE const char* page_scene_name() { return Keep(name_text, View().File().name); }

// The settings in use, in the order of page_tables().settings: value (null for no bound),
// text as a person writes it, whether it applies and why not, whether the panel changed it.
EMSCRIPTEN_KEEPALIVE const char* page_settings() {
  std::string json = "[";
  for (const SettingInfo& info : SettingInfos()) {
    const SettingState s = View().Setting(info.id);
    if (json.size() > 1) json += ",";
    json += "{\"value\":" + JsonNumber(s.value) + ",\"text\":" + JsonString(ShownText(info.id, s)) +
            ",\"applies\":" + JsonBool(s.applies) + ",\"whyNot\":" + JsonString(s.whyNot) +
            ",\"changed\":" + JsonBool(s.changed) + "}";
  }
  return Keep(settings_json, json + "]");
}

// "" when the value was taken, else the refusal; the value in use stays.
EMSCRIPTEN_KEEPALIVE const char* page_set(int32_t id, double value) {
  if (id < 0 || id >= kSettingCount) return Keep(set_refusal, "no such setting");
  return Keep(set_refusal, View().Set(SettingId(id), value));
}

EMSCRIPTEN_KEEPALIVE void page_reset_all() { View().ResetAll(); }

// The next trace to make, once the settings or the scene changed: {"generation":G,
// "settings":"...","step":S,"power":P,"lines":N}; "" when there is none.
EMSCRIPTEN_KEEPALIVE const char* page_take_order() {
  const std::optional<TraceOrder> order = View().TakeOrder();
  if (!order) return Keep(order_json, "");
  const FieldSettings& f = order->scene.field;
  // An edited scene goes to the workers whole, as a file that reads back as it.
  std::string text = "null";
  if (View().Edited()) {
    const SceneWriteResult written = WriteSceneText(order->scene, {}, order->source);
    if (const std::string* scene = std::get_if<std::string>(&written)) text = JsonString(*scene);
  }
  return Keep(order_json, "{\"generation\":" + std::to_string(order->generation) +
                              ",\"settings\":" + JsonString(OrderSettings(f)) + ",\"step\":" +
                              ExactNumber(f.step) + ",\"power\":" + ExactNumber(f.power) +
                              ",\"lines\":" + std::to_string(f.lines) + ",\"text\":" + text + "}");
}

// Room for share part of parts of the trace of an order: count points and lines lines;
// 0 when the page's memory cannot hold them.
EMSCRIPTEN_KEEPALIVE int32_t page_share(double generation, int32_t part, int32_t parts,
                                        int32_t count, int32_t lines) {
  // The cloud shown, the one coming in and the frames share the module's 2 GiB: a cloud is
  // at most a quarter of it.
  constexpr int64_t kMaxPagePoints = int64_t(1) << 23;  // 320 MiB of points and records
  Trace* share = ThePage().Share(uint64_t(generation), part, parts);
  if (share == nullptr || count < 0 || lines < 0) return 0;
  *share = Trace();
  if (ThePage().SharePoints() + count > kMaxPagePoints) return 0;
  try {
    share->points.assign(size_t(count), TracePoint{});
    share->lineOf.assign(size_t(count), 0);
    share->strength.assign(size_t(count), 0);
    share->lines.assign(size_t(lines), TracedLine{});
  } catch (const std::bad_alloc&) {
    *share = Trace();
    return 0;
  }
  return 1;
}

EMSCRIPTEN_KEEPALIVE void* page_share_points(double generation, int32_t part, int32_t parts) {
  return ThePage().Share(uint64_t(generation), part, parts)->points.data();
}
EMSCRIPTEN_KEEPALIVE void* page_share_line_of(double generation, int32_t part, int32_t parts) {
  return ThePage().Share(uint64_t(generation), part, parts)->lineOf.data();
}
EMSCRIPTEN_KEEPALIVE void* page_share_strength(double generation, int32_t part, int32_t parts) {
  return ThePage().Share(uint64_t(generation), part, parts)->strength.data();
}
EMSCRIPTEN_KEEPALIVE void* page_share_lines(double generation, int32_t part, int32_t parts) {
  return ThePage().Share(uint64_t(generation), part, parts)->lines.data();
}

// Joins the shares of an order and shows them: 1 when shown.
EMSCRIPTEN_KEEPALIVE int32_t page_take_shares(double generation, double ms, int32_t workers) {
  return ThePage().TakeShares(uint64_t(generation), ms / 1000, workers) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int32_t page_point_bytes() { return int32_t(sizeof(TracePoint)); }
EMSCRIPTEN_KEEPALIVE int32_t page_line_bytes() { return int32_t(sizeof(TracedLine)); }

EMSCRIPTEN_KEEPALIVE void page_resize(int32_t w, int32_t h, double ppu) {
  ThePage().Resize(w, h, ppu);
}

EMSCRIPTEN_KEEPALIVE void page_set_camera(double px, double py, double pz, double fx, double fy,
                                          double fz, double ux, double uy, double uz) {
  View().SetCamera({px, py, pz}, {fx, fy, fz}, {ux, uy, uz});
}

// The movement keys held, a mask of the bits of page_tables().moveKeys.
EMSCRIPTEN_KEEPALIVE void page_set_held(uint32_t held) {
  View().ReleaseKeys();
  for (uint32_t bit = 1; bit != 0 && bit <= held; bit <<= 1)
    if ((held & bit) != 0) View().KeyDown(bit);
}

// One frame: flying, turned by (dx, dy) CSS pixels of pointer travel (the page's layout
// pixels: a ratio of 1); the held keys move in both modes.
EMSCRIPTEN_KEEPALIVE void page_tick(int32_t dx, int32_t dy) { View().Tick(dx, dy, 1.0); }

// The mouse on the canvas, device pixels at ratio dpr; buttons: 1 left, 2 right.
EMSCRIPTEN_KEEPALIVE void page_press(int32_t buttons, double x, double y) {
  View().Press(buttons, x, y);
}
EMSCRIPTEN_KEEPALIVE void page_drag(int32_t buttons, double x, double y, double dpr) {
  View().Drag(buttons, x, y, dpr);
}
EMSCRIPTEN_KEEPALIVE void page_release() { View().Release(); }
EMSCRIPTEN_KEEPALIVE void page_hover(double x, double y) { View().Hover(x, y); }
EMSCRIPTEN_KEEPALIVE void page_hover_out() { View().HoverOut(); }
EMSCRIPTEN_KEEPALIVE void page_wheel(double steps) { View().Wheel(steps); }
EMSCRIPTEN_KEEPALIVE void page_pinch(double factor, double dx, double dy) {
  View().Pinch(factor, dx, dy);
}
EMSCRIPTEN_KEEPALIVE int32_t page_centre_at(double x, double y) {
  return View().CentreAt(x, y) ? 1 : 0;
}

// The command of a key sequence ("Z", "Home", "Ctrl+C") on the page, or 0.
EMSCRIPTEN_KEEPALIVE int32_t page_command_of(const char* keys) {
  return int32_t(CommandOfKeys(keys, kInPage));
}

// Runs one of the view's commands: 1 when it was the explorer's.
EMSCRIPTEN_KEEPALIVE int32_t page_run(int32_t command) { return View().Run(Command(command)); }

// Why the last command's edit was refused, or "".
EMSCRIPTEN_KEEPALIVE const char* page_refusal() { return View().Refusal().c_str(); }

// The scene's charges for the panel's table: [{"x":..,"y":..,"z":..,"q":..,"colour":"#rrggbb"}],
// the first kMostRows of them, and which one is selected.
EMSCRIPTEN_KEEPALIVE const char* page_charges() {
  constexpr size_t kMostRows = 500;
  const ChargeArray& charges = View().File().charges;
  std::string json = "{\"selected\":" + std::to_string(View().Selected()) +
                     ",\"count\":" + std::to_string(charges.size()) + ",\"rows\":[";
  for (size_t k = 0; k < charges.size() && k < kMostRows; ++k) {
    const FieldCharge& c = charges[k];
    char colour[8];
    std::snprintf(colour, sizeof colour, "#%02x%02x%02x", c.Colour.rgbRed, c.Colour.rgbGreen,
                  c.Colour.rgbBlue);
    json += (k == 0 ? "" : ",") + std::string("{\"x\":") + ExactNumber(c.Position.x) +
            ",\"y\":" + ExactNumber(c.Position.y) + ",\"z\":" + ExactNumber(c.Position.z) +
            ",\"q\":" + ExactNumber(c.Charge) + ",\"colour\":" + JsonString(colour) + "}";
  }
  return Keep(charges_json, json + "]}");
}

// A cell of the table: charge index's values; "" or the refusal.
EMSCRIPTEN_KEEPALIVE const char* page_change_charge(int32_t index, double x, double y, double z,
                                                    double q, uint32_t rgb) {
  const FieldCharge charge{
      {x, y, z},
      q,
      RGBQUAD{uint8_t(rgb & 0xff), uint8_t((rgb >> 8) & 0xff), uint8_t((rgb >> 16) & 0xff), 0}};
  return Keep(set_refusal, View().ChangeCharge(index, charge));
}

EMSCRIPTEN_KEEPALIVE void page_select(int32_t index) { View().Select(index); }

// The scene on the screen as a file to download: the text it was read from with only what
// changed rewritten; {"text": ...} or {"error": ...}.
EMSCRIPTEN_KEEPALIVE const char* page_scene_text() {
  const SceneWriteResult written =
      WriteSceneText(View().SceneToSave(), ThePage().Original(), View().Source());
  if (const auto* error = std::get_if<SceneWriteError>(&written))
    return Keep(scene_text_json, "{\"error\":" + JsonString(error->message) + "}");
  return Keep(scene_text_json, "{\"text\":" + JsonString(std::get<std::string>(written)) + "}");
}

// 1 while the scene has edits.
EMSCRIPTEN_KEEPALIVE int32_t page_edited() { return View().Edited() ? 1 : 0; }

// What the link cannot carry of an edited scene, or "".
EMSCRIPTEN_KEEPALIVE const char* page_link_note() { return Keep(link_note, View().LinkNote()); }

// The field under the pointer, or "".
EMSCRIPTEN_KEEPALIVE const char* page_probe() { return Keep(probe_text, View().ProbeText()); }

// 1 while flying, 0 in orbit.
EMSCRIPTEN_KEEPALIVE int32_t page_mode() { return View().Mode() == CameraMode::Fly ? 1 : 0; }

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
EMSCRIPTEN_KEEPALIVE void page_redraw() {
  ThePage().ForgetFrame();
  ThePage().Draw();
}

EMSCRIPTEN_KEEPALIVE void page_forget_frame() { ThePage().ForgetFrame(); }

// The frame as a canvas's ImageData holds it (red, green, blue, 255), for a canvas
// without WebGL.
EMSCRIPTEN_KEEPALIVE const uint8_t* page_pixels() { return ThePage().CanvasPixels().data(); }

// The frame as drawn: blue, green, red, fourth byte.
EMSCRIPTEN_KEEPALIVE const RGBQUAD* page_surface() { return ThePage().SurfacePixels(); }

// The points shown, for a comparison with the tool's trace.
EMSCRIPTEN_KEEPALIVE const TracePoint* page_points() {
  const PointArray* points = View().ShownPoints();
  return points != nullptr ? points->data() : nullptr;
}
EMSCRIPTEN_KEEPALIVE int32_t page_point_count() {
  const PointArray* points = View().ShownPoints();
  return points != nullptr ? int32_t(points->size()) : 0;
}

EMSCRIPTEN_KEEPALIVE const char* page_command() { return Keep(command_text, View().CommandLine()); }

EMSCRIPTEN_KEEPALIVE const char* page_fragment() { return Keep(fragment_text, View().Link()); }

// A link's fragment over the scene shown; its refusals, a line each ("" when none).
EMSCRIPTEN_KEEPALIVE const char* page_apply_link(const char* fragment) {
  return Keep(link_refusals, View().ApplyLink(fragment));
}

// The status line's texts: {"mode":..., "camera":..., "scene":..., "speed":...}.
EMSCRIPTEN_KEEPALIVE const char* page_status() {
  return Keep(status_json, "{\"mode\":" + JsonString(View().ModeText()) +
                               ",\"camera\":" + JsonString(View().CameraText()) +
                               ",\"scene\":" + JsonString(View().SceneText()) +
                               ",\"speed\":" + JsonString(View().SpeedText(60)) + "}");
}

// The camera: position then forward, six numbers.
EMSCRIPTEN_KEEPALIVE double page_camera(int32_t index) {
  const ViewCamera& c = View().Camera();
  const double values[6] = {c.Position.x, c.Position.y, c.Position.z,
                            c.Forward.x,  c.Forward.y,  c.Forward.z};
  return index >= 0 && index < 6 ? values[index] : 0.0;
}

// ---- the worker

// 1 when share part of parts of the scene was traced; 0 with trace_error() set.
EMSCRIPTEN_KEEPALIVE int32_t trace_run(const char* text, const char* name, const char* settings,
                                       int32_t part, int32_t parts) {
  traced = Trace();  // the last trace's memory is free for this one
  try {
    TraceOutcome outcome = TraceWith(text, name, settings, part, parts);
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
EMSCRIPTEN_KEEPALIVE const int32_t* trace_line_of() { return traced.lineOf.data(); }
EMSCRIPTEN_KEEPALIVE const double* trace_strength() { return traced.strength.data(); }
EMSCRIPTEN_KEEPALIVE const TracedLine* trace_lines() { return traced.lines.data(); }
EMSCRIPTEN_KEEPALIVE int32_t trace_line_count() { return int32_t(traced.lines.size()); }
}
