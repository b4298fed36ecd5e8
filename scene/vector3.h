#pragma once
// Scaling to unit length. It lives beside Vector3 because the layouts need it and the
// scene sits below the geometry module; geometry/vectors.h re-exports it.

#include "scene/records.h"

// Scales v to unit length in place and returns the length it had. A vector of length
// exactly 1, of length 0, or whose length is not a number is left untouched.
double VecNormalize(Vector3& v);
