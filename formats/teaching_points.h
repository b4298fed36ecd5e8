#pragma once
// The point lists of a scene with equipotentials, or whose lines run against the field:
// the scene's rows as EncodePlyScene and EncodeCsvScene write them, then each
// equipotential's vertices, and two more values a row:
//   along  +1 the line's points run along the field, -1 against it (lines traced from
//          negative charges), 0 a charge's marker or an equipotential's vertex
//   level  the potential of an equipotential's vertex; 0 on the other rows
// An equipotential's vertices carry the line index of their polyline, numbered on after the
// field lines, the equipotentials' colour, and the field's magnitude there. PLY adds
// `char along` and `double level` and a comment saying so; CSV the columns along,level.

#include <string>
#include <vector>

#include "scene/contours.h"
#include "scene/scene_file.h"
#include "scene/scene_trace.h"

// Whether a scene's point lists need the two more values.
bool NeedsTeachingPoints(const Scene& setup);

std::string EncodePlyTeachingScene(const Scene& setup, const Trace& scene,
                                   const std::vector<Equipotential>& contours);
std::string EncodeCsvTeachingScene(const Scene& setup, const Trace& scene,
                                   const std::vector<Equipotential>& contours);
