// Platform faults on the scripted toolkit: the bitmap layer refusing a creation in the
// middle of a flight, memory running out at every allocation of a slider's rebuild and of
// a resize, and errors raised inside a tick. Each must end the program through the one
// uncaught-error path (the report, a non-zero exit status, Terminate once, no further
// event) and leave no bitmap, no context, no array-view slot and no byte behind.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "footprint.h"
#include "platform/core/event_dispatch.h"
#include "platform/testing/scripted_toolkit.h"
#include "testing/counting_allocator.h"
#include "viewer/array_view.h"
#include "viewer/frm3D.h"
#include "viewer/window_definition.h"

namespace {

// Passes every event to the viewer. A test may make the next tick raise an error before or
// after the viewer's own handler has run, or have an allocation refused within the next
// handler of the viewer (not in the scripted toolkit's own bookkeeping around it).
class FaultyEvents final : public WindowEvents {
 public:
  explicit FaultyEvents(frm3D& viewer) : viewer_(viewer) {}
  enum class TickFault { None, Before, After };
  TickFault NextTick = TickFault::None;
  int64_t RefuseAllocation = -1;  // in the next handler, after this many have succeeded

  void Form_Load() override {
    Run([&] { viewer_.Form_Load(); });
  }
  void Form_Resize() override {
    Run([&] { viewer_.Form_Resize(); });
  }
  void Form_Unload() override {
    Run([&] { viewer_.Form_Unload(); });
  }
  void Form_KeyDown(int32_t k) override {
    Run([&] { viewer_.Form_KeyDown(k); });
  }
  void Control_Resize(ControlId id) override {
    Run([&] { viewer_.Control_Resize(id); });
  }
  void Pic_MouseDown(int32_t b, float x, float y) override {
    Run([&] { viewer_.Pic_MouseDown(b, x, y); });
  }
  void Pic_MouseMove(int32_t b, float x, float y) override {
    Run([&] { viewer_.Pic_MouseMove(b, x, y); });
  }
  void Pic_MouseUp(int32_t b, float x, float y) override {
    Run([&] { viewer_.Pic_MouseUp(b, x, y); });
  }
  void Scroll_Change(ControlId id) override {
    Run([&] { viewer_.Scroll_Change(id); });
  }
  void Scroll_Scroll(ControlId id) override {
    Run([&] { viewer_.Scroll_Scroll(id); });
  }
  void Button_Click(ControlId id) override {
    Run([&] { viewer_.Button_Click(id); });
  }
  void Menu_Click(MenuId id) override {
    Run([&] { viewer_.Menu_Click(id); });
  }
  void Timer1_Timer() override {
    const TickFault fault = NextTick;
    NextTick = TickFault::None;
    if (fault == TickFault::Before) RaiseError(9, "Timer1_Timer", "Subscript out of range");
    Run([&] { viewer_.Timer1_Timer(); });
    if (fault == TickFault::After) RaiseError(9, "Timer1_Timer", "Subscript out of range");
  }
  void Terminate() override { viewer_.Terminate(); }

 private:
  // Arms the refusal for the outermost handler only; a handler that ends without reaching
  // it disarms it again (one that throws has used it up).
  template <typename Handler>
  void Run(Handler&& handler) {
    const bool outermost = depth_++ == 0;
    if (outermost && RefuseAllocation >= 0) {
      counting::FailAllocationAfter(RefuseAllocation);
      RefuseAllocation = -1;
      armed_ = true;
    }
    struct Leave {
      FaultyEvents& e;
      bool outermost;
      ~Leave() {
        --e.depth_;
        if (outermost && e.armed_) {
          e.armed_ = false;
          e.Reached = counting::Refused();
          counting::FailAllocationAfter(-1);
        }
      }
    } leave{*this, outermost};
    handler();
  }

 public:
  bool Reached = false;  // the refusal was reached within the handler

 private:
  frm3D& viewer_;
  int32_t depth_ = 0;
  bool armed_ = false;
};

// A viewer flying for a while before the fault. Toolkit first, so the window goes first.
struct Flight {
  explicit Flight(const ProgramVariant& v)
      : Toolkit(MakeWindowDefinition(v)), Viewer(MakeViewer(Toolkit, v)), Events(*Viewer) {
    Toolkit.SetWindowEvents(&Events);
    StartUp(Toolkit);
    Toolkit.ResizeClient(300, 200);
    Toolkit.PressKey(kVkUp);
    Toolkit.Ticks(20);
  }
  ~Flight() { Viewer.reset(); }

