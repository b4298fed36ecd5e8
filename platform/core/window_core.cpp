/*
 * Keeps the control records and the window's state, and decides which of the user's actions become
 * events. Handlers run through Deliver, which counts nesting so that the program's end and a
 * postponed resize wait for the outermost event. Operations that raise an event on behalf of a
 * handler call RethrowPending afterwards, so that an error in the nested handler unwinds the outer
 * one too. A record is changed before the backend or a handler hears of it, so handlers read the
 * new values. AddControl must have registered a control before it is looked up by id.
 */
#include "platform/core/window_core.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "base/message_box.h"
#include "platform/core/bitmaps.h"

const char* ControlName(ControlId id) {
  switch (id) {
    case ControlId::Pic: return "Pic";
    case ControlId::DisplayPic: return "DisplayPic";
    case ControlId::picCustomBar: return "picCustomBar";
    case ControlId::Picture1: return "Picture1";
    case ControlId::blkPower: return "blkPower";
    case ControlId::Picture2: return "Picture2";
    case ControlId::Picture3: return "Picture3";
    case ControlId::scrPersp: return "scrPersp";
    case ControlId::scrFallDown: return "scrFallDown";
    case ControlId::scrIntegStep: return "scrIntegStep";
    case ControlId::scrEyes: return "scrEyes";
    case ControlId::lblPersp: return "lblPersp";
    case ControlId::lblPow: return "lblPow";
    case ControlId::lblInteg: return "lblInteg";
    case ControlId::lblEyes: return "lblEyes";
    case ControlId::cmdClose: return "cmdClose";
  }
  return "?";
}

// The argument is a ControlId, a MenuId or a key code, according to the kind. Scroll_Change with
// scrEyes gives "Scroll_Change scrEyes"; mouse events give their name alone.
std::string EventName(EventKind kind, int32_t argument) {
  auto control = [&](const char* event) {
    return std::string(event) + " " + ControlName(ControlId(argument));
  };
  switch (kind) {
    case EventKind::Form_Load: return "Form_Load";
    case EventKind::Form_Resize: return "Form_Resize";
    case EventKind::Form_Unload: return "Form_Unload";
    case EventKind::Form_KeyDown: return "Form_KeyDown " + std::to_string(argument);
    case EventKind::Control_Resize: return control("Control_Resize");
    case EventKind::Pic_MouseDown: return "Pic_MouseDown";
    case EventKind::Pic_MouseMove: return "Pic_MouseMove";
    case EventKind::Pic_MouseUp: return "Pic_MouseUp";
    case EventKind::Scroll_Change: return control("Scroll_Change");
    case EventKind::Scroll_Scroll: return control("Scroll_Scroll");
    case EventKind::Button_Click: return control("Button_Click");
    case EventKind::Menu_Click:
      return MenuId(argument) == MenuId::mnuResetView ? "Menu_Click mnuResetView"
                                                      : "Menu_Click mnuViewPerspective";
    case EventKind::Timer1_Timer: return "Timer1_Timer";
  }
  return "?";
}

bool RaisesResize(ControlKind kind) {
  return kind == ControlKind::Picture || kind == ControlKind::DisplayControl;
}

