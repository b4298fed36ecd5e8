// The Qt backend's input: scroll-bar notifications, the tick's clock and when it may not tick,
// key state from real key events, and the modal dialogs.
#include <gtest/gtest.h>
#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <cmath>

#include "platform/qt/frame_clock.h"
#include "platform/qt/qt_toolkit.h"
#include "program_table/program_table.h"
#include "tests/qt/qt_test_rig.h"
#include "viewer/window_definition.h"

namespace {

// A toolkit for flyview-a, shown, with its events logged.
struct ShownPanelWindow {
  QtToolkit toolkit{MakeWindowDefinition(kFlyviewA)};
  LoggingEvents events;
  // The events are connected before the window is shown so that its resizes are logged. The wait
  // ends once the window is maximized and at least two resizes have arrived; what is still queued
  // is then delivered and the log emptied, so a test starts with a settled window and sees only
  // what it causes itself.
  ShownPanelWindow() {
    toolkit.SetWindowEvents(&events);
    toolkit.ShowWindow();
    WaitUntil([&] { return toolkit.Window()->isMaximized() && events.Count("Form_Resize") > 1; });
    QCoreApplication::processEvents();
    events.Log.clear();
  }
  // The cast gives null for a control whose widget is not a scroll bar, so pass only the ids of
  // sliders.
  QScrollBar* Bar(ControlId id) { return qobject_cast<QScrollBar*>(toolkit.ControlWidget(id)); }
};

}  // namespace

TEST(QtScrollBar, ProgrammaticChangeNotifiesOnceBeforeReturningAndNeverForTheSameValue) {
  ShownPanelWindow w;
  int32_t value_seen = -1;
  w.events.OnChange = [&](ControlId id) { value_seen = w.toolkit.ScrollValue(id); };
  EXPECT_EQ(w.toolkit.ScrollMin(ControlId::scrPersp), 0);
  EXPECT_EQ(w.toolkit.ScrollMax(ControlId::scrPersp), 32767);
  EXPECT_EQ(w.Bar(ControlId::scrPersp)->maximum(), 32767);

  w.toolkit.SetScrollValue(ControlId::scrPersp, 32767);
  // The event loop has not turned since the call, so the handler must have run inside
  // SetScrollValue, and it already read the new value.
  EXPECT_EQ(value_seen, 32767);
  EXPECT_EQ(w.Bar(ControlId::scrPersp)->value(), 32767);
  w.toolkit.SetScrollValue(ControlId::scrPersp, 32767);
  // Lets a queued notification arrive, if there were one: the log must still hold a single entry
  // after two calls with the same value.
  QCoreApplication::processEvents();
  std::string change = "Scroll_Change " + LoggingEvents::Id(ControlId::scrPersp);
  EXPECT_EQ(w.events.Log, std::vector<std::string>{change});
}

TEST(QtScrollBar, ArrowAndTrackClicksMoveOnePositionAndNotifyChange) {
  ShownPanelWindow w;
  QScrollBar* bar = w.Bar(ControlId::scrFallDown);
  w.toolkit.SetScrollValue(ControlId::scrFallDown, 1000);
  // Setting 1000 logged a change of its own; without this the log would hold three entries, not
  // the two of the clicks.
  w.events.Log.clear();
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(w.toolkit.ScrollValue(ControlId::scrFallDown), 1001);
  // The page step is one position as well, so a click on the track takes 1001 back to 1000.
  bar->triggerAction(QAbstractSlider::SliderPageStepSub);
  EXPECT_EQ(w.toolkit.ScrollValue(ControlId::scrFallDown), 1000);
  std::string change = "Scroll_Change " + LoggingEvents::Id(ControlId::scrFallDown);
  EXPECT_EQ(w.events.Log, (std::vector<std::string>{change, change}));
}

