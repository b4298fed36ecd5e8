// Whole viewers on the Qt backend (offscreen platform): a storm of window resizes, empty
// and minimised ones included, interleaved with ticks; and the bitmap layer refusing a
// creation in the middle of a flight.

#include <gtest/gtest.h>
#include <QApplication>
#include <QMainWindow>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "platform/core/event_dispatch.h"
#include "platform/qt/qt_toolkit.h"
#include "platform/testing/forwarding_events.h"
#include "testing/program_name.h"
#include "testing/qt_wait.h"
#include "viewer/array_view.h"
#include "viewer/frm3D.h"
#include "viewer/window_definition.h"

namespace {

// Every wait of the storm may sit behind thousands of queued events.
constexpr int kStormLimitMs = 20000;

// Passes every event to the viewer and counts the ticks and the client sizes seen. A test may
// have the next tick or slider change raise an error once the viewer's handler has run.
class CountingEvents final : public ForwardingEvents {
 public:
  CountingEvents(frm3D& viewer, Toolkit& toolkit) : ForwardingEvents(viewer), toolkit_(toolkit) {}
  int64_t Ticks = 0;
  int64_t Resizes = 0;                 // Form_Resize events
  int64_t EmptyClients = 0;            // of which with an empty client area
  int32_t SmallestClient = INT32_MAX;  // the least client height seen
  bool FailNextTick = false;
  bool FailNextChange = false;

  void Form_Resize() override {
    ++Resizes;
    if (toolkit_.ClientWidth() <= 0 || toolkit_.ClientHeight() <= 0) ++EmptyClients;
    SmallestClient = std::min(SmallestClient, toolkit_.ClientHeight());
    ForwardingEvents::Form_Resize();
  }
  void Scroll_Change(ControlId id) override {
    ForwardingEvents::Scroll_Change(id);
    if (FailNextChange) {
      FailNextChange = false;
      RaiseError(6, "Scroll_Change", "Overflow");
    }
  }
  void Timer1_Timer() override {
    ForwardingEvents::Timer1_Timer();
    ++Ticks;
    if (FailNextTick) {
      FailNextTick = false;
      RaiseError(9, "Timer1_Timer", "Subscript out of range");
    }
  }

 private:
  Toolkit& toolkit_;
};

struct QtFlight {
  explicit QtFlight(const ProgramVariant& v)
      : Toolkit(MakeWindowDefinition(v)), Viewer(MakeViewer(Toolkit, v)), Events(*Viewer, Toolkit) {
    Toolkit.SetWindowEvents(&Events);
    StartUp(Toolkit);
  }
  ~QtFlight() { Viewer.reset(); }

