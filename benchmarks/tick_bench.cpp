// One whole timer tick of each program on the scripted toolkit, with its picture at
// 1920x1080 so that it reads against render/<program>/start:
//
//   tick/<program>  Timer1 through the toolkit's event dispatch: cursor read and put back,
//                   the camera turned by one pixel of travel (alternately left and right),
//                   the render (stereoview: both passes) and the repaint's copy of the
//                   picture to the toolkit's screen
//   tick/empty      the same tick with nothing to draw: cursor, camera and repaint only

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/testing/scripted_toolkit.h"
#include "raster/pixel_surface.h"
#include "viewer/frm3D.h"
#include "viewer/navigation.h"
#include "viewer/startup_state.h"
#include "viewer/window_definition.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;

// The cursor one pixel off the screen centre, alternately to the left and to the right,
// so that every tick turns the camera and the view stays where it started.
void NudgeCursor(ScriptedToolkit& toolkit, int64_t tick) {
  const ScriptedState& s = toolkit.State();
  const int32_t cx = int32_t(s.ScreenWidth) / 2, cy = int32_t(s.ScreenHeight) / 2;
  toolkit.MoveCursor(tick % 2 == 0 ? cx + 1 : cx - 1, cy);
}

void BM_Tick(benchmark::State& st, const ProgramVariant* variant) {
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
  int64_t tick = 0;
  for (auto _ : st) {
    NudgeCursor(toolkit, tick++);
    if (!toolkit.Tick()) {
      st.SkipWithError("a tick did not run");
      break;
    }
    toolkit.State().Events.clear();  // the toolkit's event log, not the viewer's work
  }
  st.counters["points"] = double(viewer->Points().size());
}

// A window that only flies and repaints: the tick's cost around the render.
class EmptyViewer final : public WindowEvents {
 public:
  explicit EmptyViewer(ScriptedToolkit& toolkit) : toolkit_(toolkit) {}
  void Form_Load() override {}
  void Form_Resize() override {}
  void Form_Unload() override {}
  void Form_KeyDown(int32_t) override {}
  void Control_Resize(ControlId) override {}
  void Pic_MouseDown(int32_t, float, float) override {}
  void Pic_MouseMove(int32_t, float, float) override {}
  void Pic_MouseUp(int32_t, float, float) override {}
  void Scroll_Change(ControlId) override {}
  void Scroll_Scroll(ControlId) override {}
  void Button_Click(ControlId) override {}
  void Menu_Click(MenuId) override {}
  void Timer1_Timer() override {
    FlyCamera(toolkit_, Fly, Camera);
    toolkit_.Refresh(ControlId::Pic);
  }
  void Terminate() override {}

  FlyState Fly;
  ViewCamera Camera;

 private:
  ScriptedToolkit& toolkit_;
};

void BM_TickEmpty(benchmark::State& st) {
  WindowDefinition window;
  ControlDefinition picture;
  picture.Id = ControlId::Pic;
  picture.Kind = ControlKind::Picture;
  window.Controls.push_back(picture);
  ScriptedToolkit toolkit(window);
  EmptyViewer viewer(toolkit);
  viewer.Camera = StartupCamera(kFlyviewA, 3779.527587890625);
  toolkit.SetWindowEvents(&viewer);
  toolkit.MoveControl(ControlId::Pic, 0, 0, kWidth, kHeight);
  PixelSurface surface;
  const HDC dc = toolkit.PictureDC(ControlId::Pic);
  DIBCreate32(kWidth, kHeight, surface, dc);
  DIBSelect(surface, dc);
  int64_t tick = 0;
  for (auto _ : st) {
    NudgeCursor(toolkit, tick++);
    if (!toolkit.Tick()) {
      st.SkipWithError("a tick did not run");
      break;
    }
    toolkit.State().Events.clear();
  }
  DIBRestoreReplaced(surface, dc);
  DIBDelete(surface);
}

int RegisterTicks() {
  for (const ProgramVariant* variant : kAllPrograms)
    benchmark::RegisterBenchmark(("tick/" + std::string(variant->Name)).c_str(), BM_Tick,
                                 variant)
        ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("tick/empty", BM_TickEmpty)->Unit(benchmark::kMillisecond);
  return 0;
}

const int registered = RegisterTicks();

}  // namespace
