#include "tools/fieldlines/trace_stats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "program_table/start_state.h"
#include "scene/layouts.h"
#include "scene/scene_trace.h"
#include "scene/tracer.h"

namespace {

ChargeArray Charges(std::initializer_list<std::pair<Vector3, double>> list) {
  ChargeArray charges;
  for (const auto& [at, q] : list) {
    FieldCharge c;
    c.Position = at;
    c.Charge = q;
    c.Colour = kRed;
    charges.push_back(c);
  }
  return charges;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Arrangements whose endings are known.
TEST(AnalyseLine, EndingsOfHandMadeArrangements) {
  struct Case {
    const char* name;
    ChargeArray charges;
    Vector3 seed;
    double step;
    LineEnd end;
    int endCharge;
    size_t minPoints, maxPoints;
  };
  const Case cases[] = {
      // Straight from +1 to -1 along x: about 0.1 / 0.001 steps.
      {"to the other charge",
       Charges({{{0, 0, 0}, 1}, {{0.1, 0, 0}, -1}}),
       {0.0011, 0, 0},
       0.001,
       LineEnd::Charge,
       1,
       95,
       100},
      // The same with the negative charge first in the array.
      {"to charge 0",
       Charges({{{0.1, 0, 0}, -1}, {{0, 0, 0}, 1}}),
       {0.0011, 0, 0},
       0.001,
       LineEnd::Charge,
       0,
       95,
       100},
      // Midway between two equal charges the field is exactly zero.
      {"zero field at the seed",
       Charges({{{-0.1, 0, 0}, 1}, {{0.1, 0, 0}, 1}}),
       {0, 0, 0},
       0.001,
       LineEnd::ZeroField,
       -1,
       0,
       0},
      // Away from a lone charge for ever.
      {"step limit",
       Charges({{{0, 0, 0}, 1}}),
       {0.01, 0, 0},
       0.001,
       LineEnd::StepLimit,
       -1,
       4001,
       4001},
  };
  for (const Case& c : cases) {
    const LineStats s = AnalyseLine(c.charges, 2, c.step, c.seed, false);
    EXPECT_EQ(s.end, c.end) << c.name;
    EXPECT_EQ(s.endCharge, c.endCharge) << c.name;
    EXPECT_GE(s.points, c.minPoints) << c.name;
    EXPECT_LE(s.points, c.maxPoints) << c.name;
    EXPECT_TRUE(std::isnan(s.drift)) << c.name;
    // Every step is one step long.
    EXPECT_NEAR(s.length, double(s.points) * c.step, 1e-12 * double(s.points + 1)) << c.name;
  }
}

TEST(AnalyseLine, ClosestApproachToTheNegativeCharge) {
  const ChargeArray pair = Charges({{{0, 0, 0}, 1}, {{0.1, 0, 0}, -1}});
  const LineStats s = AnalyseLine(pair, 2, 0.001, {0.0011, 0, 0}, false);
  EXPECT_LT(s.closestNegative, 0.001);
  EXPECT_GT(s.closestNegative, 0);
  // No negative charge: nothing to approach.
  const LineStats lone = AnalyseLine(Charges({{{0, 0, 0}, 1}}), 2, 0.001, {0.01, 0, 0}, false);
  EXPECT_TRUE(std::isnan(lone.closestNegative));
  // A negative total is followed turned round: the +1 is then the one lines run to.
  const ChargeArray flipped = Charges({{{0, 0, 0}, -2}, {{0.1, 0, 0}, 1}});
  const LineStats f = AnalyseLine(flipped, 2, 0.001, {0.0011, 0, 0}, false);
  EXPECT_EQ(f.end, LineEnd::Charge);
  EXPECT_EQ(f.endCharge, 1);
  EXPECT_LT(f.closestNegative, 0.001);
}

// The rule itself on lines made by hand: what ended a line is read from the position its
// last step was taken from.
TEST(LineEndOf, JudgesFromThePositionBeforeTheLastPoint) {
  const ChargeArray pair = Charges({{{0, 0, 0}, 1}, {{1, 0, 0}, -1}});
  auto line_of = [](size_t n, Vector3 second_last) {
    PointArray line(n);
    for (size_t i = 0; i < n; ++i) line[i].Position = {0.5, 0.5, double(i)};
    if (n >= 2) line[n - 2].Position = second_last;
    return line;
  };
  int which = 0;
  EXPECT_EQ(LineEndOf(pair, 0.01, {0.5, 0.5, 0}, line_of(3, {0.5, 0.5, 1}), which),
            LineEnd::ZeroField);
  EXPECT_EQ(which, -1);
  EXPECT_EQ(LineEndOf(pair, 0.01, {0.5, 0.5, 0}, line_of(4001, {0.5, 0.5, 1}), which),
            LineEnd::StepLimit);
  EXPECT_EQ(LineEndOf(pair, 0.01, {0.5, 0.5, 0}, line_of(4001, {1.005, 0, 0}), which),
            LineEnd::Charge);
  EXPECT_EQ(which, 1);
  // Exactly one step away counts as outside, as in the tracer.
  EXPECT_EQ(LineEndOf(pair, 0.25, {0.5, 0.5, 0}, line_of(5, {1.25, 0, 0}), which),
            LineEnd::ZeroField);
  // A one-point line was stepped from the seed.
  EXPECT_EQ(LineEndOf(pair, 0.01, {0.995, 0, 0}, line_of(1, {}), which), LineEnd::Charge);
  EXPECT_EQ(which, 1);
  EXPECT_EQ(LineEndOf(pair, 0.01, {0.5, 0, 0}, PointArray(), which), LineEnd::ZeroField);
}

TEST(DipoleInvariant, KnownPoints) {
  const Vector3 plus{0, -0.1, 0}, minus{0, 0.1, 0};
  struct Case {
    Vector3 p;
    double value;
  };
  const Case cases[] = {
      {{0, 0, 0}, 2},                        // between the charges: 1 - (-1)
      {{0, -0.5, 0}, 0},                     // on the axis behind the plus charge: -1 - (-1)
      {{0, 0.7, 0}, 0},                      // on the axis beyond the minus charge: 1 - 1
      {{0.1, -0.1, 0}, 2 / std::sqrt(5.0)},  // beside plus: 0 - (-0.2 / sqrt 0.05)
  };
  for (const Case& c : cases) EXPECT_NEAR(DipoleInvariant(c.p, plus, minus), c.value, 1e-15);
}

// The tracer takes a step along the field at its start: the error it makes along a line
// shrinks in proportion to the step.
TEST(AnalyseProgram, DriftShrinksWithTheStep) {
  const TraceStats coarse = AnalyseProgram(kFlyviewA, 0.01, 2);
  const TraceStats fine = AnalyseProgram(kFlyviewA, 0.001, 2);
  ASSERT_TRUE(coarse.driftMeasured);
  ASSERT_TRUE(fine.driftMeasured);
  ASSERT_GT(fine.worstDrift, 0);
  const double ratio = coarse.worstDrift / fine.worstDrift;
  EXPECT_GT(ratio, 6) << coarse.worstDrift << " " << fine.worstDrift;
  EXPECT_LT(ratio, 15) << coarse.worstDrift << " " << fine.worstDrift;
  EXPECT_LT(fine.worstDrift, 0.02);
  // Line by line too, wherever the coarse line has a drift worth the name.
  for (size_t n = 0; n < coarse.lines.size(); ++n) {
    if (coarse.lines[n].drift > 1e-3) {
      EXPECT_LT(fine.lines[n].drift, coarse.lines[n].drift / 4) << n;
    }
  }
}

// Traced with another power, the lines are not those of the inverse-square law, and the
// drift says so.
TEST(AnalyseLine, WrongPowerShowsALargeDrift) {
  ChargeArray charges;
  PointArray scene;
  BuildScene(kFlyviewC, 0.001, 2, scene, charges);
  const Vector3 seed = FieldLineSeed(-1, 4, 0.001, ComputePi());
  const LineStats right = AnalyseLine(charges, 2, 0.001, seed, true);
  const LineStats wrong = AnalyseLine(charges, 3, 0.001, seed, true);
  EXPECT_GT(wrong.drift, 10 * right.drift) << right.drift << " " << wrong.drift;
  EXPECT_GT(wrong.drift, 0.1);
}

TEST(AnalyseProgram, DriftOnlyForPowerTwo) {
  const TraceStats s = AnalyseProgram(kFlyviewA, 0.01, StartupSettingsFor(kFlyviewA).FallDownPower);
  EXPECT_FALSE(s.driftMeasured);  // the slider holds 1.9999..., not 2
  EXPECT_TRUE(std::isnan(s.worstDrift));
  EXPECT_EQ(s.worstDriftLine, -1);
  for (const LineStats& line : s.lines) EXPECT_TRUE(std::isnan(line.drift));
  EXPECT_NE(FormatProgramStatsText(s).find("drift not measured"), std::string::npos);
  EXPECT_NE(FormatProgramStatsJson(s).find("\"worst_drift\": null"), std::string::npos);
}

// In the field of one charge a line is straight and exact at any step.
TEST(HalfStepDistance, StraightLineIsZero) {
  const ChargeArray lone = Charges({{{0.1, -0.2, 0.3}, 1}});
  const Vector3 seed{0.1 + 0.003, -0.2 + 0.004, 0.3};
  const PointArray line = TraceLine(lone, 2, 0.001, seed);
  ASSERT_EQ(line.size(), 4001u);
  EXPECT_LT(HalfStepDistance(lone, 2, 0.001, seed, line), 1e-12);
  // A curved line is not.
  ChargeArray pair;
  PointArray scene;
  BuildScene(kFlyviewA, 0.01, 2, scene, pair);
  const Vector3 s2 = FieldLineSeed(1, 3, 0.01, ComputePi());
  const PointArray curved = TraceLine(pair, 2, 0.01, s2);
  EXPECT_GT(HalfStepDistance(pair, 2, 0.01, s2, curved), 1e-4);
}

// The half-step line is walked on past the step limit until it is as long as the line.
TEST(HalfStepDistance, ContinuesPastTheStepLimit) {
  const ChargeArray lone = Charges({{{0, 0, 0}, 1}});
  const Vector3 seed{0, 0.002, 0};
  const PointArray line = TraceLine(lone, 2, 0.001, seed);
  ASSERT_EQ(line.size(), 4001u);
  // Compared with only its first 4001 half steps, the far half of the line would be up to
  // 2 m away from it.
  EXPECT_LT(HalfStepDistance(lone, 2, 0.001, seed, line), 1e-12);
}

// The lines analysed are exactly the scene's lines, in the scene's order.
TEST(AnalyseProgram, LinesAreTheScenesLines) {
  for (const ProgramVariant* program : {&kStereoview, &kFlyviewA, &kFlyviewE}) {
    const StartupSettings start = StartupSettingsFor(*program);
    PointArray scene;
    ChargeArray charges;
    BuildStartupScene(*program, scene, charges);
    const TraceStats s = AnalyseProgram(*program, start.IntegStep, start.FallDownPower);
    ASSERT_TRUE(s.hasLines);
    ASSERT_EQ(s.lines.size(), 90u);
    EXPECT_EQ(s.linePoints + 2, scene.size()) << program->Name;

    PointArray joined(scene.begin(), scene.begin() + 2);
    for (const LineStats& line : s.lines) {
      const PointArray own = TraceLine(charges, start.FallDownPower, start.IntegStep, line.start,
                                       program->Scene.LineColour);
      EXPECT_EQ(own.size(), line.points);
      joined.insert(joined.end(), own.begin(), own.end());
    }
    ASSERT_EQ(joined.size(), scene.size());
    for (size_t i = 0; i < scene.size(); ++i) {
      ASSERT_EQ(joined[i].Position.x, scene[i].Position.x) << i;
      ASSERT_EQ(joined[i].Position.y, scene[i].Position.y) << i;
      ASSERT_EQ(joined[i].Position.z, scene[i].Position.z) << i;
      ASSERT_TRUE(joined[i].Colour == scene[i].Colour) << i;
    }
    EXPECT_EQ(s.reachedNegative + s.reachedOther + s.zeroField + s.stepLimit, 90);
    EXPECT_EQ(s.lines[31].ring, 1);
    EXPECT_EQ(s.lines[31].seed, 1);
  }
}

// The trace's own account of how each line ended is the one the tracer's arithmetic gives
// for the line traced alone, at steps and powers where lines end every way.
TEST(AnalyseProgram, EndsFromTheTraceAreThoseOfTheLinesTracedAlone) {
  int ends[3] = {0, 0, 0};  // charge, zero field, step limit
  for (const auto& [step, power] : {std::pair{0.01, 2.0}, {0.002, 5.0}, {0.05, 1.0}}) {
    const TraceStats s = AnalyseProgram(kFlyviewB, step, power);
    const ChargeArray charges = FieldLineCharges(kRed);
    ASSERT_EQ(s.lines.size(), 90u);
    for (const LineStats& line : s.lines) {
      int end_charge = -1;
      const PointArray own = TraceLine(charges, power, step, line.start);
      EXPECT_EQ(LineEndOf(charges, step, line.start, own, end_charge), line.end);
      EXPECT_EQ(end_charge, line.endCharge);
      ++ends[line.end == LineEnd::Charge ? 0 : line.end == LineEnd::ZeroField ? 1 : 2];
    }
  }
  EXPECT_GT(ends[0], 0);
  EXPECT_GT(ends[2], 0);
}

// The statistics of a scene file's trace and of a program's come from one analysis: the
// program's dipole written as a scene file gives the program's summary.
TEST(AnalyseTrace, TheProgramsDipoleAsAFileHasTheProgramsSummary) {
  const StartupSettings start = StartupSettingsFor(kFlyviewF);
  const TraceStats program = AnalyseProgram(kFlyviewF, start.IntegStep, 2);
  Scene file = SceneOfProgram(kFlyviewF, start.IntegStep, 2);
  file.name = "dipole";
  Trace trace;
  ASSERT_TRUE(TraceScene(file, 1, trace));
  const TraceStats scene = AnalyseTrace(file, "dipole.toml", trace, false);
  EXPECT_TRUE(scene.lines.empty());
  EXPECT_EQ(scene.lineCount, 90);
  EXPECT_EQ(scene.linePoints, program.linePoints);
  EXPECT_EQ(scene.points, program.linePoints + 2);
  EXPECT_EQ(scene.reachedNegative, program.reachedNegative);
  EXPECT_EQ(scene.stepLimit, program.stepLimit);
  ASSERT_TRUE(scene.driftMeasured);
  EXPECT_EQ(scene.worstDrift, program.worstDrift);
  EXPECT_EQ(scene.worstDriftLine, program.worstDriftLine);
  EXPECT_EQ(scene.charges[0].lines, 90);
  EXPECT_EQ(scene.charges[0].EndedAt(1), program.reachedNegative);
}

TEST(AnalyseProgram, TestCurveHasNoLines) {
  const TraceStats s = AnalyseProgram(kFlyviewD, 0, 0);
  EXPECT_FALSE(s.hasLines);
  EXPECT_TRUE(s.lines.empty());
  EXPECT_EQ(FormatProgramStatsText(s), "flyview-d shows a test curve and traces no field lines.\n");
}

TEST(FormatProgramStatsJson, OneObjectPerLineWithTheSummary) {
  const TraceStats s = AnalyseProgram(kFlyviewA, 0.01, 2);
  const std::string json = FormatProgramStatsJson(s);
  EXPECT_EQ(Count(json, "{\"line\": "), 90u);
  EXPECT_EQ(Count(json, "\"end\": \"charge\", \"end_charge\": 1"), size_t(s.reachedNegative));
  EXPECT_NE(json.find("\"summary\": {\"lines\": 90, \"points\": " + std::to_string(s.linePoints)),
            std::string::npos);
  EXPECT_NE(json.find("\"drift_measured\": true"), std::string::npos);
  EXPECT_EQ(json.find("nan"), std::string::npos);
  EXPECT_EQ(json.front(), '{');
  EXPECT_EQ(json.substr(json.size() - 2), "}\n");
}

// Settings that make the arithmetic overflow still give a report, and JSON that stays
// JSON: a figure without a value is null.
TEST(FormatProgramStatsJson, FiguresWithoutAValueAreNull) {
  struct Case {
    double step, power;
  };
  for (const Case& c : {Case{0.01, 1e300}, Case{5e-324, 2}, Case{1e300, 2}}) {
    const TraceStats s = AnalyseProgram(kFlyviewB, c.step, c.power);
    ASSERT_EQ(s.lines.size(), 90u);
    const std::string json = FormatProgramStatsJson(s);
    EXPECT_EQ(json.find("nan"), std::string::npos) << c.step << " " << c.power;
    EXPECT_EQ(json.find("inf"), std::string::npos) << c.step << " " << c.power;
    EXPECT_EQ(Count(json, "{\"line\": "), 90u);
  }
}

}  // namespace

namespace {

// Sphere seeding's lines start at no charge: they are counted in a row of their own, each
// charge they reached with its count, and the report ends with that row.
TEST(AnalyseTrace, SphereSeedsLinesHaveARowOfTheirOwn) {
  Scene s;
  s.name = "pair";
  s.charges = Charges({{{-0.1, 0, 0}, 1}, {{0.1, 0, 0}, -1}});
  s.field.seeding = Seeding::Sphere;
  s.field.lines = 20;
  s.field.integrator = Integrator::Rk4;
  s.field.bound = 2;
  Trace trace;
  ASSERT_TRUE(TraceScene(s, 2, trace));
  const TraceStats r = AnalyseTrace(s, "pair.toml", trace, false);
  EXPECT_EQ(r.sphereSeeds.lines, 40);
  EXPECT_EQ(r.charges[0].lines + r.charges[1].lines, 0);
  int64_t reached = 0;
  for (const auto& [k, count] : r.sphereSeeds.endedAt) {
    EXPECT_EQ(r.sphereSeeds.EndedAt(size_t(k)), count);
    reached += count;
  }
  EXPECT_EQ(reached, r.reachedCharge);
  EXPECT_EQ(reached + r.sphereSeeds.bound + r.sphereSeeds.zeroField + r.sphereSeeds.stepLimit, 40);
  const std::string text = FormatSceneStatsText(r);
  const std::string last = text.substr(text.rfind('\n', text.size() - 2) + 1);
  char want[160];
  std::snprintf(want, sizeof want, "sphere          -     40  1: %lld, 2: %lld",
                static_cast<long long>(r.sphereSeeds.EndedAt(0)),
                static_cast<long long>(r.sphereSeeds.EndedAt(1)));
  EXPECT_EQ(last.rfind(want, 0), 0u) << last;
}

}  // namespace
