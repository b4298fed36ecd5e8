#pragma once
// frm3D, the viewer window: one class for all seven programs, configured by the program's
// ProgramVariant row. Its event handlers are ordinary member functions that the toolkit
// calls (through its event dispatch) in the order it guarantees; tests call them the same
// way through the scripted toolkit.
//
// Entry for a program:
//   Toolkit& toolkit = ...;  // made from MakeWindowDefinition(variant)
//   std::unique_ptr<frm3D> viewer = MakeViewer(toolkit, variant);
//   StartUp(toolkit);        // loads and shows the window
//   ... run the toolkit's event loop until the program ends ...

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/records.h"
#include "flight/frame_key.h"
#include "geometry/camera.h"
#include "platform/core/toolkit.h"
#include "program_table/program_table.h"
#include "raster/renderer.h"
#include "viewer/bitmap_display.h"
#include "viewer/navigation.h"
#include "viewer/pixel_surface.h"

// What the programs keep for their whole run: the camera, the integration step, pi, the
// tick's FlyState, the renderer's depth buffer and stereoview's borrowed surface record.
// The viewer owns one and hands it to the routines that need it.
struct ProgramState {
  ViewCamera Camera;
  double IntegStep = 0;  // metres
  double Pi = 0;
  FlyState Fly;
  RenderState Render;
  PixelSurface CurrentDIB;  // all zero except while RenderStereo borrows the display's surface
};

class frm3D final : public WindowEvents {
 public:
  frm3D(Toolkit& toolkit, const ProgramVariant& variant);
  ~frm3D() override;
  frm3D(const frm3D&) = delete;
  frm3D& operator=(const frm3D&) = delete;

  // Window events.
  void Form_Load() override;
  void Form_Resize() override;
  void Form_Unload() override;
  void Form_KeyDown(int32_t key_code) override;
  void Control_Resize(ControlId id) override;
  void Pic_MouseDown(int32_t Button, float X, float Y) override;
  void Pic_MouseMove(int32_t Button, float X, float Y) override;
  void Pic_MouseUp(int32_t Button, float X, float Y) override;
  void Scroll_Change(ControlId id) override;
  void Scroll_Scroll(ControlId id) override;
  void Button_Click(ControlId id) override;
  void Menu_Click(MenuId id) override;
  void Timer1_Timer() override;
  void Terminate() override;

  // Methods.
  void MakePoints();  // rebuilds the scene; nothing while loading
  void RenderView();  // the render step: one view, or the stereo frame; nothing while loading
  void Refr();        // repaints the picture from the surface; nothing while loading

  // State, for inspection.
  const ProgramVariant& Variant() const { return variant_; }
  const std::string& Tag() const { return Tag_; }  // "Loading" during start-up
  bool Loading() const { return !Tag_.empty(); }
  const ProgramState& Program() const { return program_; }
  ProgramState& Program() { return program_; }
  // The surface drawn into: the window's own, or the display control's.
  const PixelSurface& Surface() const;
  const PointArray& Points() const { return Points_; }
  const ChargeArray& Charges() const { return Charges_; }
  double FallDownPower() const { return FallDownPower_; }
  double EyeDistance() const { return EyeDistance_; }
  double InitialViewDistance() const { return InitialViewDistance_; }
  const DragState& Drag() const { return drag_; }

 private:
  // Start-up sequences, one per kind of window.
  void LoadStereo();
  void LoadPanel();
  void LoadPlain();
  void CreateSurface();           // at the picture's size, selected into its dc
  FrameKey CurrentFrame() const;  // what a render now would be drawn from
  void Pic_Resize();              // window's own surface follows the picture's size
  // Takes the window's own surface out of the picture and deletes it, if it is still
  // there; through the bitmap layer only, so it also serves the destructor.
  void ReleaseSurface() noexcept;
  void SliderChanged(ControlId id);
  void ResetView();
  void AskPerspective();

  Toolkit& toolkit_;
  const ProgramVariant& variant_;
  ProgramState program_;
  PixelSurface surface_;                     // the window's own (panel and plain windows)
  HDC pic_dc_ = 0;                           // Pic's device context, kept for the end
  std::optional<ctlBitmapDisplay> display_;  // stereoview's picture area
  DragState drag_;
  // The window's fields under the design's own names; the trailing underscore
  // only keeps each apart from the accessor of the same name.
  std::string Tag_;
  PointArray Points_;
  ChargeArray Charges_;
  double FallDownPower_ = 0;
  double EyeDistance_ = 0;          // metres
  double InitialViewDistance_ = 0;  // metres
  uint64_t scene_ = 0;              // scene rebuilds so far
  FrameKey shown_;                  // what the frame on the screen was drawn from
  bool shown_plain_ = false;        // that frame is a render alone (no marker drawn into it)
};

// Makes the window for the program and attaches it to the toolkit as its event receiver.
// Sets the application's title to the program's name.
std::unique_ptr<frm3D> MakeViewer(Toolkit& toolkit, const ProgramVariant& variant);

// The program's start: shows the window, which runs its Load event first and its first
// Resize once shown. stereoview's start routine; the other programs start the same way.
void StartUp(Toolkit& toolkit);
