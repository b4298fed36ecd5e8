// One whole timer tick of each program with its picture at 1920x1080, so that it reads
// against render/<program>/start. The Up key is held on one tick and the Down key on the
// next, so that the camera steps 0.01 m forward and back about the start and every tick
// draws and shows a frame that differs from the one before (a tick whose frame would equal
// the one on the screen draws nothing).
//
//   tick/<program>           Timer1 of the real window through the Qt backend on the display
//                            (./bench.sh starts Xvfb when there is none): the clock's tick
//                            through the backend's event dispatch, the cursor read and put
//                            back, the render (stereoview: both passes), the repaint of the
//                            picture from the surface, then Qt's pending events. Each tick
//                            starts as the clock starts it at the display's pace: where frames
//                            are presented at the blank, once the frame before is complete
//                            (the wait is not timed, so kPacedTicks ticks are timed). Counter
//                            allocations: heap blocks (malloc and operator new, libraries
//                            included) asked for on this thread during 1000 ticks
//                            after the first ten; on_screen: the share of the picture on the
//                            screen (the window sits at the top left corner; 1 on ./bench.sh's
//                            1920x1200 Xvfb).
//   tick/empty               the same tick of a window with nothing to draw: cursor, camera,
//                            the zero-fill of the surface and the repaint, no keys
//   scripted_tick/<program>  the same tick on the scripted toolkit, no display needed; its
//                            repaint copies the picture into the toolkit's screen record
//   scripted_tick/empty      likewise with nothing to draw

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>

#include "platform/testing/ignoring_events.h"
#include "platform/testing/scripted_toolkit.h"
#include "program_table/start_state.h"
#include "testing/counting_allocator.h"
#include "viewer/frm3D.h"
#include "viewer/navigation.h"
#include "viewer/pixel_surface.h"
#include "viewer/window_definition.h"

#if FIELDLINES_BENCH_QT
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <chrono>

#include "platform/qt/frame_clock.h"
#include "platform/qt/qt_toolkit.h"
#include "platform/qt/xcb_link.h"
#include "testing/qt_wait.h"
#endif

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr double kPixelsPerUnit = 3779.527587890625;  // 100 cm at 96 dpi, as a float
constexpr int32_t kWarmTicks = 10;
constexpr int32_t kCountedTicks = 1000;
constexpr int64_t kPacedTicks = 120;  // about 2 s of blanks at 60 Hz

// The heap blocks this thread has asked for: malloc's and operator new's alike.
int64_t HeapBlocks() {
  const int64_t blocks = counting::ThisThreadHeapBlocks();
  return blocks >= 0 ? blocks : counting::ThisThreadAllocations();
}

// Runs tick() kWarmTicks times, then counts the allocations of kCountedTicks more. Counted
// once per name and run, not again for each repetition.
template <typename Tick>
int64_t AllocationsPerThousandTicks(const std::string& name, Tick&& tick) {
  static std::map<std::string, int64_t> counted;
  auto it = counted.find(name);
  if (it != counted.end()) return it->second;
  for (int32_t i = 0; i < kWarmTicks; ++i) tick();
  const int64_t before = HeapBlocks();
  for (int32_t i = 0; i < kCountedTicks; ++i) tick();
  return counted[name] = HeapBlocks() - before;
}

// flyview-d's window (a picture filling the client area) with a viewer that only flies,
// clears and repaints: the tick's cost around the drawing. It attaches itself to the
// window and selects a 1920x1080 surface into the picture, which stays that size.
class EmptyViewer final : public IgnoringEvents {
 public:
  explicit EmptyViewer(Toolkit& toolkit)
      : toolkit_(toolkit), dc_(toolkit.PictureDC(ControlId::Pic)) {
    Camera = StartupCamera(kFlyviewA, kPixelsPerUnit);
    toolkit.SetWindowEvents(this);
    DIBCreate32(kWidth, kHeight, surface_, dc_);
    DIBSelect(surface_, dc_);
  }
  ~EmptyViewer() override {
    DIBRestoreReplaced(surface_, dc_);
    DIBDelete(surface_);
  }
  EmptyViewer(const EmptyViewer&) = delete;
  EmptyViewer& operator=(const EmptyViewer&) = delete;

