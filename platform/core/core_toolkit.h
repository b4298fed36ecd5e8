#pragma once
// The toolkit calls whose whole work is the window core's (platform/core/window_core.h): the
// control records, scroll positions, captions, the timer, the cursor and key state, the start
// and the end of the program. A backend derives from CoreToolkit, hands it its core, and
// implements only what its windowing library does (the window's size, painting, the screen,
// pointers, dialogs, sounds).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/toolkit.h"

class WindowCore;

class CoreToolkit : public Toolkit {
 public:
  // Window.
  void MoveControl(ControlId id, int32_t left, int32_t top, int32_t width, int32_t height) final;
  int32_t ControlLeft(ControlId id) final;
  int32_t ControlTop(ControlId id) final;
  int32_t ControlWidth(ControlId id) final;
  int32_t ControlHeight(ControlId id) final;
  float ScaleWidth(ControlId id) final;
  float ScaleHeight(ControlId id) final;
  HDC PictureDC(ControlId id) final;

  // Scroll bars.
  int32_t ScrollValue(ControlId id) final;
  void SetScrollValue(ControlId id, int32_t value) final;
  int32_t ScrollMin(ControlId id) final;
  int32_t ScrollMax(ControlId id) final;

  // Labels and buttons.
  std::string Caption(ControlId id) final;
  void SetCaption(ControlId id, std::string_view text) final;

  // Timer.
  bool TimerEnabled() final;
  void SetTimerEnabled(bool enabled) final;

  // Screen, cursor and keyboard.
  int32_t ScreenChanges() final;
  PointAPI GetCursorPos() final;
  void SetCursorPos(int32_t x, int32_t y) final;
  int16_t GetKeyState(int32_t virtual_key) final;

  // Program start and end.
  void UnloadWindow() final;
  void End() final;
  void SetWindowEvents(WindowEvents* events) final;
  void ShowWindow() final;
  void ExitProgram(int32_t exit_status) final;

 protected:
  // The backend's window core, which lives as long as the backend.
  virtual WindowCore& Core() = 0;
};
