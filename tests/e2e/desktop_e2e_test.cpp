// The viewers on a desktop of two monitors side by side (one Xvfb screen of 3840x1080 that
// RandR splits into two 1920x1080 monitors, with openbox), driven by xdotool and watched
// from outside: the X server's record of what each client asked of it (x_record.h) counts
// the viewer's ticks (one pointer read each while it holds the pointer) and its frames, and
// the screen's pixels are compared with `fieldlines render`. Checked: a tick that would show
// the frame on the screen again shows nothing, and the next change shows at once; the
// pointer's travel turns the camera by exactly its sum; the pointer is left alone while
// another window is active or the viewer is minimised, and taken back without a turn; the
// pointer is held at the centre of the monitor that shows the window.
#include <gtest/gtest.h>
#include <QGuiApplication>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/pictures.h"
#include "tests/e2e/x_record.h"
#include "tests/e2e/x_session.h"
#include "viewer/program_variant.h"

namespace {

constexpr int kMonitorW = 1920;
constexpr int kMonitorH = 1080;
constexpr Point kLeftCentre{kMonitorW / 2, kMonitorH / 2};
constexpr Point kRightCentre{kMonitorW + kMonitorW / 2, kMonitorH / 2};
// Pixels at 96 dpi of the stored window design.
constexpr int kPanelHeight = 49;     // picCustomBar of the panel windows
constexpr int kStereoClientW = 630;  // stereoview's window, not maximised
constexpr int kStereoClientH = 352;
constexpr int kStereoPanelHeight = 102;
// Ticks, counted by the viewer's pointer reads, that stand for "a while" at any tick rate.
constexpr int64_t kQuietTicks = 30;
constexpr std::chrono::seconds kLimit{60};

std::string g_bin_dir = E2E_BIN_DIR;
std::string g_log_dir;
XSession* g_session = nullptr;

void Xdotool(const std::string& arguments) { Run("xdotool " + arguments + " 2>/dev/null"); }
void MoveMouse(Point p) { Xdotool("mousemove " + std::to_string(p.X) + " " + std::to_string(p.Y)); }

// How often the process's main thread has gone to sleep and woken up again: its event loop
// waits between ticks, so this grows with the ticks even while they ask the server nothing.
int64_t MainThreadWakeups(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::atoll(line.c_str() + 24);
  return -1;
}

// The program's requests of one kind from index `from` of the log on.
int64_t CountFrom(const std::vector<Request>& log, size_t from, Asked what) {
  int64_t n = 0;
  for (size_t i = from; i < log.size(); ++i) n += log[i].FromProgram && log[i].What == what;
  return n;
}

// The program's pointer reads after its latest frame: ticks that showed nothing.
int64_t TicksSinceLastFrame(const std::vector<Request>& log) {
  int64_t ticks = 0;
  for (size_t i = log.size(); i-- > 0;) {
    if (!log[i].FromProgram) continue;
    if (log[i].What == Asked::Picture) break;
    ticks += log[i].What == Asked::PointerRead;
  }
  return ticks;
}

// One run of a program on the desktop and where its picture is.
class DesktopRun {
 public:
  explicit DesktopRun(const ProgramVariant& program) : program_(program) {
    const std::string name(program.Name);
    pid_ = Spawn({g_bin_dir + "/" + name}, g_log_dir + "/" + name + ".log");
  }
  ~DesktopRun() { Stop(pid_); }
  pid_t Pid() const { return pid_; }
  std::string Name() const { return std::string(program_.Name); }
  std::string WindowId() const { return std::to_string(window_id_); }
  const WindowGeometry& Picture() const { return picture_; }
  QImage Shown() const { return Grab(picture_); }

