#pragma once
// The scripted in-memory toolkit: a full backend with no display, for tests. A test builds
// it from a WindowDefinition, attaches the viewer, then fires events (start, ticks, keys,
// mouse, slider moves, menu, resizes, close), sets the cursor and key table, queues the
// answers of dialogs, and reads back everything that was shown: control geometry, captions,
// scroll positions, pointers, the picture images copied to the "screen", message boxes,
// beeps, and how the program ended.
//
// It keeps the semantics the viewer relies on, as the Qt backend does:
// - a child move that changes the size of a picture or the display control raises its
//   Control_Resize before the move returns; a move that keeps the size raises none;
// - a scroll bar notifies once per position reached: Change for a programmatic change or a
//   click, Scroll for each intermediate position of a thumb drag and Change where the thumb
//   is let go; none when the position stays;
// - no tick runs while another handler or a modal dialog or message box is open;
// - every key counts as released while the application does not have the focus;
// - every handler runs through the EventDispatcher, so an uncaught error is shown and ends
//   the program with a non-zero exit status;
// - after the program has ended no further event runs, and Terminate runs exactly once.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/core/event_dispatch.h"
#include "platform/core/message_box.h"
#include "platform/toolkit.h"

// One child of the window as the scripted toolkit holds it. Geometry in pixels.
struct ScriptedControl {
  ControlDefinition Definition;
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  std::string Caption;
  int32_t Value = 0;    // scroll bars
  int32_t Pointer = kDefaultPointer;
  HDC Dc = 0;           // pictures: their device context
  int32_t Refreshes = 0;
  std::vector<uint8_t> Screen;  // pictures: the image the last Refresh copied
  int32_t ScreenW = 0;
  int32_t ScreenH = 0;
};

struct ScriptedInputBox {
  std::string Prompt;
  std::string Title;
  std::string DefaultText;
};

struct ScriptedMessageBox {
  std::string Text;
  std::string Title;
};

// Everything the toolkit shows and keeps, in one struct that tests read (and may set).
struct ScriptedState {
  // Screen and window.
  double ScreenWidth = 1920;   // pixels
  double ScreenHeight = 1080;
  int32_t MaximisedClientWidth = 1920;   // client area of the maximised window, pixels
  int32_t MaximisedClientHeight = 1017;
  float DotsPerInch = 96;
  int32_t ClientWidth = 0;
  int32_t ClientHeight = 0;
  bool Loaded = false;
  bool Shown = false;
  std::map<ControlId, ScriptedControl> Controls;

  // Cursor, keys, pointer.
  PointAPI Cursor{0, 0};
  int32_t ScreenPointer = kDefaultPointer;
  std::map<int32_t, bool> KeysDown;
  std::map<int32_t, bool> KeysToggled;
  bool Focused = true;

  // Timer.
  bool TimerEnabled = true;
  int32_t Ticks = 0;  // ticks that ran

  // Dialogs and sounds.
  std::deque<std::string> InputAnswers;  // answered in order; Cancel ("") when none is left
  std::vector<ScriptedInputBox> InputBoxes;
  std::vector<ScriptedMessageBox> MessageBoxes;
  int32_t Beeps = 0;

  // The end of the program.
  bool Ended = false;
  int32_t ExitStatus = -1;  // -1 while running
  int32_t Terminations = 0;

  // Every event delivered to the window, in order, e.g. "Control_Resize Pic".
  std::vector<std::string> Events;
};

const char* ControlName(ControlId id);

class ScriptedToolkit final : public Toolkit {
 public:
  explicit ScriptedToolkit(const WindowDefinition& window);
  ~ScriptedToolkit() override;
  ScriptedToolkit(const ScriptedToolkit&) = delete;
  ScriptedToolkit& operator=(const ScriptedToolkit&) = delete;

  ScriptedState& State() { return state_; }
  const ScriptedState& State() const { return state_; }
  ScriptedControl& Control(ControlId id);
  bool HasControl(ControlId id) const { return state_.Controls.count(id) != 0; }
  const WindowDefinition& Definition() const { return window_; }
  const EventDispatcher& Dispatcher() const { return dispatch_; }

