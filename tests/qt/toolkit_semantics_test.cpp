// The rules every toolkit backend keeps, as one typed suite over the Qt backend (on Qt's
// offscreen platform, driven with Qt's own events) and the scripted toolkit (driven with
// its scripting calls): a rule can no longer hold in one and not the other.
#include <gtest/gtest.h>
#include <QApplication>
#include <QFocusEvent>
#include <QInputDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "base/error.h"
#include "platform/core/event_dispatch.h"
#include "platform/qt/frame_clock.h"
#include "platform/qt/qt_toolkit.h"
#include "platform/testing/scripted_toolkit.h"
#include "program_table/program_table.h"
#include "tests/qt/qt_test_rig.h"
#include "viewer/window_definition.h"

namespace {

// How many ticks fall due while a test gives the toolkit the chance to tick.
constexpr int32_t kTickChances = 20;

Qt::Key QtKeyOf(int32_t virtual_key) {
  switch (virtual_key) {
    case kVkShift: return Qt::Key_Shift;
    case kVkControl: return Qt::Key_Control;
    case kVkEscape: return Qt::Key_Escape;
    case kVkLeft: return Qt::Key_Left;
    case kVkUp: return Qt::Key_Up;
    case kVkRight: return Qt::Key_Right;
    case kVkDown: return Qt::Key_Down;
  }
  return Qt::Key_unknown;
}

// The Qt backend, driven as a user drives it.
class QtDriver {
 public:
  explicit QtDriver(const WindowDefinition& definition) : toolkit_(definition) {}
  Toolkit& Backend() { return toolkit_; }

  void Show(WindowEvents& events) {
    toolkit_.SetWindowEvents(&events);
    toolkit_.ShowWindow();
    QCoreApplication::processEvents();
  }
  // Keeps Qt's event loop turning while kTickChances ticks fall due (a timer of the clock's
  // period stands in for it while it is stopped).
  void TickChances() {
    if (Clock().Running()) {
      const DueCounter due(Clock());
      EXPECT_TRUE(WaitUntil([&] { return due.Count() >= kTickChances; }));
      return;
    }
    QTimer stand_in;
    stand_in.setTimerType(Qt::PreciseTimer);
    stand_in.setInterval(
        int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock().Period()).count()));
    int32_t timeouts = 0;
    QObject::connect(&stand_in, &QTimer::timeout, [&] { ++timeouts; });
    stand_in.start();
    EXPECT_TRUE(WaitUntil([&] { return timeouts >= kTickChances; }));
  }
  void PressKey(int32_t vk) { QTest::keyPress(Window(), QtKeyOf(vk)); }
  void ReleaseKey(int32_t vk) { QTest::keyRelease(Window(), QtKeyOf(vk)); }
  void LoseFocus() {
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(Window(), &out);
  }
  void HoldThumbAt(ControlId id, int32_t value) {
    Bar(id)->setSliderDown(true);
    Bar(id)->setValue(value);
  }
  void LetGoThumb(ControlId id) { Bar(id)->setSliderDown(false); }
  // The next input box is answered with text once the timer has had its chances.
  void AnswerInputBox(std::string text) {
    AnswerModalAfterTicksDue<QInputDialog>(Clock(), kTickChances, [text](QInputDialog* dialog) {
      dialog->setTextValue(QString::fromStdString(text));
      dialog->accept();
    });
  }
  // The next message box is answered with OK once the timer has had its chances.
  void AnswerMessageBox(std::string* text) {
    AnswerModalAfterTicksDue<QMessageBox>(Clock(), kTickChances, [text](QMessageBox* box) {
      *text = box->text().toStdString();
      box->accept();
    });
  }
  bool Ended() const { return toolkit_.Ended(); }
  int32_t ExitStatus() const { return toolkit_.ExitStatus(); }

 private:
  QWindow* Window() { return toolkit_.Window()->windowHandle(); }
  FrameClock& Clock() { return *toolkit_.Clock(); }
  QScrollBar* Bar(ControlId id) { return static_cast<QScrollBar*>(toolkit_.ControlWidget(id)); }
  QtToolkit toolkit_;
};

// The scripted toolkit, driven by its scripting calls.
class ScriptedDriver {
 public:
  explicit ScriptedDriver(const WindowDefinition& definition) : toolkit_(definition) {}
  Toolkit& Backend() { return toolkit_; }

