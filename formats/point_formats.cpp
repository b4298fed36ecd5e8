#include "formats/point_formats.h"

#include <bit>
#include <charconv>
#include <cstdint>

namespace {

void AppendDouble(std::string& out, double v) {
  uint64_t bits = std::bit_cast<uint64_t>(v);
  for (int k = 0; k < 8; ++k, bits >>= 8) out.push_back(char(bits & 0xff));  // low byte first
}

void AppendInt32(std::string& out, int32_t v) {
  uint32_t bits = uint32_t(v);
  for (int k = 0; k < 4; ++k, bits >>= 8) out.push_back(char(bits & 0xff));  // low byte first
}

void AppendShortest(std::string& out, double v) {
  char text[32];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, v);
  out.append(text, end);
}

}  // namespace

std::string EncodeRawPoints(const PointArray& points) {
  std::string out;
  out.reserve(points.size() * 28);
  for (const TracePoint& p : points) {
    AppendDouble(out, p.Position.x);
    AppendDouble(out, p.Position.y);
    AppendDouble(out, p.Position.z);
    out.push_back(char(p.Colour.rgbBlue));
    out.push_back(char(p.Colour.rgbGreen));
    out.push_back(char(p.Colour.rgbRed));
    out.push_back(char(p.Colour.rgbAlpha));
  }
  return out;
}

namespace {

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

void AppendPlyVertex(std::string& out, const TracePoint& p) {
  AppendDouble(out, p.Position.x);
  AppendDouble(out, p.Position.y);
  AppendDouble(out, p.Position.z);
  out.push_back(char(p.Colour.rgbRed));
  out.push_back(char(p.Colour.rgbGreen));
  out.push_back(char(p.Colour.rgbBlue));
}

void AppendCsvRow(std::string& out, const TracePoint& p) {
  AppendShortest(out, p.Position.x);
  out.push_back(',');
  AppendShortest(out, p.Position.y);
  out.push_back(',');
  AppendShortest(out, p.Position.z);
  out += ',' + std::to_string(p.Colour.rgbRed) + ',' + std::to_string(p.Colour.rgbGreen) + ',' +
         std::to_string(p.Colour.rgbBlue);
}

}  // namespace

std::string EncodePlyScene(const Trace& scene) {
  std::string out = PlyHeader(scene.points.size(), true);
  out.reserve(out.size() + scene.points.size() * 39);
  for (size_t k = 0; k < scene.points.size(); ++k) {
    AppendPlyVertex(out, scene.points[k]);
    AppendInt32(out, scene.lineOf[k]);
    AppendDouble(out, scene.strength[k]);
  }
  return out;
}

std::string EncodeCsvScene(const Trace& scene) {
  std::string out = "x,y,z,red,green,blue,line,strength\n";
  out.reserve(out.size() + scene.points.size() * 90);
  for (size_t k = 0; k < scene.points.size(); ++k) {
    AppendCsvRow(out, scene.points[k]);
    out += ',' + std::to_string(scene.lineOf[k]) + ',';
    AppendShortest(out, scene.strength[k]);
    out.push_back('\n');
  }
  return out;
}

std::string EncodePlyPoints(const PointArray& points) {
  std::string out = PlyHeader(points.size(), false);
  out.reserve(out.size() + points.size() * 27);
  for (const TracePoint& p : points) AppendPlyVertex(out, p);
  return out;
}

std::string EncodeCsvPoints(const PointArray& points) {
  std::string out = "x,y,z,red,green,blue\n";
  out.reserve(out.size() + points.size() * 64);
  for (const TracePoint& p : points) {
    AppendCsvRow(out, p);
    out.push_back('\n');
  }
  return out;
}
