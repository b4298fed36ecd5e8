// frm3D: construction, the three start-up sequences, the layout on Resize, the surface
// following the picture's size, the render step, the repaint, and the end of the window.
// The navigation handlers live in navigation.cpp, the settings handlers in settings.cpp.

#include "viewer/frm3D.h"

#include "base/message_box.h"
#include "program_table/slider_mapping.h"
#include "scene/layouts.h"
#include "viewer/stereo.h"

namespace {

// Puts a slider at the position that stands for value; the slider's Change handler runs
// before this returns when the position changes.
void SetBarValue(Toolkit& toolkit, ControlId slider, const SliderScale& scale, double value) {
  toolkit.SetScrollValue(
      slider, BarPositionFor(value, scale.lo, scale.hi, scale.curve, toolkit.ScrollMin(slider),
                             toolkit.ScrollMax(slider)));
}

// 100 centimetres in layout pixels as the toolkit measures them (single precision), then in
// device pixels, so that the picture keeps its physical size at any device pixel ratio.
double StartPixelsPerUnit(Toolkit& toolkit) {
  return double(toolkit.CentimetresToPixelsX(100)) * toolkit.DevicePixelRatio();
}

}  // namespace

frm3D::frm3D(Toolkit& toolkit, const ProgramVariant& variant)
    : toolkit_(toolkit), variant_(variant) {
  // Fixed settings hold for the whole run; slider settings are set at load.
  if (!variant_.Settings.Step.FromSlider) program_.IntegStep = variant_.Settings.Step.Value;
  if (!variant_.Settings.Power.FromSlider) FallDownPower_ = variant_.Settings.Power.Value;
  switch (variant_.Window) {
    case WindowKind::Stereo: display_.emplace(toolkit_); break;
    case WindowKind::Panel:
    case WindowKind::Plain: break;
  }
}

frm3D::~frm3D() { ReleaseSurface(); }  // the display control releases its own

const PixelSurface& frm3D::Surface() const { return display_ ? display_->Surface() : surface_; }

// Start-up.

void frm3D::Form_Load() {
  switch (variant_.Window) {
    case WindowKind::Stereo: LoadStereo(); return;
    case WindowKind::Panel: LoadPanel(); return;
    case WindowKind::Plain: LoadPlain(); return;
  }
}

void frm3D::LoadStereo() {
  // The display control is sized as it is sited on the loading window, and so makes its
  // surface before the window's own load steps run.
  display_->UserControl_Resize();

  Tag_ = "Loading";
  SetBarValue(toolkit_, ControlId::scrIntegStep, kIntegStepSlider, variant_.Settings.Step.Value);
  SetBarValue(toolkit_, ControlId::scrFallDown, kFallDownSlider, variant_.Settings.Power.Value);
  SetBarValue(toolkit_, ControlId::scrEyes, kEyesSlider, variant_.Settings.EyeDistance.Value);
  ViewCamera& Camera = program_.Camera;
  Camera.Forward = {1, 0, 0};
  Camera.Up = {0, 0, 1};
  program_.Pi = ComputePi();
  InitialViewDistance_ = variant_.Settings.ViewDistance.Value;
  Camera.PixelsPerUnit = StartPixelsPerUnit(toolkit_);
  SetBarValue(toolkit_, ControlId::scrPersp, kPerspSlider, InitialViewDistance_);
  CameraUpdate(Camera);
  Tag_.clear();
  MakePoints();
}

void frm3D::LoadPanel() {
  Tag_ = "Loading";
  CreateSurface();
  SetBarValue(toolkit_, ControlId::scrIntegStep, kIntegStepSlider, variant_.Settings.Step.Value);
  SetBarValue(toolkit_, ControlId::scrFallDown, kFallDownSlider, variant_.Settings.Power.Value);
  program_.Pi = ComputePi();
  InitialViewDistance_ = variant_.Settings.ViewDistance.Value;
  ViewCamera& Camera = program_.Camera;
  Camera.Forward = {1, 0, 0};
  Camera.Up = {0, 0, 1};
  Camera.PixelsPerUnit = StartPixelsPerUnit(toolkit_);
  SetBarValue(toolkit_, ControlId::scrPersp, kPerspSlider, InitialViewDistance_);
  CameraUpdate(Camera);
  Tag_.clear();
  MakePoints();
}

void frm3D::LoadPlain() {
  CreateSurface();
  program_.Pi = ComputePi();
  switch (variant_.Scene.Builder) {
    case SceneBuilder::MakePoints: MakePoints(); break;
    case SceneBuilder::LoadHandler:
      // Built here once, with the program's fixed step and power.
      MakeFieldLineScene(Points_, Charges_, variant_.Scene.LineColour, FallDownPower_,
                         program_.IntegStep, program_.Pi);
      break;
  }
  ViewCamera& Camera = program_.Camera;
  Camera.Forward = {1, 0, 0};
  Camera.Up = {0, 0, 1};
  InitialViewDistance_ = variant_.Settings.ViewDistance.Value;
  Camera.ViewDistance = InitialViewDistance_;
  Camera.PixelsPerUnit = StartPixelsPerUnit(toolkit_);
  CameraUpdate(Camera);
}

void frm3D::CreateSurface() {
  pic_dc_ = toolkit_.PictureDC(ControlId::Pic);
  DIBCreate32(RoundPixel(toolkit_.ScaleWidth(ControlId::Pic)),
              RoundPixel(toolkit_.ScaleHeight(ControlId::Pic)), surface_, pic_dc_);
  DIBSelect(surface_, pic_dc_);
}

// Layout.

