// Equipotentials: every vertex lies on its level to a millionth of the levels' range, on
// the potential of the scene's field law written out here on its own; a neutral scene has
// the level 0.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "request/framing.h"
#include "scene/contours.h"
#include "tests/teaching/teaching_scenes.h"

namespace {

// V = q / ((p - 1) r^(p - 1)), and -q ln r at p = 1.
double TestPotential(const ChargeArray& charges, double p, const Vector3& x) {
  double v = 0;
  for (const FieldCharge& c : charges) {
    const double r = std::hypot(x.x - c.Position.x, x.y - c.Position.y, x.z - c.Position.z);
    v += p == 1 ? -c.Charge * std::log(r) : c.Charge / ((p - 1) * std::pow(r, p - 1));
  }
  return v;
}

struct ContourCase {
  const char* name;
  std::string text;
  bool neutral;
};

TEST(Equipotentials, VerticesLieOnTheirLevels) {
  const std::string one_charge =
      "[field]\nseeding = \"plane\"\nequipotentials = 6\n[[charge]]\nat = [0, 0, 0]\nq = 1\n";
  const ContourCase cases[] = {
      {"dipole", DipoleText("equipotentials = 9\n"), true},
      {"quadrupole", QuadrupoleText("equipotentials = 9\n"), true},
      {"dipole, power 1", DipoleText("equipotentials = 7\npower = 1\n"), true},
      {"dipole, power 3", DipoleText("equipotentials = 8\npower = 3\n"), true},
      {"one charge", one_charge, false},
  };
  for (const ContourCase& c : cases) {
    const Scene setup = ParsedScene(c.text);
    const Trace scene = TracedOf(setup);
    const ContourSquare square = ContourSquareOf(setup, scene, 640, 480);
    const std::vector<Equipotential> contours = TraceEquipotentials(setup, square);
    ASSERT_FALSE(contours.empty()) << c.name;
    std::set<double> levels;
    for (const Equipotential& e : contours) levels.insert(e.level);
    const double range = *levels.rbegin() - *levels.begin();
    EXPECT_GT(range, 0) << c.name;
    EXPECT_EQ(levels.count(0.0), c.neutral ? 1u : 0u) << c.name;
    EXPECT_GE(levels.size(), size_t(setup.field.equipotentials - 1)) << c.name;
    size_t vertices = 0;
    double worst = 0;
    for (const Equipotential& e : contours)
      for (const Vector3& x : e.points) {
        ++vertices;
        worst = std::max(worst,
                         std::fabs(TestPotential(setup.charges, setup.field.power, x) - e.level));
        EXPECT_EQ(x.z, 0) << c.name;
      }
    EXPECT_GT(vertices, 200u) << c.name;
    EXPECT_LE(worst, 1e-6 * range) << c.name;
  }
}

}  // namespace
