// The point lists byte by byte: raw and PLY as a reader decodes them, CSV read back to the
// same doubles, the scene's exports with each point's line and strength.

#include "formats/point_formats.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

// Points whose coordinates need every digit, whose signs and zeros differ, and whose colour
// bytes are all different, so that a swapped or dropped byte shows.
PointArray SamplePoints() {
  return {
      {{0.1, -2.5e-300, 1.0 / 3.0}, {1, 2, 3, 4}},
      {{-0.0, 123456789.125, std::nextafter(1.0, 2.0)}, {250, 128, 7, 0}},
      {{std::numeric_limits<double>::denorm_min(), -1e308, 42}, {0, 255, 16, 9}},
  };
}

Trace SampleScene() {
  Trace scene;
  scene.points = SamplePoints();
  scene.lineOf = {-1, 0, 7};
  scene.strength = {0, 3.0e-7, 1.0 / 7.0};
  return scene;
}

uint64_t LoadLittle(const std::string& bytes, size_t at, int size) {
  uint64_t v = 0;
  for (int k = size - 1; k >= 0; --k) v = v << 8 | uint8_t(bytes[at + size_t(k)]);
  return v;
}

double LoadDouble(const std::string& bytes, size_t at) {
  return std::bit_cast<double>(LoadLittle(bytes, at, 8));
}

bool SameBits(double a, double b) {
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

std::string PlyHeader(size_t count, const std::string& extra) {
  return "ply\nformat binary_little_endian 1.0\nelement vertex " + std::to_string(count) +
         "\nproperty double x\nproperty double y\nproperty double z\nproperty uchar red\n"
         "property uchar green\nproperty uchar blue\n" +
         extra + "end_header\n";
}

// Splits a CSV table into its rows and each row into its fields.
std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    EXPECT_NE(end, std::string::npos) << "the last row ends with a newline";
    const std::string line = text.substr(at, end - at);
    std::vector<std::string> fields;
    size_t from = 0;
    for (size_t comma; (comma = line.find(',', from)) != std::string::npos; from = comma + 1)
      fields.push_back(line.substr(from, comma - from));
    fields.push_back(line.substr(from));
    rows.push_back(fields);
    at = end + 1;
  }
  return rows;
}

template <typename T>
T Parse(const std::string& field) {
  T v{};
  const auto res = std::from_chars(field.data(), field.data() + field.size(), v);
  EXPECT_EQ(res.ec, std::errc()) << field;
  EXPECT_EQ(res.ptr, field.data() + field.size()) << field;
  return v;
}

TEST(PointFormats, RawIs28BytesAPointInOrder) {
  const PointArray points = SamplePoints();
  const std::string raw = EncodeRawPoints(points);
  ASSERT_EQ(raw.size(), points.size() * 28);
  for (size_t i = 0; i < points.size(); ++i) {
    const size_t at = i * 28;
    EXPECT_TRUE(SameBits(LoadDouble(raw, at), points[i].Position.x)) << i;
    EXPECT_TRUE(SameBits(LoadDouble(raw, at + 8), points[i].Position.y)) << i;
    EXPECT_TRUE(SameBits(LoadDouble(raw, at + 16), points[i].Position.z)) << i;
    EXPECT_EQ(uint8_t(raw[at + 24]), points[i].Colour.rgbBlue) << i;
    EXPECT_EQ(uint8_t(raw[at + 25]), points[i].Colour.rgbGreen) << i;
    EXPECT_EQ(uint8_t(raw[at + 26]), points[i].Colour.rgbRed) << i;
    EXPECT_EQ(uint8_t(raw[at + 27]), points[i].Colour.rgbAlpha) << i;
  }
  EXPECT_EQ(EncodeRawPoints({}), "");
}

