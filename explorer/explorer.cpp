/*
 * Keeps the state behind an interactive view of charges: the file's charges, the settings laid
 * over them, the camera and the trace last taken. A change of charges or settings goes through
 * Remake, and trace_key_ rises when the lines must be traced again. The front end fetches that
 * work with TakeOrder and hands the result to TakeTrace; until then Draw goes on showing the
 * former trace. looks_ rises with changes of the picture that the camera does not tell, which lets
 * Draw skip frames that would come out the same. Edits leave the state before them in history_.
 */
#include "explorer/explorer.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "explorer/orbit.h"
#include "explorer/status_text.h"
#include "explorer/view_link.h"
#include "flight/flight.h"
#include "request/framing.h"
#include "scene/field_sum.h"
#include "scene/potential.h"
#include "scene/scene_names.h"

namespace {

// These two move keys are Shift and Ctrl in the key table, so a press may be a move or the start
// of a key sequence. KeyDown, KeyUp and EndChord tell the two apart.
const uint32_t kModifierBits = MoveBit(MoveKey::Down) | MoveBit(MoveKey::Up);

// The ring of the selected charge, white between black, a little beyond a near disc: seen
// on any paper and over any line.
void RingAround(const Image& image, const ViewCamera& cam, const Vector3& at) {
  ProjectedPoint3 p;
  if (!ProjectPoint(cam, at, p)) return;
  constexpr double kInner = 9, kWhite = 10, kBlack = 12, kOuter = 13;
  constexpr RGBQUAD kWhiteRing{255, 255, 255, 0}, kBlackRing{0, 0, 0, 0};
  const int32_t cx = image.w / 2, cy = image.h / 2;
  // Projected points are measured from the middle of the image with y upward, while rows count
  // downward, hence the minus: at height 600, a ScreenY of 50 lands on row 250.
  const double x0 = double(cx) + p.ScreenX, y0 = double(cy) - p.ScreenY;
  for (int32_t y = int32_t(std::floor(y0 - kOuter)); y <= int32_t(std::ceil(y0 + kOuter)); ++y) {
    if (y < 0 || y >= image.h) continue;
    for (int32_t x = int32_t(std::floor(x0 - kOuter)); x <= int32_t(std::ceil(x0 + kOuter)); ++x) {
      if (x < 0 || x >= image.w) continue;
      const double r = std::hypot(double(x) - x0, double(y) - y0);
      if (r < kInner || r > kOuter) continue;
      // From the centre outward the ring is black from 9, white from 10 to 12 and black again up
      // to 13: a pixel at 9.5 is black, one at 11 white, one at 12.5 black. Nothing inside 9 is
      // touched, so the charge stays visible.
      image.pixels[size_t(y) * size_t(image.stride) + size_t(x)] =
          r >= kWhite && r <= kBlack ? kWhiteRing : kBlackRing;
    }
  }
}

// The charges of a link: x,y,z,q,rrggbb for each, ';' between.
std::optional<ChargeArray> LinkCharges(std::string_view text) {
  // One unreadable charge refuses the whole list. An empty text gives an empty list, which Edit
  // then refuses, and a ';' after the last charge does no harm, since nothing is left to read
  // behind it.
  ChargeArray charges;
  while (!text.empty()) {
    const size_t end = text.find(';');
    std::string_view one = text.substr(0, end);
    const size_t last = one.rfind(',');
    // Each entry is taken apart from its right end. The colour must be the comma and six
    // characters: in "0,0.1,0,-1,ff8000" the last comma is at 10 of 17 characters, and 17 - 10 is
    // 7. The next comma from the right then parts "-1" from the position "0,0.1,0".
    if (last == std::string_view::npos || one.size() - last != 7) return std::nullopt;
    const std::string_view hex = one.substr(last + 1);
    one = one.substr(0, last);
    const size_t q_at = one.rfind(',');
    if (q_at == std::string_view::npos) return std::nullopt;
    const std::optional<Vector3> at = FragmentVector(one.substr(0, q_at));
    const std::optional<double> q = FragmentNumber(one.substr(q_at + 1));
    uint32_t rgb = 0;
    const auto [stop, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), rgb, 16);
    // from_chars stops quietly at the first character that is no hex digit, so the end is compared
    // too; otherwise "12zzzz" would pass as 0x12.
    if (!at || !q || ec != std::errc() || stop != hex.data() + hex.size()) return std::nullopt;
    // RGBQUAD lists blue first, while the text has red first: ff8000 becomes blue 00, green 80,
    // red ff.
    charges.push_back(
        {*at, *q,
         RGBQUAD{uint8_t(rgb & 0xff), uint8_t((rgb >> 8) & 0xff), uint8_t((rgb >> 16) & 0xff), 0}});
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return charges;
}

}  // namespace

// With both_colourings, a trace may bring a second set of points coloured by strength, and a
// change of colour then needs no new trace.
Explorer::Explorer(bool both_colourings) : both_colourings_(both_colourings) {}
Explorer::~Explorer() = default;

// ---- the scene