  void Show(WindowEvents& events) {
    toolkit_.SetWindowEvents(&events);
    toolkit_.ShowWindow();
  }
  void TickChances() { toolkit_.Ticks(kTickChances); }
  void PressKey(int32_t vk) { toolkit_.PressKey(vk); }
  void ReleaseKey(int32_t vk) { toolkit_.ReleaseKey(vk); }
  void LoseFocus() { toolkit_.SetFocus(false); }
  // A drag whose last position repeats the one reached reports nothing for it.
  void HoldThumbAt(ControlId id, int32_t value) { toolkit_.DragThumb(id, {value, value}); }
  void LetGoThumb(ControlId) {}
  void AnswerInputBox(std::string text) {
    toolkit_.State().InputAnswers.push_back(std::move(text));
    toolkit_.DuringModal = [this] { TickChances(); };
  }
  void AnswerMessageBox(std::string* text) {
    toolkit_.DuringModal = [this, text] {
      TickChances();
      *text = toolkit_.State().MessageBoxes.back().Text;
    };
  }
  bool Ended() const { return toolkit_.State().Ended; }
  int32_t ExitStatus() const { return toolkit_.State().ExitStatus; }

 private:
  ScriptedToolkit toolkit_;
};

template <typename Driver>
class ToolkitSemantics : public ::testing::Test {
 protected:
  // flyview-a's window: a picture, a panel of scroll bars and labels, the menu.
  explicit ToolkitSemantics(const ProgramVariant& variant = kFlyviewA)
      : driver_(MakeWindowDefinition(variant)) {
    driver_.Show(events_);
    events_.Log.clear();
  }
  Toolkit& Backend() { return driver_.Backend(); }

  Driver driver_;
  LoggingEvents events_;
};

struct DriverNames {
  template <typename T>
  static std::string GetName(int) {
    return std::is_same_v<T, QtDriver> ? "Qt" : "Scripted";
  }
};

using Backends = ::testing::Types<QtDriver, ScriptedDriver>;
TYPED_TEST_SUITE(ToolkitSemantics, Backends, DriverNames);

const std::string kPic = "Control_Resize " + LoggingEvents::Id(ControlId::Pic);
const std::string kPerspChange = "Scroll_Change " + LoggingEvents::Id(ControlId::scrPersp);
const std::string kPerspScroll = "Scroll_Scroll " + LoggingEvents::Id(ControlId::scrPersp);

}  // namespace

TYPED_TEST(ToolkitSemantics, AChildMoveThatChangesItsSizeRaisesItsResizeBeforeReturning) {
  Toolkit& t = this->Backend();
  t.MoveControl(ControlId::Pic, 0, 0, 300, 200);
  EXPECT_EQ(this->events_.Log, std::vector<std::string>{kPic});
  t.MoveControl(ControlId::Pic, 10, 20, 300, 200);        // moved, same size
  t.MoveControl(ControlId::picCustomBar, 0, 0, 120, 80);  // not a picture
  EXPECT_EQ(this->events_.Log, std::vector<std::string>{kPic});
  EXPECT_EQ(t.ControlLeft(ControlId::Pic), 10);
  EXPECT_EQ(t.ControlTop(ControlId::Pic), 20);
  EXPECT_EQ(t.ScaleWidth(ControlId::Pic), 300.0f);
}

TYPED_TEST(ToolkitSemantics, AScrollBarNotifiesOncePerPositionItReaches) {
  Toolkit& t = this->Backend();
  t.SetScrollValue(ControlId::scrPersp, 7);
  EXPECT_EQ(this->events_.Log, std::vector<std::string>{kPerspChange});
  t.SetScrollValue(ControlId::scrPersp, 7);  // the same position: nothing
  EXPECT_EQ(this->events_.Log.size(), 1u);
  this->events_.Log.clear();
  for (int32_t value : {8, 9, 9, 12}) this->driver_.HoldThumbAt(ControlId::scrPersp, value);
  this->driver_.LetGoThumb(ControlId::scrPersp);
  EXPECT_EQ(this->events_.Log, std::vector<std::string>(3, kPerspScroll));
  EXPECT_EQ(t.ScrollValue(ControlId::scrPersp), 12);
  EXPECT_THROW(t.SetScrollValue(ControlId::scrPersp, 32768), std::out_of_range);
}

