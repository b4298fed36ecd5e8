/*
 * Answers the toolkit calls that need nothing of the windowing library by handing each to the
 * window core that the backend supplies through Core(). Position, size, scroll value and caption
 * are read straight from the control's record, so they give what was last recorded without asking
 * a native widget. Calls that carry a rule, such as a move or a new scroll position, go to the
 * core's own method, which may run the viewer's handlers before it returns. Asking for a control
 * the window lacks makes the core throw std::logic_error.
 */
#include "platform/core/core_toolkit.h"

#include "platform/core/window_core.h"

// Window.

void CoreToolkit::MoveControl(ControlId id, int32_t left, int32_t top, int32_t width,
                              int32_t height) {
  Core().MoveControl(id, left, top, width, height);
}

int32_t CoreToolkit::ControlLeft(ControlId id) { return Core().Control(id).Left; }
int32_t CoreToolkit::ControlTop(ControlId id) { return Core().Control(id).Top; }
int32_t CoreToolkit::ControlWidth(ControlId id) { return Core().Control(id).Width; }
int32_t CoreToolkit::ControlHeight(ControlId id) { return Core().Control(id).Height; }
// In device pixels for a picture, unlike ControlWidth, which stays in layout pixels.
float CoreToolkit::ScaleWidth(ControlId id) { return Core().ScaleWidth(id); }
float CoreToolkit::ScaleHeight(ControlId id) { return Core().ScaleHeight(id); }
HDC CoreToolkit::PictureDC(ControlId id) { return Core().PictureDC(id); }

// Scroll bars.

int32_t CoreToolkit::ScrollValue(ControlId id) { return Core().Control(id).Value; }
void CoreToolkit::SetScrollValue(ControlId id, int32_t value) { Core().SetScrollValue(id, value); }
int32_t CoreToolkit::ScrollMin(ControlId id) { return Core().ScrollMin(id); }
int32_t CoreToolkit::ScrollMax(ControlId id) { return Core().ScrollMax(id); }

// Labels and buttons.

std::string CoreToolkit::Caption(ControlId id) { return Core().Control(id).Caption; }
void CoreToolkit::SetCaption(ControlId id, std::string_view text) { Core().SetCaption(id, text); }

// Timer.

bool CoreToolkit::TimerEnabled() { return Core().TimerEnabled(); }
void CoreToolkit::SetTimerEnabled(bool enabled) { Core().SetTimerEnabled(enabled); }

// Screen, cursor and keyboard.

int32_t CoreToolkit::ScreenChanges() { return Core().State().ScreenChanges; }
PointAPI CoreToolkit::GetCursorPos() { return Core().GetCursorPos(); }
void CoreToolkit::SetCursorPos(int32_t x, int32_t y) { Core().SetCursorPos(x, y); }
int16_t CoreToolkit::GetKeyState(int32_t virtual_key) { return Core().GetKeyState(virtual_key); }

// Program start and end.

void CoreToolkit::UnloadWindow() { Core().UnloadWindow(); }
// The core lets handlers that are already running return before it finishes.
void CoreToolkit::End() { ExitProgram(0); }
void CoreToolkit::SetWindowEvents(WindowEvents* events) { Core().SetWindowEvents(events); }
void CoreToolkit::ShowWindow() { Core().ShowWindow(); }
void CoreToolkit::ExitProgram(int32_t exit_status) { Core().ExitProgram(exit_status); }