void Explorer::Open(Scene file, std::string source, bool reload) {
  // Must be worked out before source_ is overwritten. Only a reload of the same source keeps the
  // panel's settings, the camera and the selection.
  const bool same = reload && have_file_ && source == source_;
  file_ = std::move(file);
  source_ = std::move(source);
  have_file_ = true;
  if (!same) over_ = SceneSettings();
  problem_ = Remake();
  // Raised on a reload too, so the lines are traced again even if the file reads the same.
  ++trace_key_;
  ++looks_;
  history_.Clear();
  merging_.reset();
  edited_ = false;
  // The reloaded file may have fewer charges than the index selected before.
  if (selected_ >= int32_t(file_.charges.size())) selected_ = -1;
  if (!same) {
    selected_ = -1;
    StartView();
    // The lines of another scene are not this one's.
    shown_.reset();
    // Counts all orders given so far as taken, so that a trace still under way for the former
    // scene is turned away: with ordered_ at 5, TakeTrace refuses generation 5 and the next order
    // is 6.
    taken_ = ordered_;
    out_.clear();
  }
}

// Lays over_ on file_ and takes the look, the colouring and the scene to trace from the result. On
// a problem it returns the reason before touching any of them, so the last good values stay in
// use, and TakeOrder gives nothing while problem_ is set.
std::optional<std::string> Explorer::Remake() {
  TraceRequest request;
  request.sceneFile = source_;
  request.scene = over_;
  request.pixelsPerUnit = 1;
  std::variant<TraceJob, std::string> made = MakeTraceJob(request, file_);
  if (std::string* problem = std::get_if<std::string>(&made)) return std::move(*problem);
  TraceJob& job = std::get<TraceJob>(made);
  look_ = job.style;
  // The swap counts only together with the anaglyph; over_ keeps the choice while the anaglyph is
  // off.
  look_.swapEyes = look_.anaglyph && over_.swapEyes;
  colour_ = job.scene.field.colour;
  wanted_ = std::move(job.scene);
  const double view_distance = job.camera.ViewDistance;
  // Of the camera, only the view distance follows the settings. Position and direction stay, so a
  // change in the panel does not move the viewer.
  if (camera_.ViewDistance != view_distance) {
    camera_.ViewDistance = view_distance;
    CameraUpdate(camera_);
  }
  return std::nullopt;
}

void Explorer::StartView() {
  ViewCamera camera;
  camera.Position = file_.view.pos;
  camera.Forward = file_.view.forward;
  camera.Up = file_.view.up;
  camera.ViewDistance = camera_.ViewDistance;
  camera.PixelsPerUnit = ppu_;
  CameraUpdate(camera);
  camera_ = camera;
  centre_ = ChargesCentre(file_.charges);
  // A file without a placed view is framed around its traced lines. If no trace is shown yet, the
  // flag stays set and TakeTrace or Resize does the framing later.
  frame_pending_ = !file_.view.placed;
  if (frame_pending_ && shown_ != nullptr) FrameStart();
}

void Explorer::FrameStart() {
  // Framing needs both a trace and a picture size. Returning here leaves frame_pending_ set, so
  // whichever of the two arrives last triggers it.
  if (shown_ == nullptr || w_ <= 0 || h_ <= 0) return;
  FrameStartCamera(shown_->scene, shown_->trace, w_, h_, camera_);
  centre_ = SceneSphereOf(shown_->scene, shown_->trace).centre;
  frame_pending_ = false;
}

// ---- the panel

SettingState Explorer::Setting(SettingId id) const { return SettingIn(file_, over_, id); }

// Returns an empty string when the value is taken, otherwise the reason, with the settings and the
// history left as they were.
std::string Explorer::Set(SettingId id, double value) {
  std::variant<SceneSettings, std::string> made = WithSetting(file_, over_, source_, id, value);
  if (std::string* refused = std::get_if<std::string>(&made)) return std::move(*refused);
  // Must come before over_ is replaced, since the step holds the state before the change. Passing
  // id lets further values of the same setting join this step.
  Record(Now(), id);
  over_ = std::move(std::get<SceneSettings>(made));
  Changed(id);
  return {};
}

void Explorer::Reset(SettingId id) {
  // Recorded without the id, so a reset is a step of its own and does not merge with values set
  // before it.
  Record(Now());
  ResetSetting(over_, id);
  Changed(id);
}

void Explorer::ResetAll() {
  Record(Now());
  over_ = SceneSettings();
  problem_ = Remake();
  ++trace_key_;
  ++looks_;
}

void Explorer::Changed(SettingId id) {
  problem_ = Remake();
  ++looks_;
  // A setting that does not affect the trace needs only a new picture. Colour is let off as well
  // when the traces bring both colourings.
  if (InfoOf(id).traced && !(id == SettingId::Colour && both_colourings_)) ++trace_key_;
}

// ---- traces

std::optional<TraceOrder> Explorer::TakeOrder() {
  // Several changes between two calls make one order: if trace_key_ went from 3 to 7, only the
  // latest wanted_ is handed out. While there is a problem ordered_key_ stays behind, so the order
  // follows once the problem is gone.
  if (!have_file_ || problem_ || trace_key_ == ordered_key_) return std::nullopt;
  ordered_key_ = trace_key_;
  ++ordered_;
  TraceOrder order{ordered_, wanted_, source_};
  constexpr size_t kOrdersKept = 16;  // a front end drops the ones overtaken long since
  if (out_.size() >= kOrdersKept) out_.erase(out_.begin());
  out_.push_back(order);
  return order;
}

