// The explorer shared by the window and the page: the framed start and Z, the orbit's
// arithmetic, the view read back from its link, the panel's rules, the trace orders, the
// frames drawn only when they change, and the keys' table as the README shows it.

#include "explorer/explorer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "explorer/orbit.h"
#include "request/framing.h"

namespace {

// Drives an Explorer with no window and checks what it reports: its camera, settings, link text,
// trace orders and drawn pixels. The helpers stand in for the program around it: a scene is parsed
// and opened, the order it raises is traced here, and the result is handed back under the order's
// generation, so that a test starts with lines to show. Two of the orbit tests work on a bare
// ViewCamera instead, and the key test needs neither. Where two cameras or pictures should be the
// same they are compared byte by byte, not within a tolerance.
constexpr int32_t kW = 800, kH = 600;
constexpr double kPpu = 3779.527587890625;

// ADD_FAILURE reports a parse error but does not stop; std::get then throws on the variant that
// holds the error, which ends the test there.
Scene SceneOf(const char* text) {
  SceneResult read = ParseSceneText(text, "test.toml");
  if (const auto* e = std::get_if<SceneError>(&read)) ADD_FAILURE() << e->Describe();
  return std::get<Scene>(read);
}

// Without a [view] table the start camera has to be framed from the charges. They lie 0.2 apart
// along y with their centre at the origin.
const char* const kDipole = R"(
[field]
lines = 20
[[charge]]
at = [0.0, -0.1, 0.0]
q = 1.0
[[charge]]
at = [0.0, 0.1, 0.0]
q = -1.0
)";

// Spread along both y and z, so a framing that fits only the picture's width or only its height
// would lose charges.
const char* const kRows = R"(
[field]
lines = 6
[[charge]]
at = [0.0, -0.3, 0.2]
q = 1.0
[[charge]]
at = [0.0, 0.3, 0.2]
q = 1.0
[[charge]]
at = [0.0, -0.3, -0.2]
q = -1.0
[[charge]]
at = [0.0, 0.3, -0.2]
q = -1.0
)";

// A single charge has no spread to frame by, and it lies away from the origin, so a camera that
// simply looks at the origin fails here.
const char* const kOne = R"(
[field]
lines = 12
[[charge]]
at = [1.0, 2.0, 3.0]
q = 2.0
)";

// Hands the explorer its order, traced here on one thread.
void Trace1(Explorer& e) {
  // Taking the order removes it from the explorer. A failed ASSERT in this helper leaves only the
  // helper, and the calling test runs on.
  std::optional<TraceOrder> order = e.TakeOrder();
  ASSERT_TRUE(order);
  auto traced = std::make_unique<TracedScene>();
  // The generation ties the trace to its order; the explorer uses it to drop a trace that comes
  // after a newer one.
  traced->generation = order->generation;
  traced->source = order->source;
  traced->scene = order->scene;
  ASSERT_TRUE(TraceScene(order->scene, 1, traced->trace));
  e.TakeTrace(std::move(traced));
}

void OpenAndTrace(Explorer& e, const char* text) {
  // The last argument of Open is false for a scene that starts at its own values, true for a
  // reload that keeps the panel's changes.
  e.Resize(kW, kH, kPpu);
  e.Open(SceneOf(text), "test.toml", false);
  Trace1(e);
}

// Where p lands in the picture, in device pixels from the top left.
bool PixelOf(const ViewCamera& cam, const Vector3& p, double& x, double& y) {
  // ScreenX and ScreenY count from the picture's middle with y upwards, so y is flipped: (100, 50)
  // lands at pixel (500, 250). When the point cannot be projected, x and y keep their old values.
  ProjectedPoint3 at;
  if (!ProjectPoint(cam, p, at)) return false;
  x = double(kW / 2) + at.ScreenX;
  y = double(kH / 2) - at.ScreenY;
  return true;
}

