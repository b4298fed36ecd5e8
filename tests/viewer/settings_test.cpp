// The settings handlers on the scripted toolkit: slider moves and drags with their labels
// and actions, the View menu's Reset, and the Perspective dialog's answers.

#include "viewer/settings.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/forwarding_events.h"
#include "platform/testing/scripted_toolkit.h"
#include "program_table/start_state.h"
#include "testing/program_name.h"
#include "testing/same_points.h"
#include "viewer/frm3D.h"
#include "viewer/window_definition.h"

namespace {

// What held right after each slider notification had been handled.
struct SliderNote {
  // "Change " or "Scroll " followed by the control's name.
  std::string Event;
  double IntegStep = 0;
  double FallDownPower = 0;
  // Held by value, so that scenes from different thumb positions can be compared after the drag.
  PointArray Points;
  // Running total for the shown picture, not the number caused by this notification.
  int32_t Refreshes = 0;
};

// Passes every event to the window and notes the state after each slider notification.
class SliderSpy final : public ForwardingEvents {
 public:
  // The base class and viewer_ refer to the same window: one forwards events to it, the other
  // reads its state.
  SliderSpy(frm3D& viewer, ScriptedToolkit& toolkit)
      : ForwardingEvents(viewer), viewer_(viewer), toolkit_(toolkit) {}
  std::vector<SliderNote> Notes;

  void Scroll_Change(ControlId id) override {
    // Forwarding comes first; a note taken before it would record the setting from the previous
    // position.
    ForwardingEvents::Scroll_Change(id);
    Note(std::string("Change ") + ControlName(id));
  }
  void Scroll_Scroll(ControlId id) override {
    ForwardingEvents::Scroll_Scroll(id);
    Note(std::string("Scroll ") + ControlName(id));
  }

 private:
  void Note(std::string event) {
    // The stereo window paints into DisplayPic and the others into Pic, so counting refreshes on
    // the wrong control would miss the repaint.
    const ControlId shown =
        viewer_.Variant().Window == WindowKind::Stereo ? ControlId::DisplayPic : ControlId::Pic;
    Notes.push_back({std::move(event), viewer_.Program().IntegStep, viewer_.FallDownPower(),
                     viewer_.Points(), toolkit_.Control(shown).Refreshes});
  }
  frm3D& viewer_;
  ScriptedToolkit& toolkit_;
};

// A started viewer on the scripted toolkit, with the spy between the two.
struct Viewer {
  explicit Viewer(const ProgramVariant& variant)
      : Toolkit(MakeWindowDefinition(variant)), Window(MakeViewer(Toolkit, variant)),
        Spy(*Window, Toolkit) {
    // Has to precede StartUp, so that events reach the window through the spy from the beginning.
    Toolkit.SetWindowEvents(&Spy);
    StartUp(Toolkit);
    // Drops whatever start-up noted, so that tests can count notes from zero.
    Spy.Notes.clear();
  }
  ViewCamera& Camera() { return Window->Program().Camera; }
  ScriptedState& State() { return Toolkit.State(); }
  ControlId Shown() const {
    return Window->Variant().Window == WindowKind::Stereo ? ControlId::DisplayPic : ControlId::Pic;
  }
  int32_t Refreshes() { return Toolkit.Control(Shown()).Refreshes; }

