// A soak of the whole viewer on the scripted toolkit: one program of each kind of window
// (panel, plain, stereo) driven through many ticks of random but reproducible input: mouse
// travel, the six movement keys, Esc, drags with either button, slider clicks and thumb
// drags both ways, window resizes (an empty client area and one lower than the panel
// included), Reset and Perspective answers from a list of odd texts.
//
// Checked throughout: no error reaches the uncaught-error path and the program never ends.
// At a few hundred random ticks the picture equals a fresh render of the viewer's scene
// and camera. The bytes in use, the bitmaps, the device contexts and the array-view slots
// after the warm-up of 1000 ticks equal those at the end, counted with the same slider
// positions at the same window size.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "footprint.h"
#include "platform/testing/scripted_toolkit.h"
#include "program_table/start_state.h"
#include "testing/counting_allocator.h"
#include "testing/program_name.h"
#include "tools/fieldlines/scene_painter.h"
#include "viewer/array_view.h"
#include "viewer/frm3D.h"
#include "viewer/window_definition.h"

namespace {

// Answers typed into the Perspective dialog.
const std::vector<std::string> kOddAnswers = {"",
                                              "0.01",
                                              "0.02",
                                              "10",
                                              "0.5m",
                                              "abc",
                                              "1e999",
                                              "-1e999",
                                              "-5",
                                              "nan",
                                              "inf",
                                              "  3",
                                              "\t0.7",
                                              "1e-400",
                                              "0x10",
                                              "1e308",
                                              "5.",
                                              ".",
                                              "-0",
                                              "0.010000000000000001",
                                              "123456789012345678901234567890",
                                              std::string(5000, '9'),
                                              "1,5",
                                              "1e",
                                              "\xff\xfe",
                                              std::string("2\0"
                                                          "5",
                                                          3)};

constexpr ControlId kSliders[] = {ControlId::scrIntegStep, ControlId::scrFallDown,
                                  ControlId::scrPersp, ControlId::scrEyes};
constexpr int32_t kMoveKeys[] = {kVkUp, kVkDown, kVkLeft, kVkRight, kVkControl, kVkShift};

// What the soak reports.
struct SoakFigures {
  int32_t TicksRun = 0;
  int32_t FramesCompared = 0;
  int32_t Rebuilds = 0;
  Footprint Warm;
  Footprint End;
};

class Soak {
 public:
  Soak(const ProgramVariant& variant, uint32_t seed)
      : variant_(variant), toolkit_(MakeWindowDefinition(variant)),
        viewer_(MakeViewer(toolkit_, variant)), random_(seed) {}

  ~Soak() {
    viewer_.reset();  // the window goes before the toolkit
  }

  SoakFigures Run(int32_t ticks, int32_t warm_up) {
    SoakFigures figures;
    StartUp(toolkit_);
    Healthy("start-up");
    const double screen_w = toolkit_.State().ScreenWidth;
    const double screen_h = toolkit_.State().ScreenHeight;
    centre_x_ = int32_t(screen_w) / 2;
    centre_y_ = int32_t(screen_h) / 2;

    // The largest scene this soak builds (the finest step) comes within the warm-up, so
    // that the point list's capacity is at its high-water mark before the first count.
    if (HasSlider(ControlId::scrIntegStep)) {
      toolkit_.ClickScroll(ControlId::scrIntegStep, 0);
      toolkit_.ClickScroll(ControlId::scrIntegStep, Below(32768));
      Healthy("finest step");
    }

    // Frames to compare: a few hundred random ticks.
    std::vector<bool> compare(size_t(ticks), false);
    for (int32_t k = 0; k < 300; ++k) compare[Below(uint32_t(ticks))] = true;

    for (int32_t tick = 0; tick < ticks; ++tick) {
      if (tick == warm_up) {
        saved_ = SaveSettings();
        figures.Warm = Measure();
      }
      RandomInput(tick);
      if (toolkit_.Tick()) {
        ++figures.TicksRun;
        Healthy("tick");
        if (compare[size_t(tick)]) {
          ExpectFreshFrame(tick);
          ++figures.FramesCompared;
        }
      } else if (!toolkit_.State().TimerEnabled) {
        // Esc stopped the flight; most of the time it is resumed soon after.
        if (Below(8) == 0) PressEsc();
      }
      Healthy("after tick");
      if (testing::Test::HasFailure()) break;
    }
    RestoreSettings(saved_);
    figures.End = Measure();
    figures.Rebuilds = rebuilds_;
    return figures;
  }

 private:
  struct Settings {
    std::vector<int32_t> Sliders;  // positions, in kSliders order, -1 where absent
  };

  uint32_t Below(uint32_t n) { return uint32_t(random_() % n); }
  int32_t Between(int32_t lo, int32_t hi) { return lo + int32_t(Below(uint32_t(hi - lo + 1))); }