  ScriptedToolkit Toolkit;
  std::unique_ptr<frm3D> Viewer;
  FaultyEvents Events;
};

// The program ended through the uncaught-error path with exactly this report, once.
void ExpectEndedWith(Flight& f, const std::string& report) {
  ScriptedState& s = f.Toolkit.State();
  ASSERT_EQ(s.MessageBoxes.size(), 1u);
  EXPECT_EQ(s.MessageBoxes[0].Text, report);
  EXPECT_TRUE(s.Ended);
  EXPECT_EQ(s.ExitStatus, kUncaughtErrorExitStatus);
  EXPECT_EQ(s.Terminations, 1);
  // No event runs any more.
  const int32_t ticks = s.Ticks;
  EXPECT_FALSE(f.Toolkit.Tick());
  EXPECT_FALSE(f.Toolkit.ResizeClient(200, 100));
  EXPECT_EQ(s.Ticks, ticks);
  EXPECT_EQ(s.MessageBoxes.size(), 1u);
}

constexpr const ProgramVariant* kKinds[] = {&kFlyviewA, &kFlyviewC, &kFlyviewD, &kStereoview};

// One flight of each kind before the tests, so that the tables that grow on first use (the
// bitmap layer's, the array views') hold their room before anything is counted.
struct WarmUp final : testing::Environment {
  void SetUp() override {
    for (const ProgramVariant* v : kKinds) Flight f(*v);
  }
};
const testing::Environment* const kWarmUp = testing::AddGlobalTestEnvironment(new WarmUp);

TEST(BitmapFault, RefusedCreationMidFlightEndsWithTheDIBCreate32Report) {
  // The last-error code of the refusal appears in the message as it is.
  for (const uint32_t code :
       {uint32_t(kErrorNotEnoughMemory), uint32_t(kErrorInvalidParameter), uint32_t(1450)}) {
    for (const ProgramVariant* v : kKinds) {
      SCOPED_TRACE(std::string(v->Name) + " code " + std::to_string(code));
      const Footprint before = Now();
      {
        Flight f(*v);
        ASSERT_FALSE(f.Toolkit.State().Ended);
        SetBitmapCreationFault(code);
        EXPECT_FALSE(f.Toolkit.ResizeClient(420, 260));
        SetBitmapCreationFault(0);
        EXPECT_EQ(f.Toolkit.Dispatcher().Uncaught().Source, "DIBCreate32");
        ExpectEndedWith(f, "Run-time error 1111:\n\nCannot create DIB section. GetLastError = " +
                               std::to_string(code) + ".");
        EXPECT_EQ(f.Viewer->Surface().hDIB, 0u);
      }
      EXPECT_EQ(Now(), before);
    }
  }
}

TEST(BitmapFault, RefusedFirstSurfaceEndsTheStartUp) {
  for (const ProgramVariant* v : kKinds) {
    SCOPED_TRACE(v->Name);
    const Footprint before = Now();
    {
      ScriptedToolkit toolkit(MakeWindowDefinition(*v));
      std::unique_ptr<frm3D> viewer = MakeViewer(toolkit, *v);
      SetBitmapCreationFault(kErrorNotEnoughMemory);
      StartUp(toolkit);
      SetBitmapCreationFault(0);
      ScriptedState& s = toolkit.State();
      ASSERT_EQ(s.MessageBoxes.size(), 1u);
      EXPECT_EQ(s.MessageBoxes[0].Text,
                "Run-time error 1111:\n\nCannot create DIB section. GetLastError = 8.");
      EXPECT_EQ(s.ExitStatus, kUncaughtErrorExitStatus);
      EXPECT_EQ(s.Terminations, 1);
      EXPECT_FALSE(toolkit.Tick());
      viewer.reset();
    }
    EXPECT_EQ(Now(), before);
  }
}

// Runs action on a fresh flight with the n-th allocation of the viewer's handlers refused,
// for n = 0, 1, 2 ... up to the first n that the action no longer reaches. A refusal ends
// the program through the uncaught-error path, or (within the tracer) is shown by the
// tracer's own handler while the program goes on; either way nothing leaks.
struct Sweep {
  int32_t Tried = 0;     // allocation points reached
  int32_t Uncaught = 0;  // of which ended the program
  int32_t InTracer = 0;  // of which the tracer reported itself
};

template <typename Action>
Sweep SweepAllocationFailures(const ProgramVariant& v, Action action, int32_t limit) {
  int32_t n = 0, uncaught = 0, in_tracer = 0;
  for (; n < limit; ++n) {
    SCOPED_TRACE(std::string(v.Name) + " allocation " + std::to_string(n));
    const Footprint before = Now();
    bool reached = false;
    {
      Flight f(v);
      f.Events.RefuseAllocation = n;
      action(f);
      reached = f.Events.Reached;
      ScriptedState& s = f.Toolkit.State();
      if (reached && !s.Ended) {
        // Refused within the tracer, whose own handler shows the error and returns: the
        // program goes on flying.
        EXPECT_EQ(s.MessageBoxes.size(), 1u);
        if (!s.MessageBoxes.empty()) {
          EXPECT_EQ(s.MessageBoxes[0].Text, "Out of memory");
        }
        EXPECT_TRUE(f.Toolkit.Tick());
        ++in_tracer;
      } else if (reached) {
        // Out of memory in a handler, or a bitmap section the layer could not allocate.
        EXPECT_EQ(s.MessageBoxes.size(), 1u);
        const std::string text = s.MessageBoxes.empty() ? "" : s.MessageBoxes[0].Text;
        EXPECT_TRUE(text == "Run-time error 7:\n\nOut of memory" ||
                    text == "Run-time error 1111:\n\nCannot create DIB section. GetLastError = 8.")
            << text;
        EXPECT_EQ(s.ExitStatus, kUncaughtErrorExitStatus);
        EXPECT_EQ(s.Terminations, 1);
        EXPECT_FALSE(f.Toolkit.Tick());
        ++uncaught;
      } else {
        EXPECT_FALSE(s.Ended);
        EXPECT_TRUE(s.MessageBoxes.empty());
      }
    }
    EXPECT_EQ(Now(), before);
    if (!reached || testing::Test::HasFailure()) break;
  }
  return {n, uncaught, in_tracer};
}

TEST(MemoryFault, EveryAllocationOfASliderRebuildEndsCleanly) {
  // The rebuild is the same in every program with sliders; one of them is swept.
  for (const ProgramVariant* v : {&kFlyviewA}) {
    const Sweep sweep = SweepAllocationFailures(
        *v, [](Flight& f) { f.Toolkit.ClickScroll(ControlId::scrIntegStep, 20000); }, 400);
    std::printf("%s slider rebuild: %d allocation points, %d uncaught, %d in the tracer\n",
                std::string(v->Name).c_str(), sweep.Tried, sweep.Uncaught, sweep.InTracer);
    EXPECT_GT(sweep.Uncaught, 0) << v->Name;
    EXPECT_GT(sweep.InTracer, 0) << v->Name;
    EXPECT_LT(sweep.Tried, 400) << v->Name << ": the rebuild allocates more than the sweep tries";
  }
}

TEST(MemoryFault, EveryAllocationOfAResizeEndsCleanly) {
  for (const ProgramVariant* v : kKinds) {
    const Sweep sweep = SweepAllocationFailures(
        *v, [](Flight& f) { f.Toolkit.ResizeClient(333, 222); }, 400);
    std::printf("%s resize: %d allocation points, %d uncaught\n", std::string(v->Name).c_str(),
                sweep.Tried, sweep.Uncaught);
    EXPECT_GT(sweep.Uncaught, 0) << v->Name;
    EXPECT_EQ(sweep.InTracer, 0) << v->Name;
    EXPECT_LT(sweep.Tried, 400) << v->Name;
  }
}

TEST(TickFault, AnErrorInATickEndsTheProgramWithItsReport) {
  for (const ProgramVariant* v : kKinds) {
    for (const auto when : {FaultyEvents::TickFault::Before, FaultyEvents::TickFault::After}) {
      SCOPED_TRACE(std::string(v->Name) +
                   (when == FaultyEvents::TickFault::Before ? " before" : " after"));
      const Footprint before = Now();
      {
        Flight f(*v);
        f.Events.NextTick = when;
        EXPECT_FALSE(f.Toolkit.Tick());
        EXPECT_EQ(f.Toolkit.Dispatcher().Uncaught().Source, "Timer1_Timer");
        ExpectEndedWith(f, "Run-time error 9:\n\nSubscript out of range");
      }
      EXPECT_EQ(Now(), before);
    }
  }
}

}  // namespace