  // Waits for the window at its final place and size (maximised on a monitor, stereoview
  // at its stored size) with its menu bar drawn, and finds the picture in it.
  bool FindPicture() {
    return WaitFor(
        [&] {
          std::optional<unsigned long> id = FindWindow(pid_);
          std::optional<WindowGeometry> g = id ? GeometryOf(*id) : std::nullopt;
          if (!g) return false;
          window_id_ = *id;
          if (program_.Window == WindowKind::Stereo) {
            picture_ = {g->X, g->Y, g->Width, kStereoClientH - kStereoPanelHeight};
            return g->Width == kStereoClientW;
          }
          if (g->Width != kMonitorW || g->X % kMonitorW != 0) return false;
          const int top = MenuBarHeight(*g);
          const int bottom = g->Height - (program_.Window == WindowKind::Panel ? kPanelHeight : 0);
          picture_ = {g->X, g->Y + top, g->Width, bottom - top};
          return top > 0 && picture_.Height > 0;
        },
        kLimit);
  }

  // The program's picture at the size shown, from the start camera or the one given.
  std::vector<uint8_t> Rendered(const std::string& camera = "", const std::string& tag = "") {
    return RenderedPicture(g_bin_dir, g_log_dir + "/" + Name() + tag + ".raw", Name(),
                           picture_.Width, picture_.Height, camera);
  }
  bool WaitForPicture(const std::vector<uint8_t>& raw) {
    return WaitFor([&] { return Mismatches(Shown(), raw) == 0; }, kLimit);
  }

 private:
  const ProgramVariant& program_;
  pid_t pid_ = 0;
  unsigned long window_id_ = 0;
  WindowGeometry picture_;
};

// Waits for `ticks` more pointer reads of the program.
bool WaitForTicks(RequestLog& log, int64_t ticks) {
  const int64_t until = log.Count(Asked::PointerRead) + ticks;
  return WaitFor([&] { return log.Count(Asked::PointerRead) >= until; }, kLimit);
}

// Waits until the program has let go of the pointer: it reads it no more while its main
// thread goes on waking up for its ticks.
bool WaitForLetGo(RequestLog& log, pid_t pid) {
  int64_t reads = -1, wakeups = 0;
  return WaitFor(
      [&] {
        const int64_t now = MainThreadWakeups(pid);
        if (log.Count(Asked::PointerRead) != reads) {
          reads = log.Count(Asked::PointerRead);
          wakeups = now;
        }
        return now - wakeups >= kQuietTicks;
      },
      kLimit);
}

class DesktopEndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(g_session, nullptr);
    ASSERT_TRUE(g_session->Ready()) << "no X session; see " << g_log_dir;
    MoveMouse({100, 100});  // new windows open on the left monitor
  }
};

class FrameSkip : public DesktopEndToEnd,
                  public testing::WithParamInterface<const ProgramVariant*> {};