// Finds the scene of an order by its generation. An order already taken, overtaken or pushed out
// of the list gives a default Scene.
Scene Explorer::OrderedScene(uint64_t generation) const {
  for (const TraceOrder& order : out_)
    if (order.generation == generation) return order.scene;
  return Scene();
}

bool Explorer::TakeTrace(std::unique_ptr<TracedScene> traced) {
  // Traces may finish out of order: once generation 7 is shown, a late 6 is dropped, and false
  // tells the caller so.
  if (traced == nullptr || traced->generation <= taken_) return false;
  taken_ = traced->generation;
  // Orders up to this generation can no longer be taken, so their scenes need not be kept.
  std::erase_if(out_, [this](const TraceOrder& order) { return order.generation <= taken_; });
  shown_ = std::move(traced);
  ++looks_;
  if (frame_pending_) FrameStart();
  return true;
}

// ---- the picture

void Explorer::Resize(int32_t w, int32_t h, double pixels_per_unit) {
  w_ = w;
  h_ = h;
  if (ppu_ != pixels_per_unit) {
    ppu_ = pixels_per_unit;
    camera_.PixelsPerUnit = pixels_per_unit;
    CameraUpdate(camera_);
  }
  if (frame_pending_) FrameStart();
}

// Drawing, picking and placing all use this camera, so what lies under the pointer agrees with
// what is on the screen.
ViewCamera Explorer::PictureCamera() const {
  return CommandCamera(camera_.Position, camera_.Forward, camera_.Up, camera_.ViewDistance, ppu_);
}

// The chosen colouring shows at once only if the trace holds both sets of points. Otherwise the
// picture keeps the colouring it was traced with until the next trace arrives.
LineColouring Explorer::ShownColouring() const {
  if (shown_ == nullptr) return colour_;
  if (both_colourings_ && !shown_->strengthPoints.empty()) return colour_;
  return shown_->scene.field.colour;
}

// The pointer looks into shown_, so it must not be kept beyond the next TakeTrace or Open.
const PointArray* Explorer::ShownPoints() const {
  if (shown_ == nullptr) return nullptr;
  if (both_colourings_ && colour_ == LineColouring::Strength && !shown_->strengthPoints.empty())
    return &shown_->strengthPoints;
  return &shown_->trace.points;
}

const Trace* Explorer::ShownTrace() {
  if (shown_ == nullptr) return nullptr;
  if (ShownPoints() == &shown_->trace.points) return &shown_->trace;
  // The strength points are put into a copy of the whole trace, once for each generation; drawing
  // further frames of the same trace copies nothing.
  if (strength_trace_of_ != shown_->generation) {
    strength_trace_ = shown_->trace;
    strength_trace_.points = shown_->strengthPoints;
    strength_trace_of_ = shown_->generation;
  }
  return &strength_trace_;
}

bool Explorer::Teaching() const {
  return shown_ != nullptr && AsksForTeachingPicture(shown_->scene);
}

// Reads shown_ without a check, so call it only with a trace present, as Draw does.
TeachingStyle Explorer::TeachingLook() {
  TeachingStyle teaching = TeachingStyleOf(shown_->scene, ShownColouring());
  if (teaching.colourBar && teaching.strengthColours) {
    // Once a trace: a turn draws frame after frame of the same one.
    if (strength_range_of_ != shown_->generation) {
      StrengthRange(*ShownTrace(), strength_low_, strength_high_);
      strength_range_of_ = shown_->generation;
    }
    teaching.strengthLow = strength_low_;
    teaching.strengthHigh = strength_high_;
  }
  return teaching;
}

// Traced again only when the trace or the picture's size changes. Turning the camera reuses the
// contours, since they do not depend on it.
const std::vector<Equipotential>& Explorer::Contours() {
  if (shown_ == nullptr || shown_->scene.field.equipotentials <= 0) {
    contours_.clear();
    contours_of_ = 0;
  } else if (contours_of_ != shown_->generation || contours_w_ != w_ || contours_h_ != h_) {
    // The square the contours cover follows the picture, as the tool's does.
    contours_ =
        TraceEquipotentials(shown_->scene, ContourSquareOf(shown_->scene, shown_->trace, w_, h_));
    contours_of_ = shown_->generation;
    contours_w_ = w_;
    contours_h_ = h_;
  }
  return contours_;
}