  // The order of these three matters: Window is built on Toolkit, and Spy holds references to
  // both. Destruction runs in reverse, so neither reference outlives its target.
  ScriptedToolkit Toolkit;
  std::unique_ptr<frm3D> Window;
  SliderSpy Spy;
};

// Slider positions: the setting, the label and the action.

struct SliderCase {
  const ProgramVariant* Program;
  ControlId Bar;
  int32_t Position;
  const char* Label;
};

// GoogleTest finds this by argument type and uses it to describe a failing case; without it the
// struct would be printed as raw bytes.
void PrintTo(const SliderCase& c, std::ostream* os) {
  *os << c.Program->Name << ' ' << ControlName(c.Bar) << " at " << c.Position;
}

// Reads the stored setting from wherever it lives, as the four are spread over the program, the
// window and the camera. The -1 for other controls cannot pass for a slider value, because the
// scales tested here lie above zero.
double Setting(frm3D& w, ControlId bar) {
  switch (bar) {
    case ControlId::scrIntegStep: return w.Program().IntegStep;
    case ControlId::scrFallDown: return w.FallDownPower();
    case ControlId::scrPersp: return w.Program().Camera.ViewDistance;
    case ControlId::scrEyes: return w.EyeDistance();
    default: return -1;
  }
}

class SliderPositions : public testing::TestWithParam<SliderCase> {};

TEST_P(SliderPositions, StoreTheValueSetTheLabelAndAct) {
  const SliderCase& c = GetParam();
  Viewer v(*c.Program);
  // Dereferenced without a check, so a case must name a control that has a settings slider.
  const SettingsSlider& slider = *FindSettingsSlider(c.Bar);
  const int32_t refreshes = v.Refreshes();
  // Copied before the click, as the reference for the actions that must leave the scene alone.
  const PointArray points_before = v.Window->Points();
  ASSERT_TRUE(v.Toolkit.ClickScroll(c.Bar, c.Position));

  const double value = Setting(*v.Window, c.Bar);
  // At both ends the value has to equal the limit exactly, with no rounding left over from the
  // curve.
  if (c.Position == 0) {
    EXPECT_EQ(value, slider.Scale->lo);
  }
  if (c.Position == 32767) {
    EXPECT_EQ(value, slider.Scale->hi);
  }
  EXPECT_EQ(value, GetBarValue(c.Position, slider.Scale->lo, slider.Scale->hi, 2));
  EXPECT_EQ(v.Toolkit.Caption(slider.Label), c.Label);
  EXPECT_EQ(v.Refreshes(), refreshes + 1);  // rendered and repainted once

  switch (slider.Action) {
    // Builds the scene a second time from the stored settings, so a rebuild that ran before the
    // new value was stored would show up as different points.
    case SliderAction::Rebuild: {
      PointArray points;
      ChargeArray charges;
      BuildScene(*c.Program, v.Window->Program().IntegStep, v.Window->FallDownPower(), points,
                 charges);
      EXPECT_TRUE(SamePoints(v.Window->Points(), points));
      break;
    }
    // DepthAxis is derived from Forward and the view distance. Comparing it with the new value
    // catches a handler that stores the distance but skips the camera update.
    case SliderAction::UpdateCamera: {
      const ViewCamera& cam = v.Camera();
      EXPECT_EQ(cam.DepthAxis.x, cam.Forward.x / value);
      EXPECT_TRUE(SamePoints(v.Window->Points(), points_before));
      break;
    }
    case SliderAction::Redraw: EXPECT_TRUE(SamePoints(v.Window->Points(), points_before)); break;
  }
}

// The labels follow lo + (hi - lo) * (position / 32767)^2. At 16384 the squared fraction is about
// 0.250015, so the step is 0.0001 + 0.0999 * 0.250015 = 0.0250766, shown as 0.025077. Labels round
// while the setting keeps its full value: the eye slider at 1000 holds about 0.0001185 and shows
// 0.0001, the same as at 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, SliderPositions,
    testing::Values(
        SliderCase{&kFlyviewA, ControlId::scrIntegStep, 32767, "Integrate step: 0.1m"},
        SliderCase{&kFlyviewC, ControlId::scrIntegStep, 0, "Integrate step: 0.0001m"},
        SliderCase{&kFlyviewB, ControlId::scrIntegStep, 16384, "Integrate step: 0.025077m"},
        SliderCase{&kStereoview, ControlId::scrIntegStep, 32766, "Integrate step: 0.099994m"},
        SliderCase{&kFlyviewA, ControlId::scrFallDown, 0, "Falldown power: 0.1"},
        SliderCase{&kFlyviewB, ControlId::scrFallDown, 32767, "Falldown power: 8"},
        SliderCase{&kFlyviewC, ControlId::scrFallDown, 16384, "Falldown power: 2.075"},
        SliderCase{&kStereoview, ControlId::scrFallDown, 1000, "Falldown power: 0.107"},
        SliderCase{&kFlyviewA, ControlId::scrPersp, 0, "Perspective: 0.01m"},
        SliderCase{&kFlyviewB, ControlId::scrPersp, 32767, "Perspective: 5m"},
        SliderCase{&kFlyviewC, ControlId::scrPersp, 16384, "Perspective: 1.2576m"},
        SliderCase{&kStereoview, ControlId::scrPersp, 1000, "Perspective: 0.0146m"},
        SliderCase{&kStereoview, ControlId::scrEyes, 0, "Distance between eyes: 0.0001"},
        SliderCase{&kStereoview, ControlId::scrEyes, 32767, "Distance between eyes: 0.02"},
        SliderCase{&kStereoview, ControlId::scrEyes, 16384, "Distance between eyes: 0.0051"},
        SliderCase{&kStereoview, ControlId::scrEyes, 1000, "Distance between eyes: 0.0001"}));

