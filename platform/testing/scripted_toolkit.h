#pragma once
// The scripted in-memory toolkit: a full backend with no display, for tests. A test builds
// it from a WindowDefinition, attaches the viewer, then fires events (start, ticks, keys,
// mouse, slider moves, menu, resizes, close), sets the cursor and key table, queues the
// answers of dialogs, and reads back everything that was shown: control geometry, captions,
// scroll positions, pointers, the picture images copied to the "screen", message boxes,
// beeps, and how the program ended.
//
// It is a thin backend over the window core (platform/core/window_core.h), which keeps every
// rule the viewer relies on exactly as it does for the Qt backend: here the effects are only
// records in ScriptedState.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/message_box.h"
#include "platform/core/core_toolkit.h"
#include "platform/core/event_dispatch.h"
#include "platform/core/toolkit.h"
#include "platform/core/window_core.h"

// One child of the window as the scripted toolkit holds it: the core's record and what was
// shown of it.
struct ScriptedControl : CoreControl {
  int32_t Pointer = kDefaultPointer;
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

// Everything the toolkit shows and keeps, in one struct that tests read (and may set); the
// core's part (loaded, shown, timer, keys, the end) comes first.
struct ScriptedState : WindowState {
  // Screen and window.
  double ScreenWidth = 1920;  // pixels
  double ScreenHeight = 1080;
  int32_t MaximisedClientWidth = 1920;  // client area of the maximised window, pixels
  int32_t MaximisedClientHeight = 1017;
  float DotsPerInch = 96;
  // Device pixels per layout pixel: the screen, the cursor, pictures' images and their
  // mouse positions are in device pixels, the layout (client size, controls) is not.
  double DevicePixelRatio = 1;
  int32_t ClientWidth = 0;
  int32_t ClientHeight = 0;
  std::map<ControlId, ScriptedControl> Controls;

  // Cursor and pointer.
  PointAPI Cursor{0, 0};
  int32_t ScreenPointer = kDefaultPointer;

  int32_t Ticks = 0;  // ticks that ran

  // Dialogs and sounds.
  std::deque<std::string> InputAnswers;  // answered in order; Cancel ("") when none is left
  std::vector<ScriptedInputBox> InputBoxes;
  std::vector<ScriptedMessageBox> MessageBoxes;
  int32_t Beeps = 0;

  // Every event delivered to the window, in order, e.g. "Control_Resize Pic".
  std::vector<std::string> Events;
};

class ScriptedToolkit final : public CoreToolkit, WindowBackend {
 public:
  explicit ScriptedToolkit(const WindowDefinition& window);
  ~ScriptedToolkit() override;
  ScriptedToolkit(const ScriptedToolkit&) = delete;
  ScriptedToolkit& operator=(const ScriptedToolkit&) = delete;

  ScriptedState& State() { return state_; }
  const ScriptedState& State() const { return state_; }
  ScriptedControl& Control(ControlId id);
  bool HasControl(ControlId id) const { return core_.HasControl(id); }
  const WindowDefinition& Definition() const { return core_.Definition(); }
  const EventDispatcher& Dispatcher() const { return core_.Dispatcher(); }

  // Scripted input. Each returns false when the event did not run to its end (the program
  // has ended, the toolkit is busy, or an error escaped).
  bool Tick();                         // one Timer1 tick, if enabled and not busy
  int32_t Ticks(int32_t count);        // up to count ticks; the number that ran
  bool PressKey(int32_t virtual_key);  // down (toggling), then Form_KeyDown
  void ReleaseKey(int32_t virtual_key);
  void SetFocus(bool focused);            // losing it releases every key and the pointer
  void SetMinimised(bool minimised);      // minimising releases the pointer
  void MoveCursor(int32_t x, int32_t y);  // the user moves the mouse on the screen
  // The mouse over the picture, at device pixels of it, as the viewer is told.
  bool MouseDown(int32_t button, float x, float y);
  bool MouseMove(int32_t buttons, float x, float y);
  bool MouseUp(int32_t button, float x, float y);
  bool ClickScroll(ControlId id, int32_t value);  // arrow or track click reaching value
  bool DragThumb(ControlId id, const std::vector<int32_t>& positions);  // let go at the last
  bool ClickButton(ControlId id);
  bool ClickMenu(MenuId id);                         // refused (false) while the menu is hidden
  bool ResizeClient(int32_t width, int32_t height);  // the user resizes the window
  void CloseWindow();                                // the title bar's close box
  // Runs f while a modal dialog or message box is open (e.g. to try a tick then).
  std::function<void()> DuringModal;

  // The bitmap a picture shows now (its device context's current bitmap).
  HBITMAP PictureBitmap(ControlId id);

  // Toolkit: what the records show; the rest is the core's (CoreToolkit).
  void ShowMessageBox(std::string_view text, std::string_view title) override;
  int32_t ClientWidth() override { return state_.ClientWidth; }
  int32_t ClientHeight() override { return state_.ClientHeight; }
  double DevicePixelRatio() override { return state_.DevicePixelRatio; }
  void Refresh(ControlId id) override;
  void SetPicturePointer(ControlId id, int32_t pointer) override { Control(id).Pointer = pointer; }
  float CentimetresToPixelsX(float centimetres) override;
  double ScreenWidthPixels() override { return state_.ScreenWidth; }
  double ScreenHeightPixels() override { return state_.ScreenHeight; }
  void SetScreenPointer(int32_t pointer) override { state_.ScreenPointer = pointer; }
  std::string InputBox(std::string_view prompt, std::string_view title,
                       std::string_view default_text) override;
  void Beep() override { ++state_.Beeps; }

 private:
  WindowCore& Core() override { return core_; }

  // The core's effects: records only.
  void PlaceControl(CoreControl&) override {}
  void ShowScrollValue(CoreControl&) override {}
  void ShowCaption(CoreControl&) override {}
  void RunTimer(bool) override {}
  void ShowNativeWindow(bool maximised) override;
  void ClientResizeLater() override;
  void Finished(int32_t) override {}
  PointAPI ReadPointer() override { return state_.Cursor; }
  void WarpPointerTo(int32_t x, int32_t y) override;  // kept on the screen
  void WarpPointerBy(int32_t dx, int32_t dy) override;

  ScriptedState state_;
  WindowCore core_;
  ScopedMessageBoxHost message_host_;
};