// A point that does not project counts as outside. The edges are included: a margin of 20 admits x
// from 20 to 780 and y from 20 to 580.
bool Inside(const ViewCamera& cam, const Vector3& p, double margin) {
  double x = 0, y = 0;
  return PixelOf(cam, p, x, y) && x >= margin && x <= kW - margin && y >= margin &&
         y <= kH - margin;
}

double Distance(const Vector3& a, const Vector3& b) {
  return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}

TEST(Framing, AStartWithoutAViewShowsEveryChargeAndMostPointsAlongX) {
  for (const char* text : {kDipole, kRows, kOne}) {
    Explorer e(true);
    OpenAndTrace(e, text);
    const ViewCamera cam = e.PictureCamera();
    EXPECT_EQ(cam.Forward.x, 1);
    EXPECT_EQ(cam.Up.z, 1);
    const Scene& scene = e.Shown()->scene;
    for (const FieldCharge& c : scene.charges) EXPECT_TRUE(Inside(cam, c.Position, 20)) << text;
    double x = 0, y = 0;
    ASSERT_TRUE(PixelOf(cam, ChargesCentre(scene.charges), x, y));
    EXPECT_NEAR(x, kW / 2, 1e-6);
    EXPECT_NEAR(y, kH / 2, 1e-6);
    // Most of the points that lie near the charges are in the picture.
    const double extent = ChargesExtent(scene.charges, ChargesCentre(scene.charges));
    size_t in = 0, near = 0;
    const Trace& t = e.Shown()->trace;
    for (size_t k = 0; k < t.points.size(); ++k) {
      // Points with a negative line number are not counted, nor those further from the centre than
      // four times the charges' extent. With an extent of 0 the distance test is skipped, as it
      // would reject nearly every point.
      const Vector3& p = t.points[k].Position;
      if (t.lineOf[k] < 0 || (extent > 0 && Distance(p, ChargesCentre(scene.charges)) > 4 * extent))
        continue;
      ++near;
      in += Inside(cam, p, 0) ? 1 : 0;
    }
    EXPECT_GE(double(in), 0.9 * double(near)) << text;
    // The tool frames a render of the same file alike.
    TraceRequest request;
    request.pixelsPerUnit = kPpu;
    std::variant<TraceJob, std::string> job = MakeTraceJob(request, scene);
    ASSERT_TRUE(std::holds_alternative<TraceJob>(job));
    TraceJob& made = std::get<TraceJob>(job);
    // The file gives no view, so the job leaves its camera open; it can be set only after tracing,
    // since FrameStartCamera reads the trace. The camera must be framed before its fields go to
    // CommandCamera.
    EXPECT_TRUE(made.frameStart);
    FrameStartCamera(made.scene, t, kW, kH, made.camera);
    const ViewCamera tool = CommandCamera(made.camera.Position, made.camera.Forward, made.camera.Up,
                                          made.camera.ViewDistance, kPpu);
    // Bit for bit, so the explorer and the tool must reach the camera by the same arithmetic; a
    // difference in the last digit fails.
    EXPECT_EQ(std::memcmp(&tool, &cam, sizeof cam), 0) << text;
  }
}

TEST(Framing, ZFramesFromTheCurrentDirectionAndHomeGoesBack) {
  Explorer e(true);
  OpenAndTrace(e, kRows);
  const ViewCamera start = e.Camera();
  e.Drag(0, 0, 0, 1);
  // A turn by 80 pixels right and 40 up, then six wheel steps, takes the camera well away from its
  // start, so neither Frame nor Home can pass by doing nothing.
  e.Press(1, 100, 100);
  e.Drag(1, 180, 60, 1);
  e.Wheel(-6);
  const Vector3 forward = e.Camera().Forward;
  e.Frame();
  // Framing may move the eye but not turn it: the direction must keep its exact bits.
  EXPECT_EQ(std::memcmp(&e.Camera().Forward, &forward, sizeof forward), 0);
  for (const FieldCharge& c : e.Shown()->scene.charges)
    EXPECT_TRUE(Inside(e.PictureCamera(), c.Position, 20));
  e.Home();
  EXPECT_EQ(std::memcmp(&e.Camera(), &start, sizeof start), 0);
}