TEST(QtScrollBar, ThumbDragNotifiesScrollOncePerPositionAndNothingMoreOnRelease) {
  ShownPanelWindow w;
  w.toolkit.MoveControl(ControlId::scrIntegStep, 0, 0, 400, 16);
  QScrollBar* bar = w.Bar(ControlId::scrIntegStep);
  // The moves below are in pixels of the widget itself, so the bar needs a known width with room
  // for a drag of 120.
  bar->setGeometry(0, 0, 400, 16);
  std::vector<int32_t> seen;
  w.events.OnScroll = [&](ControlId id) { seen.push_back(w.toolkit.ScrollValue(id)); };
  // Both kinds of notification go into one list, so a change sent on release would show up as a
  // fourth value.
  w.events.OnChange = w.events.OnScroll;

  // The style works out the thumb's place from these options, so they repeat the bar's own range
  // and value. With others the press could land on the track, which moves the bar by a page and
  // starts no drag.
  QStyleOptionSlider option;
  option.initFrom(bar);
  option.orientation = Qt::Horizontal;
  option.minimum = bar->minimum();
  option.maximum = bar->maximum();
  option.sliderPosition = bar->sliderPosition();
  option.sliderValue = bar->value();
  option.singleStep = 1;
  option.pageStep = 1;
  option.subControls = QStyle::SC_All;
  QRect thumb =
      bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
  QPoint at = thumb.center();
  QTest::mousePress(bar, Qt::LeftButton, {}, at);
  ASSERT_TRUE(bar->isSliderDown());
  // Four moves but three positions: the second move to 80 changes nothing and must not notify,
  // which leaves one notification each for 40, 80 and 120.
  for (int dx : {40, 80, 80, 120}) QTest::mouseMove(bar, at + QPoint(dx, 0));
  QTest::mouseRelease(bar, Qt::LeftButton, {}, at + QPoint(120, 0));

  std::string scroll = "Scroll_Scroll " + LoggingEvents::Id(ControlId::scrIntegStep);
  ASSERT_EQ(w.events.Log, (std::vector<std::string>{scroll, scroll, scroll}));
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_LT(seen[0], seen[1]);
  EXPECT_LT(seen[1], seen[2]);
  // The button is released where the last move ended, so the value seen during the drag is also
  // the final one.
  EXPECT_EQ(seen[2], bar->value());
  EXPECT_EQ(w.toolkit.ScrollValue(ControlId::scrIntegStep), bar->value());
}

// With no X server to pace it (Qt's offscreen platform), the tick comes from a timer at the
// monitor's refresh rate, whose period is the rate's own and not whole milliseconds.
TEST(QtTimer, TicksAtTheMonitorsRefreshRateAndStopsWhenDisabled) {
  ShownPanelWindow w;
  FrameClock& clock = *w.toolkit.Clock();
  EXPECT_EQ(clock.Mode(), FrameClock::Pace::kRefreshTimer);
  const double rate = FrameClock::UsableRate(w.toolkit.Window()->screen()->refreshRate());
  // The period is rounded to whole nanoseconds: at 60 Hz, 1e9 / 60 gives 16666667. A timer of 16
  // whole milliseconds would run at 62.5 Hz and drift against the monitor.
  EXPECT_EQ(clock.Period(), std::chrono::nanoseconds(std::llrint(1e9 / rate)));
  // Where the screen reports 60 Hz, the literal checks the period without relying on the formula
  // above.
  if (rate == 60) {
    EXPECT_EQ(clock.Period(), std::chrono::nanoseconds(16666667));
  }
  EXPECT_TRUE(w.toolkit.TimerEnabled());
  EXPECT_TRUE(clock.Running());
  ASSERT_TRUE(WaitUntil([&] { return w.events.Ticks >= 5; }));
  w.toolkit.SetTimerEnabled(false);
  EXPECT_FALSE(w.toolkit.TimerEnabled());
  EXPECT_FALSE(clock.Running());
  w.toolkit.SetTimerEnabled(true);
  // Counted from after the restart, so the ticks of the first run cannot satisfy the wait.
  int32_t ticks = w.events.Ticks;
  ASSERT_TRUE(WaitUntil([&] { return w.events.Ticks >= ticks + 5; }));
}

