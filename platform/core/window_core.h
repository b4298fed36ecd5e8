#pragma once
// The rules of the window that every toolkit backend shares, with no windowing library.
//
// A backend (platform/qt/ over Qt Widgets, platform/testing/ scripted in memory) owns one
// WindowCore. It reports what the user did (a key, a click, a scroll position, a tick of its
// timer, a new client size, the close box) and forwards the toolkit operations that carry a
// rule; the core decides what the viewer sees and calls the backend back only for effects
// (put a widget where the viewer moved it, start the real timer, hide the window). The rules:
//   - every event runs through the EventDispatcher, one at a time: an error that no handler
//     catches is shown ("Run-time error") and ends the program with a non-zero status;
//   - no tick while a handler runs or a modal dialog or message box is open, none before the
//     window is loaded, none while the timer is off;
//   - a client area that changes size while an event runs raises its Form_Resize once that
//     event is done;
//   - a child move that changes the size of a picture or the display control raises its
//     Control_Resize before the move returns; a move that keeps the size raises none;
//   - a scroll bar notifies once per position it reaches (Scroll while the thumb is held,
//     Change otherwise, programmatic changes included), nothing for an unchanged position;
//   - key state comes from the key events the backend reports; every key counts as released
//     while the application does not have the focus;
//   - once the program has ended no further event runs, and Terminate runs exactly once;
//   - the pointer is the user's while no window of the program is active or the window is
//     minimised: reading the cursor then gives back where it was last put and putting it
//     moves nothing; the first put once the window is active again puts it there outright;
//   - a put right after a read moves the pointer by the difference, not to the place, so
//     that travel which arrives in between is kept for the next read;
//   - the layout is in layout pixels, a picture's image in device pixels: a picture
//     measures (ScaleWidth, ScaleHeight) its size times the device pixel ratio, rounded as
//     the window's own geometry is (DevicePixels), so that its image covers it exactly.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/event_dispatch.h"
#include "platform/core/toolkit.h"

// The events the core delivers, for the log a backend may keep.
enum class EventKind {
  Form_Load,
  Form_Resize,
  Form_Unload,
  Form_KeyDown,    // argument: the virtual key
  Control_Resize,  // argument: the ControlId
  Pic_MouseDown,
  Pic_MouseMove,
  Pic_MouseUp,
  Scroll_Change,  // argument: the ControlId
  Scroll_Scroll,  // argument: the ControlId
  Button_Click,   // argument: the ControlId
  Menu_Click,     // argument: the MenuId
  Timer1_Timer,
};

const char* ControlName(ControlId id);
// "Control_Resize Pic", "Form_KeyDown 38", "Menu_Click mnuResetView", "Timer1_Timer".
std::string EventName(EventKind kind, int32_t argument);

// One child of the window as the viewer sees it. Geometry in pixels, as the viewer set it.
// A backend keeps its controls in records of its own that extend this one (the widget, what
// was shown) and hands each to the core once, in the definition's order.
struct CoreControl {
  ControlDefinition Definition;
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  std::string Caption;
  int32_t Value = 0;  // scroll bars: the position the viewer sees
  HDC Dc = 0;         // pictures: their device context, made and deleted by the core
};

bool RaisesResize(ControlKind kind);  // pictures and the display control

// A length or coordinate of the layout in device pixels at the given device pixel ratio:
// rounded to the nearest, halves away from zero, as the window system maps a window's
// geometry to its native one. At a ratio of 1 it is the layout's own value.
int32_t DevicePixels(int32_t pixels, double ratio);

// The effects a backend carries out when a rule of the core calls for them.
class WindowBackend {
 public:
  virtual ~WindowBackend() = default;
  // The viewer moved c; the move is recorded in c already.
  virtual void PlaceControl(CoreControl& c) = 0;
  // A scroll bar's new position, recorded already: show it without reporting it back.
  virtual void ShowScrollValue(CoreControl& c) = 0;
  // A new caption, recorded already; a label of no stored width may fit c's size to it.
  virtual void ShowCaption(CoreControl& c) = 0;
  // The real timer runs or stops.
  virtual void RunTimer(bool running) = 0;
  // Shows the window (maximised or at its size) for the first time.
  virtual void ShowNativeWindow(bool maximised) = 0;
  // A Form_Resize waits: call ClientResized again once the current event is done.
  virtual void ClientResizeLater() = 0;
  // The program has ended and Terminate has run: the window goes, the event loop ends.
  virtual void Finished(int32_t exit_status) = 0;
  // The pointer, in the coordinates the viewer's screen has (its monitor's, in pixels).
  virtual PointAPI ReadPointer() = 0;
  virtual void WarpPointerTo(int32_t x, int32_t y) = 0;
  virtual void WarpPointerBy(int32_t dx, int32_t dy) = 0;
  // Device pixels per layout pixel on the monitor that shows the window.
  virtual double DevicePixelRatio() = 0;
};

inline constexpr int32_t kKeyCount = 256;  // virtual keys 0 to 255

// What the core keeps that a backend and its tests may read: one plain record, owned by the
// backend (the scripted toolkit's state extends it).
struct WindowState {
  bool Loaded = false;
  bool Shown = false;
  bool TimerEnabled = true;
  bool Ended = false;
  int32_t ExitStatus = -1;  // -1 while running
  int32_t Terminations = 0;
  // Keys by virtual-key code; every key counts as released while not Focused.
  std::array<bool, kKeyCount> KeysDown{};
  std::array<bool, kKeyCount> KeysToggled{};
  bool Focused = true;  // a window of the program is active
  bool Minimised = false;
  int32_t ScreenChanges = 0;  // the window came to another monitor
};

