/*
 * Produces the camera poses of a flight, from CSV text or from an orbit's geometry. ReadFlightPath
 * loads a file and passes its text to ParseFlightPath, which stops at the first bad line. Its rows
 * can go on to PosesAtRate, which divides by the lengths of forward and up and so relies on the
 * parser having refused zero ones. OrbitPoses needs no rows and has no error result. No state is
 * kept between calls.
 */
#include "tools/fieldlines/flight_path.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <system_error>

#include "base/vectors.h"

namespace {

constexpr std::string_view kHeader = "t,x,y,z,fx,fy,fz,ux,uy,uz";

FlightError At(std::string_view file, size_t line, const std::string& what) {
  return {std::string(file) + ":" + std::to_string(line) + ": " + what};
}

Vector3 Cross(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double Length(const Vector3& v) { return std::sqrt(VecDot(v, v)); }

}  // namespace

FlightResult ParseFlightPath(std::string_view text, std::string_view file) {
  std::vector<FlightPose> poses;
  size_t line_number = 0;
  while (!text.empty()) {
    ++line_number;
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may lack its newline: npos + 1 would wrap to 0, remove nothing and loop
    // forever, so then the whole rest is taken.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line_number == 1) {
      if (line != kHeader)
        return At(file, 1, "the first line must be the header " + std::string(kHeader));
      continue;
    }
    double v[10];
    const char* at = line.data();
    const char* last = line.data() + line.size();
    for (int k = 0; k < 10; ++k) {
      // from_chars skips no blanks and takes no leading plus, so "1, 2" fails at column 2. It does
      // read inf and nan, hence the isfinite test; ec comes first because v[k] stays unset on a
      // failure.
      const auto [next, ec] = std::from_chars(at, last, v[k]);
      if (ec != std::errc() || !std::isfinite(v[k]))
        return At(file, line_number,
                  "column " + std::to_string(k + 1) +
                      " is not a finite number (a row is ten numbers t,x,y,z,fx,fy,fz,ux,uy,uz)");
      at = next;
      // A row 1,2,3 stops at k = 2 with at == last and is reported as having 3 numbers.
      if (k < 9 && (at == last || *at != ','))
        return At(file, line_number,
                  "the row has " + std::to_string(k + 1) +
                      " numbers; it needs ten (t,x,y,z,fx,fy,fz,ux,uy,uz)");
      if (k < 9) ++at;
    }
    if (at != last) return At(file, line_number, "the row goes on after its ten numbers");
    FlightPose pose{v[0], {v[1], v[2], v[3]}, {v[4], v[5], v[6]}, {v[7], v[8], v[9]}};
    const Vector3 side = Cross(pose.forward, pose.up);
    if (!(Length(pose.forward) > 0))
      return At(file, line_number, "the viewing direction fx,fy,fz is zero");
    // The cross product has no length when up is zero or parallel to forward; huge components that
    // overflow it to infinity or NaN are refused here too.
    if (!(Length(side) > 0) || !std::isfinite(Length(side)))
      return At(file, line_number, "the up direction ux,uy,uz is zero or along fx,fy,fz");
    poses.push_back(pose);
  }
  if (line_number == 0)
    return At(file, 1,
              "the file is empty; it needs the header line " + std::string(kHeader) +
                  " and at least one row");
  if (poses.empty()) return At(file, line_number + 1, "the path has no rows after its header");
  return poses;
}

FlightResult ReadFlightPath(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return FlightError{path + ": cannot read the flight path"};
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return FlightError{path + ": cannot read the flight path"};
  return ParseFlightPath(text, path);
}

namespace {

Vector3 Unit(const Vector3& v) {
  const double l = Length(v);
  return {v.x / l, v.y / l, v.z / l};
}

// The unit vector a fraction u of the way from the direction of a to that of b, on the
// great circle through them; halfway round, about a direction across a.
Vector3 Slerp(const Vector3& a_in, const Vector3& b_in, double u) {
  const Vector3 a = Unit(a_in), b = Unit(b_in);
  // Rounding can carry the product of two unit vectors just past 1, where acos would give NaN.
  const double c = std::clamp(VecDot(a, b), -1.0, 1.0);
  Vector3 across{b.x - a.x * c, b.y - a.y * c, b.z - a.z * c};  // b less its part along a
  if (!(Length(across) > 1e-12)) {
    if (c > 0) return a;  // the same direction
    // Opposite directions fix no great circle, so one is chosen. The axis crossed with a is x
    // unless a lies mostly along x, which keeps the product well away from zero.
    across = Cross(a, std::fabs(a.x) < 0.9 ? Vector3{1, 0, 0} : Vector3{0, 1, 0});
  }
  const Vector3 w = Unit(across);
  const double angle = u * std::acos(c);
  const double ca = std::cos(angle), sa = std::sin(angle);
  return {a.x * ca + w.x * sa, a.y * ca + w.y * sa, a.z * ca + w.z * sa};
}

}  // namespace

