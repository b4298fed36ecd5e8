// Fuzzes a whole viewer on the scripted toolkit: a program, then a sequence of any of
// the user's inputs in any order: ticks, keys (any code), cursor travel, mouse presses,
// moves and releases with any buttons anywhere (non-finite and huge coordinates
// included), slider clicks and thumb drags, resizes of the client area
// (empty included), focus loss, Reset, and Perspective answers of any bytes.
//
// Checked: no error reaches the uncaught-error path and the program keeps running; the
// shown picture's surface never has a zero side; every bitmap, device context and
// array-view slot is given back when the viewer and its toolkit go. The sanitizers watch
// every access.

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "platform/testing/scripted_toolkit.h"
#include "viewer/array_view.h"
#include "viewer/frm3D.h"
#include "viewer/window_definition.h"

namespace {

constexpr ControlId kSliders[] = {ControlId::scrIntegStep, ControlId::scrFallDown,
                                  ControlId::scrPersp, ControlId::scrEyes};

constexpr float kOddCoordinates[] = {0.0f,
                                     -0.0f,
                                     0.5f,
                                     1.5f,
                                     -1.0f,
                                     2.5f,
                                     1e9f,
                                     -1e9f,
                                     3e38f,
                                     -3e38f,
                                     std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity(),
                                     std::numeric_limits<float>::quiet_NaN()};

float ConsumeCoordinate(FuzzedDataProvider& in) {
  if (in.ConsumeIntegral<uint8_t>() < 32) return in.PickValueInArray(kOddCoordinates);
  return in.ConsumeFloatingPointInRange<float>(-50.0f, 500.0f);
}

// Any position of the perspective and eye sliders, their ends often. The step and power
// sliders rebuild the scene, whose size goes from a thousand points to hundreds of
// thousands across their ranges; they keep to a band where scenes stay small, so that runs
// stay quick (the soak covers their whole ranges).
int32_t ConsumeScrollPosition(FuzzedDataProvider& in, ControlId id) {
  if (id == ControlId::scrIntegStep) return in.ConsumeIntegralInRange<int32_t>(16000, 30000);
  if (id == ControlId::scrFallDown) return in.ConsumeIntegralInRange<int32_t>(8000, 20000);
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: return 0;
    case 1: return 32767;
    default: return in.ConsumeIntegralInRange<int32_t>(0, 32767);
  }
}

// The programs whose start-up scene is quick to build, one of each renderer and each kind
// of window: flyview-e and flyview-f, which trace well over a hundred thousand points at
// start-up, add a plain window with field lines only, and are left to the soak.
const ProgramVariant& ConsumeProgram(FuzzedDataProvider& in) {
  const uint8_t selector = in.ConsumeIntegral<uint8_t>();
  if (selector < 80) return kStereoview;
  if (selector < 160) return kFlyviewD;
  if (selector < 200) return kFlyviewA;
  if (selector < 240) return kFlyviewB;
  return kFlyviewC;
}

void CheckPicture(const frm3D& viewer) {
  const PixelSurface& s = viewer.Surface();
  CHECK(s.hDIB == 0 || (s.w > 0 && s.h > 0));
}

void Drive(FuzzedDataProvider& in, ScriptedToolkit& toolkit, const frm3D& viewer) {
  ScriptedState& state = toolkit.State();
  const int32_t steps = in.ConsumeIntegralInRange<int32_t>(0, 48);
  for (int32_t k = 0; k < steps && in.remaining_bytes() > 0; ++k) {
    switch (in.ConsumeIntegralInRange<int>(0, 13)) {
      case 0:
      case 1: toolkit.Ticks(in.ConsumeIntegralInRange<int32_t>(1, 4)); break;
      case 2: toolkit.PressKey(in.ConsumeIntegralInRange<int32_t>(0, 255)); break;
      case 3: toolkit.ReleaseKey(in.ConsumeIntegralInRange<int32_t>(0, 255)); break;
      case 4:
        toolkit.MoveCursor(in.ConsumeIntegralInRange<int32_t>(-100, 2100),
                           in.ConsumeIntegralInRange<int32_t>(-100, 1200));
        break;
      case 5:
        toolkit.MouseDown(in.ConsumeIntegralInRange<int32_t>(0, 7), ConsumeCoordinate(in),
                          ConsumeCoordinate(in));
        break;
      case 6:
      case 7:
        toolkit.MouseMove(in.ConsumeIntegralInRange<int32_t>(0, 7), ConsumeCoordinate(in),
                          ConsumeCoordinate(in));
        break;
      case 8:
        toolkit.MouseUp(in.ConsumeIntegralInRange<int32_t>(0, 7), ConsumeCoordinate(in),
                        ConsumeCoordinate(in));
        break;
      case 9: {
        const ControlId id = in.PickValueInArray(kSliders);
        if (toolkit.HasControl(id)) toolkit.ClickScroll(id, ConsumeScrollPosition(in, id));
        break;
      }
      case 10: {
        const ControlId id = in.PickValueInArray(kSliders);
        std::vector<int32_t> path(in.ConsumeIntegralInRange<size_t>(1, 4));
        for (int32_t& p : path) p = ConsumeScrollPosition(in, id);
        if (toolkit.HasControl(id)) toolkit.DragThumb(id, path);
        break;
      }
      case 11:
        toolkit.ResizeClient(in.ConsumeIntegralInRange<int32_t>(0, 300),
                             in.ConsumeIntegralInRange<int32_t>(0, 200));
        break;
      case 12: toolkit.SetFocus(in.ConsumeBool()); break;
      case 13:
        if (in.ConsumeBool()) {
          toolkit.ClickMenu(MenuId::mnuResetView);
        } else {
          state.InputAnswers.push_back(in.ConsumeRandomLengthString(64));
          toolkit.ClickMenu(MenuId::mnuViewPerspective);
          state.InputAnswers.clear();
        }
        break;
    }
    CHECK(!state.Ended);
    CHECK(toolkit.Dispatcher().Uncaught().Number == 0);
    CheckPicture(viewer);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const int32_t bitmaps = LiveBitmapCount();
  const int32_t contexts = LiveDeviceContextCount();
  const int32_t slots = AryDescriptorSlotsInUse();
  {
    const ProgramVariant& v = ConsumeProgram(in);
    ScriptedToolkit toolkit(MakeWindowDefinition(v));
    // A small window from the start, so that each input runs quickly.
    toolkit.State().MaximisedClientWidth = in.ConsumeIntegralInRange<int32_t>(0, 160);
    toolkit.State().MaximisedClientHeight = in.ConsumeIntegralInRange<int32_t>(0, 120);
    std::unique_ptr<frm3D> viewer = MakeViewer(toolkit, v);
    StartUp(toolkit);
    CHECK(!toolkit.State().Ended);
    CheckPicture(*viewer);
    Drive(in, toolkit, *viewer);
    viewer.reset();  // the window goes before its toolkit
  }
  CHECK(LiveBitmapCount() == bitmaps);
  CHECK(LiveDeviceContextCount() == contexts);
  CHECK(AryDescriptorSlotsInUse() == slots);
  return 0;
}
