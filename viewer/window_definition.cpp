/*
 * Builds the stored layout of the viewer window as a flat list of controls linked by parent ids.
 * MakeWindowDefinition picks one of two builders by window kind; both can add the same slider
 * panel, which is assembled from groups of box, slider and label. In every layout a parent is
 * pushed before its children, and a child's position is relative to the parent it names.
 */
#include "viewer/window_definition.h"

namespace {

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhiteText = 0xFFFFFF;
constexpr uint32_t kCloseFace = 0x8080FF;  // red 0x80, green 0x80, blue 0xFF

// Fills in identity and geometry only; caption and colours keep the defaults of ControlDefinition
// until the caller sets them.
ControlDefinition Control(ControlId id, ControlKind kind, std::optional<ControlId> parent,
                          int32_t left, int32_t top, int32_t width, int32_t height) {
  ControlDefinition c;
  c.Id = id;
  c.Kind = kind;
  c.Parent = parent;
  c.Left = left;
  c.Top = top;
  c.Width = width;
  c.Height = height;
  return c;
}

// One group box of the panel with its slider and its label.
void AddSliderGroup(WindowDefinition& window, ControlId box, int32_t box_left, int32_t box_top,
                    ControlId slider, int32_t slider_top, ControlId label, int32_t label_left,
                    const char* caption, uint32_t back, uint32_t fore) {
  // Each group is 2490 wide, so lefts of 0, 2490 and 4980 set three side by side, ending at 7470
  // inside the 7590 of the bar. The slider spans 60 to 2385 within its box.
  ControlDefinition group =
      Control(box, ControlKind::GroupBox, ControlId::picCustomBar, box_left, box_top, 2490, 675);
  group.BackColour = back;
  window.Controls.push_back(group);
  window.Controls.push_back(
      Control(slider, ControlKind::ScrollBar, box, 60, slider_top, 2325, 210));
  ControlDefinition text = Control(label, ControlKind::Label, box, label_left, 60, 0, 0);
  text.Caption = caption;
  text.ForeColour = fore;
  // With an explicit back colour the label is transparent and lets the box's colour through; with
  // the system colour it takes the system colour as well.
  text.BackColour = back == kSystemColour ? kSystemColour : kTransparentColour;
  window.Controls.push_back(text);
}

void AddPanel(WindowDefinition& window, int32_t top, int32_t height, uint32_t back, uint32_t fore) {
  // The bar goes in first because the groups below name it as their parent. Callers choose top and
  // height to add up to the client height: 3750 + 1530 and 4545 + 735 both give 5280.
  ControlDefinition bar =
      Control(ControlId::picCustomBar, ControlKind::Panel, std::nullopt, -15, top, 7590, height);
  bar.BackColour = back;
  window.Controls.push_back(bar);
  AddSliderGroup(window, ControlId::Picture1, 0, 0, ControlId::scrPersp, 330, ControlId::lblPersp,
                 60, "Perspective", back, fore);
  AddSliderGroup(window, ControlId::blkPower, 2490, 0, ControlId::scrFallDown, 315,
                 ControlId::lblPow, 60, "Falldown power", back, fore);
  AddSliderGroup(window, ControlId::Picture2, 4980, 0, ControlId::scrIntegStep, 330,
                 ControlId::lblInteg, 60, "Integrate step", back, fore);
}

WindowDefinition StereoWindow() {
  WindowDefinition window;
  window.Caption = "";
  window.TitleBar = false;
  window.Maximised = false;
  window.BackColour = kBlack;
  window.ClientWidth = 9450;
  window.ClientHeight = 5280;
  window.MenuVisible = false;

  ControlDefinition display =
      Control(ControlId::Pic, ControlKind::DisplayControl, std::nullopt, 495, 345, 2760, 2820);
  display.BackColour = kBlack;
  window.Controls.push_back(display);
  ControlDefinition picture =
      Control(ControlId::DisplayPic, ControlKind::Picture, ControlId::Pic, 30, 90, 4095, 3090);
  picture.BackColour = kBlack;
  window.Controls.push_back(picture);

  AddPanel(window, 3750, 1530, kBlack, kWhiteText);
  // A second row in the same bar: the first row ends at 675, this one runs from 705 to 1380,
  // within the bar's height of 1530.
  AddSliderGroup(window, ControlId::Picture3, 15, 705, ControlId::scrEyes, 315, ControlId::lblEyes,
                 30, "Eye distance", kBlack, kWhiteText);
  ControlDefinition close = Control(ControlId::cmdClose, ControlKind::Button,
                                    ControlId::picCustomBar, 5850, 930, 1170, 405);
  close.Caption = "Close";
  close.BackColour = kCloseFace;
  window.Controls.push_back(close);
  return window;
}

WindowDefinition FlyWindow(bool with_panel, bool menu_visible) {
  WindowDefinition window;
  window.Caption = "Form1";
  window.TitleBar = true;
  window.Maximised = true;
  window.ClientWidth = 8070;
  window.ClientHeight = 5280;
  window.MenuVisible = menu_visible;
  // Without the panel the picture is the window's only control.
  if (with_panel) AddPanel(window, 4545, 735, kSystemColour, kSystemColour);
  ControlDefinition picture =
      Control(ControlId::Pic, ControlKind::Picture, std::nullopt, 15, 0, 5865, 3795);
  picture.BackColour = kBlack;
  picture.InvisiblePointer = true;
  window.Controls.push_back(picture);
  return window;
}

}  // namespace

WindowDefinition MakeWindowDefinition(const ProgramVariant& variant) {
  switch (variant.Window) {
    case WindowKind::Stereo: return StereoWindow();
    case WindowKind::Panel: return FlyWindow(true, variant.Input.MenuVisible);
    case WindowKind::Plain: return FlyWindow(false, variant.Input.MenuVisible);
  }
  // Reached only when Window holds a value outside the three named kinds; the result is then a
  // default definition without a layout from the builders above.
  return {};
}