// Returns true only if the surface was painted. False means that there are no pixels or that the
// surface already holds this picture.
bool Explorer::Draw(const Image& surface, uint64_t surface_id) {
  if (surface.pixels == nullptr) return false;
  const ViewCamera camera = PictureCamera();
  // Whatever changes the picture must be in this key or raise looks_, or the old frame stays on
  // the screen. surface_id is part of it so that another buffer of the same size is painted too.
  const FrameKey key{camera, looks_, look_.eyeDistance, surface_id, surface.w, surface.h};
  if (drawn_valid_ && SameFrame(key, drawn_)) return false;
  if (shown_ != nullptr && Teaching()) {
    const TeachingStyle teaching = TeachingLook();
    DrawTeachingPicture(surface, *ShownTrace(), Contours(), shown_->scene.charges, camera, look_,
                        teaching, render_state_, teaching_scratch_);
  } else if (shown_ != nullptr) {
    DrawScenePicture(surface, *ShownPoints(), shown_->scene.charges, camera, look_, render_state_);
  } else {
    // Before the first trace the surface is cleared, row by row because the stride may be wider
    // than the picture.
    for (int32_t y = 0; y < surface.h; ++y)
      std::memset(static_cast<void*>(surface.pixels + size_t(y) * size_t(surface.stride)), 0,
                  size_t(surface.w) * sizeof(RGBQUAD));
  }
  // Painted last, so that it lies over the lines. The position comes from file_, not from the
  // shown trace, so the ring follows a dragged charge at once while the lines wait for their
  // trace.
  if (selected_ >= 0 && size_t(selected_) < file_.charges.size())
    RingAround(surface, camera, file_.charges[size_t(selected_)].Position);
  drawn_ = key;
  drawn_valid_ = true;
  return true;
}

// ---- the camera

void Explorer::SetMode(CameraMode mode) {
  if (mode == mode_) return;
  if (mode == CameraMode::Orbit) {
    // The centre ahead, as far as the one before.
    const Vector3 d{centre_.x - camera_.Position.x, centre_.y - camera_.Position.y,
                    centre_.z - camera_.Position.z};
    double distance = std::sqrt(VecDot(d, d));
    // The negated test catches NaN as well as zero. Without a usable distance the centre goes one
    // unit ahead.
    if (!(distance > 0) || !std::isfinite(distance)) distance = 1;
    centre_ = {camera_.Position.x + camera_.Forward.x * distance,
               camera_.Position.y + camera_.Forward.y * distance,
               camera_.Position.z + camera_.Forward.z * distance};
  }
  mode_ = mode;
  ++looks_;
}

void Explorer::SetCamera(const Vector3& pos, const Vector3& forward, const Vector3& up) {
  ViewCamera camera;
  camera.Position = pos;
  camera.Forward = forward;
  camera.Up = up;
  camera.ViewDistance = camera_.ViewDistance;
  camera.PixelsPerUnit = ppu_;
  CameraUpdate(camera);
  camera_ = camera;
  // A camera set on purpose ends a pending start framing, which would otherwise replace it when
  // the next trace arrives.
  frame_pending_ = false;
}

void Explorer::Tick(int64_t dx, int64_t dy, double device_pixel_ratio) {
  const uint32_t held = Held();
  // Pointer travel turns the camera only in flight; in orbit Drag handles it. Held keys move the
  // camera in both modes, and centre_ does not move along.
  if (mode_ != CameraMode::Fly) dx = dy = 0;
  // A still tick leaves the camera as it is (StillTick), so that the picture rests.
  if (StillTick(dx, dy, held)) return;
  TurnByTravel(camera_, dx, dy, device_pixel_ratio);
  MoveByKeys(camera_, held, Step());
  CameraUpdate(camera_);
}

bool Explorer::KeyDown(uint32_t move_bit) {
  bool opened = false;
  // A modifier pressed with nothing else held may begin a key sequence such as Ctrl+C, so the
  // camera is remembered before it moves. A second modifier, or a repeat of the first, finds held_
  // set and keeps that first camera; a plain move key closes the chord, because then the user is
  // flying.
  if ((move_bit & kModifierBits) != 0 && held_ == 0) {
    chord_open_ = true;
    chord_camera_ = camera_;
    opened = true;
  } else if ((move_bit & kModifierBits) == 0) {
    chord_open_ = false;
  }
  held_ |= move_bit;
  return opened;
}

void Explorer::KeyUp(uint32_t move_bit) {
  held_ &= ~move_bit;
  chord_held_ &= held_;
  // Once both modifiers are up without a key sequence, they were meant as moves, and the way
  // travelled is kept.
  if ((held_ & kModifierBits) == 0) chord_open_ = false;
}

// For the moment a key sequence is recognised: takes back what its modifiers moved since KeyDown
// opened the chord. Returns whether the camera was put back.
bool Explorer::EndChord() {
  bool undone = false;
  if (chord_open_ && (held_ & kModifierBits) != 0) {
    camera_ = chord_camera_;
    chord_held_ = held_ & kModifierBits;
    undone = true;
  }
  chord_open_ = false;
  return undone;
}

void Explorer::ReleaseKeys() {
  held_ = 0;
  chord_held_ = 0;
  chord_open_ = false;
}

void Explorer::Press(int32_t buttons, double x, double y) {
  last_x_ = x;
  last_y_ = y;
  moving_ = moved_ = click_clears_ = false;
  // Only a left press in orbit can pick a charge. The position was stored above all the same,
  // because Drag measures its first step from it.
  if (mode_ != CameraMode::Orbit || DragButtonOf(buttons) != DragButton::Left) return;
  if (const std::optional<int32_t> under = ChargeUnder(x, y)) {
    Select(*under);
    moving_ = true;
  } else {
    // A press beside the charges does not clear the selection yet: Release does, unless Drag has
    // seen travel in between. Turning the scene thus keeps the selected charge.
    click_clears_ = true;
  }
}