// For example, 3 pixels at a ratio of 1.5 are 4.5 and give 5, where rounding to even would give 4.
int32_t DevicePixels(int32_t pixels, double ratio) {
  // Halves away from zero (not to even): the native geometry the picture has to cover is
  // rounded that way.
  const double device = std::round(double(pixels) * ratio);
  // Only NaN differs from itself. It would pass both range tests below, and converting it to an
  // integer is undefined, as it is for a value out of range.
  if (!(device == device)) return 0;
  if (device <= double(std::numeric_limits<int32_t>::min()))
    return std::numeric_limits<int32_t>::min();
  if (device >= double(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  return int32_t(device);
}

WindowCore::WindowCore(Toolkit& toolkit, WindowBackend& backend, const WindowDefinition& definition,
                       WindowState& state)
    : toolkit_(toolkit), backend_(backend), definition_(definition), state_(state),
      dispatch_(toolkit) {}

// Deletes the contexts, including one a control already had when it was added, but not the control
// records.
WindowCore::~WindowCore() {
  for (CoreControl* c : controls_)
    if (c->Dc != 0) DeleteDeviceContext(c->Dc);
}

// Keeps a pointer, not a copy: the record must stay at its address until this core is destroyed,
// because the destructor still reads it.
void WindowCore::AddControl(CoreControl& c) {
  if (c.Definition.Kind == ControlKind::Picture && c.Dc == 0) c.Dc = CreateDeviceContext();
  controls_.push_back(&c);
}

CoreControl& WindowCore::Control(ControlId id) {
  for (CoreControl* c : controls_)
    if (c->Definition.Id == id) return *c;
  throw std::logic_error(std::string("the window has no control ") + ControlName(id));
}

bool WindowCore::HasControl(ControlId id) const {
  for (const CoreControl* c : controls_)
    if (c->Definition.Id == id) return true;
  return false;
}

// Runs one event through the dispatcher. The program's end, and a Form_Resize that waited,
// follow once the outermost event is done.
template <typename Handler>
bool WindowCore::Deliver(EventKind kind, int32_t argument, Handler&& handler) {
  // A refused event is neither logged nor run.
  if (Stopped()) return false;
  if (log_ != nullptr) log_->push_back(EventName(kind, argument));
  ++depth_;
  const bool finished = dispatch_.Run(std::forward<Handler>(handler));
  --depth_;
  // ExitProgram called inside a handler only marks the end; Finish follows here. If a handler sets
  // a scroll position and the nested Scroll_Change ends the program, depth_ is 1 after the nested
  // run, so Finish waits until the outer handler has returned.
  if (depth_ == 0 && state_.Ended) Finish();
  // However many resizes arrived during the event, one flag stands for them all, and the backend
  // is asked once to report the size again.
  if (depth_ == 0 && resize_pending_ && !state_.Ended) {
    resize_pending_ = false;
    backend_.ClientResizeLater();
  }
  return finished;
}

void WindowCore::Finish() {
  // Marked before Terminate runs, so that a call leading back here does not terminate twice. The
  // backend is told last, after the viewer has let go of its resources.
  if (finished_) return;
  finished_ = true;
  backend_.RunTimer(false);
  if (events_ != nullptr) {
    ++state_.Terminations;
    try {
      events_->Terminate();
    } catch (const std::exception& e) {  // Terminate raises nothing; keep the loop clear
      std::fprintf(stderr, "%s: %s\n", AppTitle().c_str(), e.what());
    }
  }
  backend_.Finished(state_.ExitStatus);
}

// What the user did.

bool WindowCore::Tick() {
  // A tick that comes at the wrong moment is refused, not stored for later.
  if (Stopped() || Busy() || !state_.TimerEnabled || !state_.Loaded) return false;
  return Deliver(EventKind::Timer1_Timer, 0, [&] { events_->Timer1_Timer(); });
}

bool WindowCore::KeyPressed(int32_t virtual_key, bool auto_repeat) {
  if (Stopped()) return false;
  // Auto-repeat must not flip the toggle state again. A repeated key, or one outside the table,
  // still raises Form_KeyDown below.
  if (state_.Focused && !auto_repeat && virtual_key >= 0 && virtual_key < kKeyCount) {
    state_.KeysDown[size_t(virtual_key)] = true;
    state_.KeysToggled[size_t(virtual_key)] = !state_.KeysToggled[size_t(virtual_key)];
  }
  return Deliver(EventKind::Form_KeyDown, virtual_key, [&] { events_->Form_KeyDown(virtual_key); });
}

void WindowCore::KeyReleased(int32_t virtual_key) {
  if (virtual_key >= 0 && virtual_key < kKeyCount) state_.KeysDown[size_t(virtual_key)] = false;
}

void WindowCore::SetFocused(bool focused) {
  state_.Focused = focused;
  if (focused) return;
  // A key let go while another window has the focus may never be reported here, so all count as
  // released. The toggle states are kept.
  state_.KeysDown.fill(false);
  recentre_ = true;
}

void WindowCore::SetMinimised(bool minimised) {
  state_.Minimised = minimised;
  if (minimised) recentre_ = true;
}

bool WindowCore::MouseDown(int32_t button, float x, float y) {
  return Deliver(EventKind::Pic_MouseDown, 0, [&] { events_->Pic_MouseDown(button, x, y); });
}

bool WindowCore::MouseMove(int32_t buttons, float x, float y) {
  return Deliver(EventKind::Pic_MouseMove, 0, [&] { events_->Pic_MouseMove(buttons, x, y); });
}

bool WindowCore::MouseUp(int32_t button, float x, float y) {
  return Deliver(EventKind::Pic_MouseUp, 0, [&] { events_->Pic_MouseUp(button, x, y); });
}

bool WindowCore::ScrollReached(ControlId id, int32_t value, bool thumb_held) {
  if (Stopped()) return false;
  CoreControl& c = Control(id);
  if (c.Definition.Kind != ControlKind::ScrollBar)
    throw std::logic_error(std::string(ControlName(id)) + " is not a scroll bar");
  if (value < kScrollMin || value > kScrollMax)
    throw std::out_of_range(std::string("scroll position out of range for ") + ControlName(id));
  // Counts as success although no handler runs.
  if (c.Value == value) return true;
  c.Value = value;
  if (thumb_held)
    return Deliver(EventKind::Scroll_Scroll, int32_t(id), [&] { events_->Scroll_Scroll(id); });
  return Deliver(EventKind::Scroll_Change, int32_t(id), [&] { events_->Scroll_Change(id); });
}

bool WindowCore::ButtonClicked(ControlId id) {
  // Looked up only for the exception: an unknown id throws before any event is raised.
  Control(id);
  return Deliver(EventKind::Button_Click, int32_t(id), [&] { events_->Button_Click(id); });
}

bool WindowCore::MenuClicked(MenuId id) {
  if (!definition_.MenuVisible) return false;
  return Deliver(EventKind::Menu_Click, int32_t(id), [&] { events_->Menu_Click(id); });
}

bool WindowCore::ClientResized(int32_t width, int32_t height, bool same_size_too) {
  if (!state_.Shown || Stopped()) return false;
  if (Busy()) {  // a handler, or a modal dialog of one, runs: events never overlap
    resize_pending_ = true;
    return false;
  }
  // Compared with the size last delivered. A resize postponed above is not recorded, so a window
  // that grew and shrank back during a handler raises nothing later, unless same_size_too is set.
  if (!same_size_too && width == last_width_ && height == last_height_) return true;
  last_width_ = width;
  last_height_ = height;
  return Deliver(EventKind::Form_Resize, 0, [&] { events_->Form_Resize(); });
}

// Never rethrows: the close box is an event of the toolkit's own loop.
void WindowCore::CloseRequested() {
  if (Stopped()) return;
  Deliver(EventKind::Form_Unload, 0, [&] { events_->Form_Unload(); });
  // Skipped when an error in Form_Unload has already ended the program with its own exit status.
  if (!state_.Ended) ExitProgram(0);  // no window is left
}

// The toolkit operations that carry a rule.

void WindowCore::MoveControl(ControlId id, int32_t left, int32_t top, int32_t width,
                             int32_t height) {
  CoreControl& c = Control(id);
  const bool resized = c.Width != width || c.Height != height;
  c.Left = left;
  c.Top = top;
  c.Width = width;
  c.Height = height;
  backend_.PlaceControl(c);
  // Moving a 100 x 100 picture without changing its size raises nothing; widening it to 120 raises
  // one Control_Resize. Labels, buttons and the other kinds raise none either way.
  if (resized && RaisesResize(c.Definition.Kind)) {
    Deliver(EventKind::Control_Resize, int32_t(id), [&] { events_->Control_Resize(id); });
    // Thrown only now, when the backend's frames are gone, into the handler that asked for the
    // move.
    dispatch_.RethrowPending();
  }
}

HDC WindowCore::PictureDC(ControlId id) {
  CoreControl& c = Control(id);
  if (c.Dc == 0) throw std::logic_error(std::string(ControlName(id)) + " is not a picture");
  return c.Dc;
}

float WindowCore::ScaleWidth(ControlId id) {
  const CoreControl& c = Control(id);
  if (c.Definition.Kind != ControlKind::Picture) return float(c.Width);
  // A picture 101 wide at a ratio of 1.5 measures 151.5, which gives 152.
  return float(DevicePixels(c.Width, backend_.DevicePixelRatio()));
}

float WindowCore::ScaleHeight(ControlId id) {
  const CoreControl& c = Control(id);
  if (c.Definition.Kind != ControlKind::Picture) return float(c.Height);
  return float(DevicePixels(c.Height, backend_.DevicePixelRatio()));
}

void WindowCore::SetScrollValue(ControlId id, int32_t value) {
  CoreControl& c = Control(id);
  if (c.Definition.Kind != ControlKind::ScrollBar)
    throw std::logic_error(std::string(ControlName(id)) + " is not a scroll bar");
  if (value < kScrollMin || value > kScrollMax)
    throw std::out_of_range(std::string("scroll position out of range for ") + ControlName(id));
  if (c.Value == value) return;
  c.Value = value;  // recorded first: the widget's own notification then reports nothing
  backend_.ShowScrollValue(c);
  Deliver(EventKind::Scroll_Change, int32_t(id), [&] { events_->Scroll_Change(id); });
  dispatch_.RethrowPending();
}

int32_t WindowCore::ScrollMin(ControlId id) {
  Control(id);
  return kScrollMin;
}

int32_t WindowCore::ScrollMax(ControlId id) {
  Control(id);
  return kScrollMax;
}

void WindowCore::SetCaption(ControlId id, std::string_view text) {
  CoreControl& c = Control(id);
  // Copied, because the viewed text need not outlive the call.
  c.Caption = std::string(text);
  backend_.ShowCaption(c);
}

void WindowCore::SetTimerEnabled(bool enabled) {
  state_.TimerEnabled = enabled;
  // After the program's end the wish is recorded but the timer stays stopped.
  backend_.RunTimer(enabled && !state_.Ended);
}

int16_t WindowCore::GetKeyState(int32_t virtual_key) const {
  if (virtual_key < 0 || virtual_key >= kKeyCount) return 0;
  const bool down = state_.Focused && state_.KeysDown[size_t(virtual_key)];
  // A key that is down and toggled gives 0x8001, which is -32767 as int16_t. The toggle bit is
  // reported without the focus too; the down bit is not.
  const uint16_t bits = (down ? 0x8000u : 0u) | (state_.KeysToggled[size_t(virtual_key)] ? 1u : 0u);
  return int16_t(bits);
}

PointAPI WindowCore::GetCursorPos() {
  // Answering with the last put position makes the travel since then zero for a caller that
  // subtracts the two.
  if (!Captured() || recentre_) return put_;  // the user's pointer, not the viewer's travel
  read_ = backend_.ReadPointer();
  read_since_put_ = true;
  return read_;
}

void WindowCore::SetCursorPos(int32_t x, int32_t y) {
  // A reading serves one put: a second put without a new reading is absolute.
  const bool relative = read_since_put_;
  read_since_put_ = false;
  // Recorded even when the pointer is not captured, since GetCursorPos then answers with it.
  put_ = PointAPI{x, y};
  if (!Captured()) return;
  if (relative && !recentre_) {
    // With a reading of (500, 300) and a put to (400, 300), the pointer moves by (-100, 0). If it
    // has meanwhile reached 507, it lands at 407, and the next reading still shows those 7 pixels.
    backend_.WarpPointerBy(int32_t(int64_t(x) - read_.x), int32_t(int64_t(y) - read_.y));
  } else {
    backend_.WarpPointerTo(x, y);
  }
  // Cleared only after a real warp; a put made while the pointer is not captured leaves the
  // request standing.
  recentre_ = false;
}

void WindowCore::UnloadWindow() {
  if (Stopped()) return;
  Deliver(EventKind::Form_Unload, 0, [&] { events_->Form_Unload(); });
  // Unlike CloseRequested, this may be called from a handler. An error kept from Form_Unload
  // leaves here and skips the exit below.
  dispatch_.RethrowPending();
  if (!state_.Ended) ExitProgram(0);  // no window is left
}

void WindowCore::ShowWindow() {
  if (events_ == nullptr || state_.Ended) return;
  if (!state_.Loaded) {
    // Set before the handler runs, so that a ShowWindow call inside Form_Load does not load again.
    state_.Loaded = true;
    if (!Deliver(EventKind::Form_Load, 0, [&] { events_->Form_Load(); })) return;
  }
  // Form_Load may itself have shown the window.
  if (state_.Shown) return;
  backend_.ShowNativeWindow(definition_.Maximised);
  // ClientResized ignores a window not yet marked as shown, so sizes reported while the native
  // window opens raise nothing, and the call below needs the mark.
  state_.Shown = true;
  ClientResized(toolkit_.ClientWidth(), toolkit_.ClientHeight());  // the first Resize
}

void WindowCore::ExitProgram(int32_t exit_status) {
  // The first exit status stands; later calls change nothing.
  if (state_.Ended) return;
  state_.Ended = true;
  state_.ExitStatus = exit_status;
  backend_.RunTimer(false);
  // Inside an event, Deliver calls Finish once the outermost handler has returned.
  if (depth_ == 0) Finish();
}