TYPED_TEST(ToolkitSemantics, NoTickWhileAHandlerRunsOrAModalDialogIsOpen) {
  Toolkit& t = this->Backend();
  this->driver_.TickChances();
  EXPECT_GT(this->events_.Ticks, 0);  // the timer runs

  int32_t ticks_in_handler = -1;
  this->events_.OnChange = [&](ControlId) {
    const int32_t before = this->events_.Ticks;
    this->driver_.TickChances();
    ticks_in_handler = this->events_.Ticks - before;
  };
  t.SetScrollValue(ControlId::scrPersp, 5);
  EXPECT_EQ(ticks_in_handler, 0);

  int32_t before = this->events_.Ticks;
  this->driver_.AnswerInputBox("0.5");
  EXPECT_EQ(t.InputBox("prompt", "title", "0.125"), "0.5");
  EXPECT_EQ(this->events_.Ticks, before);

  std::string text;
  before = this->events_.Ticks;
  this->driver_.AnswerMessageBox(&text);
  t.ShowMessageBox("Step is too small", "flyview-a");
  EXPECT_EQ(this->events_.Ticks, before);
  EXPECT_EQ(text, "Step is too small");

  t.SetTimerEnabled(false);
  before = this->events_.Ticks;
  this->driver_.TickChances();
  EXPECT_EQ(this->events_.Ticks, before);
}

TYPED_TEST(ToolkitSemantics, KeyStateFollowsTheKeysAndEveryKeyIsReleasedOnFocusLoss) {
  Toolkit& t = this->Backend();
  this->driver_.PressKey(kVkUp);
  this->driver_.PressKey(kVkShift);
  EXPECT_EQ(uint16_t(t.GetKeyState(kVkUp)), 0x8001u);  // down, toggled
  this->driver_.ReleaseKey(kVkUp);
  EXPECT_EQ(t.GetKeyState(kVkUp), 1);  // up, still toggled
  EXPECT_LT(t.GetKeyState(kVkShift), 0);
  this->driver_.LoseFocus();
  EXPECT_GE(t.GetKeyState(kVkShift), 0);
  EXPECT_EQ(t.GetKeyState(-1), 0);
  EXPECT_EQ(t.GetKeyState(1000), 0);
  EXPECT_EQ(this->events_.Log, (std::vector<std::string>{"Form_KeyDown 38", "Form_KeyDown 16"}));
}

TYPED_TEST(ToolkitSemantics, AnUncaughtErrorIsShownOnceAndEndsTheProgramWithStatusOne) {
  Toolkit& t = this->Backend();
  // The error escapes a Resize raised inside the outer handler's move: it unwinds both and
  // is reported once.
  bool after_move = false;
  this->events_.OnControlResize = [](ControlId) {
    throw RuntimeError(1111, "DIBCreate32", "Cannot create DIB section. GetLastError = 8.");
  };
  this->events_.OnChange = [&](ControlId) {
    t.MoveControl(ControlId::Pic, 0, 0, 64, 48);
    after_move = true;
  };
  std::string text;
  this->driver_.AnswerMessageBox(&text);
  t.SetScrollValue(ControlId::scrPersp, 9);
  EXPECT_FALSE(after_move);
  EXPECT_EQ(text, "Run-time error 1111:\n\nCannot create DIB section. GetLastError = 8.");
  EXPECT_TRUE(this->driver_.Ended());
  EXPECT_EQ(this->driver_.ExitStatus(), kUncaughtErrorExitStatus);
  EXPECT_EQ(this->events_.Terminations, 1);

  // Nothing runs after the end, and Terminate does not run again.
  const size_t events = this->events_.Log.size();
  this->driver_.PressKey(kVkUp);
  t.UnloadWindow();
  t.ExitProgram(3);
  EXPECT_EQ(this->events_.Log.size(), events);
  EXPECT_EQ(this->driver_.ExitStatus(), kUncaughtErrorExitStatus);
  EXPECT_EQ(this->events_.Terminations, 1);
}

TYPED_TEST(ToolkitSemantics, EndInAHandlerTerminatesOnceTheHandlerIsDone) {
  Toolkit& t = this->Backend();
  int32_t terminations_in_handler = -1;
  this->events_.OnChange = [&](ControlId) {
    t.End();
    terminations_in_handler = this->events_.Terminations;
  };
  t.SetScrollValue(ControlId::scrFallDown, 100);
  EXPECT_EQ(terminations_in_handler, 0);
  EXPECT_EQ(this->events_.Terminations, 1);
  EXPECT_TRUE(this->driver_.Ended());
  EXPECT_EQ(this->driver_.ExitStatus(), 0);
  t.SetScrollValue(ControlId::scrFallDown, 200);  // no further event runs
  EXPECT_EQ(this->events_.Count("Scroll_Change " + LoggingEvents::Id(ControlId::scrFallDown)), 1);
}