void Explorer::Release() {
  if (click_clears_) Select(-1);
  moving_ = moved_ = click_clears_ = false;
}

void Explorer::Drag(int32_t buttons, double x, double y, double device_pixel_ratio) {
  // Travel is counted from the event before. The last position is updated in flight as well, so a
  // later drag in orbit does not start with a jump.
  const double dx = x - last_x_, dy = y - last_y_;
  last_x_ = x;
  last_y_ = y;
  if (mode_ != CameraMode::Orbit) return;
  if (dx != 0 || dy != 0) click_clears_ = false;
  if (moving_ && DragButtonOf(buttons) == DragButton::Left && selected_ >= 0 &&
      size_t(selected_) < file_.charges.size()) {
    // In the plane through the charge that faces the camera, under the pointer.
    const std::optional<Vector3> to = OnPlane(x, y, file_.charges[size_t(selected_)].Position);
    // With no place under the pointer the charge waits where it is, and the drag can go on.
    if (!to) return;
    ChargeArray charges = file_.charges;
    charges[size_t(selected_)].Position = *to;
    const EditState before = Now();
    // Recorded only after the first move that Edit accepts, with the state before it. moved_ then
    // keeps the later moves out of the history until Release.
    if (Edit(std::move(charges)).empty() && !moved_) {
      Record(before);  // the whole drag is one step
      moved_ = true;
    }
    return;
  }
  // Turning uses the travel divided by the pixel ratio, so at ratio 2 a travel of 100 turns as 50.
  // Panning takes the travel undivided.
  const double ratio = device_pixel_ratio > 0 ? device_pixel_ratio : 1;
  switch (DragButtonOf(buttons)) {
    case DragButton::Left: OrbitCamera(camera_, centre_, dx / ratio, dy / ratio); break;
    case DragButton::Right: PanCamera(camera_, centre_, dx, dy); break;
    case DragButton::Other: break;
  }
}

void Explorer::Wheel(double steps) {
  if (mode_ == CameraMode::Orbit) {
    DollyCamera(camera_, centre_, steps);
    return;
  }
  // In flight only whole steps count: 2.5 doubles the speed twice and the remaining half is
  // dropped. In orbit the fraction counts.
  for (; steps >= 1; --steps) ChangeSpeed(+1);
  for (; steps <= -1; ++steps) ChangeSpeed(-1);
}

void Explorer::Pinch(double factor, double dx, double dy) {
  // Turns the pinch factor into wheel steps, the number n for which kDollyPerStep to the power n
  // is 1 / factor. A factor equal to kDollyPerStep thus gives -1 step. Zero, negative and infinite
  // factors have no usable logarithm and are skipped.
  if (factor > 0 && std::isfinite(factor) && factor != 1)
    DollyCamera(camera_, centre_, -std::log(factor) / std::log(kDollyPerStep));
  if (dx != 0 || dy != 0) PanCamera(camera_, centre_, dx, dy);
}

bool Explorer::CentreAt(double x, double y) {
  const PointArray* points = ShownPoints();
  const PointArray none;
  // The empty array stands in before the first trace, so a charge can still be found when there
  // are no lines.
  const std::optional<Vector3> under =
      PointUnder(PictureCamera(), w_, h_, x, y, points != nullptr ? *points : none, file_.charges);
  if (!under) return false;
  centre_ = *under;
  LookAt(camera_, centre_);
  return true;
}

void Explorer::Frame() {
  if (shown_ == nullptr || w_ <= 0 || h_ <= 0) return;
  FrameSceneCamera(shown_->scene, shown_->trace, w_, h_, camera_);
  centre_ = SceneSphereOf(shown_->scene, shown_->trace).centre;
}

void Explorer::Home() { StartView(); }

// Returns true if the command is the view's, even when the edit was refused; the reason is then in
// refusal_. False leaves the command to the front end.
bool Explorer::Run(::Command command) {
  refusal_.clear();
  switch (command) {
    case Command::Place: refusal_ = Place(1); return true;
    case Command::PlaceNegative: refusal_ = Place(-1); return true;
    case Command::ChargeUp: refusal_ = ChangeStrength(1); return true;
    case Command::ChargeDown: refusal_ = ChangeStrength(-1); return true;
    case Command::ChargeUpTenth: refusal_ = ChangeStrength(0.1); return true;
    case Command::ChargeDownTenth: refusal_ = ChangeStrength(-0.1); return true;
    case Command::Invert: refusal_ = Invert(); return true;
    case Command::Remove: refusal_ = Remove(); return true;
    case Command::Undo: Undo(); return true;
    case Command::Redo: Redo(); return true;
    case Command::Fly: SetMode(CameraMode::Fly); return true;
    case Command::Leave: SetMode(CameraMode::Orbit); return true;
    case Command::Frame: Frame(); return true;
    case Command::Home: Home(); return true;
    case Command::Renderer1:
    case Command::Renderer2:
    case Command::Renderer3:
    case Command::Renderer4:
      // Relies on the four renderers standing in a row in Command, in the order of the setting's
      // choices: Renderer3 less Renderer1 gives 2.
      Set(SettingId::Renderer, double(int32_t(command) - int32_t(Command::Renderer1)));
      return true;
    case Command::Anaglyph:
      Set(SettingId::Anaglyph, Setting(SettingId::Anaglyph).value != 0 ? 0 : 1);
      return true;
    case Command::Colour:
      Set(SettingId::Colour, Setting(SettingId::Colour).value != 0 ? 0 : 1);
      return true;
    case Command::SpeedUp: ChangeSpeed(+1); return true;
    case Command::SpeedDown: ChangeSpeed(-1); return true;
    default: return false;
  }
}

