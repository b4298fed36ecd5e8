#pragma once
// The scene layouts: the field-line arrangement (two opposite charges, two markers, 90
// lines from three rings of seeds around the positive charge) and the test curve.

#include "base/records.h"

// Seeds per ring, and the lift of each ring in tracing order.
inline constexpr int kSeedsPerRing = 30;
inline constexpr double kRingLifts[3] = {0.0, -1.0, 1.0};
inline constexpr int kTestCurvePoints = 10000;

inline constexpr Vector3 kPositiveChargeAt{0, -0.1, 0};  // charge 0, +1
inline constexpr Vector3 kNegativeChargeAt{0, 0.1, 0};   // charge 1, -1

// 4 x arctan(1), the value of pi the window computes at load.
double ComputePi();

// The two charges of the field-line arrangement, +1 and -1, both in colour.
ChargeArray FieldLineCharges(RGBQUAD colour);

// Replaces Charges and Points by the field-line arrangement: the two charges in colour,
// a white marker on each, then the 90 lines traced with power and step, in ring order.
// Serves the window's load and rebuild (frm3D) and the programs' start-up state, which the
// tool traces.
// The storage of the Points being replaced is used again: a rebuild of a scene no larger
// than the last one traces without growing, and one of the same size allocates nothing
// but the charges. Points ends with no spare room.
void MakeFieldLineScene(PointArray& Points, ChargeArray& Charges, RGBQUAD colour, double power,
                        double step, double pi);

// The seed of line i (0 to 29) of the ring with the given lift about centre: the direction
// (cos theta, lift, sin theta) with theta = 2 i pi / 30, made unit length, at distance
// step x 1.0001 from centre.
Vector3 RingSeed(const Vector3& centre, double lift, int i, double step, double pi);

// RingSeed about charge 0 of the field-line arrangement.
Vector3 FieldLineSeed(double lift, int i, double step, double pi);

// Replaces Points by the 10 000 red points of the test curve on the sphere of radius 0.1
// about the origin. Charges is not touched.
void MakeTestCurve(PointArray& Points, double pi);