void frm3D::Form_Resize() {
  const int32_t client_w = toolkit_.ClientWidth();
  const int32_t client_h = toolkit_.ClientHeight();
  switch (variant_.Window) {
    case WindowKind::Stereo: {
      const int32_t panel_h = toolkit_.ControlHeight(ControlId::picCustomBar);
      // An empty or minimised client area leaves no room for the picture: no layout.
      if (client_w <= 0 || client_h <= panel_h) return;
      const int32_t panel_top = client_h - panel_h;
      toolkit_.MoveControl(ControlId::picCustomBar, 0, panel_top,
                           toolkit_.ControlWidth(ControlId::picCustomBar), panel_h);
      // The display control re-makes its own surface when this changes its size.
      toolkit_.MoveControl(ControlId::Pic, 0, 0, client_w, panel_top);
      break;
    }
    case WindowKind::Panel: {
      const int32_t panel_h = toolkit_.ControlHeight(ControlId::picCustomBar);
      if (client_w <= 0 || client_h <= panel_h) return;
      const int32_t panel_top = client_h - panel_h;
      const HDC dc = toolkit_.PictureDC(ControlId::Pic);
      // The picture's persistent image is about to change size.
      DIBRestoreReplaced(surface_, dc);
      toolkit_.MoveControl(ControlId::picCustomBar, 0, panel_top,
                           toolkit_.ControlWidth(ControlId::picCustomBar), panel_h);
      toolkit_.MoveControl(ControlId::Pic, 0, 0, client_w, panel_top);
      // Pic_Resize brought a new selected surface if the size changed; else the old one
      // goes back in.
      if (surface_.hObjectReplaced == 0) DIBSelect(surface_, dc);
      break;
    }
    case WindowKind::Plain: {
      if (client_w <= 0 || client_h <= 0) return;
      const HDC dc = toolkit_.PictureDC(ControlId::Pic);
      DIBRestoreReplaced(surface_, dc);
      toolkit_.MoveControl(ControlId::Pic, 0, 0, client_w, client_h);
      if (surface_.hObjectReplaced == 0) DIBSelect(surface_, dc);
      break;
    }
  }
  RenderView();
  Refr();
}

void frm3D::Control_Resize(ControlId id) {
  switch (variant_.Window) {
    case WindowKind::Stereo:
      if (id == ControlId::Pic) display_->UserControl_Resize();
      if (id == ControlId::DisplayPic) display_->Pic_Resize();
      return;
    case WindowKind::Panel:
    case WindowKind::Plain:
      if (id == ControlId::Pic) Pic_Resize();
      return;
  }
}

void frm3D::Pic_Resize() {
  DIBDelete(surface_);
  CreateSurface();
}

// Drawing.

void frm3D::MakePoints() {
  if (Loading()) return;
  ++scene_;
  switch (variant_.Scene.Kind) {
    case SceneKind::FieldLines:
      Points_.clear();  // the arrangement is traced anew
      MakeFieldLineScene(Points_, Charges_, variant_.Scene.LineColour, FallDownPower_,
                         program_.IntegStep, program_.Pi);
      return;
    case SceneKind::TestCurve: MakeTestCurve(Points_, program_.Pi); return;
  }
}

void frm3D::RenderView() {
  switch (variant_.Window) {
    case WindowKind::Stereo:
      RenderStereo(Loading(), program_.Camera, EyeDistance_, *display_, program_.CurrentDIB,
                   Points_, program_.Render);
      break;
    case WindowKind::Panel:
    case WindowKind::Plain:
      if (Loading()) return;
      RenderPoints(variant_.Drawing.Renderer, PixelImage(surface_), Points_, program_.Camera,
                   program_.Render, true);
      break;
  }
  if (Loading()) return;
  shown_ = CurrentFrame();
  shown_plain_ = true;
}

FrameKey frm3D::CurrentFrame() const {
  const PixelSurface& surface = Surface();
  return FrameKey{program_.Camera, scene_, EyeDistance_, surface.hDIB, surface.w, surface.h};
}

void frm3D::Refr() {
  if (Loading()) return;
  switch (variant_.Window) {
    case WindowKind::Stereo: display_->Refresh(); return;
    case WindowKind::Panel:
    case WindowKind::Plain: toolkit_.Refresh(ControlId::Pic); return;
  }
}

// The end.

void frm3D::Button_Click(ControlId id) {
  if (id == ControlId::cmdClose) toolkit_.UnloadWindow();
}

void frm3D::Form_Unload() {
  switch (variant_.Window) {
    case WindowKind::Stereo: return;  // the display control frees its surface when it ends
    case WindowKind::Panel:
    case WindowKind::Plain:
      DIBRestoreReplaced(surface_, toolkit_.PictureDC(ControlId::Pic));
      DIBDelete(surface_);
      toolkit_.End();
      return;
  }
}

void frm3D::Terminate() {
  try {
    if (display_) display_->UserControl_Terminate();
  } catch (...) {
    // Ending: the control's destructor releases what is left.
  }
  ReleaseSurface();
}

void frm3D::ReleaseSurface() noexcept {
  if (surface_.hObjectReplaced != 0) {
    try {
      DIBRestoreReplaced(surface_, pic_dc_);
    } catch (...) {
      surface_.hObjectReplaced = 0;  // the picture's dc is gone, and held it no longer
    }
  }
  try {
    DIBDelete(surface_);
  } catch (...) {
    // Ending: a bitmap the layer will not delete is left to it.
  }
}

std::unique_ptr<frm3D> MakeViewer(Toolkit& toolkit, const ProgramVariant& variant) {
  SetAppTitle(std::string(variant.Name));
  auto viewer = std::make_unique<frm3D>(toolkit, variant);
  toolkit.SetWindowEvents(viewer.get());
  return viewer;
}

void StartUp(Toolkit& toolkit) { toolkit.ShowWindow(); }
