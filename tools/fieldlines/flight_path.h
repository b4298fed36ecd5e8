#pragma once
// The cameras of a flight: the rows of a path file, or an orbit about the charges.
//
// A path file is CSV with the header line t,x,y,z,fx,fy,fz,ux,uy,uz and then one row per
// frame: the time in seconds, the eye's position, the viewing direction and the screen-up
// direction, ten finite numbers. The time is kept for the reader; frames follow the rows.

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/records.h"

struct FlightPose {
  double t = 0;  // seconds
  Vector3 pos, forward, up;
};

struct FlightError {
  std::string message;  // one line, "FILE:LINE: what is wrong"
};

using FlightResult = std::variant<std::vector<FlightPose>, FlightError>;

// Parses the text of a path file; file names it in errors. At least one row; a forward of
// zero length, or an up along it, is refused with its line. Pure.
FlightResult ParseFlightPath(std::string_view text, std::string_view file);

// Reads and parses the file at path.
FlightResult ReadFlightPath(const std::string& path);

// The poses of a path at a steady rate: frames at t0, t0 + 1/fps, ... up to the last row's
// t (a frame k at t0 + k / fps, while that is at most the last t, with a margin of 1e-9
// frames), each between the two rows about its time: the position linearly, the viewing
// and up directions by spherical interpolation of their unit vectors. The rows' t must
// increase from row to row; the first row whose t does not is refused with its line (rows
// are numbered from line 2, after the header).
FlightResult PosesAtRate(const std::vector<FlightPose>& rows, double fps, std::string_view file);

// frames poses on the circle about centre in the plane across up: the first at start (or,
// where start is the centre or straight above it, radius behind it along forward), each
// looking at the centre, one turn in all.
std::vector<FlightPose> OrbitPoses(int frames, const Vector3& centre, const Vector3& start,
                                   const Vector3& forward, const Vector3& up, double radius);
