#pragma once
// The point-list formats that `fieldlines trace` and the explorer's Export points write,
// encoded in memory: whole, or a run of points at a time (a line as it is traced) appended
// to what is there, the same bytes either way.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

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

// The pieces of these encodings. The PLY header of count vertices, with the scene's two
// more properties or without; the CSV header lines; the bytes of a point in the binary
// encodings.
std::string PlyHeader(size_t count, bool scene);
inline constexpr std::string_view kCsvPointsHeader = "x,y,z,red,green,blue\n";
inline constexpr std::string_view kCsvSceneHeader = "x,y,z,red,green,blue,line,strength\n";
inline constexpr size_t kRawPointBytes = 28;
inline constexpr size_t kPlyPointBytes = 27;
inline constexpr size_t kPlyScenePointBytes = 39;

// The rows of points appended to out, as the encoders above write them (without a header).
void AppendRawPoints(std::string& out, std::span<const TracePoint> points);
void AppendPlyPoints(std::string& out, std::span<const TracePoint> points);
void AppendCsvPoints(std::string& out, std::span<const TracePoint> points);
// The rows of a scene's points that all belong to one line (-1: markers), with their
// strengths.
void AppendPlySceneLine(std::string& out, std::span<const TracePoint> points, int32_t line,
                        std::span<const double> strength);
void AppendCsvSceneLine(std::string& out, std::span<const TracePoint> points, int32_t line,
                        std::span<const double> strength);
