#pragma once
// The window toolkit as the viewer sees it. The viewer logic (window/) talks only to this
// interface; platform/qt/ implements it over Qt Widgets and platform/testing/ as a
// scripted in-memory toolkit. Both honour the same semantics, noted per operation.
//
// The window's controls are fixed and named; the viewer describes which of them exist and
// where they sit (WindowDefinition), the toolkit creates them and reports their events to
// the viewer's WindowEvents. Every event is delivered on one thread, one at a time.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/message_box.h"
#include "platform/core/bitmaps.h"

enum class ControlId {
  Pic,           // the picture area: a picture control, or the display control
  DisplayPic,    // the display control's own inner picture (stereoview)
  picCustomBar,  // the settings panel
  Picture1,      // group boxes of the panel
  blkPower,
  Picture2,
  Picture3,
  scrPersp,  // horizontal scroll bars, positions 0 to 32767
  scrFallDown,
  scrIntegStep,
  scrEyes,
  lblPersp,  // labels
  lblPow,
  lblInteg,
  lblEyes,
  cmdClose,  // push button
};

enum class MenuId { mnuResetView, mnuViewPerspective };

enum class ControlKind { Picture, DisplayControl, Panel, GroupBox, ScrollBar, Label, Button };

// Colours as 0x00RRGGBB; kSystemColour means the toolkit's own default.
inline constexpr uint32_t kSystemColour = 0xFFFFFFFF;
// A label's background that lets its parent show through.
inline constexpr uint32_t kTransparentColour = 0xFFFFFFFE;

struct ControlDefinition {
  ControlId Id;
  ControlKind Kind;
  std::optional<ControlId> Parent;                   // none: a child of the window's client area
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;  // twips, 15 to a pixel at 96 dpi
                                                     // a label of Width 0 fits its text
  std::string Caption;
  uint32_t BackColour = kSystemColour;
  uint32_t ForeColour = kSystemColour;
  bool InvisiblePointer = false;  // custom pointer 99 is a fully transparent 32 x 32 icon
};

struct WindowDefinition {
  std::string Caption;     // empty and TitleBar false: no title bar
  bool TitleBar = true;    // false: no caption and no control box
  bool Maximised = false;  // else normal size, centred on the screen
  uint32_t BackColour = kSystemColour;
  int32_t ClientWidth = 0, ClientHeight = 0;  // twips, when not maximised
  std::vector<ControlDefinition> Controls;
  bool MenuVisible = false;  // the View menu with "Reset" and "Perspective..."
};

struct PointAPI {
  int32_t x = 0;
  int32_t y = 0;
};

// Mouse buttons as the picture reports them.
enum : int32_t { kLeftButton = 1, kRightButton = 2 };
// Pointer values.
enum : int32_t { kDefaultPointer = 0, kCustomPointer = 99 };

// The viewer's side: every event the toolkit delivers.
class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  virtual void Form_Load() = 0;    // before the window is first shown
  virtual void Form_Resize() = 0;  // after it is shown and after every size change
  virtual void Form_Unload() = 0;
  virtual void Form_KeyDown(int32_t key_code) = 0;  // before any control sees the key
  // A picture control (Pic or DisplayPic) or the display control changed size.
  virtual void Control_Resize(ControlId id) = 0;
  // The picture's mouse events, at device pixels of the picture (those of its image).
  virtual void Pic_MouseDown(int32_t button, float x, float y) = 0;
  virtual void Pic_MouseMove(int32_t buttons, float x, float y) = 0;
  virtual void Pic_MouseUp(int32_t button, float x, float y) = 0;
  virtual void Scroll_Change(ControlId id) = 0;
  virtual void Scroll_Scroll(ControlId id) = 0;  // at each position while the thumb moves
  virtual void Button_Click(ControlId id) = 0;
  virtual void Menu_Click(MenuId id) = 0;
  virtual void Timer1_Timer() = 0;
  // The program is ending (after Unload, or when End was called); owned resources go.
  // The toolkit calls it once, directly rather than through the event dispatch, also after
  // an uncaught error; it raises nothing.
  virtual void Terminate() = 0;
};