TEST(ScrollScroll, ThumbDragRebuildsOncePerPositionInBothDirections) {
  Viewer v(kFlyviewA);
  const int32_t start = v.Toolkit.ScrollValue(ControlId::scrFallDown);
  // Goes up, back down and finally below the start, so a handler that reacted to growing values
  // alone would fail.
  const std::vector<int32_t> positions = {start + 300, start + 900, start + 400, start - 200};
  const int32_t refreshes = v.Refreshes();
  ASSERT_TRUE(v.Toolkit.DragThumb(ControlId::scrFallDown, positions));
  // One note per position: the drag reports Scroll while the thumb is held and Change for the last
  // position, where it is released.
  ASSERT_EQ(v.Spy.Notes.size(), positions.size());
  for (size_t i = 0; i < positions.size(); ++i) {
    const SliderNote& note = v.Spy.Notes[i];
    EXPECT_EQ(note.Event, i + 1 < positions.size() ? "Scroll scrFallDown" : "Change scrFallDown");
    EXPECT_EQ(note.FallDownPower, GetBarValue(positions[i], 0.1, 8, 2));
    // The count grows by exactly one per notification, so a position that rendered twice or not at
    // all breaks the sequence.
    EXPECT_EQ(note.Refreshes, refreshes + int32_t(i) + 1);
    PointArray points;
    ChargeArray charges;
    BuildScene(kFlyviewA, note.IntegStep, note.FallDownPower, points, charges);
    EXPECT_TRUE(SamePoints(note.Points, points)) << "position " << positions[i];
  }
  // Guards the comparisons above: if the power had no effect on the points, they would pass
  // without any rebuild.
  EXPECT_FALSE(SamePoints(v.Spy.Notes[0].Points, v.Spy.Notes[1].Points));
  EXPECT_EQ(v.Toolkit.Caption(ControlId::lblPow),
            SliderCaption(kFallDownSlider, GetBarValue(positions.back(), 0.1, 8, 2)));
}

TEST(ScrollChange, PerspectiveAndEyeSlidersDoNotRebuild) {
  Viewer v(kStereoview);
  const PointArray before = v.Window->Points();
  // A step that a rebuild would pick up.
  v.Window->Program().IntegStep = 0.05;
  ASSERT_TRUE(v.Toolkit.DragThumb(ControlId::scrPersp, {2000, 2500}));
  ASSERT_TRUE(v.Toolkit.DragThumb(ControlId::scrEyes, {100, 20000}));
  // Two drags of two positions each. With the step already altered, a rebuild in any of them would
  // give points that differ from before.
  ASSERT_EQ(v.Spy.Notes.size(), 4u);
  for (const SliderNote& note : v.Spy.Notes) EXPECT_TRUE(SamePoints(note.Points, before));
  // The last position of each drag decides the final setting.
  EXPECT_EQ(v.Camera().ViewDistance, GetBarValue(2500, 0.01, 5, 2));
  EXPECT_EQ(v.Window->EyeDistance(), GetBarValue(20000, 0.0001, 0.02, 2));
}

// Reset.

class ResetView : public testing::TestWithParam<const ProgramVariant*> {};

