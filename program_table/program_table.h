#pragma once
// What differs between the seven programs, one row per program. Everything that varies
// is read from the row; no code elsewhere asks which program it is.

#include <array>
#include <optional>
#include <string_view>

#include "base/records.h"
#include "raster/renderer_kind.h"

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

// A setting as a program starts it: from a slider, which start-up sets from Value and whose
// position then holds the setting, or fixed at Value for the whole run.
struct StartValue {
  bool FromSlider = false;
  double Value = 0;
};
inline constexpr StartValue Slider(double start) { return {true, start}; }
inline constexpr StartValue Fixed(double value) { return {false, value}; }

struct ProgramScene {
  SceneKind Kind;
  SceneBuilder Builder;
  RGBQUAD LineColour;
};

struct ProgramSettings {
  StartValue Step;          // IntegStep, metres; its slider is scrIntegStep
  StartValue Power;         // FallDownPower; its slider is scrFallDown
  StartValue ViewDistance;  // InitialViewDistance, metres; its slider is scrPersp
  StartValue EyeDistance;   // metres; its slider is scrEyes, with the stereoscopic composition
};

struct ProgramDrawing {
  RendererKind Renderer;
  bool LoadingFlag;  // the window's Tag guards rebuilds, renders and repaints
};

struct ProgramInput {
  bool MouseHandlers;    // drags on the picture turn and move the camera
  PointerScope Pointer;  // what Esc shows and hides
  bool MenuVisible;      // the View menu can be opened
};

struct ProgramVariant {
  std::string_view Name;
  WindowKind Window;
  ProgramScene Scene;
  ProgramSettings Settings;
  ProgramDrawing Drawing;
  ProgramInput Input;
};

// The rows. Scene reads {kind, builder, line colour}; every other field is named.

inline constexpr ProgramVariant kStereoview{
    .Name = "stereoview",
    .Window = WindowKind::Stereo,
    .Scene = {SceneKind::FieldLines, SceneBuilder::MakePoints, kWhite},
    .Settings = {.Step = Slider(0.5),
                 .Power = Slider(2.0),
                 .ViewDistance = Slider(0.5 / 4),
                 .EyeDistance = Slider(0.01)},
    .Drawing = {.Renderer = RendererKind::DiscStereo, .LoadingFlag = true},
    .Input = {.MouseHandlers = false, .Pointer = PointerScope::Screen, .MenuVisible = false},
};
inline constexpr ProgramVariant kFlyviewA{
    .Name = "flyview-a",
    .Window = WindowKind::Panel,
    .Scene = {SceneKind::FieldLines, SceneBuilder::MakePoints, kRed},
    .Settings = {.Step = Slider(0.01),
                 .Power = Slider(2.0),
                 .ViewDistance = Slider(0.5 / 4),
                 .EyeDistance = Fixed(0)},
    .Drawing = {.Renderer = RendererKind::DiscCopyOpaque, .LoadingFlag = true},
    .Input = {.MouseHandlers = true, .Pointer = PointerScope::Picture, .MenuVisible = true},
};
inline constexpr ProgramVariant kFlyviewB{
    .Name = "flyview-b",
    .Window = WindowKind::Panel,
    .Scene = {SceneKind::FieldLines, SceneBuilder::MakePoints, kRed},
    .Settings = {.Step = Slider(0.01),
                 .Power = Slider(2.0),
                 .ViewDistance = Slider(0.5 / 4),
                 .EyeDistance = Fixed(0)},
    .Drawing = {.Renderer = RendererKind::DiscBlendAll, .LoadingFlag = true},
    .Input = {.MouseHandlers = true, .Pointer = PointerScope::Picture, .MenuVisible = true},
};
inline constexpr ProgramVariant kFlyviewC{
    .Name = "flyview-c",
    .Window = WindowKind::Panel,
    .Scene = {SceneKind::FieldLines, SceneBuilder::MakePoints, kRed},
    .Settings = {.Step = Slider(0.001),
                 .Power = Slider(2.0),
                 .ViewDistance = Slider(0.5 / 4),
                 .EyeDistance = Fixed(0)},
    .Drawing = {.Renderer = RendererKind::PixelDepth, .LoadingFlag = true},
    .Input = {.MouseHandlers = true, .Pointer = PointerScope::Picture, .MenuVisible = true},
};
inline constexpr ProgramVariant kFlyviewD{
    .Name = "flyview-d",
    .Window = WindowKind::Plain,
    .Scene = {SceneKind::TestCurve, SceneBuilder::MakePoints, kRed},
    .Settings = {.Step = Fixed(0),
                 .Power = Fixed(0),
                 .ViewDistance = Fixed(0.5 / 2),
                 .EyeDistance = Fixed(0)},
    .Drawing = {.Renderer = RendererKind::Pixel, .LoadingFlag = false},
    .Input = {.MouseHandlers = true, .Pointer = PointerScope::Picture, .MenuVisible = true},
};
inline constexpr ProgramVariant kFlyviewE{
    .Name = "flyview-e",
    .Window = WindowKind::Plain,
    .Scene = {SceneKind::FieldLines, SceneBuilder::LoadHandler, kRed},
    .Settings = {.Step = Fixed(0.001),
                 .Power = Fixed(3.0),
                 .ViewDistance = Fixed(0.5 / 2),
                 .EyeDistance = Fixed(0)},
    .Drawing = {.Renderer = RendererKind::Pixel, .LoadingFlag = false},
    .Input = {.MouseHandlers = true, .Pointer = PointerScope::Picture, .MenuVisible = true},
};
inline constexpr ProgramVariant kFlyviewF{
    .Name = "flyview-f",
    .Window = WindowKind::Plain,
    .Scene = {SceneKind::FieldLines, SceneBuilder::MakePoints, kRed},
    .Settings = {.Step = Fixed(0.001),
                 .Power = Fixed(5.0),
                 .ViewDistance = Fixed(0.5 / 4),
                 .EyeDistance = Fixed(0)},
    .Drawing = {.Renderer = RendererKind::PixelDepth, .LoadingFlag = false},
    .Input = {.MouseHandlers = true, .Pointer = PointerScope::Picture, .MenuVisible = true},
};

// Every row. The build reads the names from the rows above, in their order.
inline constexpr auto kAllPrograms = std::to_array<const ProgramVariant*>(
    {&kStereoview, &kFlyviewA, &kFlyviewB, &kFlyviewC, &kFlyviewD, &kFlyviewE, &kFlyviewF});

// The row of the named program, or nullptr for an unknown name.
constexpr const ProgramVariant* FindProgram(std::string_view name) {
  for (const ProgramVariant* v : kAllPrograms)
    if (v->Name == name) return v;
  return nullptr;
}
