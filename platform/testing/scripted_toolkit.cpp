#include "platform/testing/scripted_toolkit.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "platform/core/bitmaps.h"

namespace {

constexpr int32_t kTwipsPerPixel = 15;  // at 96 dpi
constexpr int32_t kScrollMin = 0;
constexpr int32_t kScrollMax = 32767;

bool RaisesResize(ControlKind kind) {
  return kind == ControlKind::Picture || kind == ControlKind::DisplayControl;
}

}  // namespace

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

ScriptedToolkit::ScriptedToolkit(const WindowDefinition& window)
    : window_(window), dispatch_(*this), message_host_(*this) {
  for (const ControlDefinition& definition : window.Controls) {
    ScriptedControl c;
    c.Definition = definition;
    c.Left = definition.Left / kTwipsPerPixel;
    c.Top = definition.Top / kTwipsPerPixel;
    c.Width = definition.Width / kTwipsPerPixel;
    c.Height = definition.Height / kTwipsPerPixel;
    c.Caption = definition.Caption;
    if (definition.Kind == ControlKind::Picture) c.Dc = CreateDeviceContext();
    if (definition.InvisiblePointer) c.Pointer = kCustomPointer;
    state_.Controls.emplace(definition.Id, std::move(c));
  }
  state_.ClientWidth = window.ClientWidth / kTwipsPerPixel;
  state_.ClientHeight = window.ClientHeight / kTwipsPerPixel;
}

ScriptedToolkit::~ScriptedToolkit() {
  for (auto& [id, c] : state_.Controls)
    if (c.Dc != 0) DeleteDeviceContext(c.Dc);
}

ScriptedControl& ScriptedToolkit::Control(ControlId id) {
  auto it = state_.Controls.find(id);
  if (it == state_.Controls.end())
    throw std::logic_error(std::string("the window has no control ") + ControlName(id));
  return it->second;
}

template <typename Handler>
bool ScriptedToolkit::Deliver(const std::string& name, Handler&& handler) {
  if (Stopped()) return false;
  state_.Events.push_back(name);
  ++depth_;
  bool finished = dispatch_.Run(std::forward<Handler>(handler));
  --depth_;
  if (depth_ == 0 && state_.Ended) TerminateOnce();
  return finished;
}

void ScriptedToolkit::TerminateOnce() {
  if (state_.Terminations > 0 || events_ == nullptr) return;
  ++state_.Terminations;
  events_->Terminate();
}

// Scripted input.

bool ScriptedToolkit::Tick() {
  if (Stopped() || Busy() || !state_.TimerEnabled) return false;
  bool finished = Deliver("Timer1_Timer", [&] { events_->Timer1_Timer(); });
  if (finished) ++state_.Ticks;
  return finished;
}

int32_t ScriptedToolkit::Ticks(int32_t count) {
  int32_t ran = 0;
  for (int32_t i = 0; i < count; ++i)
    if (Tick()) ++ran;
  return ran;
}

bool ScriptedToolkit::PressKey(int32_t virtual_key) {
  if (Stopped()) return false;
  if (state_.Focused) {
    state_.KeysDown[virtual_key] = true;
    state_.KeysToggled[virtual_key] = !state_.KeysToggled[virtual_key];
  }
  return Deliver("Form_KeyDown " + std::to_string(virtual_key),
                 [&] { events_->Form_KeyDown(virtual_key); });
}

void ScriptedToolkit::ReleaseKey(int32_t virtual_key) { state_.KeysDown[virtual_key] = false; }

void ScriptedToolkit::SetFocus(bool focused) {
  state_.Focused = focused;
  if (!focused)
    for (auto& [key, down] : state_.KeysDown) down = false;
}

void ScriptedToolkit::MoveCursor(int32_t x, int32_t y) { SetCursorPos(x, y); }

bool ScriptedToolkit::MouseDown(int32_t button, float x, float y) {
  return Deliver("Pic_MouseDown", [&] { events_->Pic_MouseDown(button, x, y); });
}

bool ScriptedToolkit::MouseMove(int32_t buttons, float x, float y) {
  return Deliver("Pic_MouseMove", [&] { events_->Pic_MouseMove(buttons, x, y); });
}

bool ScriptedToolkit::MouseUp(int32_t button, float x, float y) {
  return Deliver("Pic_MouseUp", [&] { events_->Pic_MouseUp(button, x, y); });
}

bool ScriptedToolkit::ClickScroll(ControlId id, int32_t value) {
  if (Stopped()) return false;
  SetPosition(id, value, false);
  return !state_.Ended;
}

bool ScriptedToolkit::DragThumb(ControlId id, const std::vector<int32_t>& positions) {
  for (size_t i = 0; i < positions.size(); ++i) {
    if (Stopped()) return false;
    SetPosition(id, positions[i], i + 1 < positions.size());
  }
  return !state_.Ended;
}

bool ScriptedToolkit::ClickButton(ControlId id) {
  Control(id);
  return Deliver(std::string("Button_Click ") + ControlName(id),
                 [&] { events_->Button_Click(id); });
}

bool ScriptedToolkit::ClickMenu(MenuId id) {
  if (!window_.MenuVisible) return false;
  return Deliver(id == MenuId::mnuResetView ? "Menu_Click mnuResetView"
                                            : "Menu_Click mnuViewPerspective",
                 [&] { events_->Menu_Click(id); });
}

bool ScriptedToolkit::ResizeClient(int32_t width, int32_t height) {
  if (Stopped()) return false;
  state_.ClientWidth = width;
  state_.ClientHeight = height;
  return Deliver("Form_Resize", [&] { events_->Form_Resize(); });
}