  // Scripted input. Each returns false when the event did not run to its end (the program
  // has ended, the toolkit is busy, or an error escaped).
  bool Tick();                                // one Timer1 tick, if enabled and not busy
  int32_t Ticks(int32_t count);               // up to count ticks; the number that ran
  bool PressKey(int32_t virtual_key);         // down (toggling), then Form_KeyDown
  void ReleaseKey(int32_t virtual_key);
  void SetFocus(bool focused);                // losing it releases every key
  void MoveCursor(int32_t x, int32_t y);      // the user moves the mouse on the screen
  bool MouseDown(int32_t button, float x, float y);
  bool MouseMove(int32_t buttons, float x, float y);
  bool MouseUp(int32_t button, float x, float y);
  bool ClickScroll(ControlId id, int32_t value);  // arrow or track click reaching value
  bool DragThumb(ControlId id, const std::vector<int32_t>& positions);  // let go at the last
  bool ClickButton(ControlId id);
  bool ClickMenu(MenuId id);                  // refused (false) while the menu is hidden
  bool ResizeClient(int32_t width, int32_t height);  // the user resizes the window
  void CloseWindow();                         // the title bar's close box
  // Runs f while a modal dialog or message box is open (e.g. to try a tick then).
  std::function<void()> DuringModal;

  // The bitmap a picture shows now (its device context's current bitmap).
  HBITMAP PictureBitmap(ControlId id);

  // Toolkit.
  void ShowMessageBox(std::string_view text, std::string_view title) override;
  int32_t ClientWidth() override { return state_.ClientWidth; }
  int32_t ClientHeight() override { return state_.ClientHeight; }
  void MoveControl(ControlId id, int32_t left, int32_t top, int32_t width,
                   int32_t height) override;
  int32_t ControlLeft(ControlId id) override { return Control(id).Left; }
  int32_t ControlTop(ControlId id) override { return Control(id).Top; }
  int32_t ControlWidth(ControlId id) override { return Control(id).Width; }
  int32_t ControlHeight(ControlId id) override { return Control(id).Height; }
  float ScaleWidth(ControlId id) override { return float(Control(id).Width); }
  float ScaleHeight(ControlId id) override { return float(Control(id).Height); }
  HDC PictureDC(ControlId id) override;
  void Refresh(ControlId id) override;
  void SetPicturePointer(ControlId id, int32_t pointer) override { Control(id).Pointer = pointer; }
  float CentimetresToPixelsX(float centimetres) override;
  int32_t ScrollValue(ControlId id) override { return Control(id).Value; }
  void SetScrollValue(ControlId id, int32_t value) override;
  int32_t ScrollMin(ControlId id) override;
  int32_t ScrollMax(ControlId id) override;
  std::string Caption(ControlId id) override { return Control(id).Caption; }
  void SetCaption(ControlId id, std::string_view text) override;
  bool TimerEnabled() override { return state_.TimerEnabled; }
  void SetTimerEnabled(bool enabled) override { state_.TimerEnabled = enabled; }
  double ScreenWidthPixels() override { return state_.ScreenWidth; }
  double ScreenHeightPixels() override { return state_.ScreenHeight; }
  void SetScreenPointer(int32_t pointer) override { state_.ScreenPointer = pointer; }
  PointAPI GetCursorPos() override { return state_.Cursor; }
  void SetCursorPos(int32_t x, int32_t y) override;
  int16_t GetKeyState(int32_t virtual_key) override;
  std::string InputBox(std::string_view prompt, std::string_view title,
                       std::string_view default_text) override;
  void Beep() override { ++state_.Beeps; }
  void UnloadWindow() override;
  void End() override { ExitProgram(0); }
  void SetWindowEvents(WindowEvents* events) override { events_ = events; }
  void ShowWindow() override;
  void ExitProgram(int32_t exit_status) override;

 private:
  // Runs one event through the dispatcher, logging it; Terminate follows when the program
  // ended during it and no outer event is still running.
  template <typename Handler>
  bool Deliver(const std::string& name, Handler&& handler);
  bool Busy() const { return depth_ > 0 || modal_ > 0; }
  void TerminateOnce();
  void SetPosition(ControlId id, int32_t value, bool scroll);
  bool Stopped() const { return state_.Ended || events_ == nullptr; }

  WindowDefinition window_;
  ScriptedState state_;
  WindowEvents* events_ = nullptr;
  EventDispatcher dispatch_;
  ScopedMessageBoxHost message_host_;
  int32_t depth_ = 0;  // events running
  int32_t modal_ = 0;  // dialogs and message boxes open
};