// The step is kKeyStep times two to the power doublings_: 3 makes it eight times as long, -1 half
// as long.
double Explorer::Step() const { return std::ldexp(kKeyStep, doublings_); }

bool Explorer::ChangeSpeed(int32_t direction) {
  // Only the sign of direction counts. At either limit the speed stays and the result is false.
  const int32_t next = doublings_ + (direction > 0 ? 1 : -1);
  if (next > kSpeedDoublings || next < -kSpeedDoublings) return false;
  doublings_ = next;
  return true;
}

// ---- building the scene

void Explorer::Hover(double x, double y) {
  hovering_ = true;
  hover_x_ = x;
  hover_y_ = y;
}

void Explorer::HoverOut() { hovering_ = false; }

// Meets the ray through a pixel with the plane through the given point that faces the camera. This
// supplies the depth that a pointer position lacks, for dragging, placing and probing alike.
std::optional<Vector3> Explorer::OnPlane(double x, double y, const Vector3& through) const {
  if (w_ <= 0 || h_ <= 0) return std::nullopt;
  const ViewCamera cam = PictureCamera();
  const Vector3 ray = PixelRay(w_, h_, RoundPixel(x), RoundPixel(y), cam);
  const double along = VecDot(ray, cam.Forward);
  // The ray must go forward; written this way, the test turns NaN away too.
  if (!(along > 0)) return std::nullopt;
  const Vector3 d{through.x - cam.Position.x, through.y - cam.Position.y,
                  through.z - cam.Position.z};
  // Both products are taken along Forward: if the point lies 4 ahead and the ray gains 0.8 of that
  // for each unit of t, the plane is met at t = 5. Zero or less would put the place at or behind
  // the camera.
  const double t = VecDot(d, cam.Forward) / along;
  if (!(t > 0) || !std::isfinite(t)) return std::nullopt;
  return Vector3{cam.Position.x + ray.x * t, cam.Position.y + ray.y * t,
                 cam.Position.z + ray.z * t};
}

std::optional<int32_t> Explorer::ChargeUnder(double x, double y) const {
  constexpr double kReach = 10;  // device pixels about a disc's centre
  const ViewCamera cam = PictureCamera();
  const int32_t cx = w_ / 2, cy = h_ / 2;
  std::optional<int32_t> best;
  double nearest = 0;
  for (size_t k = 0; k < file_.charges.size(); ++k) {
    ProjectedPoint3 at;
    if (!ProjectPoint(cam, file_.charges[k].Position, at)) continue;
    const double px = double(cx) + at.ScreenX, py = double(cy) - at.ScreenY;
    if (std::hypot(px - x, py - y) > kReach) continue;
    // Among the charges within reach, the smallest DistSq wins, not the one closest to the
    // pointer. On a tie the earlier charge stays.
    if (!best || at.DistSq < nearest) {
      best = int32_t(k);
      nearest = at.DistSq;
    }
  }
  return best;
}

// An index out of range means no selection. Selecting the same charge again leaves looks_ alone
// and so causes no redraw.
void Explorer::Select(int32_t index) {
  const int32_t next = index >= 0 && size_t(index) < file_.charges.size() ? index : -1;
  if (next == selected_) return;
  selected_ = next;
  ++looks_;
}

// The charges are tried on a copy first, so a refusal leaves the scene as it was; an empty string
// means success. The history is left to the caller, which takes Now() before the call and records
// it only after success.
std::string Explorer::Edit(ChargeArray charges) {
  if (charges.empty()) return "A scene needs at least one charge: the last one stays.";
  Scene trial = file_;
  trial.charges = std::move(charges);
  if (const std::optional<std::string> why = SceneRefusal(trial, over_))
    return "The change is refused: " + *why;
  file_.charges = std::move(trial.charges);
  edited_ = true;
  problem_ = Remake();
  ++trace_key_;
  ++looks_;
  return {};
}

void Explorer::Restore(const EditState& state) {
  file_.charges = state.charges;
  over_ = state.settings;
  // The restored state may hold fewer charges than the one it replaces.
  if (selected_ >= int32_t(file_.charges.size())) selected_ = -1;
  edited_ = true;
  problem_ = Remake();
  ++trace_key_;
  ++looks_;
}