TEST(QtTimer, RunsAtSixtyHertzWhereTheMonitorReportsNoUsableRate) {
  EXPECT_EQ(FrameClock::UsableRate(0), 60);
  EXPECT_EQ(FrameClock::UsableRate(-75), 60);
  // NaN fails every comparison, so a range check that only looks for rates too low or too high
  // would let it through.
  EXPECT_EQ(FrameClock::UsableRate(std::nan("")), 60);
  EXPECT_EQ(FrameClock::UsableRate(1e6), 60);
  EXPECT_EQ(FrameClock::UsableRate(59.94), 59.94);
  EXPECT_EQ(FrameClock::UsableRate(144), 144);
}

// FIELDLINES_TICK=1ms: the precise 1 ms timer the viewers once ticked with.
TEST(QtTimer, TheMillisecondSwitchGivesTheOneMillisecondTimer) {
  // The variable has to be set before the window is built, and it is removed straight afterwards
  // because later tests in the same process would inherit it.
  qputenv("FIELDLINES_TICK", "1ms");
  ShownPanelWindow w;
  qunsetenv("FIELDLINES_TICK");
  FrameClock& clock = *w.toolkit.Clock();
  EXPECT_EQ(clock.Mode(), FrameClock::Pace::kMillisecond);
  ASSERT_TRUE(WaitUntil([&] { return w.events.Ticks >= 5; }));
  w.toolkit.SetTimerEnabled(false);
  EXPECT_FALSE(clock.Running());
  // A stopped clock must not let further ticks fall due, even when the event loop turns.
  const int64_t due = clock.Due();
  QCoreApplication::processEvents();
  EXPECT_EQ(clock.Due(), due);
  w.toolkit.SetTimerEnabled(true);
  int32_t ticks = w.events.Ticks;
  ASSERT_TRUE(WaitUntil([&] { return w.events.Ticks >= ticks + 5; }));
}

TEST(QtTimer, NoTickWhileAnotherHandlerRuns) {
  ShownPanelWindow w;
  int32_t ticks_inside = -1;
  w.events.OnChange = [&](ControlId) {
    int32_t before = w.events.Ticks;
    // Ticks that fall due are counted apart from ticks delivered. That is what proves the point:
    // at least 20 were due while the handler ran, so a count of 0 inside means they were held back
    // and not that too little time had passed.
    const DueCounter due(*w.toolkit.Clock());
    // A handler that keeps the event loop turning while 20 ticks fall due.
    EXPECT_TRUE(WaitUntil([&] { return due.Count() >= 20; }));
    ticks_inside = w.events.Ticks - before;
  };
  w.toolkit.SetScrollValue(ControlId::scrPersp, 5);
  // A result of -1 would mean that the handler did not run at all.
  EXPECT_EQ(ticks_inside, 0);
}

TEST(QtDialogs, InputBoxIsModalTicklessAndReturnsTheTypedText) {
  ShownPanelWindow w;
  std::string answer = "unset";
  int32_t ticks_inside = -1;
  QString label, title, default_text;
  w.events.OnMenu = [&](MenuId) {
    int32_t before = w.events.Ticks;
    answer = w.toolkit.InputBox("Distance from your eyes to the monitor, in meters.", "flyview-a",
                                "0.125");
    ticks_inside = w.events.Ticks - before;
  };
  // This has to be set up before the box opens, because InputBox does not return until the dialog
  // is closed. The answer is given from inside the dialog's own event loop, once 20 ticks have
  // fallen due.
  AnswerModalAfterTicksDue<QInputDialog>(*w.toolkit.Clock(), 20, [&](QInputDialog* dialog) {
    label = dialog->labelText();
    title = dialog->windowTitle();
    default_text = dialog->textValue();
    dialog->setTextValue("0.5m");
    dialog->accept();
  });
  w.events.Menu_Click(MenuId::mnuViewPerspective);  // direct: the tick guard counts modals
  // The text comes back as typed, unit included; turning it into a number is left to the caller.
  EXPECT_EQ(answer, "0.5m");
  EXPECT_EQ(ticks_inside, 0);
  EXPECT_EQ(label, "Distance from your eyes to the monitor, in meters.");
  EXPECT_EQ(title, "flyview-a");
  EXPECT_EQ(default_text, "0.125");
}

