#pragma once
// The potential of the scene's charges, the one whose downhill gradient is the tracers'
// field: for E = q r^ / r^p it is V = q / ((p - 1) r^(p - 1)), and -q ln r at p = 1;
// summed charge by charge in file order. Charges keep their own signs.

#include "base/records.h"

// V at p; infinite on a charge.
double PotentialAt(const ChargeArray& charges, double power, const Vector3& p);
