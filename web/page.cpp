#include "web/page.h"

#include <utility>

#include "raster/scene_picture.h"
#include "web/canvas_pixels.h"

Page::Page() = default;
Page::~Page() = default;

std::string Page::OpenScene(std::string_view text, const std::string& name) {
  SceneResult result = ParseSceneText(text, name);
  if (const SceneError* error = std::get_if<SceneError>(&result)) return error->Describe();
  setup_ = std::move(std::get<Scene>(result));
  name_ = name;
  have_scene_ = true;
  points_.clear();
  traced_with_ = FileField();
  display_ = FileDisplay();
  ResetCamera();
  ++generation_;
  return {};
}

FieldChoice Page::FileField() const {
  return {setup_.field.step, setup_.field.power, setup_.field.lines, setup_.field.colour};
}

DisplayChoice Page::FileDisplay() const {
  DisplayChoice d;
  d.renderer = setup_.view.renderer;
  d.anaglyph = setup_.view.anaglyph;
  d.swapEyes = false;
  d.eyeDistance = setup_.view.eyeDistance.value_or(DefaultSceneEyeDistance());
  d.viewDistance = setup_.view.viewDistance.value_or(DefaultSceneViewDistance());
  return d;
}

void Page::TakePoints(PointArray points, const FieldChoice& traced_with) {
  points_ = std::move(points);
  traced_with_ = traced_with;
  ++generation_;
}

void Page::SetDisplay(const DisplayChoice& display) {
  const bool redraw = display.renderer != display_.renderer ||
                      display.anaglyph != display_.anaglyph ||
                      display.swapEyes != display_.swapEyes;
  display_ = display;
  camera_.ViewDistance = display.viewDistance;
  CameraUpdate(camera_);
  if (redraw) ++generation_;
}

void Page::Resize(int32_t w, int32_t h, double ppu) {
  if (w != surface_.w || h != surface_.h) {
    surface_ = MakeImageBuffer(w, h);
    ++surfaces_made_;
    rgba_.assign(size_t(w) * size_t(h) * 4, 255);
    rgba_current_ = false;
  }
  ppu_ = ppu;
  camera_.PixelsPerUnit = ppu;
  CameraUpdate(camera_);
}

void Page::ResetCamera() { SetCamera(setup_.view.pos, setup_.view.forward, setup_.view.up); }

void Page::SetCamera(const Vector3& pos, const Vector3& forward, const Vector3& up) {
  camera_ = ViewCamera{};
  camera_.Position = pos;
  camera_.Forward = forward;
  camera_.Up = up;
  camera_.ViewDistance = display_.viewDistance;
  camera_.PixelsPerUnit = ppu_;
  CameraUpdate(camera_);
}

void Page::Fly(uint32_t held, int32_t dx, int32_t dy) {
  // A still frame leaves the camera as it is (see StillTick), so that the page rests.
  if (StillTick(dx, dy, held)) return;
  // The travel is in CSS pixels, the page's layout pixels: a ratio of 1.
  TurnByTravel(camera_, dx, dy, 1.0);
  MoveByKeys(camera_, held, kKeyStep);
  CameraUpdate(camera_);
}

void Page::Press(float x, float y) { PressPicture(drag_, surface_.w, surface_.h, camera_, x, y); }

void Page::Drag(int32_t buttons, float x, float y, double dpr) {
  DragPicture(drag_, camera_, DragButtonOf(buttons), x, y, dpr);
}

TraceJob Page::PictureJob() const {
  const ViewDescription view = View();
  TraceRequest request;
  request.viewPicture = true;
  request.sceneFile = view.scene;
  request.pixelsPerUnit = view.pixelsPerUnit;
  SceneSettings& o = request.scene;
  o.pos = view.pos;
  o.forward = view.forward;
  o.up = view.up;
  o.viewDistance = view.viewDistance;
  o.renderer = view.renderer;
  o.anaglyph = view.anaglyph;
  if (view.anaglyph) o.eyeDistance = view.eyeDistance;
  o.swapEyes = view.anaglyph && view.swapEyes;
  o.colour = view.colour;
  o.step = view.step;
  o.power = view.power;
  o.lines = view.lines;
  std::variant<TraceJob, std::string> job = MakeTraceJob(request, setup_);
  if (TraceJob* made = std::get_if<TraceJob>(&job)) return std::move(*made);
  // Settings the panel cannot give (a zero forward, say): nothing but the scene's view.
  TraceJob fallback;
  fallback.camera = camera_;
  return fallback;
}

bool Page::Draw() {
  if (!have_scene_ || surface_.pixels.empty()) return false;
  // The frame's key from the camera the command makes of the view (as the job below makes
  // it), so that a frame at rest costs no job.
  FrameKey key;
  key.Camera =
      CommandCamera(camera_.Position, camera_.Forward, camera_.Up, display_.viewDistance, ppu_);
  key.Scene = generation_;
  key.EyeDistance = display_.anaglyph ? display_.eyeDistance : 0.0;
  key.Surface = surfaces_made_;
  key.W = surface_.w;
  key.H = surface_.h;
  if (drawn_valid_ && SameFrame(key, drawn_)) return false;

  const TraceJob job = PictureJob();
  DrawScenePicture(surface_.View(), points_, setup_.charges, job.camera, job.style, render_state_);
  rgba_current_ = false;
  drawn_ = key;
  drawn_valid_ = true;
  return true;
}

void Page::Redraw() {
  ForgetFrame();
  Draw();
}

const std::vector<uint8_t>& Page::CanvasPixels() {
  if (!rgba_current_ && !surface_.pixels.empty()) {
    CopyToCanvasOrder(surface_.pixels.data(), rgba_.data(),
                      size_t(surface_.w) * size_t(surface_.h));
    rgba_current_ = true;
  }
  return rgba_;
}

const RGBQUAD* Page::SurfacePixels() const {
  return surface_.pixels.empty() ? nullptr : surface_.pixels.data();
}

ViewDescription Page::View() const {
  ViewDescription v;
  v.scene = name_;
  v.width = surface_.w;
  v.height = surface_.h;
  v.pos = camera_.Position;
  v.forward = camera_.Forward;
  v.up = camera_.Up;
  v.viewDistance = display_.viewDistance;
  v.pixelsPerUnit = ppu_;
  v.step = traced_with_.step;
  v.power = traced_with_.power;
  v.lines = traced_with_.lines;
  v.renderer = display_.renderer;
  v.anaglyph = display_.anaglyph;
  v.swapEyes = display_.swapEyes;
  v.eyeDistance = display_.eyeDistance;
  v.colour = traced_with_.colour;
  return v;
}
