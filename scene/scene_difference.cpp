// Scenes compared field by field, for the writer's check of what it wrote and for tests.

#include "scene/scene_difference.h"

#include <cstdint>
#include <cstring>

// The bits are copied out with memcpy, which is well defined where a pointer cast would break the
// aliasing rules; comparing them as integers also tells apart the signs of zero.
bool SameNumber(double a, double b) {
  uint64_t bits_a = 0, bits_b = 0;
  std::memcpy(&bits_a, &a, sizeof a);
  std::memcpy(&bits_b, &b, sizeof b);
  return bits_a == bits_b;
}

bool SameVector(const Vector3& a, const Vector3& b) {
  return SameNumber(a.x, b.x) && SameNumber(a.y, b.y) && SameNumber(a.z, b.z);
}

bool SameCharge(const FieldCharge& a, const FieldCharge& b) {
  return SameVector(a.Position, b.Position) && SameNumber(a.Charge, b.Charge) &&
         a.Colour == b.Colour;
}

namespace {

bool Same(double a, double b) { return SameNumber(a, b); }
bool Same(const Vector3& a, const Vector3& b) { return SameVector(a, b); }
// Both must be set or both empty. Once the first test has passed, an empty a means an empty b too,
// so neither is dereferenced without a value.
bool Same(const std::optional<double>& a, const std::optional<double>& b) {
  return a.has_value() == b.has_value() && (!a || Same(*a, *b));
}

// The first name whose pair of values differs, in the order given.
class FirstDifference {
 public:
  // A name already held is kept, so the order of the calls decides which difference is reported.
  // The caller still evaluates the later comparisons.
  void Check(bool same, const std::string& name) {
    if (!same && !first_) first_ = name;
  }
  std::optional<std::string> Found() const { return first_; }

 private:
  std::optional<std::string> first_;
};

}  // namespace

// A value without a Check here can differ unnoticed, so a new scene setting needs its own line,
// placed where its name should rank.
std::optional<std::string> SceneDifference(const Scene& a, const Scene& b) {
  FirstDifference d;
  d.Check(a.name == b.name, "name");
  const FieldSettings &f = a.field, &g = b.field;
  d.Check(Same(f.power, g.power), "field.power");
  d.Check(Same(f.step, g.step), "field.step");
  d.Check(f.integrator == g.integrator, "field.integrator");
  d.Check(f.seeding == g.seeding, "field.seeding");
  d.Check(f.lines == g.lines, "field.lines");
  d.Check(Same(f.bound, g.bound), "field.bound");
  d.Check(f.colour == g.colour, "field.colour");
  d.Check(Same(f.plane, g.plane), "field.plane");
  d.Check(f.equipotentials == g.equipotentials, "field.equipotentials");
  d.Check(Same(f.tolerance, g.tolerance), "field.tolerance");
  d.Check(Same(f.chargeUnit, g.chargeUnit), "field.charge_unit");
  d.Check(f.maxPoints == g.maxPoints, "field.max_points");
  d.Check(Same(f.accuracy, g.accuracy), "field.accuracy");
  d.Check(Same(f.radius, g.radius), "field.radius");
  // This comes before the loop so that a differing count is reported ahead of differences in
  // single charges. The loop then stops at the shorter list and reads past the end of neither.
  d.Check(a.charges.size() == b.charges.size(), "the number of charges");
  for (size_t k = 0; k < a.charges.size() && k < b.charges.size(); ++k) {
    // Counted from 1 as in the reader's messages: index 1 gives "charge 2 q".
    const std::string name = "charge " + std::to_string(k + 1);
    d.Check(Same(a.charges[k].Position, b.charges[k].Position), name + " at");
    d.Check(Same(a.charges[k].Charge, b.charges[k].Charge), name + " q");
    d.Check(a.charges[k].Colour == b.charges[k].Colour, name + " colour");
  }
  const StartView &v = a.view, &w = b.view;
  d.Check(Same(v.pos, w.pos), "view.pos");
  d.Check(Same(v.forward, w.forward), "view.forward");
  d.Check(Same(v.up, w.up), "view.up");
  d.Check(v.renderer == w.renderer, "view.renderer");
  d.Check(Same(v.viewDistance, w.viewDistance), "view.view_distance");
  d.Check(v.anaglyph == w.anaglyph, "view.anaglyph");
  d.Check(Same(v.eyeDistance, w.eyeDistance), "view.eye_distance");
  d.Check(v.arrows == w.arrows, "view.arrows");
  d.Check(v.background == w.background, "view.background");
  // No key of that name exists: the reader sets it when pos, forward or up is given. Two scenes
  // with equal cameras therefore still differ here if one merely relied on the defaults.
  d.Check(v.placed == w.placed, "view.placed");
  d.Check(v.labels == w.labels, "view.labels");
  d.Check(v.title == w.title, "view.title");
  d.Check(v.legend == w.legend, "view.legend");
  d.Check(v.colourBar == w.colourBar, "view.colour_bar");
  d.Check(v.scaleBar == w.scaleBar, "view.scale_bar");
  d.Check(a.testCurve == b.testCurve, "the test curve");
  return d.Found();
}
