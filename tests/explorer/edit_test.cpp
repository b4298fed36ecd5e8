// Building a scene in the explorer: charges placed under the pointer, selected and dragged
// in the plane facing the camera, changed and removed; every edit and every setting undone
// and redone; refusals that change nothing; the scene to save traces as the one shown.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "explorer/explorer.h"

namespace {

constexpr int32_t kW = 800, kH = 600;

Scene Dipole() {
  SceneResult read = ParseSceneText(
      "[field]\nlines = 10\n[[charge]]\nat = [0.0, -0.1, 0.0]\nq = 1.0\n"
      "[[charge]]\nat = [0.0, 0.1, 0.0]\nq = -1.0\n[view]\npos = [-1.0, 0.0, 0.0]\n",
      "edit.toml");
  return std::get<Scene>(read);
}

void Open(Explorer& e) {
  e.Resize(kW, kH, 3779.527587890625);
  e.Open(Dipole(), "edit.toml", false);
}

// Where a point lands in the picture.
void PixelOf(const Explorer& e, const Vector3& p, double& x, double& y) {
  ProjectedPoint3 at;
  ASSERT_TRUE(ProjectPoint(e.PictureCamera(), p, at));
  x = double(kW / 2) + at.ScreenX;
  y = double(kH / 2) - at.ScreenY;
}

bool Same(const ChargeArray& a, const ChargeArray& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k)
    if (std::memcmp(&a[k].Position, &b[k].Position, sizeof(Vector3)) != 0 ||
        std::memcmp(&a[k].Charge, &b[k].Charge, sizeof(double)) != 0 ||
        !(a[k].Colour == b[k].Colour))
      return false;
  return true;
}

TEST(Edits, PlaceUnderThePointerOnThePlaneFacingTheCamera) {
  Explorer e(true);
  Open(e);
  e.Hover(500, 200);
  ASSERT_EQ(e.Place(-1), "");
  ASSERT_EQ(e.File().charges.size(), 3u);
  const FieldCharge& added = e.File().charges[2];
  EXPECT_EQ(added.Charge, -1);
  EXPECT_NEAR(added.Position.x, 0, 1e-12);  // the plane x = 0 through the charges' centre
  double x = 0, y = 0;
  PixelOf(e, added.Position, x, y);
  EXPECT_NEAR(x, 500, 0.5);
  EXPECT_NEAR(y, 200, 0.5);
  EXPECT_EQ(e.Selected(), 2);
  EXPECT_TRUE(e.Edited());
  // Off the picture: at its centre, the origin; a second one there would lie on the first.
  e.HoverOut();
  ASSERT_EQ(e.Place(1), "");
  EXPECT_NEAR(e.File().charges[3].Position.y, 0, 1e-12);
  EXPECT_NEAR(e.File().charges[3].Position.z, 0, 1e-12);
  const std::string said = e.Place(1);
  EXPECT_NE(said.find("refused"), std::string::npos) << said;
  EXPECT_EQ(e.File().charges.size(), 4u);
}

TEST(Edits, ADragMovesTheSelectedChargeInOneStep) {
  Explorer e(true);
  Open(e);
  const ChargeArray before = e.File().charges;
  double x = 0, y = 0;
  PixelOf(e, before[0].Position, x, y);
  e.Press(1, x + 2, y);
  EXPECT_EQ(e.Selected(), 0);
  for (int k = 1; k <= 5; ++k) e.Drag(1, x + 2 + 10 * k, y - 4 * k, 1);
  e.Release();
  const Vector3& moved = e.File().charges[0].Position;
  EXPECT_NEAR(moved.x, before[0].Position.x, 1e-12);  // the plane through it facing the eye
  double mx = 0, my = 0;
  PixelOf(e, moved, mx, my);
  EXPECT_NEAR(mx, x + 52, 0.5);
  EXPECT_NEAR(my, y - 20, 0.5);
  EXPECT_NE(e.TakeOrder(), std::nullopt);
  ASSERT_TRUE(e.Undo());
  EXPECT_TRUE(Same(e.File().charges, before));
  EXPECT_FALSE(e.CanUndo());
  ASSERT_TRUE(e.Redo());
  EXPECT_EQ(std::memcmp(&e.File().charges[0].Position, &moved, sizeof moved), 0);
  // A click on empty space clears the selection; a drag from there turns the scene.
  e.Press(1, 5, 5);
  e.Release();
  EXPECT_EQ(e.Selected(), -1);
}