inline constexpr int32_t kScrollMin = 0;
inline constexpr int32_t kScrollMax = 32767;

class WindowCore {
 public:
  // toolkit is the backend as the viewer's handlers see it (for the uncaught-error report);
  // state, the backend's, outlives the core.
  WindowCore(Toolkit& toolkit, WindowBackend& backend, const WindowDefinition& definition,
             WindowState& state);
  ~WindowCore();
  WindowCore(const WindowCore&) = delete;
  WindowCore& operator=(const WindowCore&) = delete;

  const WindowDefinition& Definition() const { return definition_; }
  // Takes c (which outlives the core) as the control of its definition's id; a picture
  // gets its device context here.
  void AddControl(CoreControl& c);
  CoreControl& Control(ControlId id);
  bool HasControl(ControlId id) const;
  EventDispatcher& Dispatcher() { return dispatch_; }
  const EventDispatcher& Dispatcher() const { return dispatch_; }
  // Every delivered event's name is appended here while it is set (no log by default, so
  // that a tick allocates nothing).
  void SetEventLog(std::vector<std::string>* log) { log_ = log; }

  // What the user did, as the backend reports it. Each returns false when the event did not
  // run to its end (the program has ended, the toolkit is busy, or an error escaped).
  bool Tick();
  bool KeyPressed(int32_t virtual_key, bool auto_repeat);  // Form_KeyDown, repeats included
  void KeyReleased(int32_t virtual_key);
  void SetFocused(bool focused);      // losing the focus releases every key and the pointer
  void SetMinimised(bool minimised);  // minimising releases the pointer
  bool MouseDown(int32_t button, float x, float y);
  bool MouseMove(int32_t buttons, float x, float y);
  bool MouseUp(int32_t button, float x, float y);
  // The user brought a scroll bar to value: Scroll while the thumb is held, Change
  // otherwise; nothing when the viewer sees that position already.
  bool ScrollReached(ControlId id, int32_t value, bool thumb_held);
  bool ButtonClicked(ControlId id);
  bool MenuClicked(MenuId id);
  // The client area is width x height pixels (also when the backend asks again after
  // ClientResizeLater): Form_Resize when that is a new size, or same_size_too.
  bool ClientResized(int32_t width, int32_t height, bool same_size_too = false);
  void CloseRequested();  // the title bar's close box

  // Modal dialogs and message boxes: no tick and no Form_Resize while one is open.
  class Modal {
   public:
    explicit Modal(WindowCore& core) : core_(core) { ++core_.modal_; }
    ~Modal() { --core_.modal_; }
    Modal(const Modal&) = delete;
    Modal& operator=(const Modal&) = delete;

   private:
    WindowCore& core_;
  };

  // The toolkit operations that carry a rule.
  void MoveControl(ControlId id, int32_t left, int32_t top, int32_t width, int32_t height);
  HDC PictureDC(ControlId id);
  float ScaleWidth(ControlId id);  // device pixels for a picture, layout pixels otherwise
  float ScaleHeight(ControlId id);
  void SetScrollValue(ControlId id, int32_t value);
  int32_t ScrollMin(ControlId id);
  int32_t ScrollMax(ControlId id);
  void SetCaption(ControlId id, std::string_view text);
  bool TimerEnabled() const { return state_.TimerEnabled; }
  void SetTimerEnabled(bool enabled);
  int16_t GetKeyState(int32_t virtual_key) const;
  PointAPI GetCursorPos();
  void SetCursorPos(int32_t x, int32_t y);
  void UnloadWindow();
  void SetWindowEvents(WindowEvents* events) { events_ = events; }
  void ShowWindow();
  void ExitProgram(int32_t exit_status);
  // Terminate, once, and the backend's Finished: after the outermost event of the end, or
  // when the backend's event loop is over.
  void Finish();

  const WindowState& State() const { return state_; }
  bool Busy() const { return depth_ > 0 || modal_ > 0; }
  bool Stopped() const { return state_.Ended || events_ == nullptr; }

 private:
  template <typename Handler>
  bool Deliver(EventKind kind, int32_t argument, Handler&& handler);

  Toolkit& toolkit_;
  WindowBackend& backend_;
  WindowDefinition definition_;
  WindowState& state_;
  std::vector<CoreControl*> controls_;  // the backend's records, in the definition's order
  WindowEvents* events_ = nullptr;
  EventDispatcher dispatch_;
  std::vector<std::string>* log_ = nullptr;

  int32_t depth_ = 0;            // events running
  int32_t modal_ = 0;            // dialogs and message boxes open
  bool resize_pending_ = false;  // the client area changed size while busy
  int32_t last_width_ = -1;      // the client size of the latest Form_Resize
  int32_t last_height_ = -1;
  bool finished_ = false;  // Terminate has run

  // The pointer: where it was last put, and whether it was read since.
  bool Captured() const { return state_.Focused && !state_.Minimised; }
  PointAPI put_{0, 0};
  PointAPI read_{0, 0};
  bool read_since_put_ = false;
  bool recentre_ = false;  // the pointer was let go: the next put places it outright
};
