// A scene file of a program's two charges, colour, step and power, seeded in rings and
// traced with the viewers' tracer, gives that program's points byte for byte.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "program_table/program_table.h"
#include "program_table/start_state.h"
#include "scene/layouts.h"
#include "scene/scene_file.h"
#include "scene/scene_trace.h"

namespace {

std::string Exact(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// Red comes first in the text although RGBQUAD stores blue first: RGBQUAD{0x2c, 0x1b, 0x0a, 0}
// gives "#0a1b2c".
std::string Hex(RGBQUAD c) {
  char text[16];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.rgbRed, c.rgbGreen, c.rgbBlue);
  return text;
}

// The program's dipole as a person would write it.
std::string DipoleFile(double step, double power, RGBQUAD colour) {
  // Ring seeding must be written out because the reader's default is flux. The number of lines is
  // left to its default of 90.
  return "[field]\nseeding = \"rings\"\nintegrator = \"euler\"\nstep = " + Exact(step) +
         "\npower = " + Exact(power) + "\n[[charge]]\nat = [0.0, -0.1, 0.0]\nq = 1.0\ncolour = \"" +
         Hex(colour) + "\"\n[[charge]]\nat = [0.0, 0.1, 0.0]\nq = -1.0\ncolour = \"" + Hex(colour) +
         "\"\n";
}

Scene Parsed(const std::string& text) {
  SceneResult r = ParseSceneText(text, "dipole.toml");
  if (const auto* e = std::get_if<SceneError>(&r)) ADD_FAILURE() << e->Describe();
  return std::holds_alternative<Scene>(r) ? std::get<Scene>(r) : Scene{};
}

// The 28 bytes of every point as the raw format writes them.
std::string Bytes(const PointArray& points) {
  // Position and colour are copied separately so that padding inside TracePoint, whose content is
  // unspecified, never enters the comparison. Comparing bytes is also stricter than comparing
  // doubles: 0.0 and -0.0 differ.
  std::string bytes;
  for (const TracePoint& p : points) {
    bytes.append(reinterpret_cast<const char*>(&p.Position), sizeof p.Position);
    bytes.append(reinterpret_cast<const char*>(&p.Colour), sizeof p.Colour);
  }
  return bytes;
}

TEST(SceneFile, TheProgramsDipoleTracesAsTheProgram) {
  for (const ProgramVariant* program : {&kFlyviewA, &kFlyviewE, &kStereoview}) {
    const StartupSettings start = StartupSettingsFor(*program);
    PointArray expected;
    ChargeArray charges;
    BuildScene(*program, start.IntegStep, start.FallDownPower, expected, charges);

    const Scene setup =
        Parsed(DipoleFile(start.IntegStep, start.FallDownPower, program->Scene.LineColour));
    // Settles first that the numbers survived the trip through text; otherwise a rounding error
    // there would look like a fault of the tracer.
    ASSERT_EQ(setup.field.step, start.IntegStep);
    ASSERT_EQ(setup.field.power, start.FallDownPower);
    // The points and their order must not depend on the thread argument, so both runs are held
    // against the same expected bytes.
    for (int threads : {1, 0}) {
      Trace traced;
      ASSERT_TRUE(TraceScene(setup, threads, traced));
      EXPECT_EQ(traced.points.size(), expected.size()) << program->Name;
      // Comparing inside EXPECT_TRUE keeps a failure from printing the whole byte strings.
      EXPECT_TRUE(Bytes(traced.points) == Bytes(expected)) << program->Name << " " << threads;
      EXPECT_EQ(traced.lines.size(), 90u);
    }
  }
}

// Every program's scene as a description, test curve included, traces into the points and
// charges of the program's own build.
TEST(SceneOfProgram, TracesAsTheProgramsBuild) {
  for (const ProgramVariant* program : kAllPrograms) {
    const StartupSettings start = StartupSettingsFor(*program);
    // The second pair, unlike the start settings, shows that step and power are really passed on
    // and not taken from the program's own values.
    for (const auto& [step, power] :
         {std::pair{start.IntegStep, start.FallDownPower}, {0.003, 3.5}}) {
      PointArray expected;
      ChargeArray charges;
      BuildScene(*program, step, power, expected, charges);
      // Built directly from the program table, without going through scene text, so the test curve
      // can be described as well.
      const Scene scene = SceneOfProgram(*program, step, power);
      EXPECT_EQ(scene.name, program->Name);
      Trace traced;
      ASSERT_TRUE(TraceScene(scene, 0, traced));
      EXPECT_TRUE(Bytes(traced.points) == Bytes(expected)) << program->Name << " " << step;
      const bool curve = program->Scene.Kind == SceneKind::TestCurve;
      EXPECT_EQ(scene.testCurve, curve);
      EXPECT_EQ(traced.lines.size(), curve ? 0u : 90u) << program->Name;
      EXPECT_EQ(traced.points.size(), curve ? size_t(kTestCurvePoints) : expected.size());
      // A test curve has no field lines, and its charges are not compared; its points were already
      // checked above.
      if (curve) continue;
      ASSERT_EQ(scene.charges.size(), charges.size());
      for (size_t k = 0; k < charges.size(); ++k) {
        // Positions are compared bit by bit, as the points are.
        EXPECT_EQ(std::memcmp(&scene.charges[k].Position, &charges[k].Position, sizeof(Vector3)),
                  0);
        EXPECT_EQ(scene.charges[k].Charge, charges[k].Charge);
        EXPECT_TRUE(scene.charges[k].Colour == charges[k].Colour);
      }
    }
  }
}

TEST(SceneFile, TheDipolePresetIsTheViewersArrangement) {
  const SceneResult r = ReadSceneFile(std::string(FIELDLINES_SCENES_DIR) + "/dipole.toml");
  // The streamed std::get runs only when the assertion fails, when the variant does hold an error;
  // on success it would throw.
  ASSERT_TRUE(std::holds_alternative<Scene>(r)) << std::get<SceneError>(r).Describe();
  const Scene& setup = std::get<Scene>(r);
  PointArray expected;
  ChargeArray charges;
  // Power and step come from the preset itself, so the test pins its charges, colours and seeding
  // but leaves those two numbers free to change.
  MakeFieldLineScene(expected, charges, kRed, setup.field.power, setup.field.step, ComputePi());
  Trace traced;
  ASSERT_TRUE(TraceScene(setup, 0, traced));
  EXPECT_TRUE(Bytes(traced.points) == Bytes(expected));
}

}  // namespace