void ScriptedToolkit::CloseWindow() {
  if (Stopped()) return;
  UnloadWindow();
}

HBITMAP ScriptedToolkit::PictureBitmap(ControlId id) { return CurrentBitmap(Control(id).Dc); }

// Toolkit.

void ScriptedToolkit::ShowMessageBox(std::string_view text, std::string_view title) {
  state_.MessageBoxes.push_back({std::string(text), std::string(title)});
  ++modal_;
  if (DuringModal) DuringModal();
  --modal_;
}

void ScriptedToolkit::MoveControl(ControlId id, int32_t left, int32_t top, int32_t width,
                                  int32_t height) {
  ScriptedControl& c = Control(id);
  bool resized = c.Width != width || c.Height != height;
  c.Left = left;
  c.Top = top;
  c.Width = width;
  c.Height = height;
  if (resized && RaisesResize(c.Definition.Kind)) {
    Deliver(std::string("Control_Resize ") + ControlName(id),
            [&] { events_->Control_Resize(id); });
    dispatch_.RethrowPending();
  }
}

HDC ScriptedToolkit::PictureDC(ControlId id) {
  ScriptedControl& c = Control(id);
  if (c.Dc == 0) throw std::logic_error(std::string(ControlName(id)) + " is not a picture");
  return c.Dc;
}

void ScriptedToolkit::Refresh(ControlId id) {
  ScriptedControl& c = Control(id);
  ++c.Refreshes;
  BitmapPixels image = BitmapMemory(CurrentBitmap(PictureDC(id)));
  c.ScreenW = image.w;
  c.ScreenH = image.h;
  c.Screen.resize(size_t(image.w) * size_t(image.h) * 4);
  if (!c.Screen.empty()) std::memcpy(c.Screen.data(), image.bits, c.Screen.size());
}

float ScriptedToolkit::CentimetresToPixelsX(float centimetres) {
  return float(double(centimetres) / 2.54 * double(state_.DotsPerInch));
}

void ScriptedToolkit::SetPosition(ControlId id, int32_t value, bool scroll) {
  ScriptedControl& c = Control(id);
  if (c.Definition.Kind != ControlKind::ScrollBar)
    throw std::logic_error(std::string(ControlName(id)) + " is not a scroll bar");
  if (value < kScrollMin || value > kScrollMax)
    throw std::out_of_range(std::string("scroll position out of range for ") + ControlName(id));
  if (c.Value == value) return;
  c.Value = value;
  if (scroll) {
    Deliver(std::string("Scroll_Scroll ") + ControlName(id), [&] { events_->Scroll_Scroll(id); });
  } else {
    Deliver(std::string("Scroll_Change ") + ControlName(id), [&] { events_->Scroll_Change(id); });
  }
  dispatch_.RethrowPending();
}

void ScriptedToolkit::SetScrollValue(ControlId id, int32_t value) { SetPosition(id, value, false); }

int32_t ScriptedToolkit::ScrollMin(ControlId id) {
  Control(id);
  return kScrollMin;
}

int32_t ScriptedToolkit::ScrollMax(ControlId id) {
  Control(id);
  return kScrollMax;
}

void ScriptedToolkit::SetCaption(ControlId id, std::string_view text) {
  Control(id).Caption = std::string(text);
}

void ScriptedToolkit::SetCursorPos(int32_t x, int32_t y) {
  int32_t w = int32_t(std::lrint(state_.ScreenWidth));
  int32_t h = int32_t(std::lrint(state_.ScreenHeight));
  state_.Cursor.x = x < 0 ? 0 : (x >= w ? w - 1 : x);
  state_.Cursor.y = y < 0 ? 0 : (y >= h ? h - 1 : y);
}

int16_t ScriptedToolkit::GetKeyState(int32_t virtual_key) {
  bool down = state_.Focused && state_.KeysDown[virtual_key];
  uint16_t bits = (down ? 0x8000u : 0u) | (state_.KeysToggled[virtual_key] ? 1u : 0u);
  return int16_t(bits);
}

std::string ScriptedToolkit::InputBox(std::string_view prompt, std::string_view title,
                                      std::string_view default_text) {
  state_.InputBoxes.push_back(
      {std::string(prompt), std::string(title), std::string(default_text)});
  ++modal_;
  if (DuringModal) DuringModal();
  --modal_;
  if (state_.InputAnswers.empty()) return "";
  std::string answer = std::move(state_.InputAnswers.front());
  state_.InputAnswers.pop_front();
  return answer;
}

void ScriptedToolkit::UnloadWindow() {
  if (Stopped()) return;
  Deliver("Form_Unload", [&] { events_->Form_Unload(); });
  dispatch_.RethrowPending();
  if (!state_.Ended) ExitProgram(0);  // no window is left
  if (depth_ == 0) TerminateOnce();
}

void ScriptedToolkit::ShowWindow() {
  if (events_ == nullptr || state_.Ended) return;
  if (!state_.Loaded) {
    state_.Loaded = true;
    if (!Deliver("Form_Load", [&] { events_->Form_Load(); })) return;
  }
  if (state_.Shown) return;
  state_.Shown = true;
  if (window_.Maximised) {
    state_.ClientWidth = state_.MaximisedClientWidth;
    state_.ClientHeight = state_.MaximisedClientHeight;
  }
  Deliver("Form_Resize", [&] { events_->Form_Resize(); });
}

void ScriptedToolkit::ExitProgram(int32_t exit_status) {
  if (state_.Ended) return;
  state_.Ended = true;
  state_.ExitStatus = exit_status;
  if (depth_ == 0) TerminateOnce();
}