std::string Explorer::Place(double q) {
  const Vector3 centre = ChargesCentre(file_.charges);
  // With the pointer away from the picture, the new charge goes to the middle.
  const double x = hovering_ ? hover_x_ : double(w_ / 2), y = hovering_ ? hover_y_ : double(h_ / 2);
  const std::optional<Vector3> at = OnPlane(x, y, centre);
  if (!at) return "There is no place under the pointer in front of the camera.";
  ChargeArray charges = file_.charges;
  charges.push_back({*at, q, kDefaultChargeColour});
  const EditState before = Now();
  std::string refused = Edit(std::move(charges));
  if (!refused.empty()) return refused;
  Record(before);
  // The new charge was added at the end, so its index is the last one.
  Select(int32_t(file_.charges.size()) - 1);
  return {};
}

std::string Explorer::ChangeCharge(int32_t index, const FieldCharge& charge) {
  if (index < 0 || size_t(index) >= file_.charges.size()) return "There is no such charge.";
  ChargeArray charges = file_.charges;
  charges[size_t(index)] = charge;
  const EditState before = Now();
  std::string refused = Edit(std::move(charges));
  if (refused.empty()) Record(before);
  return refused;
}

std::string Explorer::ChangeStrength(double by) {
  if (selected_ < 0) return "No charge is selected: click one first.";
  FieldCharge charge = file_.charges[size_t(selected_)];
  charge.Charge = charge.Charge + by;
  return ChangeCharge(selected_, charge);
}

std::string Explorer::Invert() {
  if (selected_ < 0) return "No charge is selected: click one first.";
  FieldCharge charge = file_.charges[size_t(selected_)];
  charge.Charge = -charge.Charge;
  return ChangeCharge(selected_, charge);
}

std::string Explorer::Remove() {
  if (selected_ < 0) return "No charge is selected: click one first.";
  ChargeArray charges = file_.charges;
  charges.erase(charges.begin() + selected_);
  const EditState before = Now();
  std::string refused = Edit(std::move(charges));
  if (!refused.empty()) return refused;
  Record(before);
  // The charges behind the removed one have moved down by one, so the old index would now mean
  // another charge.
  Select(-1);
  return {};
}

void Explorer::Record(EditState before, std::optional<SettingId> setting) {
  // Values of one setting one after another (a slider dragged, a box typed into again) are
  // one step.
  if (!(setting && merging_ == setting)) history_.Push(std::move(before));
  // A charge edit or a reset passes no setting and so ends the merging. Three values of one
  // setting in a row make one step; with a charge placed after the second value, they make three
  // steps.
  merging_ = setting;
}

bool Explorer::Undo() {
  // Otherwise the next value of the same setting would merge into a step that has just been
  // undone, and the steps to redo would not be dropped.
  merging_.reset();
  std::optional<EditState> back = history_.Undo(Now());
  if (!back) return false;
  Restore(*back);
  return true;
}

bool Explorer::Redo() {
  merging_.reset();
  std::optional<EditState> forward = history_.Redo(Now());
  if (!forward) return false;
  Restore(*forward);
  return true;
}

Scene Explorer::SceneToSave() const {
  Scene scene = wanted_;
  // The settings come from wanted_, but the charges from file_, because wanted_ stays behind when
  // Remake meets a problem.
  scene.charges = file_.charges;
  auto& v = scene.view;
  v.pos = camera_.Position;
  v.forward = camera_.Forward;
  v.up = camera_.Up;
  v.placed = true;
  v.viewDistance = camera_.ViewDistance;
  v.renderer = look_.renderer;
  v.anaglyph = look_.anaglyph;
  v.eyeDistance = look_.eyeDistance;
  return scene;
}

void Explorer::Saved(Scene saved, std::string source) {
  file_ = std::move(saved);
  source_ = std::move(source);
  // The saved scene already contains the settings, so nothing is laid over it any more. trace_key_
  // is left alone: saving orders no new trace.
  over_ = SceneSettings();
  edited_ = false;
  history_.Clear();
  merging_.reset();
  problem_ = Remake();
  ++looks_;
}

std::string Explorer::ProbeText() const {
  if (!hovering_ || file_.charges.empty()) return {};
  // The same plane as in Place, so the text describes the spot where a new charge would go. The
  // values come from the present charges, not from the trace on the screen.
  const std::optional<Vector3> at = OnPlane(hover_x_, hover_y_, ChargesCentre(file_.charges));
  if (!at) return {};
  const FieldSettings& field = wanted_.field;
  std::vector<Vector3> places;
  std::vector<double> strengths;
  for (const FieldCharge& c : file_.charges) {
    places.push_back(c.Position);
    strengths.push_back(c.Charge);
  }
  const Vector3 e = SumField(places.data(), strengths.data(), places.size(), field.power, at->x,
                             at->y, at->z, 0, [](size_t, double) {});
  const double v = PotentialAt(file_.charges, field.power, *at);
  char text[200];
  std::snprintf(text, sizeof text, "at %.3f, %.3f, %.3f m  E %.4g, %.4g, %.4g (|E| %.4g)  V %.4g",
                at->x, at->y, at->z, e.x, e.y, e.z, std::sqrt(FieldSquare(e)), v);
  return text;
}

// ---- what it tells

