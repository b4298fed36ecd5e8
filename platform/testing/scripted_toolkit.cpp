/*
 * Runs a window with no display: scripted input goes into the window core, and the core's effects
 * come back to this same object, which writes them into one shared state struct. That struct also
 * holds what a test sets beforehand, such as dialog answers and the screen size. The constructor
 * registers the window's controls with the core, so it must finish before a control can be looked
 * up. Dialogs don't wait for a user; they run a test's hook while the core is marked modal.
 */
#include "platform/testing/scripted_toolkit.h"

#include <cmath>
#include <cstring>

#include "platform/core/bitmaps.h"

namespace {

constexpr int32_t kTwipsPerPixel = 15;  // at 96 dpi

}  // namespace

// The core is given state_ here and a pointer to its event list below, so state_ is declared
// before core_ and outlives it.
ScriptedToolkit::ScriptedToolkit(const WindowDefinition& window)
    : core_(*this, *this, window, state_), message_host_(*this) {
  for (const ControlDefinition& definition : window.Controls) {
    ScriptedControl c;
    c.Definition = definition;
    c.Left = definition.Left / kTwipsPerPixel;
    c.Top = definition.Top / kTwipsPerPixel;
    c.Width = definition.Width / kTwipsPerPixel;
    c.Height = definition.Height / kTwipsPerPixel;
    c.Caption = definition.Caption;
    if (definition.InvisiblePointer) c.Pointer = kCustomPointer;
    // A map doesn't move its entries when others are added, so references to earlier controls stay
    // valid. For a repeated id, emplace keeps the first control.
    core_.AddControl(state_.Controls.emplace(definition.Id, std::move(c)).first->second);
  }
  state_.ClientWidth = window.ClientWidth / kTwipsPerPixel;
  state_.ClientHeight = window.ClientHeight / kTwipsPerPixel;
  core_.SetEventLog(&state_.Events);
}

ScriptedToolkit::~ScriptedToolkit() = default;

ScriptedControl& ScriptedToolkit::Control(ControlId id) {
  // The cast holds because the constructor gives the core only ScriptedControl objects.
  return static_cast<ScriptedControl&>(core_.Control(id));
}

// Scripted input.

bool ScriptedToolkit::Tick() {
  const bool finished = core_.Tick();
  if (finished) ++state_.Ticks;
  return finished;
}

int32_t ScriptedToolkit::Ticks(int32_t count) {
  int32_t ran = 0;
  // A refused tick doesn't end the loop: if two of five are refused, all five are still tried and
  // the result is 3.
  for (int32_t i = 0; i < count; ++i)
    if (Tick()) ++ran;
  return ran;
}

bool ScriptedToolkit::PressKey(int32_t virtual_key) { return core_.KeyPressed(virtual_key, false); }

void ScriptedToolkit::ReleaseKey(int32_t virtual_key) { core_.KeyReleased(virtual_key); }

void ScriptedToolkit::SetFocus(bool focused) { core_.SetFocused(focused); }

void ScriptedToolkit::SetMinimised(bool minimised) { core_.SetMinimised(minimised); }

void ScriptedToolkit::MoveCursor(int32_t x, int32_t y) { WarpPointerTo(x, y); }

bool ScriptedToolkit::MouseDown(int32_t button, float x, float y) {
  return core_.MouseDown(button, x, y);
}

bool ScriptedToolkit::MouseMove(int32_t buttons, float x, float y) {
  return core_.MouseMove(buttons, x, y);
}

bool ScriptedToolkit::MouseUp(int32_t button, float x, float y) {
  return core_.MouseUp(button, x, y);
}

bool ScriptedToolkit::ClickScroll(ControlId id, int32_t value) {
  if (core_.Stopped()) return false;
  core_.ScrollReached(id, value, false);
  return !state_.Ended;
}

bool ScriptedToolkit::DragThumb(ControlId id, const std::vector<int32_t>& positions) {
  for (size_t i = 0; i < positions.size(); ++i) {
    if (core_.Stopped()) return false;
    // The flag is true for every position but the last, so 10, 20, 30 pass true, true, false.
    core_.ScrollReached(id, positions[i], i + 1 < positions.size());
  }
  return !state_.Ended;
}

