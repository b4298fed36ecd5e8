/*
 * Adds up the potential of the charges at one point, taking the logarithmic form at power 1, where
 * the general form would divide by zero.
 */
#include "scene/potential.h"

#include <cmath>

double PotentialAt(const ChargeArray& charges, double power, const Vector3& p) {
  const bool logarithmic = power == 1;
  double v = 0;
  for (const FieldCharge& c : charges) {
    const double dx = p.x - c.Position.x, dy = p.y - c.Position.y, dz = p.z - c.Position.z;
    const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
    v += logarithmic ? -c.Charge * std::log(r) : c.Charge / ((power - 1) * std::pow(r, power - 1));
  }
  return v;
}
