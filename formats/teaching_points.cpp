/*
 * Writes a scene's points and its equipotentials' vertices as one list, in binary PLY or CSV. Rows
 * walks both sources in order and builds a Row for each point, which it passes to the encoder's
 * lambda; the two formats therefore share their order and values and differ only in how a Row is
 * put into bytes. The PLY header states the number of rows before they are written, so RowCount
 * has to agree with what Rows emits.
 */
#include "formats/teaching_points.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "raster/paper.h"
#include "scene/tracer.h"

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

struct Row {
  TracePoint point;
  int32_t line = -1;
  double strength = 0;
  int8_t along = 0;
  double level = 0;
};

// Every row in order: the scene's, then the equipotentials' vertices.
template <typename Emit>
void Rows(const Scene& setup, const Trace& scene, const std::vector<Equipotential>& contours,
          Emit&& emit) {
  // One direction holds for the whole scene; a point with a negative line index is a marker and
  // gets 0 instead.
  const int8_t along = TracesFromNegative(setup.charges) ? -1 : 1;
  for (size_t k = 0; k < scene.points.size(); ++k)
    emit(Row{scene.points[k], scene.lineOf[k], scene.strength[k],
             int8_t(scene.lineOf[k] < 0 ? 0 : along), 0});
  // Equipotentials are numbered on from the field lines: with 5 lines, 0 to 4, the first contour
  // is 5. A contour without vertices still uses up its number, as the increment stands outside the
  // inner loop.
  int32_t line = int32_t(scene.lines.size());
  for (const Equipotential& c : contours) {
    for (const Vector3& p : c.points) {
      // A contour's vertices are bare positions, so the field is worked out afresh at each one for
      // its strength.
      const Vector3 f = FieldAt(setup.charges, setup.field.power, p);
      emit(Row{{p, kEquipotentialColour},
               line,
               std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z),
               0,
               c.level});
    }
    ++line;
  }
}

// Must count the same points as Rows emits: a reader of the PLY takes this number to know where
// the vertices end.
size_t RowCount(const Trace& scene, const std::vector<Equipotential>& contours) {
  size_t n = scene.points.size();
  for (const Equipotential& c : contours) n += c.points.size();
  return n;
}

}  // namespace

bool NeedsTeachingPoints(const Scene& setup) {
  return setup.field.equipotentials > 0 || TracesFromNegative(setup.charges);
}

std::string EncodePlyTeachingScene(const Scene& setup, const Trace& scene,
                                   const std::vector<Equipotential>& contours) {
  std::string out =
      "ply\n"
      "format binary_little_endian 1.0\n"
      "comment along: 1 the line's points run along the field E, -1 against it, 0 a marker "
      "or an equipotential\n"
      "comment level: the potential of an equipotential's vertex, 0 elsewhere\n"
      "element vertex " +
      std::to_string(RowCount(scene, contours)) +
      "\n"
      "property double x\n"
      "property double y\n"
      "property double z\n"
      "property uchar red\n"
      "property uchar green\n"
      "property uchar blue\n"
      "property int line\n"
      "property double strength\n"
      "property char along\n"
      "property double level\n"
      "end_header\n";
  // The order and widths here must match the property list above, since binary PLY has no
  // separators. A row is 48 bytes: 24 for the position, 3 for the colour, 4, 8, 1 and 8.
  Rows(setup, scene, contours, [&out](const Row& r) {
    AppendDouble(out, r.point.Position.x);
    AppendDouble(out, r.point.Position.y);
    AppendDouble(out, r.point.Position.z);
    out.push_back(char(r.point.Colour.rgbRed));
    out.push_back(char(r.point.Colour.rgbGreen));
    out.push_back(char(r.point.Colour.rgbBlue));
    AppendInt32(out, r.line);
    AppendDouble(out, r.strength);
    // -1 goes out as the byte 255, which a reader of the signed char property takes as -1 again.
    out.push_back(char(r.along));
    AppendDouble(out, r.level);
  });
  return out;
}

std::string EncodeCsvTeachingScene(const Scene& setup, const Trace& scene,
                                   const std::vector<Equipotential>& contours) {
  std::string out = "x,y,z,red,green,blue,line,strength,along,level\n";
  Rows(setup, scene, contours, [&out](const Row& r) {
    AppendShortest(out, r.point.Position.x);
    out.push_back(',');
    AppendShortest(out, r.point.Position.y);
    out.push_back(',');
    AppendShortest(out, r.point.Position.z);
    // to_string writes the colour bytes as decimal numbers, not as characters.
    out += ',' + std::to_string(r.point.Colour.rgbRed) + ',' +
           std::to_string(r.point.Colour.rgbGreen) + ',' + std::to_string(r.point.Colour.rgbBlue) +
           ',' + std::to_string(r.line) + ',';
    AppendShortest(out, r.strength);
    out += ',' + std::to_string(int(r.along)) + ',';
    AppendShortest(out, r.level);
    out.push_back('\n');
  });
  return out;
}
