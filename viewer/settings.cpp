// The settings handlers of frm3D: the sliders' Change and Scroll notifications and the two
// commands of the View menu.

#include "viewer/settings.h"

#include <charconv>

#include "base/message_box.h"
#include "viewer/frm3D.h"
#include "viewer/number_reader.h"

namespace {

constexpr SettingsSlider kSettingsSliders[] = {
    {ControlId::scrIntegStep, ControlId::lblInteg, &kIntegStepSlider, SliderSetting::IntegStep,
     SliderAction::Rebuild},
    {ControlId::scrFallDown, ControlId::lblPow, &kFallDownSlider, SliderSetting::FallDownPower,
     SliderAction::Rebuild},
    {ControlId::scrPersp, ControlId::lblPersp, &kPerspSlider, SliderSetting::ViewDistance,
     SliderAction::UpdateCamera},
    {ControlId::scrEyes, ControlId::lblEyes, &kEyesSlider, SliderSetting::EyeDistance,
     SliderAction::Redraw},
};

}  // namespace

const SettingsSlider* FindSettingsSlider(ControlId bar) {
  for (const SettingsSlider& slider : kSettingsSliders)
    if (slider.Bar == bar) return &slider;
  return nullptr;
}

double GetBarValue(Toolkit& toolkit, ControlId slider, const SliderScale& scale) {
  return GetBarValue(toolkit.ScrollValue(slider), scale.lo, scale.hi, scale.curve,
                     toolkit.ScrollMin(slider), toolkit.ScrollMax(slider));
}

std::string PerspectiveDefaultText(double view_distance) {
  char buf[64];
  const auto [end, ec] =
      std::to_chars(buf, buf + sizeof buf, view_distance, std::chars_format::general, 15);
  return std::string(buf, ec == std::errc() ? end : buf);
}

std::optional<double> ReadTypedPerspective(std::string_view text) {
  const NumberReading reading = ReadLeadingNumber(text);
  if (!reading.Finite || !(reading.Value > kMinTypedPerspective)) return std::nullopt;
  return reading.Value;
}

// The handlers of frm3D.

void frm3D::Scroll_Change(ControlId id) { SliderChanged(id); }

// Dragging the thumb acts at every position it passes, exactly as a change.
void frm3D::Scroll_Scroll(ControlId id) { SliderChanged(id); }

void frm3D::SliderChanged(ControlId id) {
  const SettingsSlider* slider = FindSettingsSlider(id);
  if (slider == nullptr) return;

  // Store the value the position stands for.
  const double value = GetBarValue(toolkit_, slider->Bar, *slider->Scale);
  switch (slider->Setting) {
    case SliderSetting::IntegStep: program_.IntegStep = value; break;
    case SliderSetting::FallDownPower: FallDownPower_ = value; break;
    case SliderSetting::ViewDistance: program_.Camera.ViewDistance = value; break;
    case SliderSetting::EyeDistance: EyeDistance_ = value; break;
  }

  toolkit_.SetCaption(slider->Label, SliderCaption(*slider->Scale, value));

  // Act on it; while loading, MakePoints, the render and the repaint do nothing.
  switch (slider->Action) {
    case SliderAction::Rebuild: MakePoints(); break;
    case SliderAction::UpdateCamera: CameraUpdate(program_.Camera); break;
    case SliderAction::Redraw: break;
  }
  RenderView();
  Refr();
}

void frm3D::Menu_Click(MenuId id) {
  switch (id) {
    case MenuId::mnuResetView: ResetView(); return;
    case MenuId::mnuViewPerspective: AskPerspective(); return;
  }
}

void frm3D::ResetView() {
  // Back to the origin; the orientation and the perspective stay.
  program_.Camera.Position = {0, 0, 0};
  CameraUpdate(program_.Camera);
  RenderView();
  Refr();
}

void frm3D::AskPerspective() {
  ViewCamera& Camera = program_.Camera;
  const std::string answer = toolkit_.InputBox(kPerspectivePrompt, AppTitle(),
                                               PerspectiveDefaultText(Camera.ViewDistance));
  if (!answer.empty()) {
    if (const std::optional<double> distance = ReadTypedPerspective(answer))
      Camera.ViewDistance = *distance;
    else
      toolkit_.Beep();
  }
  // Redrawn whatever the answer, Cancel included.
  CameraUpdate(Camera);
  RenderView();
  Refr();
}
