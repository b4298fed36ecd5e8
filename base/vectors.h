#pragma once
// Vector arithmetic on Vector3. Routines with an in/out argument change it in place;
// nothing allocates.

#include <cstdint>

#include "base/records.h"

// Scales v to unit length in place and returns the length it had. A vector of length
// exactly 1, of length 0, or whose length is not a number is left untouched.
double VecNormalize(Vector3& v);

double VecDot(const Vector3& a, const Vector3& b);
Vector3 VecCross(const Vector3& a, const Vector3& b);
// Signed length of v along dir; out receives the component vector. A zero dir gives 0.
double VecProject(const Vector3& v, const Vector3& dir, Vector3& out);
// One Gram-Schmidt step: removes from v its component along dir.
void VecRemoveComponent(Vector3& v, const Vector3& dir);
// Right-handed rotation of v about axis (any length) by angle radians.
void VecRotate(Vector3& v, const Vector3& axis, double angle);
// The unit vector of world axis 1, 2 or 3 (x, y, z); the zero vector for any other n.
Vector3 AxisVector(int32_t n);
// v += amount * direction, component by component.
void VecAddScaled(Vector3& v, const Vector3& direction, double amount);
