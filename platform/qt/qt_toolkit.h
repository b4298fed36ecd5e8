#pragma once
// The window toolkit over Qt 6 Widgets. One QtToolkit is one window: it builds the window and
// its controls from a WindowDefinition, delivers their events to the WindowEvents object one
// at a time through the event dispatch, and runs the event loop until the program ends.
//
// Where Qt behaves differently from what the viewers rely on, this backend does the work:
//   - a child move that changes the child's size raises Control_Resize before it returns;
//   - a scroll bar notifies once per position it reaches (Scroll while the thumb is held,
//     Change otherwise, programmatic changes included, nothing for an unchanged position);
//   - ticks fall due once per refresh of the monitor that shows the window (frame_clock.h),
//     and none runs while a handler runs or a modal dialog or message box is open;
//   - key state comes from the window's own key events; when the window loses the focus or
//     the application goes inactive every key counts as released;
//   - every handler runs through the EventDispatcher: an error no handler catches is shown
//     in a message box and the program ends with a non-zero status. No exception leaves
//     a Qt event handler.
//
// The links to the display, the pointer device, the pictures' frame presenters and the clock
// are the window's display session's (display_session.h), as they are fieldview's.
//
// A QApplication must exist before a QtToolkit is made and outlive it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/core_toolkit.h"
#include "platform/core/toolkit.h"

class QMainWindow;
class QWidget;
class DisplaySession;
class FrameClock;
class WindowCore;
class XcbLink;

class QtToolkit final : public CoreToolkit {
 public:
  explicit QtToolkit(const WindowDefinition& definition);
  ~QtToolkit() override;
  QtToolkit(const QtToolkit&) = delete;
  QtToolkit& operator=(const QtToolkit&) = delete;

  // Runs the event loop until the program ends and returns the exit status. Returns at
  // once when the program has already ended. Terminate has run by the time it returns.
  int Exec();

  // Toolkit: what Qt does; the rest is the core's (CoreToolkit).
  int32_t ClientWidth() override;
  int32_t ClientHeight() override;
  double DevicePixelRatio() override;
  void Refresh(ControlId id) override;
  void SetPicturePointer(ControlId id, int32_t pointer) override;
  float CentimetresToPixelsX(float centimetres) override;
  double ScreenWidthPixels() override;
  double ScreenHeightPixels() override;
  void SetScreenPointer(int32_t pointer) override;
  std::string InputBox(std::string_view prompt, std::string_view title,
                       std::string_view default_text) override;
  void Beep() override;
  void ShowMessageBox(std::string_view text, std::string_view title) override;

  // For tests and the program's start: the window, a control's widget, the window's display
  // session (display_session.h) with the tick's clock and the X link.
  QMainWindow* Window();
  QWidget* ClientArea();  // the window's client area, parent of the top-level controls
  QWidget* ControlWidget(ControlId id);
  DisplaySession& Session();
  FrameClock* Clock();
  XcbLink* Link();  // null unless frames go straight through the X server
  // True once the program has ended (End, ExitProgram, an uncaught error).
  bool Ended() const;
  int32_t ExitStatus() const;  // -1 while running
  int32_t Beeps() const;
  // Twips of the window definition to pixels at the screen's logical resolution.
  int32_t TwipsToPixels(int32_t twips) const;

  struct State;  // the widgets and the backend's bookkeeping, defined in qt_toolkit.cpp

 private:
  WindowCore& Core() override;

  std::unique_ptr<State> s_;
};
