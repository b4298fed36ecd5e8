#pragma once
// Two scenes compared value by value, numbers by their bits (so -0.0 is not 0.0, and a NaN
// equals the same NaN): the first value in which they differ.

#include <optional>
#include <string>

#include "scene/scene_file.h"

// The same bits, the same values of every field.
bool SameNumber(double a, double b);
bool SameVector(const Vector3& a, const Vector3& b);
bool SameCharge(const FieldCharge& a, const FieldCharge& b);

// Nothing when a and b hold the same values; else the name of the first that differs, as
// the file names it ("field.step", "charge 2 q", "view.pos").
std::optional<std::string> SceneDifference(const Scene& a, const Scene& b);