  void Form_Resize() override {
    toolkit_.MoveControl(ControlId::Pic, 0, 0, toolkit_.ClientWidth(), toolkit_.ClientHeight());
  }
  void Timer1_Timer() override {
    FlyCamera(toolkit_, Fly, Camera);
    std::memset(static_cast<void*>(surface_.Data.Elements()), 0,
                size_t(surface_.w) * size_t(surface_.h) * 4);
    toolkit_.Refresh(ControlId::Pic);
  }

  FlyState Fly;
  ViewCamera Camera;

 private:
  Toolkit& toolkit_;
  HDC dc_;
  PixelSurface surface_;
};

// Which of Up and Down the next tick holds: one tick forward, the next back.
class Stepping {
 public:
  // The key to press before the next tick and the one to let go of.
  int32_t Press() const { return forward_ ? kVkUp : kVkDown; }
  int32_t Release() const { return forward_ ? kVkDown : kVkUp; }
  void Next() { forward_ = !forward_; }

 private:
  bool forward_ = true;
};

// Scripted toolkit.

// Steps the key, then ticks.
bool ScriptedSteppedTick(ScriptedToolkit& toolkit, Stepping& stepping) {
  toolkit.ReleaseKey(stepping.Release());
  toolkit.PressKey(stepping.Press());
  stepping.Next();
  const bool ticked = toolkit.Tick();
  toolkit.State().Events.clear();  // the toolkit's event log, not the viewer's work
  return ticked;
}

void BM_ScriptedTick(benchmark::State& st, const ProgramVariant* variant) {
  ScriptedToolkit toolkit(MakeWindowDefinition(*variant));
  std::unique_ptr<frm3D> viewer = MakeViewer(toolkit, *variant);
  StartUp(toolkit);
  // The window resized so that its layout gives the picture area the benchmark size.
  const int32_t panel_h = toolkit.HasControl(ControlId::picCustomBar)
                              ? toolkit.ControlHeight(ControlId::picCustomBar)
                              : 0;
  toolkit.ResizeClient(kWidth, kHeight + panel_h);
  if (viewer->Surface().w != kWidth || viewer->Surface().h != kHeight || !toolkit.Tick()) {
    st.SkipWithError("the viewer did not start with a 1920x1080 picture and a running timer");
    return;
  }
  const ControlId picture =
      variant->Window == WindowKind::Stereo ? ControlId::DisplayPic : ControlId::Pic;
  auto refreshes = [&] { return int64_t(toolkit.State().Controls.at(picture).Refreshes); };
  Stepping stepping;
  const int64_t refreshed = refreshes();
  for (auto _ : st) {
    if (!ScriptedSteppedTick(toolkit, stepping)) {
      st.SkipWithError("a tick did not run");
      break;
    }
  }
  if (refreshes() - refreshed < int64_t(st.iterations())) {
    st.SkipWithError("a tick showed no new frame");
    return;
  }
  st.counters["points"] = double(viewer->Points().size());
  st.counters["allocations"] =
      double(AllocationsPerThousandTicks("scripted_tick/" + std::string(variant->Name),
                                         [&] { ScriptedSteppedTick(toolkit, stepping); }));
}

void BM_ScriptedTickEmpty(benchmark::State& st) {
  ScriptedToolkit toolkit(MakeWindowDefinition(kFlyviewD));
  EmptyViewer viewer(toolkit);
  toolkit.ShowWindow();
  toolkit.ResizeClient(kWidth, kHeight);
  for (auto _ : st) {
    if (!toolkit.Tick()) {
      st.SkipWithError("a tick did not run");
      break;
    }
    toolkit.State().Events.clear();
  }
  st.counters["allocations"] = double(AllocationsPerThousandTicks("scripted_tick/empty", [&] {
    toolkit.Tick();
    toolkit.State().Events.clear();
  }));
}