  QtToolkit Toolkit;
  std::unique_ptr<frm3D> Viewer;
  CountingEvents Events;
};

struct Counts {
  int32_t Bitmaps = 0, Contexts = 0, Slots = 0;
  bool operator==(const Counts&) const = default;
};
Counts Now() { return {LiveBitmapCount(), LiveDeviceContextCount(), AryDescriptorSlotsInUse()}; }

class QtStorm : public testing::TestWithParam<const ProgramVariant*> {};

TEST_P(QtStorm, TenThousandResizesWithTicksBetween) {
  const ProgramVariant& v = *GetParam();
  const Counts before = Now();
  int32_t resizes = 0;
  int64_t ticks = 0;
  {
    QtFlight f(v);
    QMainWindow* window = f.Toolkit.Window();
    window->showNormal();
    std::mt19937 random(7);
    auto below = [&](uint32_t n) { return int32_t(random() % n); };
    for (; resizes < 10000 && !f.Toolkit.Ended(); ++resizes) {
      switch (below(10)) {
        case 0:
          window->resize(0, 0);  // as small as the window gets
          break;
        case 1: window->showMinimized(); break;
        case 2:
          window->showNormal();
          window->resize(below(400), below(40));  // lower than the panel
          break;
        default:
          if (window->isMinimized()) window->showNormal();
          window->resize(1 + below(480), 1 + below(360));
          break;
      }
      // Ticks between the resizes: the tick's clock runs while events are processed.
      QCoreApplication::processEvents(QEventLoop::AllEvents, below(3));
    }
    ticks = f.Events.Ticks;
    window->showNormal();
    window->resize(320, 240);
    const int64_t ticks_then = f.Events.Ticks;
    EXPECT_TRUE(WaitUntil([&] { return f.Events.Ticks > ticks_then + 5 || f.Toolkit.Ended(); },
                          kStormLimitMs));
    EXPECT_FALSE(f.Toolkit.Ended()) << f.Toolkit.ExitStatus();
    EXPECT_GT(f.Events.Resizes, 5000);
    // The window's own minimum keeps the client area from going below a few pixels here;
    // the storm still takes it lower than the panel.
    EXPECT_LT(f.Events.SmallestClient, 40);
    const PixelSurface& s = f.Viewer->Surface();
    EXPECT_NE(s.hDIB, 0u);
    EXPECT_GT(s.w, 0);
    EXPECT_GT(s.h, 0);
    EXPECT_EQ(LiveBitmapCount(), before.Bitmaps + 1);
    std::printf(
        "storm %s: %d resizes asked, %lld Form_Resize (%lld with an empty client, "
        "least client height %d), %lld ticks\n",
        std::string(v.Name).c_str(), resizes, (long long)f.Events.Resizes,
        (long long)f.Events.EmptyClients, f.Events.SmallestClient, (long long)ticks);
  }
  EXPECT_EQ(resizes, 10000);
  EXPECT_GT(ticks, 0);
  EXPECT_EQ(Now(), before);
}

INSTANTIATE_TEST_SUITE_P(Kinds, QtStorm, testing::Values(&kFlyviewC, &kFlyviewD, &kStereoview),
                         ProgramName);

TEST(QtBitmapFault, RefusedCreationMidFlightEndsWithTheReport) {
  for (const ProgramVariant* v : {&kFlyviewA, &kFlyviewF, &kStereoview}) {
    SCOPED_TRACE(v->Name);
    const Counts before = Now();
    {
      QtFlight f(*v);
      QMainWindow* window = f.Toolkit.Window();
      window->showNormal();
      window->resize(300, 200);
      const int64_t ticks = f.Events.Ticks;
      ASSERT_TRUE(WaitUntil([&] { return f.Events.Ticks > ticks + 5; }, kStormLimitMs));
      QString text;
      AnswerMessageBox(&text);
      SetBitmapCreationFault(kErrorNotEnoughMemory);
      window->resize(420, 260);
      EXPECT_EQ(f.Toolkit.Exec(), kUncaughtErrorExitStatus);
      SetBitmapCreationFault(0);
      EXPECT_EQ(text.toStdString(),
                "Run-time error 1111:\n\nCannot create DIB section. GetLastError = 8.");
      EXPECT_TRUE(f.Toolkit.Ended());
      EXPECT_EQ(f.Viewer->Surface().hDIB, 0u);
    }
    EXPECT_EQ(Now(), before);
  }
}

// An error raised inside a tick or a slider's handler, with the viewer flying: the report,
// status 1 from Exec, and nothing left behind.
TEST(QtHandlerFault, AnErrorInATickOrASliderEndsWithItsReport) {
  for (const bool in_tick : {true, false}) {
    for (const ProgramVariant* v : {&kFlyviewB, &kStereoview}) {
      SCOPED_TRACE(std::string(v->Name) + (in_tick ? " tick" : " slider"));
      const Counts before = Now();
      {
        QtFlight f(*v);
        const int64_t ticks = f.Events.Ticks;
        ASSERT_TRUE(WaitUntil([&] { return f.Events.Ticks > ticks + 5; }, kStormLimitMs));
        QString text;
        AnswerMessageBox(&text);
        if (in_tick) {
          f.Events.FailNextTick = true;
        } else {
          f.Events.FailNextChange = true;
          auto* bar = qobject_cast<QScrollBar*>(f.Toolkit.ControlWidget(ControlId::scrPersp));
          ASSERT_NE(bar, nullptr);
          bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        }
        EXPECT_EQ(f.Toolkit.Exec(), kUncaughtErrorExitStatus);
        EXPECT_EQ(text.toStdString(), in_tick ? "Run-time error 9:\n\nSubscript out of range"
                                              : "Run-time error 6:\n\nOverflow");
        EXPECT_TRUE(f.Toolkit.Ended());
      }
      EXPECT_EQ(Now(), before);
    }
  }
}

}  // namespace