TEST(Edits, EachChangeIsUndoneAndRedoneAndARefusalChangesNothing) {
  Explorer e(true);
  Open(e);
  e.Select(1);
  struct Step {
    Command command;
    bool refused;
  } steps[] = {
      {Command::ChargeUp, true},  // -1 + 1 = 0: no charge of strength 0
      {Command::ChargeDown, false}, {Command::ChargeUpTenth, false},
      {Command::Invert, false},     {Command::Remove, false},
  };
  std::vector<ChargeArray> states{e.File().charges};
  for (const Step& s : steps) {
    e.Run(s.command);
    EXPECT_EQ(!e.Refusal().empty(), s.refused) << int(s.command) << " " << e.Refusal();
    if (!s.refused) states.push_back(e.File().charges);
    EXPECT_TRUE(Same(e.File().charges, states.back()));
  }
  EXPECT_EQ(e.File().charges.size(), 1u);
  EXPECT_DOUBLE_EQ(states[2][1].Charge, -2 + 0.1);
  e.Select(0);
  e.Run(Command::Remove);
  EXPECT_NE(e.Refusal().find("at least one charge"), std::string::npos);
  // A setting is a step too, and a run of values of one setting (a slider dragged) one step.
  for (const double lines : {20.0, 21.0, 23.0}) ASSERT_EQ(e.Set(SettingId::Lines, lines), "");
  ASSERT_TRUE(e.Undo());
  EXPECT_EQ(e.Setting(SettingId::Lines).value, 10);
  for (size_t k = states.size() - 1; k > 0; --k) {
    ASSERT_TRUE(e.Undo());
    EXPECT_TRUE(Same(e.File().charges, states[k - 1])) << k;
  }
  EXPECT_FALSE(e.Undo());
  for (size_t k = 1; k < states.size(); ++k) {
    ASSERT_TRUE(e.Redo());
    EXPECT_TRUE(Same(e.File().charges, states[k])) << k;
  }
  // Two charges within a step of each other are refused.
  FieldCharge onto = e.File().charges[0];
  onto.Position.y += 0.001;
  ChargeArray two = e.File().charges;
  e.Hover(0, 0);
  ASSERT_EQ(e.Place(1), "");
  const std::string said = e.ChangeCharge(1, onto);
  EXPECT_NE(said.find("refused"), std::string::npos) << said;
}

TEST(Edits, TheSceneToSaveTracesAsTheSceneShown) {
  Explorer e(true);
  Open(e);
  e.Hover(300, 350);
  ASSERT_EQ(e.Place(2), "");
  ASSERT_EQ(e.Set(SettingId::Integrator, 1), "");
  ASSERT_EQ(e.Set(SettingId::Renderer, 2), "");
  const std::optional<TraceOrder> order = [&] {
    std::optional<TraceOrder> last;
    while (std::optional<TraceOrder> o = e.TakeOrder()) last = o;
    return last;
  }();
  ASSERT_TRUE(order);
  const Scene saved = e.SceneToSave();
  TraceRequest request;
  request.pixelsPerUnit = 1;
  std::variant<TraceJob, std::string> job = MakeTraceJob(request, saved);
  ASSERT_TRUE(std::holds_alternative<TraceJob>(job));
  Trace a, b;
  ASSERT_TRUE(TraceScene(std::get<TraceJob>(job).scene, 1, a));
  ASSERT_TRUE(TraceScene(order->scene, 1, b));
  ASSERT_EQ(a.points.size(), b.points.size());
  for (size_t k = 0; k < a.points.size(); ++k) {
    ASSERT_EQ(std::memcmp(&a.points[k].Position, &b.points[k].Position, sizeof(Vector3)), 0) << k;
    ASSERT_TRUE(a.points[k].Colour == b.points[k].Colour) << k;
  }
  EXPECT_EQ(saved.view.renderer, SceneRenderer::Pixels);
  EXPECT_EQ(std::memcmp(&saved.view.pos, &e.Camera().Position, sizeof(Vector3)), 0);
  e.Saved(saved, "edit.toml");
  EXPECT_FALSE(e.Edited());
  EXPECT_FALSE(e.Setting(SettingId::Integrator).changed);
  EXPECT_EQ(e.Setting(SettingId::Integrator).value, 1);
}

TEST(Edits, TheProbeSaysTheFieldAndThePotentialUnderThePointer) {
  Explorer e(true);
  Open(e);
  EXPECT_EQ(e.ProbeText(), "");
  e.Hover(kW / 2, kH / 2);  // the origin, midway between the charges
  const std::string probe = e.ProbeText();
  // E = 2 q / r^2 along -y... from + at -0.1 toward - at +0.1: +y, |E| = 200; V = 0.
  EXPECT_NE(probe.find("|E| 200"), std::string::npos) << probe;
  EXPECT_NE(probe.find("V 0"), std::string::npos) << probe;
}

}  // namespace