#if FIELDLINES_BENCH_QT

bool HasDisplay() {
  auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
  };
  return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

// The one application object of the run, made at the first Qt benchmark and kept.
bool StartQt() {
  static bool started = false;
  if (started) return true;
  if (!HasDisplay()) return false;
  static int argc = 1;
  static char name[] = "fieldbench";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);  // lives until the process ends
  QApplication::setStyle(QStringLiteral("Fusion"));
  QApplication::setQuitOnLastWindowClosed(false);
  started = true;
  return true;
}

// Sizes the window so that its client area is width x height, at the screen's top left
// corner: the picture is then wholly on a 1920x1080 screen, and every frame shows all of it
// (a window left where it was centred at its stored size would hang off the screen).
void ResizeClientArea(QtToolkit& toolkit, int32_t width, int32_t height) {
  QMainWindow* window = toolkit.Window();
  const QSize frame = window->size() - toolkit.ClientArea()->size();
  window->setWindowState(Qt::WindowNoState);
  window->setGeometry(0, 0, width + frame.width(), height + frame.height());
}

// The share of the picture's pixels that lie on the screen: 1 when a frame shows all of it.
double OnScreenShare(QWidget* picture) {
  const QRect on(picture->mapToGlobal(QPoint(0, 0)), picture->size());
  const QRect shown = on & picture->screen()->geometry();
  if (on.isEmpty() || shown.isEmpty()) return 0;
  return double(shown.width()) * shown.height() / (double(on.width()) * on.height());
}

// Waits a little for the window manager to put the window where it was asked to, so that
// the whole picture is on the screen (./bench.sh's screen is tall enough for every window).
double SettleOnScreen(QWidget* picture) {
  WaitUntil([&] { return OnScreenShare(picture) == 1.0; }, 2000);
  return OnScreenShare(picture);
}

// One tick as the clock gives it when one is due: the tick and what follows it, then Qt's
// events.
void QtTick(QtToolkit& toolkit) {
  toolkit.Clock()->Fire();
  QCoreApplication::processEvents();
}

// Waits, as the clock does at the display's pace, until the server has completed what the
// tick before presented (nothing to wait for where frames are not presented at the blank).
void AwaitPace(QtToolkit& toolkit) {
  XcbLink* link = toolkit.Link();
  if (link == nullptr || !link->Paced()) return;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  // Spins (the link's reads never wait): a processor that slept would start the tick cold.
  while (link->Waiting() && std::chrono::steady_clock::now() < limit) link->ReadArrived();
}

// The timed ticks, each at the display's pace.
template <typename Tick>
void PacedTicks(benchmark::State& st, QtToolkit& toolkit, Tick&& tick) {
  for (auto _ : st) {
    st.PauseTiming();
    AwaitPace(toolkit);
    st.ResumeTiming();
    tick();
  }
}

// The key events a keyboard sends the window, as the toolkit takes them in.
void SendKey(QtToolkit& toolkit, QEvent::Type type, Qt::Key key) {
  QKeyEvent event(type, key, Qt::NoModifier);
  QCoreApplication::sendEvent(toolkit.Window()->windowHandle(), &event);
}

// Steps the key, then ticks.
void QtSteppedTick(QtToolkit& toolkit, Stepping& stepping) {
  auto qt_key = [](int32_t vk) { return vk == kVkUp ? Qt::Key_Up : Qt::Key_Down; };
  SendKey(toolkit, QEvent::KeyRelease, qt_key(stepping.Release()));
  SendKey(toolkit, QEvent::KeyPress, qt_key(stepping.Press()));
  stepping.Next();
  QtTick(toolkit);
}