class Toolkit : public MessageBoxHost {
 public:
  // Window. Client size in pixels.
  virtual int32_t ClientWidth() = 0;
  virtual int32_t ClientHeight() = 0;
  // Moves a child, in pixels. A move that changes the child's size raises its
  // Control_Resize before it returns; a move that keeps the size raises none.
  virtual void MoveControl(ControlId id, int32_t left, int32_t top, int32_t width,
                           int32_t height) = 0;
  virtual int32_t ControlLeft(ControlId id) = 0;
  virtual int32_t ControlTop(ControlId id) = 0;
  virtual int32_t ControlWidth(ControlId id) = 0;
  virtual int32_t ControlHeight(ControlId id) = 0;
  // Inner size in pixels, single precision as the toolkit measures it: a picture measures
  // in device pixels (its image is drawn 1:1 onto the screen's pixels), every other control
  // in the pixels its children are placed in.
  virtual float ScaleWidth(ControlId id) = 0;
  virtual float ScaleHeight(ControlId id) = 0;
  // Device pixels per pixel of the layout on the window's screen: 1, or 2 at 200 % scaling.
  // Control positions, sizes and the client size are layout pixels.
  virtual double DevicePixelRatio() = 0;
  // The picture's device context; its persistent image is the bitmap selected there.
  virtual HDC PictureDC(ControlId id) = 0;
  // Copies the picture's image (the selected bitmap) to the screen.
  virtual void Refresh(ControlId id) = 0;
  virtual void SetPicturePointer(ControlId id, int32_t pointer) = 0;
  // The picture's conversion of centimetres to horizontal screen pixels at the screen's
  // logical resolution, single precision.
  virtual float CentimetresToPixelsX(float centimetres) = 0;

  // Scroll bars. Setting a new position raises Scroll_Change before it returns; setting
  // the current position raises nothing.
  virtual int32_t ScrollValue(ControlId id) = 0;
  virtual void SetScrollValue(ControlId id, int32_t value) = 0;
  virtual int32_t ScrollMin(ControlId id) = 0;
  virtual int32_t ScrollMax(ControlId id) = 0;

  // Labels and buttons.
  virtual std::string Caption(ControlId id) = 0;
  virtual void SetCaption(ControlId id, std::string_view text) = 0;

  // Timer1: the tick. A backend paces it by the display that shows the window (once per
  // refresh), or by a 1 ms timer where asked to. Ticks never arrive while another event is
  // handled or while a modal dialog or message box is open.
  virtual bool TimerEnabled() = 0;
  virtual void SetTimerEnabled(bool enabled) = 0;

  // Screen, cursor and keyboard. The screen is the monitor that shows the window; the
  // cursor's coordinates are its device pixels, (0, 0) at its top left.
  virtual double ScreenWidthPixels() = 0;
  virtual double ScreenHeightPixels() = 0;
  // How many times the window has come to be shown on another monitor.
  virtual int32_t ScreenChanges() = 0;
  virtual void SetScreenPointer(int32_t pointer) = 0;
  virtual PointAPI GetCursorPos() = 0;
  virtual void SetCursorPos(int32_t x, int32_t y) = 0;
  // Sign bit set while the key is down, lowest bit the toggle state. Every key counts as
  // released while the application does not have the focus.
  virtual int16_t GetKeyState(int32_t virtual_key) = 0;

  // Dialogs: modal; the input box returns the typed text, or "" on Cancel.
  virtual std::string InputBox(std::string_view prompt, std::string_view title,
                               std::string_view default_text) = 0;
  virtual void Beep() = 0;

  // Closes the window: Form_Unload runs, then the program ends.
  virtual void UnloadWindow() = 0;
  // Ends the program at once; no further event runs.
  virtual void End() = 0;

  // Program start and end.
  // The object that receives the window's events; set once, before the window is shown.
  virtual void SetWindowEvents(WindowEvents* events) = 0;
  // Loads the window (Form_Load) unless it is loaded, shows it (maximised, or at its client
  // size centred on the screen) and raises its first Form_Resize. Modeless: returns once the
  // window is shown.
  virtual void ShowWindow() = 0;
  // As End, with the exit status the program returns (End is ExitProgram(0)). The event
  // dispatch ends the program with kUncaughtErrorExitStatus after an uncaught error.
  virtual void ExitProgram(int32_t exit_status) = 0;
};

// Virtual-key codes the viewers read.
enum : int32_t {
  kVkShift = 16,
  kVkControl = 17,
  kVkEscape = 27,
  kVkLeft = 37,
  kVkUp = 38,
  kVkRight = 39,
  kVkDown = 40,
};
