// A viewer at rest on GNOME's and KDE's compositors, for real: once its picture is shown and
// nothing moves, the viewer and the compositor together take at most a small share of one
// core (measured from /proc over a few seconds: a share, not a time), and the viewer commits
// nothing and asks for no frame.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "testing/x_session.h"
#include "tests/wayland/compositors.h"
#include "tests/wayland/sway_session.h"

namespace {

const std::string g_bin_dir = WAYLAND_E2E_BIN_DIR;
const std::string kScenesDir = WAYLAND_E2E_SCENES_DIR;
constexpr int kW = 1280, kH = 720;
constexpr double kMostShare = 0.05;  // of one core, viewer and compositor together
constexpr auto kSpan = std::chrono::seconds(3);

struct Desktop {
  std::string Name;
  std::string Program;  // the window tried, with the preset scene for fieldview
  std::function<std::unique_ptr<WaylandSession>(const std::string& dir)> Make;
  // The program that moves the pointer in the session as a remote desktop does (empty: the
  // test has none for this compositor).
  std::function<std::vector<std::string>(WaylandSession&, const std::string& dir)> Pointer;
};

void PrintTo(const Desktop& d, std::ostream* out) { *out << d.Name << " " << d.Program; }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Requests of the viewer that make the compositor paint: buffers and frames.
int64_t PaintRequests(const std::string& log) {
  int64_t n = 0;
  for (const char* request : {".attach(", ".frame("})
    for (size_t at = log.find(request); at != std::string::npos; at = log.find(request, at + 1))
      ++n;
  return n;
}

// Where the viewer was last told the pointer is on its surface (an entry or a motion).
struct Spot {
  double X = 0, Y = 0;
};
std::optional<Spot> LastPointerSpot(const std::string& log) {
  static const std::regex spot(
      R"(wl_pointer@\d+\.(?:enter\(\d+, wl_surface@\d+, |motion\(\d+, )([-\d.]+), ([-\d.]+)\))");
  std::optional<Spot> last;
  for (auto it = std::sregex_iterator(log.begin(), log.end(), spot); it != std::sregex_iterator();
       ++it)
    last = Spot{std::stod((*it)[1]), std::stod((*it)[2])};
  return last;
}

// The region of the viewer's latest pointer lock (its picture), in surface coordinates.
std::optional<WindowGeometry> LockRegion(const std::string& log) {
  static const std::regex add(R"(wl_region@\d+\.add\((-?\d+), (-?\d+), (\d+), (\d+)\))");
  const size_t lock = log.rfind(".lock_pointer(");
  if (lock == std::string::npos) return std::nullopt;
  const std::string before = log.substr(0, lock);
  std::optional<WindowGeometry> last;
  for (auto it = std::sregex_iterator(before.begin(), before.end(), add);
       it != std::sregex_iterator(); ++it)
    last = WindowGeometry{std::stoi((*it)[1]), std::stoi((*it)[2]), std::stoi((*it)[3]),
                          std::stoi((*it)[4])};
  return last;
}

class AtRest : public testing::TestWithParam<Desktop> {};

TEST_P(AtRest, ViewerAndCompositorTakeASmallShareOfACoreAndNothingIsCommitted) {
  char dir_template[] = "/tmp/fieldlines-rest-XXXXXX";
  const std::string dir = mkdtemp(dir_template);
  std::printf("session and logs in %s\n", dir.c_str());
  std::unique_ptr<WaylandSession> session = GetParam().Make(dir);
  ASSERT_TRUE(session->Ready()) << session->Why();
  const std::string& program = GetParam().Program;
  session->Install(g_bin_dir + "/" + program);
  session->Install(g_bin_dir + "/remote_pointer");
  std::vector<std::string> argv = {dir + "/bin/" + program};
  // fieldview flying, as the viewers fly: the click below takes the pointer.
  if (program == "fieldview")
    argv.insert(argv.end(), {"--fly", session->Install(kScenesDir + "/dipole.toml")});
  const std::string log = dir + "/" + program + ".log";
  const pid_t viewer = session->Spawn(argv, {"WAYLAND_DEBUG=client"}, log);
  ASSERT_TRUE(WaitFor([&] { return PaintRequests(ReadFile(log)) > 0; }, std::chrono::seconds(60)))
      << "the viewer showed no picture; see " << dir;

  // Spans of kSpan until one is quiet: the start-up's work is over within the limit.
  auto rests = [&](const char* when) {
    double share = 1;
    int64_t requests = -1;
    const bool rested = WaitFor(
        [&] {
          const int64_t before = ProcessorTicks(viewer) + ProcessorTicks(session->Compositor());
          const int64_t asked = PaintRequests(ReadFile(log));
          const auto start = std::chrono::steady_clock::now();
          std::this_thread::sleep_for(kSpan);  // the span measured, not a wait for a condition
          const auto span = std::chrono::steady_clock::now() - start;
          share = CoreShare(ProcessorTicks(viewer) + ProcessorTicks(session->Compositor()) - before,
                            span);
          requests = PaintRequests(ReadFile(log)) - asked;
          std::printf("%s at rest %s: %.1f %% of a core, %lld buffers and frames asked\n",
                      GetParam().Name.c_str(), when, share * 100, (long long)requests);
          return share <= kMostShare && requests == 0;
        },
        std::chrono::seconds(45));
    EXPECT_TRUE(rested) << "at rest " << when << " the viewer and " << GetParam().Name << " take "
                        << share * 100 << " % of a core, and the viewer asked " << requests
                        << " buffers and frames in " << kSpan.count() << " s; see " << dir;
  };
  rests("after the start");

  // A click in the picture for the pointer lock, then turns that tilt the camera off the
  // vertical: frames while it turns, and rest again after.
  if (!GetParam().Pointer) {
    Stop(viewer);
    return;
  }
  SessionPointer pointer(*session, GetParam().Pointer(*session, dir));
  ASSERT_TRUE(pointer.Ready()) << "no remote-desktop pointer; see " << dir;
  // To the middle of the picture, the region the viewer asks the lock for: the pointer (a
  // remote desktop's, moved by relative motion alone from the output's top left) goes to
  // the output's middle, or, for a window that is not there, across the output from its top
  // left until it enters the window; then on from where the window says it came in.
  pointer.Move(kW / 2, kH / 2);
  ASSERT_TRUE(pointer.Sync());
  std::optional<Spot> at;
  WaitFor([&] { return (at = LastPointerSpot(ReadFile(log))).has_value(); },
          std::chrono::seconds(2));
  if (!at) pointer.Move(-kW, -kH);  // back to the top left, and across from there
  for (int step = 0; step < 40 && !at; ++step) {
    pointer.Move(kW / 40, kH / 40);
    ASSERT_TRUE(pointer.Sync());
    at = LastPointerSpot(ReadFile(log));
  }
  ASSERT_TRUE(at) << "the pointer never entered the window; see " << dir;
  const std::optional<WindowGeometry> region = LockRegion(ReadFile(log));
  ASSERT_TRUE(region) << "the viewer asked for no pointer lock; see " << dir;
  pointer.Move(region->X + region->Width / 2 - at->X, region->Y + region->Height / 2 - at->Y);
  ASSERT_TRUE(pointer.Sync());
  ASSERT_TRUE(WaitFor([&] {
    const std::optional<Spot> now = LastPointerSpot(ReadFile(log));
    return now && now->Y >= region->Y && now->Y < region->Y + region->Height;
  })) << "the pointer did not reach the picture; see "
      << dir;
  pointer.Press(1);
  pointer.Release(1);
  ASSERT_TRUE(pointer.Sync());
  ASSERT_TRUE(WaitFor([&] { return ReadFile(log).find(".locked()") != std::string::npos; }))
      << "no pointer lock after a click in the picture; see " << dir;
  for (const auto& [dx, dy] : {std::pair{6, 0}, {0, 4}, {7, 3}, {-4, -6}}) {
    const int64_t before = PaintRequests(ReadFile(log));
    pointer.Move(dx, dy);
    ASSERT_TRUE(pointer.Sync());
    EXPECT_TRUE(WaitFor([&] { return PaintRequests(ReadFile(log)) > before; }))
        << "the move " << dx << "," << dy << " showed no frame; see " << dir;
  }
  rests("after a tilted turn");
  Stop(viewer);
}

std::unique_ptr<WaylandSession> Mutter(const std::string& dir) {
  return std::make_unique<MutterSession>(dir, kW, kH);
}
std::vector<std::string> MutterPointer(WaylandSession& session, const std::string& dir) {
  return {dir + "/bin/remote_pointer", static_cast<MutterSession&>(session).Bus()};
}
std::unique_ptr<WaylandSession> Kwin(const std::string& dir) {
  return std::make_unique<KwinSession>(dir, kW, kH);
}

INSTANTIATE_TEST_SUITE_P(Desktops, AtRest,
                         testing::Values(Desktop{"mutter", "flyview-a", Mutter, MutterPointer},
                                         Desktop{"mutter", "stereoview", Mutter, MutterPointer},
                                         Desktop{"mutter", "fieldview", Mutter, MutterPointer},
                                         Desktop{"kwin", "flyview-a", Kwin, nullptr}),
                         [](const testing::TestParamInfo<Desktop>& info) {
                           std::string name = info.param.Name + "_" + info.param.Program;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