void BM_QtTick(benchmark::State& st, const ProgramVariant* variant) {
  if (!StartQt()) {
    st.SkipWithError("no display: ./bench.sh starts Xvfb");
    return;
  }
  QtToolkit toolkit(MakeWindowDefinition(*variant));
  std::unique_ptr<frm3D> viewer = MakeViewer(toolkit, *variant);
  StartUp(toolkit);
  const int32_t panel_h =
      variant->Window == WindowKind::Plain ? 0 : toolkit.ControlHeight(ControlId::picCustomBar);
  ResizeClientArea(toolkit, kWidth, kHeight + panel_h);
  const bool sized =
      WaitUntil([&] { return viewer->Surface().w == kWidth && viewer->Surface().h == kHeight; });
  toolkit.Clock()->Stop();  // ticks come from the benchmark only; the timer stays enabled
  if (!sized || toolkit.Ended()) {
    st.SkipWithError("the window did not reach a 1920x1080 picture");
    return;
  }
  const ControlId picture =
      variant->Window == WindowKind::Stereo ? ControlId::DisplayPic : ControlId::Pic;
  st.counters["on_screen"] = SettleOnScreen(toolkit.ControlWidget(picture));
  Stepping stepping;
  const double start_x = viewer->Program().Camera.Position.x;
  QtSteppedTick(toolkit, stepping);
  if (viewer->Program().Camera.Position.x == start_x) {
    st.SkipWithError("the held key did not move the camera");
    toolkit.ExitProgram(0);
    return;
  }
  PacedTicks(st, toolkit, [&] { QtSteppedTick(toolkit, stepping); });
  if (toolkit.Ended()) {
    st.SkipWithError("the program ended during the ticks");
    return;
  }
  st.counters["points"] = double(viewer->Points().size());
  st.counters["allocations"] = double(AllocationsPerThousandTicks(
      "tick/" + std::string(variant->Name), [&] { QtSteppedTick(toolkit, stepping); }));
  toolkit.ExitProgram(0);
}

void BM_QtTickEmpty(benchmark::State& st) {
  if (!StartQt()) {
    st.SkipWithError("no display: ./bench.sh starts Xvfb");
    return;
  }
  QtToolkit toolkit(MakeWindowDefinition(kFlyviewD));
  EmptyViewer viewer(toolkit);
  toolkit.ShowWindow();
  ResizeClientArea(toolkit, kWidth, kHeight);
  const bool sized = WaitUntil([&] {
    return toolkit.ControlWidth(ControlId::Pic) == kWidth &&
           toolkit.ControlHeight(ControlId::Pic) == kHeight;
  });
  toolkit.Clock()->Stop();
  if (sized) {
    st.counters["on_screen"] = SettleOnScreen(toolkit.ControlWidget(ControlId::Pic));
    PacedTicks(st, toolkit, [&] { QtTick(toolkit); });
    st.counters["allocations"] =
        double(AllocationsPerThousandTicks("tick/empty", [&] { QtTick(toolkit); }));
  } else {
    st.SkipWithError("the window did not reach a 1920x1080 picture");
  }
  toolkit.ExitProgram(0);
}

#endif  // FIELDLINES_BENCH_QT

int RegisterTicks() {
#if FIELDLINES_BENCH_QT
  for (const ProgramVariant* variant : kAllPrograms)
    benchmark::RegisterBenchmark(("tick/" + std::string(variant->Name)).c_str(), BM_QtTick, variant)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(kPacedTicks);
  benchmark::RegisterBenchmark("tick/empty", BM_QtTickEmpty)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(kPacedTicks);
#endif
  for (const ProgramVariant* variant : kAllPrograms)
    benchmark::RegisterBenchmark(("scripted_tick/" + std::string(variant->Name)).c_str(),
                                 BM_ScriptedTick, variant)
        ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("scripted_tick/empty", BM_ScriptedTickEmpty)
      ->Unit(benchmark::kMillisecond);
  return 0;
}

const int registered = RegisterTicks();

}  // namespace
