// The view as a `fieldlines render` command: the tool reads back exactly the camera, size,
// settings and style the window draws with, and a shell splits the line back into the
// words.

#include "request/view_command.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <variant>

#include "request/trace_request.h"
#include "tools/fieldlines/options.h"
#include "tools/fieldlines/scene_run.h"

namespace {

// Many of the fractions carry long digits or tiny exponents, so a command that rounded them would
// read back as different numbers and fail the exact comparisons in the test below.
ViewDescription AView(const std::string& scene) {
  ViewDescription d;
  d.scene = scene;
  d.width = 957;
  d.height = 611;
  // Directions as a flight leaves them: unit length only to the last bits.
  d.pos = {-0.8912345678901234, 0.1234567890123456e-3, -1e-17};
  d.forward = {0.9950041652780258, -0.09983341664682815, 1.2e-18};
  d.up = {-3.3e-17, 2.2e-18, 0.9999999999999999};
  d.viewDistance = 0.43;
  d.pixelsPerUnit = 3779.527587890625 * 1.5;
  d.step = 0.0099999;
  d.power = 2.3;
  d.lines = 37;
  d.renderer = SceneRenderer::PixelsNearest;
  d.anaglyph = true;
  d.swapEyes = true;
  d.eyeDistance = 0.0042;
  d.colour = LineColouring::Strength;
  return d;
}

TEST(RenderArguments, TheToolReadsBackTheViewExactly) {
  // The space and the apostrophe in the name must come back unchanged. The words go to the parser
  // as a vector, so no shell quoting is involved here.
  const std::string scene = ::testing::TempDir() + "/view command's scene.toml";
  // The temporary stream is destroyed at the end of this statement, which closes the file before
  // ReadSceneFile opens it. The text holds only two charges, so the step, power, line count and
  // colouring checked below cannot come from it.
  std::ofstream(scene) << "[[charge]]\nat = [0.0, -0.1, 0.0]\nq = 1.0\n"
                          "[[charge]]\nat = [0.0, 0.1, 0.0]\nq = -1.0\n";
  const ViewDescription view = AView(scene);
  std::vector<std::string> args = RenderArguments(view);
  const ParseOutcome parsed = ParseToolArguments(args);
  ASSERT_EQ(parsed.kind, ParseOutcome::Kind::Run) << parsed.text;
  const ToolRequest& request = parsed.request;
  EXPECT_EQ(request.verb, Verb::Render);
  EXPECT_EQ(request.sceneFile, scene);
  EXPECT_EQ(request.width, view.width);
  EXPECT_EQ(request.height, view.height);

  const SceneResult read = ReadSceneFile(scene);
  ASSERT_TRUE(std::holds_alternative<Scene>(read));
  const auto job = MakeTraceJob(TraceRequestOf(request), std::get<Scene>(read));
  // The streamed std::get runs only when the check fails; on success the variant holds a TraceJob
  // and the call would throw.
  ASSERT_TRUE(std::holds_alternative<TraceJob>(job)) << std::get<std::string>(job);
  const TraceJob& j = std::get<TraceJob>(job);
  const ViewCamera expected = CommandCamera(view);
  // Comparing bytes is stricter than ==: even 0.0 and -0.0 would differ.
  EXPECT_EQ(std::memcmp(&j.camera, &expected, sizeof expected), 0) << "the camera differs";
  // There is no tolerance: a step of 0.0099999 written out as 0.01 would fail here.
  EXPECT_EQ(j.scene.field.step, view.step);
  EXPECT_EQ(j.scene.field.power, view.power);
  EXPECT_EQ(j.scene.field.lines, view.lines);
  EXPECT_EQ(j.scene.field.colour, view.colour);
  EXPECT_EQ(j.style.renderer, view.renderer);
  EXPECT_EQ(j.style.anaglyph, view.anaglyph);
  EXPECT_EQ(j.style.swapEyes, view.swapEyes);
  EXPECT_EQ(j.style.eyeDistance, view.eyeDistance);
}

TEST(ShellLine, AShellSplitsItBackIntoTheWords) {
  const std::vector<std::string> words = {"fieldlines", "--scene", "/tmp/it's a \"scene\"; $x.toml",
                                          "--pos=-0.5,1e-05,0", "plain_word.toml"};
  const std::string line = ShellLine(words);
  // The shell prints each word it was given on a line of its own.
  const std::string command = "for w in " + line + "; do printf '%s\\n' \"$w\"; done";
  // The command is quoted a second time because two shells read it: the one popen starts splits
  // off sh, -c and a single script word, then the inner sh splits the line under test.
  FILE* shell = popen(("sh -c " + ShellLine({command})).c_str(), "r");
  ASSERT_NE(shell, nullptr);
  std::string out;
  char buffer[256];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, shell)) > 0) out.append(buffer, n);
  pclose(shell);
  std::string expected;
  for (const std::string& w : words) expected += w + "\n";
  EXPECT_EQ(out, expected);
  // Plain words must stay bare, while the path with spaces must open with a single quote.
  EXPECT_EQ(line.find("fieldlines --scene '"), 0u) << line;
}

}  // namespace