  bool HasSlider(ControlId id) const { return toolkit_.HasControl(id); }
  bool SingleView() const { return variant_.Window != WindowKind::Stereo; }

  void Healthy(const char* where) {
    const ScriptedState& s = toolkit_.State();
    ASSERT_FALSE(s.Ended) << where << ": the program ended, status " << s.ExitStatus;
    ASSERT_EQ(toolkit_.Dispatcher().Uncaught().Number, 0)
        << where << ": " << toolkit_.Dispatcher().Uncaught().Message;
    ASSERT_TRUE(s.MessageBoxes.empty()) << where << ": " << s.MessageBoxes[0].Text;
  }

  void PressEsc() {
    toolkit_.PressKey(kVkEscape);
    toolkit_.ReleaseKey(kVkEscape);
  }

  void RandomInput(int32_t tick) {
    ScriptedState& s = toolkit_.State();
    // Mouse travel since the last tick, usually small.
    if (Below(4) != 0)
      toolkit_.MoveCursor(centre_x_ + Between(-25, 25), centre_y_ + Between(-25, 25));
    // The six keys: now and then one is pressed or let go.
    if (Below(16) == 0) {
      const int32_t key = kMoveKeys[Below(6)];
      if (s.KeysDown[key]) {
        toolkit_.ReleaseKey(key);
      } else {
        toolkit_.PressKey(key);
      }
    }
    if (Below(500) == 0) PressEsc();
    if (Below(2000) == 0) toolkit_.SetFocus(false), toolkit_.SetFocus(true);
    if (SingleView() && Below(150) == 0) Drag();
    if (Below(400) == 0) MoveSlider();
    if (Below(300) == 0) Resize();
    if (variant_.Window != WindowKind::Stereo && Below(700) == 0) {
      if (Below(2) == 0) {
        toolkit_.ClickMenu(MenuId::mnuResetView);
      } else {
        s.InputAnswers.push_back(kOddAnswers[Below(uint32_t(kOddAnswers.size()))]);
        toolkit_.ClickMenu(MenuId::mnuViewPerspective);
      }
    }
    // The toolkit's own logs grow with every event; they are the test's, not the viewer's.
    if (tick % 1000 == 0) TrimLogs();
  }

  void Drag() {
    const ScriptedControl& pic = toolkit_.Control(ControlId::Pic);
    const int32_t button = Below(2) == 0 ? kLeftButton : kRightButton;
    float x = float(Between(-5, pic.Width + 5));
    float y = float(Between(-5, pic.Height + 5));
    toolkit_.MouseDown(button, x, y);
    const int32_t moves = Between(1, 6);
    for (int32_t m = 0; m < moves; ++m) {
      x += float(Between(-30, 30)) + 0.25f * float(Below(4));
      y += float(Between(-30, 30)) + 0.25f * float(Below(4));
      // Now and then both buttons are held.
      toolkit_.MouseMove(Below(8) == 0 ? kLeftButton | kRightButton : button, x, y);
    }
    toolkit_.MouseUp(button, x, y);
  }

  void MoveSlider() {
    const ControlId id = kSliders[Below(4)];
    if (!HasSlider(id)) return;
    const bool rebuilds = id == ControlId::scrIntegStep || id == ControlId::scrFallDown;
    const int32_t now = toolkit_.ScrollValue(id);
    switch (Below(3)) {
      case 0:  // an arrow click either way
        toolkit_.ClickScroll(id, std::clamp(now + (Below(2) == 0 ? -1 : 1), 0, 32767));
        rebuilds_ += rebuilds;
        break;
      case 1:  // a track click somewhere
        toolkit_.ClickScroll(id, Between(0, 32767));
        rebuilds_ += rebuilds;
        break;
      case 2: {  // a thumb drag, one way then back
        std::vector<int32_t> path;
        int32_t p = now;
        const int32_t steps = Between(2, 4);
        const int32_t stride = Between(-3000, 3000);
        for (int32_t k = 0; k < steps; ++k) path.push_back(p = std::clamp(p + stride, 0, 32767));
        for (int32_t k = 0; k < steps; ++k)
          path.push_back(p = std::clamp(p - stride / 2, 0, 32767));
        toolkit_.DragThumb(id, path);
        rebuilds_ += rebuilds ? int32_t(path.size()) : 0;
        break;
      }
    }
  }

  void Resize() {
    switch (Below(6)) {
      case 0:
        toolkit_.ResizeClient(0, 0);  // minimised
        break;
      case 1:
        toolkit_.ResizeClient(Between(0, 400), Between(0, 40));  // lower than the panel
        break;
      case 2: toolkit_.ResizeClient(Between(1, 3), Between(1, 3)); break;
      default: toolkit_.ResizeClient(Between(60, 480), Between(60, 360)); break;
    }
  }