TEST_P(ResetView, ReturnsToTheOriginKeepingTheViewingDirection) {
  Viewer v(*GetParam());
  v.Toolkit.Tick();
  v.Toolkit.PressKey(kVkUp);
  v.Toolkit.PressKey(kVkShift);
  // With the keys held, each round moves the cursor one pixel and ticks, so the camera both
  // travels and turns before the reset.
  for (int i = 0; i < 5; ++i) {
    v.Toolkit.MoveCursor(950 + i, 545);
    ASSERT_TRUE(v.Toolkit.Tick());
  }
  v.Toolkit.ReleaseKey(kVkUp);
  v.Toolkit.ReleaseKey(kVkShift);
  // Without real movement the zero position checked below would prove nothing.
  ASSERT_GT(v.Camera().Position.x, 0.03);
  // Taken after the movement and passed through CameraUpdate, since that call may adjust Forward
  // and the other axes slightly. The exact comparisons below then need no tolerance.
  ViewCamera expected = v.Camera();
  expected.Position = {0, 0, 0};
  CameraUpdate(expected);
  const int32_t refreshes = v.Refreshes();
  ASSERT_TRUE(v.Toolkit.ClickMenu(MenuId::mnuResetView));
  const ViewCamera& cam = v.Camera();
  EXPECT_EQ(cam.Position.x, 0);
  EXPECT_EQ(cam.Position.y, 0);
  EXPECT_EQ(cam.Position.z, 0);
  EXPECT_EQ(cam.Forward.x, expected.Forward.x);
  EXPECT_EQ(cam.Forward.y, expected.Forward.y);
  EXPECT_EQ(cam.Forward.z, expected.Forward.z);
  EXPECT_EQ(cam.Up.z, expected.Up.z);
  EXPECT_EQ(cam.ScreenRight.y, expected.ScreenRight.y);
  EXPECT_EQ(cam.ViewDistance, expected.ViewDistance);
  // For a Forward of unit length, x below 1 means that it points away from the x axis, so the
  // reset did not straighten the view.
  EXPECT_LT(cam.Forward.x, 1 - 1e-5);  // still turned
  EXPECT_EQ(v.Refreshes(), refreshes + 1);
}

INSTANTIATE_TEST_SUITE_P(Programs, ResetView,
                         testing::Values(&kFlyviewA, &kFlyviewB, &kFlyviewC, &kFlyviewD, &kFlyviewE,
                                         &kFlyviewF),
                         ProgramName);

// The Perspective dialog.

TEST(PerspectiveDefaultText, FifteenSignificantDigitsAtMost) {
  // The digits are counted from the first nonzero one. 0.12498435283039018 has 17; cut to 15 it
  // ends in a 0, which is dropped. 123456789.123456789 spends nine before the point, leaving six
  // decimals, rounded to .123457.
  const std::pair<double, const char*> cases[] = {
      {0.125, "0.125"},
      {10, "10"},
      {0.02, "0.02"},
      {1.0 / 3, "0.333333333333333"},
      {0.12498435283039018, "0.12498435283039"},
      {123456789.123456789, "123456789.123457"},
      {2.5e20, "2.5e+20"},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(PerspectiveDefaultText(value), text);
    // The text is what the dialog offers as its default, so it must be readable as an answer.
    // Rounding to 15 digits shifts a value by at most 5e-15 of its size, within the tolerance
    // below.
    const std::optional<double> back = ReadTypedPerspective(PerspectiveDefaultText(value));
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_NEAR(*back, value, value * 1e-14);
  }
}

struct AnswerCase {
  const char* Answer;  // nullptr: Cancel
  // Empty when the distance already in force must stay.
  std::optional<double> Accepted;
  // True for an answer that is refused; Cancel changes nothing either but stays silent.
  bool Beep;
};

// The quotes tell a blank answer from Cancel in a failure message.
void PrintTo(const AnswerCase& c, std::ostream* os) {
  *os << (c.Answer ? std::string("\"") + c.Answer + '"' : std::string("Cancel"));
}

class PerspectiveDialog : public testing::TestWithParam<AnswerCase> {};

TEST_P(PerspectiveDialog, AcceptsOnlyFiniteDistancesAboveOneCentimetre) {
  const AnswerCase& c = GetParam();
  Viewer v(kFlyviewA);
  const double before = v.Camera().ViewDistance;
  const int32_t position = v.Toolkit.ScrollValue(ControlId::scrPersp);
  const std::string label = v.Toolkit.Caption(ControlId::lblPersp);
  const int32_t refreshes = v.Refreshes();
  // For Cancel nothing is queued: an input box that finds no scripted answer counts as cancelled.
  if (c.Answer) v.State().InputAnswers.push_back(c.Answer);
  // Starts as true so that the check below also fails if the hook never runs. While the box is
  // open, Tick has to report false.
  bool ticked_during_dialog = true;
  v.Toolkit.DuringModal = [&] { ticked_during_dialog = v.Toolkit.Tick(); };

  ASSERT_TRUE(v.Toolkit.ClickMenu(MenuId::mnuViewPerspective));

  ASSERT_EQ(v.State().InputBoxes.size(), 1u);
  const ScriptedInputBox& box = v.State().InputBoxes[0];
  EXPECT_EQ(box.Prompt, "Distance from your eyes to the monitor, in meters.");
  EXPECT_EQ(box.Title, "flyview-a");
  EXPECT_EQ(box.DefaultText, "0.12498435283039");
  EXPECT_FALSE(ticked_during_dialog);
  EXPECT_EQ(v.State().Beeps, c.Beep ? 1 : 0);
  EXPECT_EQ(v.Camera().ViewDistance, c.Accepted.value_or(before));
  // The derived axis must match the distance in force, whether that is the typed one or the old
  // one.
  EXPECT_EQ(v.Camera().DepthAxis.x, v.Camera().Forward.x / v.Camera().ViewDistance);
  EXPECT_EQ(v.Refreshes(), refreshes + 1);  // redrawn whatever the answer
  // The slider and its label stay as they were.
  EXPECT_EQ(v.Toolkit.ScrollValue(ControlId::scrPersp), position);
  EXPECT_EQ(v.Toolkit.Caption(ControlId::lblPersp), label);
  EXPECT_FALSE(v.State().Ended);
}

