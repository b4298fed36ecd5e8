#include "formats/point_formats.h"

#include <bit>
#include <charconv>
#include <cstdint>

namespace {

// Each Put writes at `at` and returns the end of what it wrote.
char* PutDouble(char* at, double v) {
  const uint64_t bits = std::bit_cast<uint64_t>(v);
  for (int k = 0; k < 8; ++k) at[k] = char((bits >> (8 * k)) & 0xff);  // low byte first
  return at + 8;
}

char* PutInt32(char* at, int32_t v) {
  const uint32_t bits = uint32_t(v);
  for (int k = 0; k < 4; ++k) at[k] = char((bits >> (8 * k)) & 0xff);  // low byte first
  return at + 4;
}

char* PutRawPoint(char* at, const TracePoint& p) {
  at = PutDouble(at, p.Position.x);
  at = PutDouble(at, p.Position.y);
  at = PutDouble(at, p.Position.z);
  at[0] = char(p.Colour.rgbBlue);
  at[1] = char(p.Colour.rgbGreen);
  at[2] = char(p.Colour.rgbRed);
  at[3] = char(p.Colour.rgbAlpha);
  return at + 4;
}

char* PutPlyVertex(char* at, const TracePoint& p) {
  at = PutDouble(at, p.Position.x);
  at = PutDouble(at, p.Position.y);
  at = PutDouble(at, p.Position.z);
  at[0] = char(p.Colour.rgbRed);
  at[1] = char(p.Colour.rgbGreen);
  at[2] = char(p.Colour.rgbBlue);
  return at + 3;
}

char* PutPlySceneVertex(char* at, const TracePoint& p, int32_t line, double strength) {
  return PutDouble(PutInt32(PutPlyVertex(at, p), line), strength);
}

// Room for count more bytes at the end of out; returns where they go.
char* Grow(std::string& out, size_t count) {
  const size_t at = out.size();
  out.resize(at + count);
  return out.data() + at;
}

// The CSV texts: coordinates as the shortest text that reads back the same double,
// integers in decimal. A row takes at most kCsvRowRoom characters (three doubles of at most
// 24, three colour bytes, a line index, a strength and the separators).
constexpr size_t kCsvRowRoom = 3 * 25 + 3 * 4 + 12 + 25 + 1;

char* PutShortest(char* at, double v) { return std::to_chars(at, at + 32, v).ptr; }
char* PutDecimal(char* at, int32_t v) { return std::to_chars(at, at + 12, v).ptr; }

char* PutCsvRow(char* at, const TracePoint& p) {
  at = PutShortest(at, p.Position.x);
  *at++ = ',';
  at = PutShortest(at, p.Position.y);
  *at++ = ',';
  at = PutShortest(at, p.Position.z);
  *at++ = ',';
  at = PutDecimal(at, p.Colour.rgbRed);
  *at++ = ',';
  at = PutDecimal(at, p.Colour.rgbGreen);
  *at++ = ',';
  return PutDecimal(at, p.Colour.rgbBlue);
}

char* PutCsvSceneRow(char* at, const TracePoint& p, int32_t line, double strength) {
  at = PutCsvRow(at, p);
  *at++ = ',';
  at = PutDecimal(at, line);
  *at++ = ',';
  at = PutShortest(at, strength);
  *at++ = '\n';
  return at;
}

// Appends the rows put(at, k) writes for k below count, each of at most room bytes (and
// kPutSlack more room at the end, the most a Put is told it may use past what it writes).
constexpr size_t kPutSlack = 32;
template <typename Put>
void AppendRows(std::string& out, size_t count, size_t room, Put&& put) {
  const size_t start = out.size();
  out.resize(start + count * room + kPutSlack);
  char* at = out.data() + start;
  for (size_t k = 0; k < count; ++k) at = put(at, k);
  out.resize(size_t(at - out.data()));
}

}  // namespace

void AppendRawPoints(std::string& out, std::span<const TracePoint> points) {
  char* at = Grow(out, points.size() * kRawPointBytes);
  for (const TracePoint& p : points) at = PutRawPoint(at, p);
}

void AppendPlyPoints(std::string& out, std::span<const TracePoint> points) {
  char* at = Grow(out, points.size() * kPlyPointBytes);
  for (const TracePoint& p : points) at = PutPlyVertex(at, p);
}

void AppendCsvPoints(std::string& out, std::span<const TracePoint> points) {
  AppendRows(out, points.size(), kCsvRowRoom, [&](char* at, size_t k) {
    at = PutCsvRow(at, points[k]);
    *at++ = '\n';
    return at;
  });
}

void AppendPlySceneLine(std::string& out, std::span<const TracePoint> points, int32_t line,
                        std::span<const double> strength) {
  char* at = Grow(out, points.size() * kPlyScenePointBytes);
  for (size_t k = 0; k < points.size(); ++k)
    at = PutPlySceneVertex(at, points[k], line, strength[k]);
}

void AppendCsvSceneLine(std::string& out, std::span<const TracePoint> points, int32_t line,
                        std::span<const double> strength) {
  AppendRows(out, points.size(), kCsvRowRoom,
             [&](char* at, size_t k) { return PutCsvSceneRow(at, points[k], line, strength[k]); });
}

std::string EncodeRawPoints(const PointArray& points) {
  std::string out;
  AppendRawPoints(out, points);
  return out;
}

std::string PlyHeader(size_t count, bool scene) {
  return "ply\n"
         "format binary_little_endian 1.0\n"
         "element vertex " +
         std::to_string(count) +
         "\n"
         "property double x\n"
         "property double y\n"
         "property double z\n"
         "property uchar red\n"
         "property uchar green\n"
         "property uchar blue\n" +
         std::string(scene ? "property int line\nproperty double strength\n" : "") + "end_header\n";
}

std::string EncodePlyScene(const Trace& scene) {
  std::string out = PlyHeader(scene.points.size(), true);
  char* at = Grow(out, scene.points.size() * kPlyScenePointBytes);
  for (size_t k = 0; k < scene.points.size(); ++k)
    at = PutPlySceneVertex(at, scene.points[k], scene.lineOf[k], scene.strength[k]);
  return out;
}

std::string EncodeCsvScene(const Trace& scene) {
  std::string out(kCsvSceneHeader);
  AppendRows(out, scene.points.size(), kCsvRowRoom, [&](char* at, size_t k) {
    return PutCsvSceneRow(at, scene.points[k], scene.lineOf[k], scene.strength[k]);
  });
  return out;
}

std::string EncodePlyPoints(const PointArray& points) {
  std::string out = PlyHeader(points.size(), false);
  AppendPlyPoints(out, points);
  return out;
}

std::string EncodeCsvPoints(const PointArray& points) {
  std::string out(kCsvPointsHeader);
  AppendCsvPoints(out, points);
  return out;
}
