#pragma once
// The point-list formats that `fieldlines trace` and the explorer's Export points write,
// encoded in memory.

#include <string>

#include "base/records.h"
#include "scene/scene_trace.h"

// 28 bytes a point: x, y, z as little-endian IEEE doubles, then blue, green, red, fourth
// byte.
std::string EncodeRawPoints(const PointArray& points);
// Binary little-endian PLY: one vertex per point with double x, y, z and uchar red,
// green, blue.
std::string EncodePlyPoints(const PointArray& points);
// A header line "x,y,z,red,green,blue", then one line a point; every coordinate printed
// with as many digits as it takes to read back the same double.
std::string EncodeCsvPoints(const PointArray& points);

// The same for a scene file's cloud, with two more values a point: the index of its line
// in tracing order (-1 for a charge's marker) and the field's magnitude there (0 at a
// marker). PLY adds `int line` and `double strength`; CSV the columns line,strength.
std::string EncodePlyScene(const Trace& scene);
std::string EncodeCsvScene(const Trace& scene);