// 0.01 and 0.0100000001 pin the limit from both sides. Blanks before the number and text after it
// are ignored. 1e999 is refused as out of range, while 1e-999 reads as a finite 0 and fails the
// limit, as do texts without a number, which read as 0 too.
INSTANTIATE_TEST_SUITE_P(
    Answers, PerspectiveDialog,
    testing::Values(AnswerCase{"0.02", 0.02, false},
                    AnswerCase{"10", 10, false},  // beyond the slider's 5
                    AnswerCase{"0.5m", 0.5, false}, AnswerCase{"  2.5E-1 metres", 0.25, false},
                    AnswerCase{"1e3", 1000, false}, AnswerCase{"0.0100000001", 0.0100000001, false},
                    AnswerCase{"0.01", std::nullopt, true},  // strictly greater than 0.01
                    AnswerCase{"0.005", std::nullopt, true}, AnswerCase{"abc", std::nullopt, true},
                    AnswerCase{"-5", std::nullopt, true}, AnswerCase{"0", std::nullopt, true},
                    AnswerCase{" ", std::nullopt, true}, AnswerCase{"1e999", std::nullopt, true},
                    AnswerCase{"inf", std::nullopt, true}, AnswerCase{"nan", std::nullopt, true},
                    AnswerCase{"1e-999", std::nullopt, true},
                    AnswerCase{nullptr, std::nullopt, false}));

TEST(PerspectiveDialog, ATypedValueHoldsUntilTheSliderMoves) {
  Viewer v(kFlyviewC);
  v.State().InputAnswers.push_back("2");
  ASSERT_TRUE(v.Toolkit.ClickMenu(MenuId::mnuViewPerspective));
  EXPECT_EQ(v.Camera().ViewDistance, 2);
  // The next dialog offers the typed value.
  ASSERT_TRUE(v.Toolkit.ClickMenu(MenuId::mnuViewPerspective));
  // The second box had no answer queued and was cancelled, so the typed 2 is still in force and
  // becomes its default.
  EXPECT_EQ(v.State().InputBoxes.back().DefaultText, "2");
  const int32_t position = v.Toolkit.ScrollValue(ControlId::scrPersp);
  // One step is enough. The slider did not follow the typed value, so the new distance comes from
  // its old position plus one and has nothing to do with the 2.
  ASSERT_TRUE(v.Toolkit.ClickScroll(ControlId::scrPersp, position + 1));
  EXPECT_EQ(v.Camera().ViewDistance, GetBarValue(position + 1, 0.01, 5, 2));
}

// The default text repeats this variant's starting distance of 0.25, and the typed 0.75 replaces
// it in the camera.
TEST(PerspectiveDialog, PlainWindowsOfferItToo) {
  Viewer v(kFlyviewD);
  EXPECT_EQ(v.Camera().ViewDistance, 0.25);
  v.State().InputAnswers.push_back("0.75");
  ASSERT_TRUE(v.Toolkit.ClickMenu(MenuId::mnuViewPerspective));
  EXPECT_EQ(v.State().InputBoxes.back().DefaultText, "0.25");
  EXPECT_EQ(v.State().InputBoxes.back().Title, "flyview-d");
  EXPECT_EQ(v.Camera().ViewDistance, 0.75);
}

}  // namespace
