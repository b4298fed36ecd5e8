#pragma once
// The page's keys and pointer travel, offered to the viewers' tick arithmetic (FlyCamera)
// as the toolkit calls it reads: the held movement keys, and the travel since the last
// frame as a cursor read against a centre that the pointer lock never leaves. The travel is
// in CSS pixels and the ratio reported is 1, so every CSS pixel turns 1/1000 radian.
// Nothing else of the toolkit exists in the page; those calls are never made by the tick.

#include <cstdint>

#include "geometry/camera.h"
#include "platform/core/toolkit.h"
#include "viewer/navigation.h"

// The movement keys as bits of one mask, in the page's terms.
enum : int32_t {
  kHeldUp = 1,
  kHeldDown = 2,
  kHeldLeft = 4,
  kHeldRight = 8,
  kHeldShift = 16,
  kHeldControl = 32,
};

class FlightInput final : public Toolkit {
 public:
  // One frame of flight: the keys held and the whole pixels of travel since the last frame
  // (right and down positive), then FlyCamera on the camera.
  void Fly(ViewCamera& camera, int32_t held, int32_t dx, int32_t dy);

  // The calls FlyCamera makes.
  double DevicePixelRatio() override { return 1.0; }
  double ScreenWidthPixels() override { return kScreen; }
  double ScreenHeightPixels() override { return kScreen; }
  int32_t ScreenChanges() override { return 0; }
  PointAPI GetCursorPos() override;
  void SetCursorPos(int32_t x, int32_t y) override { cursor_ = {x, y}; }
  int16_t GetKeyState(int32_t virtual_key) override;

  // The rest of the toolkit, which the tick never calls.
  void ShowMessageBox(std::string_view, std::string_view) override {}
  int32_t ClientWidth() override { return 0; }
  int32_t ClientHeight() override { return 0; }
  void MoveControl(ControlId, int32_t, int32_t, int32_t, int32_t) override {}
  int32_t ControlLeft(ControlId) override { return 0; }
  int32_t ControlTop(ControlId) override { return 0; }
  int32_t ControlWidth(ControlId) override { return 0; }
  int32_t ControlHeight(ControlId) override { return 0; }
  float ScaleWidth(ControlId) override { return 0; }
  float ScaleHeight(ControlId) override { return 0; }
  HDC PictureDC(ControlId) override { return 0; }
  void Refresh(ControlId) override {}
  void SetPicturePointer(ControlId, int32_t) override {}
  float CentimetresToPixelsX(float) override { return 0; }
  int32_t ScrollValue(ControlId) override { return 0; }
  void SetScrollValue(ControlId, int32_t) override {}
  int32_t ScrollMin(ControlId) override { return 0; }
  int32_t ScrollMax(ControlId) override { return 0; }
  std::string Caption(ControlId) override { return {}; }
  void SetCaption(ControlId, std::string_view) override {}
  bool TimerEnabled() override { return true; }
  void SetTimerEnabled(bool) override {}
  void SetScreenPointer(int32_t) override {}
  std::string InputBox(std::string_view, std::string_view, std::string_view) override {
    return {};
  }
  void Beep() override {}
  void UnloadWindow() override {}
  void End() override {}
  void SetWindowEvents(WindowEvents*) override {}
  void ShowWindow() override {}
  void ExitProgram(int32_t) override {}

 private:
  // A square screen whose centre the travel is read against; large enough that no travel
  // of one frame leaves the 32-bit range.
  static constexpr double kScreen = 1 << 20;
  FlyState fly_;
  PointAPI cursor_;         // where the tick last put the cursor
  int32_t travel_x_ = 0;  // travel not yet read
  int32_t travel_y_ = 0;
  int32_t held_ = 0;
};