// The program's cloud (27 bytes a vertex) and the scene's (39: the line as a 32-bit
// integer and the strength as a double follow), both after a header that names them.
TEST(PointFormats, PlyHeaderAndVertices) {
  const Trace scene = SampleScene();
  struct Case {
    std::string ply;
    std::string extra_header;
    size_t vertex;
  };
  const Case cases[] = {
      {EncodePlyPoints(scene.points), "", 27},
      {EncodePlyScene(scene), "property int line\nproperty double strength\n", 39},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vertex);
    const std::string header = PlyHeader(scene.points.size(), c.extra_header);
    ASSERT_EQ(c.ply.substr(0, header.size()), header);
    ASSERT_EQ(c.ply.size(), header.size() + scene.points.size() * c.vertex);
    for (size_t i = 0; i < scene.points.size(); ++i) {
      const size_t at = header.size() + i * c.vertex;
      const TracePoint& p = scene.points[i];
      EXPECT_TRUE(SameBits(LoadDouble(c.ply, at), p.Position.x)) << i;
      EXPECT_TRUE(SameBits(LoadDouble(c.ply, at + 8), p.Position.y)) << i;
      EXPECT_TRUE(SameBits(LoadDouble(c.ply, at + 16), p.Position.z)) << i;
      EXPECT_EQ(uint8_t(c.ply[at + 24]), p.Colour.rgbRed) << i;
      EXPECT_EQ(uint8_t(c.ply[at + 25]), p.Colour.rgbGreen) << i;
      EXPECT_EQ(uint8_t(c.ply[at + 26]), p.Colour.rgbBlue) << i;
      if (c.vertex == 39) {
        EXPECT_EQ(int32_t(uint32_t(LoadLittle(c.ply, at + 27, 4))), scene.lineOf[i]) << i;
        EXPECT_TRUE(SameBits(LoadDouble(c.ply, at + 31), scene.strength[i])) << i;
      }
    }
  }
  EXPECT_EQ(EncodePlyPoints({}), PlyHeader(0, ""));
}

// Every coordinate and strength reads back to the same double, in the fewest digits that
// do it (no field could lose a digit and still read back).
TEST(PointFormats, CsvReadsBackExactly) {
  const Trace scene = SampleScene();
  struct Case {
    std::string csv;
    std::vector<std::string> header;
  };
  const Case cases[] = {
      {EncodeCsvPoints(scene.points), {"x", "y", "z", "red", "green", "blue"}},
      {EncodeCsvScene(scene), {"x", "y", "z", "red", "green", "blue", "line", "strength"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header.size());
    const auto rows = CsvRows(c.csv);
    ASSERT_EQ(rows.size(), scene.points.size() + 1);
    EXPECT_EQ(rows[0], c.header);
    for (size_t i = 0; i < scene.points.size(); ++i) {
      const auto& row = rows[i + 1];
      ASSERT_EQ(row.size(), c.header.size()) << i;
      const TracePoint& p = scene.points[i];
      const double coordinates[] = {p.Position.x, p.Position.y, p.Position.z};
      for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(SameBits(Parse<double>(row[size_t(k)]), coordinates[k])) << i << " " << k;
        // Shortest: the same text as the shortest round-trip form.
        char shortest[32];
        const auto res = std::to_chars(shortest, shortest + sizeof shortest, coordinates[k]);
        EXPECT_EQ(row[size_t(k)], std::string(shortest, res.ptr)) << i << " " << k;
      }
      EXPECT_EQ(Parse<int>(row[3]), p.Colour.rgbRed) << i;
      EXPECT_EQ(Parse<int>(row[4]), p.Colour.rgbGreen) << i;
      EXPECT_EQ(Parse<int>(row[5]), p.Colour.rgbBlue) << i;
      if (c.header.size() == 8) {
        EXPECT_EQ(Parse<int32_t>(row[6]), scene.lineOf[i]) << i;
        EXPECT_TRUE(SameBits(Parse<double>(row[7]), scene.strength[i])) << i;
      }
    }
  }
}

}  // namespace