  void TrimLogs() {
    ScriptedState& s = toolkit_.State();
    std::vector<std::string>().swap(s.Events);
    std::vector<ScriptedInputBox>().swap(s.InputBoxes);
    for (auto& [id, control] : s.Controls) control.Screen.shrink_to_fit();
  }

  Settings SaveSettings() {
    Settings saved;
    for (ControlId id : kSliders)
      saved.Sliders.push_back(HasSlider(id) ? toolkit_.ScrollValue(id) : -1);
    return saved;
  }

  void RestoreSettings(const Settings& saved) {
    for (size_t k = 0; k < std::size(kSliders); ++k)
      if (saved.Sliders[k] >= 0) toolkit_.ClickScroll(kSliders[k], saved.Sliders[k]);
    Healthy("restore");
  }

  // Counted at one size of the window, since an empty client area keeps the surface of
  // whatever size it had before.
  Footprint Measure() {
    toolkit_.ResizeClient(320, 240);
    Healthy("measure");
    TrimLogs();
    return Now();
  }

  // The picture just drawn by a tick against the viewer's scene drawn afresh through its
  // camera into a new surface of the same size; and the screen shows that picture.
  void ExpectFreshFrame(int32_t tick) {
    const PixelSurface& shown = viewer_->Surface();
    if (shown.hDIB == 0) return;
    const size_t bytes = size_t(shown.w) * size_t(shown.h) * 4;
    ScenePainter painter(shown.w, shown.h);
    const ImageBuffer& fresh =
        painter.Paint(viewer_->Points(), ChargeArray(), viewer_->Program().Camera,
                      PictureStyleOfProgram(variant_, viewer_->EyeDistance()));
    EXPECT_EQ(std::memcmp(fresh.pixels.data(), shown.Data.Elements(), bytes), 0)
        << "tick " << tick << ": the picture differs from a fresh render";
    const ScriptedControl& screen = toolkit_.Control(
        variant_.Window == WindowKind::Stereo ? ControlId::DisplayPic : ControlId::Pic);
    ASSERT_EQ(screen.Screen.size(), bytes) << "tick " << tick;
    EXPECT_EQ(std::memcmp(screen.Screen.data(), shown.Data.Elements(), bytes), 0)
        << "tick " << tick << ": the screen does not show the surface";
  }

  const ProgramVariant& variant_;
  ScriptedToolkit toolkit_;
  std::unique_ptr<frm3D> viewer_;
  std::mt19937 random_;
  int32_t centre_x_ = 0;
  int32_t centre_y_ = 0;
  int32_t rebuilds_ = 0;
  Settings saved_;
};

void SoakProgram(const ProgramVariant& v, int32_t ticks) {
  const Footprint before = Now();
  SoakFigures f;
  {
    Soak soak(v, 20261222);
    f = soak.Run(ticks, 1000);
  }
  std::printf(
      "soak %s: %d ticks run of %d, %d frames compared, %d rebuilds; in use after "
      "warm-up %lld bytes, %d bitmaps, %d contexts, %d slots; at the end %lld bytes, "
      "%d bitmaps, %d contexts, %d slots\n",
      std::string(v.Name).c_str(), f.TicksRun, ticks, f.FramesCompared, f.Rebuilds,
      (long long)f.Warm.Bytes, f.Warm.Bitmaps, f.Warm.Contexts, f.Warm.Slots,
      (long long)f.End.Bytes, f.End.Bitmaps, f.End.Contexts, f.End.Slots);
  EXPECT_GT(f.FramesCompared, 100);
  EXPECT_EQ(f.End.Bytes, f.Warm.Bytes);
  EXPECT_EQ(f.End.Bitmaps, f.Warm.Bitmaps);
  EXPECT_EQ(f.End.Contexts, f.Warm.Contexts);
  EXPECT_EQ(f.End.Slots, f.Warm.Slots);
  // And the whole program, once gone, leaves nothing behind.
  EXPECT_EQ(LiveBitmapCount(), before.Bitmaps);
  EXPECT_EQ(LiveDeviceContextCount(), before.Contexts);
  EXPECT_EQ(AryDescriptorSlotsInUse(), before.Slots);
}

class SoakTest : public testing::TestWithParam<const ProgramVariant*> {};

// One program of each kind of window.
INSTANTIATE_TEST_SUITE_P(Kinds, SoakTest, testing::Values(&kFlyviewA, &kFlyviewF, &kStereoview),
                         ProgramName);

TEST_P(SoakTest, HundredThousandTicks) { SoakProgram(*GetParam(), 100000); }

// The same input for a short while, quick enough for the sanitizer build.
TEST_P(SoakTest, ThreeThousandTicks) { SoakProgram(*GetParam(), 3000); }

}  // namespace
