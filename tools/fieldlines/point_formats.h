#pragma once
// The point-list formats of `fieldlines trace`, encoded in memory.

#include <string>

#include "base/records.h"

// 28 bytes a point: x, y, z as little-endian IEEE doubles, then blue, green, red, fourth
// byte.
std::string EncodeRawPoints(const PointArray& points);
// Binary little-endian PLY: one vertex per point with double x, y, z and uchar red,
// green, blue.
std::string EncodePlyPoints(const PointArray& points);
// A header line "x,y,z,red,green,blue", then one line a point; every coordinate printed
// with as many digits as it takes to read back the same double.
std::string EncodeCsvPoints(const PointArray& points);