bool ScriptedToolkit::ClickButton(ControlId id) { return core_.ButtonClicked(id); }

bool ScriptedToolkit::ClickMenu(MenuId id) { return core_.MenuClicked(id); }

// A resize to the size the window has already is reported too, as a restore is.
bool ScriptedToolkit::ResizeClient(int32_t width, int32_t height) {
  if (core_.Stopped()) return false;
  // The new size is stored first, so a handler that asks for the client size during the report
  // gets the new one.
  state_.ClientWidth = width;
  state_.ClientHeight = height;
  return core_.ClientResized(width, height, true);
}

void ScriptedToolkit::CloseWindow() { core_.CloseRequested(); }

// This is the live bitmap, which may differ from the copy the last Refresh left in Screen.
HBITMAP ScriptedToolkit::PictureBitmap(ControlId id) { return CurrentBitmap(Control(id).Dc); }

// Toolkit.

void ScriptedToolkit::ShowMessageBox(std::string_view text, std::string_view title) {
  state_.MessageBoxes.push_back({std::string(text), std::string(title)});
  // The guard lasts until the function returns, so the hook runs with the core modal and can
  // already read the recorded box.
  WindowCore::Modal modal(core_);
  if (DuringModal) DuringModal();
}

void ScriptedToolkit::Refresh(ControlId id) {
  ScriptedControl& c = Control(id);
  ++c.Refreshes;
  const Image image = BitmapMemory(CurrentBitmap(PictureDC(id)));
  c.ScreenW = image.w;
  c.ScreenH = image.h;
  // Four bytes a pixel with no row padding, multiplied as size_t to avoid 32-bit overflow; an
  // empty image skips the copy.
  c.Screen.resize(size_t(image.w) * size_t(image.h) * 4);
  if (!c.Screen.empty()) std::memcpy(c.Screen.data(), image.pixels, c.Screen.size());
}

float ScriptedToolkit::CentimetresToPixelsX(float centimetres) {
  // At 96 dots per inch, 2.54 cm gives 96 pixels.
  return float(double(centimetres) / 2.54 * double(state_.DotsPerInch));
}

void ScriptedToolkit::WarpPointerBy(int32_t dx, int32_t dy) {
  WarpPointerTo(int32_t(int64_t(state_.Cursor.x) + dx), int32_t(int64_t(state_.Cursor.y) + dy));
}

void ScriptedToolkit::WarpPointerTo(int32_t x, int32_t y) {
  int32_t w = int32_t(std::lrint(state_.ScreenWidth));
  int32_t h = int32_t(std::lrint(state_.ScreenHeight));
  // The last pixel is one less than the size: on a 1920-wide screen, 2000 becomes 1919 and -5
  // becomes 0.
  state_.Cursor.x = x < 0 ? 0 : (x >= w ? w - 1 : x);
  state_.Cursor.y = y < 0 ? 0 : (y >= h ? h - 1 : y);
}

std::string ScriptedToolkit::InputBox(std::string_view prompt, std::string_view title,
                                      std::string_view default_text) {
  state_.InputBoxes.push_back({std::string(prompt), std::string(title), std::string(default_text)});
  {
    // The inner block ends the modal state before an answer is taken, and the hook may still queue
    // that answer.
    WindowCore::Modal modal(core_);
    if (DuringModal) DuringModal();
  }
  if (state_.InputAnswers.empty()) return "";
  std::string answer = std::move(state_.InputAnswers.front());
  state_.InputAnswers.pop_front();
  return answer;
}

// The core's effects.

void ScriptedToolkit::ShowNativeWindow(bool maximised) {
  // A window that isn't maximised keeps the client size from its definition.
  if (!maximised) return;
  state_.ClientWidth = state_.MaximisedClientWidth;
  state_.ClientHeight = state_.MaximisedClientHeight;
}

// There is no event loop to come back to: the size is reported again at once, the event
// that held it back being over.
void ScriptedToolkit::ClientResizeLater() {
  core_.ClientResized(state_.ClientWidth, state_.ClientHeight, true);
}
