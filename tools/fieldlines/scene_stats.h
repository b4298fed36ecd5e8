#pragma once
// `fieldlines stats --scene`: per charge of a scene file, how many lines started there and
// how they ended: at which other charge, out of the bound, at a zero field or at the step
// limit. Charges are numbered from 1 in file order, as the scene reader's messages do.

#include <cstdint>
#include <string>
#include <vector>

#include "scene/scene_file.h"
#include "scene/scene_trace.h"

struct ChargeStats {
  Vector3 at;
  double q = 0;
  int64_t lines = 0;             // lines that started at this charge
  std::vector<int64_t> endedAt;  // per charge: lines from here that ended there
  int64_t bound = 0, zeroField = 0, stepLimit = 0;
};

struct SceneStatsReport {
  std::string name;
  std::string file;
  FieldSettings field;
  int64_t lines = 0;
  int64_t points = 0;  // markers included
  int64_t reachedCharge = 0, bound = 0, zeroField = 0, stepLimit = 0;
  std::vector<ChargeStats> charges;
  // Only where the scene is a pair +q, -q at power exactly 2: the largest change of
  // cos theta+ - cos theta- along a line (see trace_stats.h), and its line.
  bool driftMeasured = false;
  double worstDrift = 0;
  int64_t worstDriftLine = -1;
};

SceneStatsReport AnalyseTrace(const Scene& setup, const std::string& file, const Trace& scene);

std::string FormatSceneStatsText(const SceneStatsReport& report);
std::string FormatSceneStatsJson(const SceneStatsReport& report);
