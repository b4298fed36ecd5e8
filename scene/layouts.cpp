#include "scene/layouts.h"

#include <cmath>

#include "base/vectors.h"
#include "scene/tracer.h"

double ComputePi() { return 4 * std::atan(1.0); }

Vector3 RingSeed(const Vector3& centre, double lift, int i, double step, double pi) {
  const double theta = 2 * i * pi / kSeedsPerRing;  // steps of 12 degrees from 0
  Vector3 dir{std::cos(theta), lift, std::sin(theta)};
  VecNormalize(dir);
  // Just outside the stop radius of the charge, so the trace does not end at once.
  const Vector3 offset{dir.x * step * 1.0001, dir.y * step * 1.0001, dir.z * step * 1.0001};
  return {centre.x + offset.x, centre.y + offset.y, centre.z + offset.z};
}

Vector3 FieldLineSeed(double lift, int i, double step, double pi) {
  return RingSeed(kPositiveChargeAt, lift, i, step, pi);
}

ChargeArray FieldLineCharges(RGBQUAD colour) {
  ChargeArray charges(2);
  charges[0].Position = kPositiveChargeAt;
  charges[0].Charge = 1.0;
  charges[0].Colour = colour;
  charges[1].Position = kNegativeChargeAt;
  charges[1].Charge = -1.0;
  charges[1].Colour = colour;
  return charges;
}

void MakeFieldLineScene(PointArray& Points, ChargeArray& Charges, RGBQUAD colour, double power,
                        double step, double pi) {
  Charges = FieldLineCharges(colour);

  // The scene is put together in the storage of the one it replaces, whose room is most
  // often all the new scene needs; it grows as the tracer grows Points when it is not.
  PointArray scene;
  scene.swap(Points);
  scene.clear();
  if (scene.capacity() < 2) scene.reserve(2);

  // A white marker on each charge.
  for (size_t k = 0; k < 2; ++k) scene.push_back({Charges[k].Position, kWhite});

  // Three rings of seeds around charge 0, one line per seed.
  for (double lift : kRingLifts) {
    for (int i = 0; i < kSeedsPerRing; ++i) {
      const Vector3 seed = FieldLineSeed(lift, i, step, pi);
      TraceFieldLineKeepingRoom(scene, Charges, power, seed.x, seed.y, seed.z, Charges[0].Colour,
                                step);
    }
  }
  // Cut to its points, as each line's own trim would have left it.
  TrimTracedPoints(scene);
  Points.swap(scene);
}

void MakeTestCurve(PointArray& Points, double pi) {
  PointArray points(kTestCurvePoints);
  for (int i = 0; i < kTestCurvePoints; ++i) {
    TracePoint& pt = points[i];
    pt.Colour.rgbRed = 255;
    const double t = i / 1000.0;
    Vector3 v{std::sin(t), std::cos(3 * t), std::sin(2 * pi * std::sin(2 * t))};
    VecNormalize(v);
    pt.Position = {v.x * 0.1, v.y * 0.1, v.z * 0.1};
  }
  Points = std::move(points);
}