TEST(Framing, AFilesViewIsKept) {
  Explorer e(true);
  // The dipole's text ends with a newline, so the [view] table can be appended to it. The string
  // has to outlive the c_str() passed on.
  const std::string text = std::string(kDipole) + "[view]\npos = [-2.0, 0.0, 0.0]\n";
  OpenAndTrace(e, text.c_str());
  EXPECT_EQ(e.Camera().Position.x, -2);
  EXPECT_EQ(e.Camera().Position.y, 0);
}

TEST(Orbit, TurnsAboutTheCentreKeepingItInTheMiddle) {
  ViewCamera cam;
  cam.Position = {-1, 0.2, 0.1};
  // Forward is the negated position, so the camera looks straight at the origin and the centre
  // starts in the middle of the picture.
  cam.Forward = {1, -0.2, -0.1};
  cam.Up = {0, 0, 1};
  cam.ViewDistance = 0.5;
  cam.PixelsPerUnit = kPpu;
  CameraUpdate(cam);
  const Vector3 centre = {0, 0, 0};
  const double before = Distance(cam.Position, centre);
  // A point between the eye and the centre moves right with a drag to the right.
  const Vector3 near{-0.5, 0.1, 0.05};
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ASSERT_TRUE(PixelOf(cam, near, x0, y0));
  // This fixes the sign of the turn: a point beyond the centre would move left under the same
  // drag.
  OrbitCamera(cam, centre, 30, 0);
  ASSERT_TRUE(PixelOf(cam, near, x1, y1));
  EXPECT_GT(x1, x0);
  // The drags add up on one camera, so an error in the distance or the aim would carry from one to
  // the next.
  for (const auto& [dx, dy] : {std::pair{40.0, -25.0}, {-300.0, 80.0}, {7.0, 700.0}}) {
    OrbitCamera(cam, centre, dx, dy);
    EXPECT_NEAR(Distance(cam.Position, centre), before, 1e-12);
    double x = 0, y = 0;
    ASSERT_TRUE(PixelOf(cam, centre, x, y));
    EXPECT_NEAR(x, kW / 2, 1e-6);
    EXPECT_NEAR(y, kH / 2, 1e-6);
  }
}

TEST(Orbit, PanFollowsThePointerAndTheWheelScalesTheDistance) {
  ViewCamera cam;
  cam.Position = {-1.5, 0, 0};
  cam.Forward = {1, 0, 0};
  cam.Up = {0, 0, 1};
  cam.ViewDistance = 0.5;
  cam.PixelsPerUnit = kPpu;
  CameraUpdate(cam);
  Vector3 centre{0.2, 0.1, -0.1};
  LookAt(cam, centre);
  const Vector3 fixed = centre;  // a point of the scene where the centre was
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ASSERT_TRUE(PixelOf(cam, fixed, x0, y0));
  // The shift equals the pointer's travel only at the centre's depth; nearer points move further
  // across the picture and more distant ones less. The copy in `fixed` stays put while the pan
  // carries the centre along.
  PanCamera(cam, centre, 37, -12);
  ASSERT_TRUE(PixelOf(cam, fixed, x1, y1));
  EXPECT_NEAR(x1 - x0, 37, 1e-6);
  EXPECT_NEAR(y1 - y0, -12, 1e-6);
  const double before = Distance(cam.Position, centre);
  // Each step multiplies the distance by kDollyPerStep, so three steps one way and three back
  // cancel out, wherever they start.
  DollyCamera(cam, centre, 3);
  EXPECT_NEAR(Distance(cam.Position, centre), before * std::pow(kDollyPerStep, 3), 1e-12);
  DollyCamera(cam, centre, -3);
  EXPECT_NEAR(Distance(cam.Position, centre), before, 1e-12);
}

