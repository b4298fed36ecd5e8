#pragma once
// The rules a scene's values obey, one function each, shared by the reader (which adds the
// place in the file) and by SceneProblem (for front ends that override values). A problem
// is the text after the name of the value: "must be above 0 ..., not -1".

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "base/records.h"
#include "scene/scene_file.h"

// A number as the messages write it: the shortest text that reads back as the same double.
std::string SceneNumberText(double value);

std::optional<std::string> StrengthProblem(double q);
// step^power below kMinStepToThePower; the text follows "field.step".
std::optional<std::string> StepPowerProblem(double step, double power);
std::optional<std::string> RadiusProblem(double radius);
std::optional<std::string> CoordinateProblem(double c);
std::optional<std::string> LinesProblem(int64_t lines);
std::optional<std::string> ViewDistanceProblem(double distance);
std::optional<std::string> EyeDistanceProblem(double distance);

// The first pair (earlier, later) of charges nearer to each other than step, in file order
// of the later one.
std::optional<std::pair<size_t, size_t>> ChargesTooClose(const ChargeArray& charges, double step);
// The problem of two such charges, for the later one.
std::string TooCloseProblem(size_t earlier, double step);

// The seeding charge whose lines bring the scene's total over kMaxSceneLines.
std::optional<size_t> ChargeOverLineLimit(const ChargeArray& charges, const FieldSettings& field);
std::string LineLimitProblem();