TEST_P(FrameSkip, ShowsNothingWhileNothingChangesAndTheNextChangeAtOnce) {
  DesktopRun run(*GetParam());
  ASSERT_TRUE(run.FindPicture()) << run.Name() << ": no window appeared";
  Xdotool("windowactivate --sync " + run.WindowId());
  const std::vector<uint8_t> start = run.Rendered();
  ASSERT_TRUE(run.WaitForPicture(start)) << "the picture at rest is not fieldlines render's";

  // At rest the ticks go on, and show nothing.
  RequestLog log(run.Pid());
  ASSERT_TRUE(log.Ready()) << "the X server records no requests of the program";
  ASSERT_TRUE(WaitForTicks(log, kQuietTicks)) << "the viewer does not tick";
  EXPECT_EQ(log.Count(Asked::Picture), 0)
      << "frames shown while nothing changed, in " << log.Count(Asked::PointerRead) << " ticks";
  EXPECT_EQ(Mismatches(run.Shown(), start), 0);

  // A mouse move: the tick that reads the travel draws the turned picture, shown by the
  // next tick's read at the latest (a frame may wait for it, see shm_presenter.h).
  const size_t moved = log.Read().size();
  Xdotool("mousemove_relative -- 7 0");
  ASSERT_TRUE(WaitFor([&] { return CountFrom(log.Read(), moved, Asked::Picture) > 0; }, kLimit))
      << "the mouse move showed no frame";
  const std::vector<Request>& r = log.Read();
  size_t input = moved;
  while (input < r.size() && (r[input].FromProgram || r[input].What == Asked::PointerRead ||
                              r[input].What == Asked::Picture))
    ++input;  // to the move itself
  int64_t ticks_before_frame = 0;
  for (size_t i = input; i < r.size() && !(r[i].FromProgram && r[i].What == Asked::Picture); ++i)
    ticks_before_frame += r[i].FromProgram && r[i].What == Asked::PointerRead;
  EXPECT_GE(ticks_before_frame, 1);
  EXPECT_LE(ticks_before_frame, 2) << "the turned picture waited for later ticks";
  EXPECT_GT(Mismatches(run.Shown(), start), 0) << "the picture did not turn";

  // Still again: nothing more is shown.
  ASSERT_TRUE(WaitFor([&] { return TicksSinceLastFrame(log.Read()) >= kQuietTicks; }, kLimit))
      << "frames go on after the turn";
  const QImage turned = run.Shown();
  const int64_t frames = log.Count(Asked::Picture);
  ASSERT_TRUE(WaitForTicks(log, kQuietTicks));
  EXPECT_EQ(log.Count(Asked::Picture), frames);
  EXPECT_EQ(run.Shown(), turned);

  // A held key flies: frames come while it is held, and stop once it is let go.
  const std::string key = GetParam()->Window == WindowKind::Stereo ? "Down" : "Up";
  Xdotool("keydown " + key);
  EXPECT_TRUE(WaitFor([&] { return run.Shown() != turned; }, kLimit)) << key << " did not fly";
  EXPECT_GT(log.Count(Asked::Picture), frames);
  Xdotool("keyup " + key);
  EXPECT_TRUE(WaitFor([&] { return TicksSinceLastFrame(log.Read()) >= kQuietTicks; }, kLimit))
      << "frames go on after the key was let go";
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, FrameSkip, testing::ValuesIn(kAllPrograms),
                         [](const testing::TestParamInfo<const ProgramVariant*>& info) {
                           std::string name(info.param->Name);
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

// The camera of the start turned about +z by k thousandths of a radian, as fieldlines
// options; Up stays the world's vertical.
std::string YawedCamera(int k) {
  const double angle = double(k) / 1000;
  char camera[128];
  std::snprintf(camera, sizeof camera, "--forward %.17g,%.17g,0 --up 0,0,1", std::cos(angle),
                std::sin(angle));
  return camera;
}

class Travel : public DesktopEndToEnd, public testing::WithParamInterface<const ProgramVariant*> {};

TEST_P(Travel, TurnsTheCameraByTheSumOfTheMoves) {
  DesktopRun run(*GetParam());
  ASSERT_TRUE(run.FindPicture()) << run.Name() << ": no window appeared";
  Xdotool("windowactivate --sync " + run.WindowId());
  ASSERT_TRUE(run.WaitForPicture(run.Rendered()));
  RequestLog log(run.Pid());
  ASSERT_TRUE(log.Ready());

  // Small moves one by one, as a hand makes them, then a few large ones; moving right by a
  // pixel turns Forward clockwise, seen from above, by a thousandth of a radian.
  int travel = 0;
  for (int i = 0; i < 100; ++i, travel += 3) Xdotool("mousemove_relative -- 3 0");
  for (int dx : {150, -80, 100}) {
    Xdotool("mousemove_relative -- " + std::to_string(dx) + " 0");
    travel += dx;
  }
  const int expected = -travel;
  // Every move read: the pointer is back at the centre and the frame of the last read shown.
  ASSERT_TRUE(WaitFor([] { return MouseLocation() == kLeftCentre; }, kLimit));
  ASSERT_TRUE(WaitForTicks(log, 3));
  ASSERT_TRUE(WaitFor([&] { return TicksSinceLastFrame(log.Read()) >= 3; }, kLimit));
  const QImage shown = run.Shown();

  // The viewer turns a little each tick, so its bits differ slightly from one turn by the
  // sum; the turn whose picture is nearest must still be the sum itself.
  int best = 0;
  int64_t best_mismatches = -1;
  std::string table;
  for (int k = expected - 5; k <= expected + 5; ++k) {
    const int64_t m = Mismatches(shown, run.Rendered(YawedCamera(k), "-yaw"));
    ASSERT_GE(m, 0) << "fieldlines render failed for k=" << k;
    table += " " + std::to_string(k) + ":" + std::to_string(m);
    if (best_mismatches < 0 || m < best_mismatches) best = k, best_mismatches = m;
  }
  std::printf("%s: differing pixels by turn (k/1000 rad):%s\n", run.Name().c_str(), table.c_str());
  EXPECT_EQ(best, expected) << "differing pixels by turn:" << table;
}

INSTANTIATE_TEST_SUITE_P(PanelAndPlain, Travel, testing::Values(&kFlyviewA, &kFlyviewD),
                         [](const testing::TestParamInfo<const ProgramVariant*>& info) {
                           return info.index == 0 ? std::string("flyview_a") : "flyview_d";
                         });

// A point of the screen inside the window.
Point Inside(unsigned long window) {
  std::optional<WindowGeometry> g = GeometryOf(window);
  return g ? Point{g->X + g->Width / 2, g->Y + g->Height / 2} : Point{};
}

// Waits while the program's ticks run on, then checks that it left the pointer where the
// user put it, asked nothing of the pointer, and showed nothing.
void ExpectLeftAlone(RequestLog& log, DesktopRun& run, Point put, const std::string& while_) {
  const int64_t reads = log.Count(Asked::PointerRead);
  const int64_t warps = log.Count(Asked::PointerWarp);
  const int64_t frames = log.Count(Asked::Picture);
  const int64_t from = MainThreadWakeups(run.Pid());
  ASSERT_TRUE(WaitFor([&] { return MainThreadWakeups(run.Pid()) - from >= kQuietTicks; }, kLimit))
      << "the viewer's event loop stands still " << while_;
  EXPECT_EQ(MouseLocation(), put) << "the pointer was moved " << while_;
  EXPECT_EQ(log.Count(Asked::PointerRead), reads) << "the pointer was read " << while_;
  EXPECT_EQ(log.Count(Asked::PointerWarp), warps) << "the pointer was warped " << while_;
  EXPECT_EQ(log.Count(Asked::Picture), frames) << "frames shown " << while_;
}

// Back to the viewer: its next tick puts the pointer at the centre outright, and the
// travel from where the user left it turns nothing.
void ExpectTakenBack(RequestLog& log, DesktopRun& run, const std::vector<uint8_t>& start) {
  Xdotool("windowactivate --sync " + run.WindowId());
  EXPECT_TRUE(WaitFor([] { return MouseLocation() == kLeftCentre; }, kLimit))
      << "the pointer was not taken back to the centre";
  ASSERT_TRUE(run.FindPicture()) << "the window is not back at its place";
  EXPECT_TRUE(run.WaitForPicture(start)) << "taking the pointer back turned the camera";
}

TEST_F(DesktopEndToEnd, LeavesThePointerAloneWhileAnotherWindowIsActiveOrItIsMinimised) {
  DesktopRun run(kFlyviewA);
  ASSERT_TRUE(run.FindPicture()) << "no window appeared";
  Xdotool("windowactivate --sync " + run.WindowId());
  const std::vector<uint8_t> start = run.Rendered();
  ASSERT_TRUE(run.WaitForPicture(start));
  RequestLog log(run.Pid());
  ASSERT_TRUE(log.Ready());
  ASSERT_TRUE(WaitForTicks(log, 3)) << "the viewer does not hold the pointer";

  // Another program's window, on the other monitor, made active: the viewer lets go.
  pid_t xterm = Spawn({"xterm", "-geometry", "60x15+2200+300"}, g_log_dir + "/xterm.log");
  ASSERT_TRUE(WaitFor([&] { return FindWindow(xterm).has_value(); }, kLimit)) << "no xterm";
  const unsigned long other = *FindWindow(xterm);
  Xdotool("windowactivate --sync " + std::to_string(other));
  ASSERT_TRUE(WaitForLetGo(log, run.Pid())) << "the viewer holds the pointer under the xterm";
  const Point over = Inside(other);
  MoveMouse(over);
  ExpectLeftAlone(log, run, over, "while the xterm is active");
  EXPECT_EQ(Mismatches(run.Shown(), start), 0) << "the camera turned while the xterm is active";
  ExpectTakenBack(log, run, start);
  Stop(xterm);

  // Minimised, the viewer lets go of the pointer too.
  Xdotool("windowminimize --sync " + run.WindowId());
  ASSERT_TRUE(WaitForLetGo(log, run.Pid())) << "the minimised viewer holds the pointer";
  const Point away{kMonitorW / 4, kMonitorH / 4};
  MoveMouse(away);
  ExpectLeftAlone(log, run, away, "while the viewer is minimised");
  ExpectTakenBack(log, run, start);
}

TEST_F(DesktopEndToEnd, HoldsThePointerAtTheCentreOfTheMonitorThatShowsTheWindow) {
  DesktopRun run(kFlyviewA);
  ASSERT_TRUE(run.FindPicture()) << "no window appeared";
  Xdotool("windowactivate --sync " + run.WindowId());
  const std::vector<uint8_t> start = run.Rendered();
  ASSERT_TRUE(run.WaitForPicture(start));
  ASSERT_EQ(run.Picture().X, 0) << "the window opened on the right-hand monitor";
  EXPECT_TRUE(WaitFor([] { return MouseLocation() == kLeftCentre; }, kLimit));

  // To the right-hand monitor: held at its centre from the next tick on, with no turn.
  Xdotool("windowmove --sync " + run.WindowId() + " " + std::to_string(kMonitorW) + " 0");
  ASSERT_TRUE(run.FindPicture());
  ASSERT_EQ(run.Picture().X, kMonitorW) << "the window did not move to the right-hand monitor";
  EXPECT_TRUE(WaitFor([] { return MouseLocation() == kRightCentre; }, kLimit))
      << "the pointer is held at " << MouseLocation().X << "," << MouseLocation().Y;
  RequestLog log(run.Pid());
  ASSERT_TRUE(log.Ready());
  ASSERT_TRUE(WaitForTicks(log, kQuietTicks));
  EXPECT_EQ(MouseLocation(), kRightCentre);
  EXPECT_EQ(Mismatches(run.Shown(), start), 0) << "the move to the other monitor turned the camera";

  // Travel there turns the camera as on the first monitor, and the pointer comes back.
  Xdotool("mousemove_relative -- 5 0");
  EXPECT_TRUE(run.WaitForPicture(run.Rendered(YawedCamera(-5), "-yaw")))
      << "a move of 5 pixels on the right-hand monitor did not turn by 5/1000 radian";
  EXPECT_TRUE(WaitFor([] { return MouseLocation() == kRightCentre; }, kLimit));
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  if (const char* bin = std::getenv("FIELDLINES_E2E_BIN_DIR")) g_bin_dir = bin;
  char dir_template[] = "/tmp/fieldlines-desktop-e2e-XXXXXX";
  g_log_dir = mkdtemp(dir_template);
  std::printf("e2e logs in %s, programs from %s\n", g_log_dir.c_str(), g_bin_dir.c_str());
  XSession session(2 * kMonitorW, kMonitorH, g_log_dir);
  // Two monitors of 96 dpi side by side: the left one takes the screen's output.
  bool split = false;
  if (session.Ready()) {
    Run("xrandr --setmonitor left 1920/508x1080/286+0+0 screen 2>&1;"
        "xrandr --setmonitor right 1920/508x1080/286+1920+0 none 2>&1");
    split = Run("xrandr --listmonitors").find("Monitors: 2") != std::string::npos;
  }
  g_session = split ? &session : nullptr;
  qputenv("QT_QPA_PLATFORM", "xcb");
  std::unique_ptr<QGuiApplication> app;
  if (split) app = std::make_unique<QGuiApplication>(argc, argv);
  int result = RUN_ALL_TESTS();
  app.reset();
  g_session = nullptr;
  return result;
}