TEST(Orbit, ADoubleClickCentresOnTheNearestPointUnderThePointer) {
  Explorer e(true);
  OpenAndTrace(e, kDipole);
  const Vector3 charge = e.Shown()->scene.charges[0].Position;
  double x = 0, y = 0;
  ASSERT_TRUE(PixelOf(e.PictureCamera(), charge, x, y));
  // The click is slightly off the charge and may find a traced point beside it, hence the
  // tolerance of 0.05. The other charge is 0.2 away and would fail it.
  ASSERT_TRUE(e.CentreAt(x + 2, y - 1));
  EXPECT_LT(Distance(e.Centre(), charge), 0.05);
  EXPECT_FALSE(e.CentreAt(1, 1));  // nothing in the corner
}

// Turned, moved, and with settings of every kind changed: the link opens the same view.
TEST(Link, ReadsBackAsTheSameViewAndCommand) {
  Explorer a(false);
  OpenAndTrace(a, kDipole);
  a.Press(1, 10, 10);
  a.Drag(1, 61, 33, 1);
  a.Press(2, 10, 10);
  a.Drag(2, 20, 40, 1);
  for (const auto& [id, value] : {std::pair{SettingId::Lines, 33.0},
                                  {SettingId::Integrator, 1.0},
                                  {SettingId::Renderer, 2.0},
                                  {SettingId::Anaglyph, 1.0},
                                  {SettingId::EyeDistance, 0.0125},
                                  {SettingId::SwapEyes, 1.0},
                                  {SettingId::Colour, 1.0},
                                  {SettingId::Bound, 1.5},
                                  {SettingId::ViewDistance, 0.7},
                                  {SettingId::Step, 0.005}})
    ASSERT_EQ(a.Set(id, value), "") << int(id);
  // The changed settings call for new lines, and Trace1 fails if no order is waiting.
  Trace1(a);
  Explorer b(false);
  OpenAndTrace(b, kDipole);
  std::string link = a.Link();
  link.insert(link.begin(), '#');  // as the address bar gives it
  EXPECT_EQ(b.ApplyLink(link), "");
  Trace1(b);
  // Comparing b's own link with a's covers the whole round trip: the turned camera's numbers must
  // survive being written out and read in again.
  EXPECT_EQ(b.CommandLine(), a.CommandLine());
  EXPECT_EQ(b.Link(), a.Link());
  EXPECT_NE(a.CommandLine().find("--integrator rk4"), std::string::npos) << a.CommandLine();
  EXPECT_NE(a.CommandLine().find("--bound 1.5"), std::string::npos);
  // An edited scene's charges go with the link, up to a hundred.
  a.Hover(100, 120);
  ASSERT_EQ(a.Place(-2), "");
  Trace1(a);
  Explorer d(false);
  OpenAndTrace(d, kDipole);
  EXPECT_EQ(d.ApplyLink(a.Link()), "");
  Trace1(d);
  // The dipole that d opened has two charges; the third can only have come through the link.
  ASSERT_EQ(d.File().charges.size(), 3u);
  EXPECT_EQ(d.File().charges[2].Charge, -2);
  EXPECT_EQ(d.Link(), a.Link());
  EXPECT_EQ(a.LinkNote(), "");
  // A link's bad values are said, one line each, and change nothing.
  Explorer c(false);
  OpenAndTrace(c, kDipole);
  const std::string before = c.Link();
  const std::string said = c.ApplyLink("lines=0&step=abc&renderer=glass");
  // Three refused values give three lines joined by two newlines, with none at the end.
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;
  EXPECT_EQ(c.Link(), before);
}

