#pragma once
// What differs between the seven programs, one row per program. Everything that varies
// is read from the row; no code elsewhere asks which program it is.

#include <array>
#include <optional>
#include <string_view>

#include "raster/renderer_kind.h"
#include "scene/records.h"

enum class WindowKind {
  Stereo,  // frameless black window, four sliders, Close button, display control
  Panel,   // "Form1", maximised, three-slider panel and the View menu
  Plain,   // "Form1", maximised, View menu only
};

enum class SceneKind {
  FieldLines,  // two charges, two markers, 90 traced lines
  TestCurve,   // 10 000 red points on a sphere, no charges
};

enum class SceneBuilder {
  MakePoints,   // built by MakePoints (guarded by the loading flag where there is one)
  LoadHandler,  // built once, inline in the window's load handler
};

enum class PointerScope {
  Picture,  // Esc switches the picture's pointer (invisible while flying)
  Screen,   // Esc switches the pointer of the whole screen
};

struct ProgramVariant {
  std::string_view Name;
  WindowKind Window;
  SceneKind Scene;
  SceneBuilder Builder;
  RGBQUAD LineColour;
  bool StepIsSetting;          // IntegStep comes from scrIntegStep
  double Step;                 // slider start value, or the fixed step
  bool PowerIsSetting;         // FallDownPower comes from scrFallDown
  double Power;                // slider start value, or the fixed power
  double InitialViewDistance;  // metres; through scrPersp where the program has it
  bool PerspectiveSlider;
  bool EyeSlider;              // scrEyes and the stereoscopic composition
  double EyeDistance;          // slider start value (stereoview only)
  RendererKind Renderer;
  bool LoadingFlag;            // the window's Tag guards rebuilds, renders and repaints
  bool MouseHandlers;          // drags on the picture turn and move the camera
  PointerScope Pointer;
  bool MenuVisible;            // the View menu can be opened
};

inline constexpr ProgramVariant kStereoview{
    "stereoview", WindowKind::Stereo, SceneKind::FieldLines, SceneBuilder::MakePoints, kWhite,
    true, 0.5, true, 2.0, 0.5 / 4, true, true, 0.01, RendererKind::DiscStereo,
    true, false, PointerScope::Screen, false};
inline constexpr ProgramVariant kFlyviewA{
    "flyview-a", WindowKind::Panel, SceneKind::FieldLines, SceneBuilder::MakePoints, kRed,
    true, 0.01, true, 2.0, 0.5 / 4, true, false, 0, RendererKind::DiscCopyOpaque,
    true, true, PointerScope::Picture, true};
inline constexpr ProgramVariant kFlyviewB{
    "flyview-b", WindowKind::Panel, SceneKind::FieldLines, SceneBuilder::MakePoints, kRed,
    true, 0.01, true, 2.0, 0.5 / 4, true, false, 0, RendererKind::DiscBlendAll,
    true, true, PointerScope::Picture, true};
inline constexpr ProgramVariant kFlyviewC{
    "flyview-c", WindowKind::Panel, SceneKind::FieldLines, SceneBuilder::MakePoints, kRed,
    true, 0.001, true, 2.0, 0.5 / 4, true, false, 0, RendererKind::PixelDepth,
    true, true, PointerScope::Picture, true};
inline constexpr ProgramVariant kFlyviewD{
    "flyview-d", WindowKind::Plain, SceneKind::TestCurve, SceneBuilder::MakePoints, kRed,
    false, 0, false, 0, 0.5 / 2, false, false, 0, RendererKind::Pixel,
    false, true, PointerScope::Picture, true};
inline constexpr ProgramVariant kFlyviewE{
    "flyview-e", WindowKind::Plain, SceneKind::FieldLines, SceneBuilder::LoadHandler, kRed,
    false, 0.001, false, 3.0, 0.5 / 2, false, false, 0, RendererKind::Pixel,
    false, true, PointerScope::Picture, true};
inline constexpr ProgramVariant kFlyviewF{
    "flyview-f", WindowKind::Plain, SceneKind::FieldLines, SceneBuilder::MakePoints, kRed,
    false, 0.001, false, 5.0, 0.5 / 4, false, false, 0, RendererKind::PixelDepth,
    false, true, PointerScope::Picture, true};

inline constexpr std::array<const ProgramVariant*, 7> kAllPrograms{
    &kStereoview, &kFlyviewA, &kFlyviewB, &kFlyviewC, &kFlyviewD, &kFlyviewE, &kFlyviewF};

// The row of the named program, or nullptr for an unknown name.
inline const ProgramVariant* FindProgram(std::string_view name) {
  for (const ProgramVariant* v : kAllPrograms)
    if (v->Name == name) return v;
  return nullptr;
}