ViewDescription Explorer::View() const {
  ViewDescription v;
  // Describes the trace on the screen where there is one, not the scene still waited for, so its
  // source and field settings belong to the lines shown.
  v.scene = shown_ != nullptr ? shown_->source : source_;
  v.width = w_;
  v.height = h_;
  v.pos = camera_.Position;
  v.forward = camera_.Forward;
  v.up = camera_.Up;
  v.viewDistance = camera_.ViewDistance;
  v.pixelsPerUnit = ppu_;
  const FieldSettings& field = shown_ != nullptr ? shown_->scene.field : wanted_.field;
  v.step = field.step;
  v.power = field.power;
  v.lines = field.lines;
  // These three are given only where they differ from the file.
  if (field.integrator != file_.field.integrator) v.integrator = field.integrator;
  if (field.seeding != file_.field.seeding) v.seeding = field.seeding;
  if (field.bound != file_.field.bound) v.bound = field.bound;
  v.renderer = look_.renderer;
  v.anaglyph = look_.anaglyph;
  v.swapEyes = look_.swapEyes;
  v.eyeDistance = look_.eyeDistance;
  v.colour = ShownColouring();
  return v;
}

std::string Explorer::CommandLine() const { return RenderCommand(View()); }

std::string Explorer::Link() const {
  std::string link = ViewFragment(View());
  // Charges are added only for an edited scene of at most kLinkCharges; above that, LinkNote tells
  // the user what the link leaves out. Their form must stay the one LinkCharges reads.
  if (!edited_ || file_.charges.size() > kLinkCharges) return link;
  // x,y,z,q,rrggbb for each charge, ';' between.
  link += "&charges=";
  for (size_t k = 0; k < file_.charges.size(); ++k) {
    const FieldCharge& c = file_.charges[k];
    char colour[8];
    std::snprintf(colour, sizeof colour, "%02x%02x%02x", c.Colour.rgbRed, c.Colour.rgbGreen,
                  c.Colour.rgbBlue);
    if (k > 0) link += ';';
    link += ExactNumber(c.Position.x) + "," + ExactNumber(c.Position.y) + "," +
            ExactNumber(c.Position.z) + "," + ExactNumber(c.Charge) + "," + colour;
  }
  return link;
}

std::string Explorer::LinkNote() const {
  if (!edited_ || file_.charges.size() <= kLinkCharges) return {};
  return "The link holds the view but not the " + std::to_string(file_.charges.size()) +
         " charges of the edited scene (at most " + std::to_string(kLinkCharges) +
         "): download the scene to keep them.";
}

// Applies what it can: a refused value adds a line to the result and the other pairs still count.
// Unknown keys are passed over without a message.
std::string Explorer::ApplyLink(std::string_view fragment) {
  std::optional<Vector3> pos, forward, up;
  std::string refusals;
  for (const auto& [key, value] : FragmentPairs(fragment)) {
    if (key == "pos") {
      pos = FragmentVector(value);
    } else if (key == "forward") {
      forward = FragmentVector(value);
    } else if (key == "up") {
      up = FragmentVector(value);
    } else if (key == "charges") {
      std::optional<ChargeArray> charges = LinkCharges(value);
      const std::string refused =
          charges ? Edit(std::move(*charges)) : std::string("The link's charges are not read.");
      if (!refused.empty()) refusals += (refusals.empty() ? "" : "\n") + refused;
    } else if (const std::optional<SettingId> id = SettingOfKey(key)) {
      const SettingInfo& info = InfoOf(*id);
      std::optional<double> number;
      if (info.kind == SettingKind::Choice) {
        for (size_t k = 0; k < info.choices.size(); ++k)
          if (info.choices[k] == value) number = double(k);
      } else if (info.kind == SettingKind::Toggle) {
        if (value == "1" || value == "true") number = 1;
        if (value == "0" || value == "false") number = 0;
      } else {
        number = FragmentNumber(value);
      }
      const std::string refused =
          number ? Set(*id, *number)
                 : "The " + std::string(info.name) + " \"" + value + "\" of the link is not read.";
      if (!refused.empty()) refusals += (refusals.empty() ? "" : "\n") + refused;
    }
  }
  if (pos && forward && up) {
    // The camera needs all three vectors, and forward must not be parallel to up, or the cross
    // product is zero and gives no direction to the right.
    const Vector3 right = VecCross(*forward, *up);
    if (VecDot(right, right) > 0) SetCamera(*pos, *forward, *up);
  }
  return refusals;
}

// The :: reaches the free function, since inside the class the plain name finds this member.
std::string Explorer::CameraText() const { return ::CameraText(camera_); }

std::string Explorer::SceneText() const {
  return shown_ != nullptr ? ::SceneText(shown_->trace) : std::string();
}

std::string Explorer::RebuildText() const {
  return shown_ != nullptr ? ::RebuildText(shown_->seconds, shown_->threads) : std::string();
}

std::string Explorer::SpeedText(double ticks_per_second) const {
  return ::SpeedText(Step(), ticks_per_second);
}

std::string Explorer::ModeText() const { return ::ModeText(mode_ == CameraMode::Fly); }