TEST(Panel, RefusesWhatTheSceneCannotTakeAndKeepsTheValueInUse) {
  struct Case {
    SettingId id;
    double value;
    const char* says;
  } cases[] = {
      {SettingId::Step, 0, "a value from 0.0001 to 0.1"},
      {SettingId::Lines, 20000, "a whole number from 1 to 10000"},
      {SettingId::Lines, 2.5, "a whole number"},
      {SettingId::Renderer, 4, "one of the choices"},
      {SettingId::Power, std::nan(""), "a value from 0.1 to 8"},
  };
  // Each case gets a fresh explorer, so an earlier refusal cannot hide a change. NaN is among them
  // because it compares false with both ends of a range, and a check for "below or above" would
  // let it pass.
  for (const Case& c : cases) {
    Explorer e(true);
    OpenAndTrace(e, kDipole);
    const double before = e.Setting(c.id).value;
    const std::string said = e.Set(c.id, c.value);
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    EXPECT_NE(said.find("stays"), std::string::npos) << said;
    EXPECT_EQ(e.Setting(c.id).value, before);
    EXPECT_FALSE(e.Setting(c.id).changed);
    EXPECT_FALSE(e.TakeOrder());
  }
  // The scene's own rule: its lines together over the limit.
  Explorer e(true);
  // 9000 lies within the setting's own range of 1 to 10000, but 20 charges with 9000 lines each
  // make 180000, over the scene's limit of 100000.
  std::string many = "[field]\nlines = 10\n";
  for (int k = 0; k < 20; ++k)
    many += "[[charge]]\nat = [" + std::to_string(k) + ".0, 0.0, 0.0]\nq = 1.0\n";
  OpenAndTrace(e, many.c_str());
  const std::string said = e.Set(SettingId::Lines, 9000);
  EXPECT_NE(said.find("100000"), std::string::npos) << said;
  EXPECT_EQ(e.Setting(SettingId::Lines).value, 10);
}

TEST(Panel, SaysWhatDoesNotApplyAndKeepsChangesOverAReload) {
  Explorer e(true);
  OpenAndTrace(e, kDipole);
  // A start value no file wrote shows to four digits; one the panel gives, as given.
  EXPECT_EQ(ShownText(SettingId::ViewDistance, e.Setting(SettingId::ViewDistance)), "0.125");
  ASSERT_EQ(e.Set(SettingId::ViewDistance, 0.1249), "");
  EXPECT_EQ(ShownText(SettingId::ViewDistance, e.Setting(SettingId::ViewDistance)), "0.1249");
  ASSERT_EQ(e.Set(SettingId::ViewDistance, 0.12498435283039018), "");
  // Reset drops the long value just set, so the checks that follow start from the file's view
  // distance.
  e.Reset(SettingId::ViewDistance);
  EXPECT_FALSE(e.Setting(SettingId::EyeDistance).applies);
  EXPECT_NE(e.Setting(SettingId::EyeDistance).whyNot, "");
  ASSERT_EQ(e.Set(SettingId::Seeding, 1), "");  // rings
  EXPECT_FALSE(e.Setting(SettingId::Lines).applies);
  EXPECT_NE(e.Setting(SettingId::Lines).whyNot.find("rings"), std::string::npos);
  ASSERT_EQ(e.Set(SettingId::Power, 2.5), "");
  EXPECT_TRUE(e.Setting(SettingId::Power).changed);
  // The file's own value is no change.
  ASSERT_EQ(e.Set(SettingId::Seeding, 0), "");
  // Whether a setting counts as changed depends on its value against the file's, not on whether it
  // was ever set.
  EXPECT_FALSE(e.Setting(SettingId::Seeding).changed);
  e.Open(SceneOf(kDipole), "test.toml", true);
  EXPECT_EQ(e.Setting(SettingId::Power).value, 2.5);
  EXPECT_TRUE(e.Setting(SettingId::Power).changed);
  e.ResetAll();
  EXPECT_EQ(e.Setting(SettingId::Power).value, 2);
  EXPECT_FALSE(e.Setting(SettingId::Power).changed);
  // Another scene starts at its own values.
  ASSERT_EQ(e.Set(SettingId::Power, 3), "");
  e.Open(SceneOf(kOne), "one.toml", false);
  EXPECT_EQ(e.Setting(SettingId::Power).value, 2);
}

