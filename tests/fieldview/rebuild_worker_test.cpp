// Rebuilds off the window's thread: a newer rebuild cancels the older ones, and what is
// taken is the newest scene whole, the same points as a trace on the caller's thread.

#include "fieldview/rebuild_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <variant>

#include "testing/same_points.h"

namespace {

Scene Parsed(const char* text) {
  const SceneResult read = ParseSceneText(text, "test.toml");
  EXPECT_TRUE(std::holds_alternative<Scene>(read));
  return std::get<Scene>(read);
}

// Many charges and lines: seconds to trace, so that the newer rebuild comes while it runs.
Scene SlowScene() {
  std::string text =
      "[field]\nstep = 0.001\nlines = 3000\nbound = 3.0\n"
      "[[charge]]\nat = [0.0, 0.0, 0.0]\nq = 1.0\n";
  for (int k = 0; k < 400; ++k)
    text += "[[charge]]\nat = [2.0, " + std::to_string(0.01 * k) + ", 0.5]\nq = -0.001\n";
  return Parsed(text.c_str());
}

std::unique_ptr<TracedScene> WaitForScene(RebuildWorker& worker) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (std::chrono::steady_clock::now() < limit) {
    if (std::unique_ptr<TracedScene> built = worker.TakeFinished()) return built;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return nullptr;
}

TEST(RebuildWorker, TheNewestRebuildIsTakenWholeAndTheOlderCancelled) {
  const Scene quick = Parsed(
      "[field]\ncolour = \"strength\"\n[[charge]]\nat = [0.0, -0.1, 0.0]\nq = 1.0\n"
      "[[charge]]\nat = [0.0, 0.1, 0.0]\nq = -1.0\n");
  RebuildWorker worker;
  const uint64_t slow = worker.Start(SlowScene(), "slow.toml");
  EXPECT_TRUE(worker.Busy());
  const uint64_t newest = worker.Start(quick, "quick.toml");
  EXPECT_GT(newest, slow);
  std::unique_ptr<TracedScene> built = WaitForScene(worker);
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->generation, newest);
  EXPECT_EQ(built->source, "quick.toml");
  EXPECT_FALSE(worker.Busy());
  EXPECT_EQ(worker.TakeFinished(), nullptr) << "a scene was taken twice, or the cancelled one";

  // The same points as one thread here traces, in both colourings.
  Trace charges;
  Scene by_charges = quick;
  by_charges.field.colour = LineColouring::Charges;
  ASSERT_TRUE(TraceScene(by_charges, 1, charges));
  EXPECT_TRUE(SamePoints(built->trace.points, charges.points));
  Trace strength;
  ASSERT_TRUE(TraceScene(quick, 1, strength));
  EXPECT_TRUE(SamePoints(built->strengthPoints, strength.points));

  // The older rebuild ends without ever being delivered.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (worker.Jobs() > 0 && std::chrono::steady_clock::now() < limit) {
    EXPECT_EQ(worker.TakeFinished(), nullptr) << "the cancelled rebuild was delivered";
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(worker.Jobs(), 0u) << "the cancelled rebuild's thread did not end";
}

}  // namespace