TEST(QtDialogs, InputBoxCancelReturnsEmptyText) {
  ShownPanelWindow w;
  AnswerModalAfterTicksDue<QInputDialog>(*w.toolkit.Clock(), 0, [](QInputDialog* dialog) {
    // Typing before the cancel makes the result telling: neither the typed 3 nor the default 1 may
    // come back.
    dialog->setTextValue("3");
    dialog->reject();
  });
  EXPECT_EQ(w.toolkit.InputBox("prompt", "title", "1"), "");
}

TEST(QtDialogs, MessageBoxIsModalAndTickless) {
  ShownPanelWindow w;
  QString text;
  AnswerModalAfterTicksDue<QMessageBox>(*w.toolkit.Clock(), 20, [&](QMessageBox* box) {
    text = box->text();
    box->accept();
  });
  int32_t before = w.events.Ticks;
  w.toolkit.ShowMessageBox("Step is too small", "flyview-a");
  // The call returns only after the box is closed, by which time 20 ticks had fallen due, so an
  // unchanged count shows that none was delivered.
  EXPECT_EQ(w.events.Ticks, before);
  EXPECT_EQ(text, "Step is too small");
}

TEST(QtKeys, KeyStateFollowsTheWindowsKeyEventsAndKeyDownReachesTheWindow) {
  ShownPanelWindow w;
  QWindow* window = w.toolkit.Window()->windowHandle();
  // The numbers are Windows virtual-key codes: 38 is the up arrow, 37 the left arrow, 16 Shift, 17
  // Control and 27 Escape.
  EXPECT_EQ(w.toolkit.GetKeyState(38), 0);
  QTest::keyPress(window, Qt::Key_Up);
  // The top bit says the key is down and the lowest bit flips with each press. The cast to
  // unsigned is needed because the top bit is the sign bit, which is also why a result below zero
  // means a key is held.
  EXPECT_EQ(uint16_t(w.toolkit.GetKeyState(38)), 0x8001u);  // down, toggled
  QTest::keyPress(window, Qt::Key_Shift);
  EXPECT_LT(w.toolkit.GetKeyState(16), 0);
  QTest::keyRelease(window, Qt::Key_Up);
  EXPECT_EQ(w.toolkit.GetKeyState(38), 1);  // up, still toggled
  QTest::keyPress(window, Qt::Key_Escape);
  QTest::keyRelease(window, Qt::Key_Escape);
  // Three presses give three entries; the releases of Up and Escape are not reported to the window
  // as key downs.
  EXPECT_EQ(w.events.Log,
            (std::vector<std::string>{"Form_KeyDown 38", "Form_KeyDown 16", "Form_KeyDown 27"}));
  EXPECT_EQ(w.toolkit.GetKeyState(27), 1);
}

TEST(QtKeys, EveryKeyCountsAsReleasedOnceTheWindowLosesTheFocus) {
  ShownPanelWindow w;
  QWindow* window = w.toolkit.Window()->windowHandle();
  window->requestActivate();
  // The window must really have the focus before it can lose it, and activation arrives only
  // through the event loop.
  ASSERT_TRUE(WaitUntil([&] { return window->isActive(); }));
  QTest::keyPress(window, Qt::Key_Left);
  QTest::keyPress(window, Qt::Key_Control);
  ASSERT_LT(w.toolkit.GetKeyState(37), 0);
  ASSERT_LT(w.toolkit.GetKeyState(17), 0);

  // A second window takes the focus while both keys are still held. No release is sent for them,
  // so their state can only change through the loss of focus.
  QWidget other;
  other.show();
  other.windowHandle()->requestActivate();
  ASSERT_TRUE(WaitUntil([&] { return !window->isActive(); }));
  // Not compared with 0: the toggle bit may stay set after the key counts as released, which gives
  // 1.
  EXPECT_GE(w.toolkit.GetKeyState(37), 0);
  EXPECT_GE(w.toolkit.GetKeyState(17), 0);
}