TEST(Orders, ATraceIsAskedForOnlyWhenTheLinesChange) {
  for (const bool both : {true, false}) {
    // With true, a change of colour needs no new trace; with false it does. The renderer and the
    // view distance need none either way.
    Explorer e(both);
    OpenAndTrace(e, kDipole);
    EXPECT_FALSE(e.TakeOrder());
    ASSERT_EQ(e.Set(SettingId::Renderer, 3), "");
    ASSERT_EQ(e.Set(SettingId::ViewDistance, 1), "");
    EXPECT_FALSE(e.TakeOrder());
    ASSERT_EQ(e.Set(SettingId::Colour, 1), "");
    EXPECT_EQ(bool(e.TakeOrder()), !both);
    ASSERT_EQ(e.Set(SettingId::Lines, 7), "");
    // The first order is taken before the next change, so that two orders of different generations
    // are out at once.
    std::optional<TraceOrder> first = e.TakeOrder();
    ASSERT_EQ(e.Set(SettingId::Lines, 8), "");
    std::optional<TraceOrder> second = e.TakeOrder();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second->scene.field.lines, 8);
    // The newer trace is shown; the older, coming late, is dropped.
    auto traced = [](const TraceOrder& o) {
      auto t = std::make_unique<TracedScene>();
      t->generation = o.generation;
      t->scene = o.scene;
      TraceScene(o.scene, 1, t->trace);
      return t;
    };
    EXPECT_TRUE(e.TakeTrace(traced(*second)));
    EXPECT_FALSE(e.TakeTrace(traced(*first)));
    EXPECT_EQ(e.View().lines, 8);
  }
}

TEST(Frames, AreDrawnOnlyWhenTheyWouldDiffer) {
  Explorer e(true);
  OpenAndTrace(e, kDipole);
  ImageBuffer surface = MakeImageBuffer(kW, kH);
  EXPECT_TRUE(e.Draw(surface.View(), 1));
  EXPECT_FALSE(e.Draw(surface.View(), 1));
  // The second argument tells which image is drawn into. A new number forces a draw although the
  // scene and camera are unchanged, since another image does not hold the last picture.
  EXPECT_TRUE(e.Draw(surface.View(), 2));  // another image
  e.Tick(0, 0, 1);
  EXPECT_FALSE(e.Draw(surface.View(), 2));
  ASSERT_EQ(e.Set(SettingId::Renderer, 2), "");
  EXPECT_TRUE(e.Draw(surface.View(), 2));
  e.Wheel(1);
  EXPECT_TRUE(e.Draw(surface.View(), 2));
  // The picture is the scene's picture through the command's camera.
  ImageBuffer expected = MakeImageBuffer(kW, kH);
  RenderState state;
  // A fresh buffer and RenderState give the reference. The surface has been drawn over several
  // times, so anything left from an earlier frame would show up in the comparison.
  DrawScenePicture(expected.View(), e.Shown()->trace.points, e.Shown()->scene.charges,
                   CommandCamera(e.View()), e.Look(), state);
  EXPECT_EQ(std::memcmp(expected.pixels.data(), surface.pixels.data(),
                        expected.pixels.size() * sizeof(RGBQUAD)),
            0);
}

TEST(Keys, TheReadmeShowsTheWindowsTable) {
  // If the file cannot be opened the text stays empty and the search fails. The table must appear
  // exactly as generated, so a change to the keys has to be copied into the README.
  std::ifstream in(README_PATH);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find(KeyTableMarkdown()), std::string::npos)
      << "README.md should hold this table:\n"
      << KeyTableMarkdown();
  // The place is part of the lookup: Ctrl+O gives no command in the page.
  EXPECT_EQ(CommandOfKeys("Z", kInPage), Command::Frame);
  EXPECT_EQ(CommandOfKeys("=", kInWindow), Command::SpeedUp);
  EXPECT_EQ(CommandOfKeys("Ctrl+O", kInPage), Command::None);
}

}  // namespace