FlightResult PosesAtRate(const std::vector<FlightPose>& rows, double fps, std::string_view file) {
  for (size_t i = 1; i < rows.size(); ++i)
    if (!(rows[i].t > rows[i - 1].t))
      return At(file, i + 2,
                "t must increase from row to row for --fps (" + std::to_string(rows[i].t) +
                    " follows " + std::to_string(rows[i - 1].t) + ")");
  std::vector<FlightPose> poses;
  if (rows.empty()) return poses;
  const double t0 = rows.front().t, span = rows.back().t - t0;
  // The 1e-9 makes up for rounding: a span of 0.29 s at 100 fps multiplies to just under 29, and
  // still gives 29 + 1 = 30 frames.
  const int64_t frames = int64_t(std::floor(span * fps + 1e-9)) + 1;
  // Moves only forwards, as t does, and stops at the last but one row so that row + 1 exists; a
  // single row is paired with itself and u is 0.
  size_t row = 0;
  for (int64_t k = 0; k < frames; ++k) {
    const double t = std::min(t0 + double(k) / fps, rows.back().t);
    while (row + 2 < rows.size() && rows[row + 1].t <= t) ++row;
    const FlightPose& a = rows[row];
    const FlightPose& b = rows[std::min(row + 1, rows.size() - 1)];
    const double u = b.t > a.t ? std::clamp((t - a.t) / (b.t - a.t), 0.0, 1.0) : 0;
    FlightPose p;
    p.t = t;
    p.pos = {a.pos.x + (b.pos.x - a.pos.x) * u, a.pos.y + (b.pos.y - a.pos.y) * u,
             a.pos.z + (b.pos.z - a.pos.z) * u};
    p.forward = Slerp(a.forward, b.forward, u);
    p.up = Slerp(a.up, b.up, u);
    poses.push_back(p);
  }
  return poses;
}

// Splits the start's offset into a height along the axis, which every frame keeps, and a part
// across it, which is turned. With centre 0,0,0, start 3,0,2 and up 0,0,1, four frames stand at
// 3,0,2, then 0,3,2, then -3,0,2, then 0,-3,2. The up vector must not be zero, since it is divided
// by its length.
std::vector<FlightPose> OrbitPoses(int frames, const Vector3& centre, const Vector3& start,
                                   const Vector3& forward, const Vector3& up, double radius) {
  const double up_length = Length(up);
  const Vector3 axis{up.x / up_length, up.y / up_length, up.z / up_length};
  // The start's offset from the centre, across the axis.
  Vector3 offset{start.x - centre.x, start.y - centre.y, start.z - centre.z};
  double along = VecDot(offset, axis);
  Vector3 across{offset.x - axis.x * along, offset.y - axis.y * along, offset.z - axis.z * along};
  if (!(Length(across) > 1e-9)) {
    const double f_along = VecDot(forward, axis);
    Vector3 f{forward.x - axis.x * f_along, forward.y - axis.y * f_along,
              forward.z - axis.z * f_along};
    if (!(Length(f) > 1e-9))
      f = Cross(axis, std::fabs(axis.x) < 0.9 ? Vector3{1, 0, 0} : Vector3{0, 1, 0});
    const double f_length = Length(f);
    across = {-f.x / f_length * radius, -f.y / f_length * radius, -f.z / f_length * radius};
    along = 0;
  }
  const Vector3 e1 = across;
  const Vector3 e2 = Cross(axis, e1);  // as long as e1, a quarter turn on
  const double pi = std::acos(-1.0);
  std::vector<FlightPose> poses;
  for (int k = 0; k < frames; ++k) {
    // Dividing by frames, not frames - 1, leaves the last pose one step short of the first, so a
    // looped flight repeats no picture.
    const double a = 2 * pi * k / frames;
    const double c = std::cos(a), s = std::sin(a);
    FlightPose p;
    p.t = k;
    p.pos = {centre.x + axis.x * along + e1.x * c + e2.x * s,
             centre.y + axis.y * along + e1.y * c + e2.y * s,
             centre.z + axis.z * along + e1.z * c + e2.z * s};
    p.forward = {centre.x - p.pos.x, centre.y - p.pos.y, centre.z - p.pos.z};
    p.up = axis;
    poses.push_back(p);
  }
  return poses;
}
