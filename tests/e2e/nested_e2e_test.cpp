// The viewers on displays whose pointer the viewer cannot put back, driven as their users
// drive them: an X server nested in another one and moved by the outer server's pointer
// (Xephyr in an Xvfb, xdotool on the outer server: absolute positions that the nested
// server's warp does not move), and a remote desktop (Xvnc, seen through a TigerVNC client
// full screen on an outer Xvfb, xdotool there). The viewer runs on the inner server, whose
// screen is compared with `fieldlines render`; its requests are counted there through the
// RECORD extension (x_record.h). Checked: three slow moves and a quick sweep turn the camera
// by their travel, within 2 %, and the viewer says once that the pointer cannot be held
// where it cannot; a held arrow key flies at the display's pace, one step per refresh.
//
// Each test starts servers of its own and the test's Qt connection goes to its inner server,
// so each runs in a process of its own (as ctest runs them).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/x_session.h"
#include "tests/e2e/pictures.h"
#include "tests/e2e/x_record.h"

namespace {

// A TCP port on the loopback interface that is free now: the one the system gives a socket
// bound to port 0. 0 when none can be had.
int FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  socklen_t len = sizeof a;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(fd);
  return port;
}

constexpr int kScreenW = 1920;
constexpr int kScreenH = 1080;
constexpr std::chrono::seconds kLimit{90};  // generous: a loaded machine of two cores
// A full-screen picture of discs: frames that a remote desktop takes its time to send.
constexpr const char* kProgram = "flyview-a";
constexpr int kPanelHeight = 49;  // its settings panel under the picture, at 96 dpi

std::string g_bin_dir = E2E_BIN_DIR;
std::string g_log_dir;
int g_argc = 1;
char** g_argv = nullptr;

// The test's Qt connection, to the display of the first call (one inner server a process);
// it ends before the servers do, which Qt would take for a fatal error.
std::unique_ptr<QGuiApplication> g_app;
std::string g_app_display;
bool QtOn(const std::string& display) {
  if (g_app) return g_app_display == display;
  setenv("DISPLAY", display.c_str(), 1);
  qputenv("QT_QPA_PLATFORM", "xcb");
  g_app = std::make_unique<QGuiApplication>(g_argc, g_argv);
  g_app_display = display;
  return true;
}

// Runs a command with DISPLAY set to the display.
std::string RunOn(const std::string& display, const std::string& command) {
  return Run("DISPLAY=" + display + " " + command);
}

void XdotoolOn(const std::string& display, const std::string& arguments) {
  RunOn(display, "xdotool " + arguments + " 2>/dev/null");
}

// The camera of the start turned about +z by k thousandths of a radian, as fieldlines
// options; Up stays the world's vertical.
std::string YawedCamera(int k) {
  const double angle = double(k) / 1000;
  char camera[128];
  std::snprintf(camera, sizeof camera, "--forward %.17g,%.17g,0 --up 0,0,1", std::cos(angle),
                std::sin(angle));
  return camera;
}

// An outer server, the inner one the viewer runs on (with openbox), and the viewer.
class NestedDisplay {
 public:
  ~NestedDisplay() {
    Stop(viewer_);
    g_app.reset();
    Stop(client_);
    inner_session_.reset();
    outer_session_.reset();
  }

  const std::string& Outer() const { return outer_; }
  const std::string& Inner() const { return inner_; }
  const WindowGeometry& Picture() const { return picture_; }
  // The viewer's log, one for each test.
  std::string ViewerLog() const {
    std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(test.begin(), test.end(), '/', '-');
    return g_log_dir + "/" + kProgram + "-" + test + ".log";
  }

  // Xephyr in a bare Xvfb of its size: its window at the outer screen's top left.
  bool StartXephyr() {
    if (!StartOuter(false)) return false;
    // Xephyr opens its window on the display DISPLAY names, the outer one.
    return StartInner({.Server = XServerKind::kXephyr}) && StartInnerDesktop();
  }

  // Xvnc, and a TigerVNC client full screen on an Xvfb with openbox. The server listens on
  // a port the system has just handed out rather than on 5900 + its display number, which
  // another program of a shared machine may hold.
  bool StartVnc() {
    if (!StartOuter(true)) return false;
    const int port = FreeLoopbackPort();
    if (port <= 0) return false;
    if (!StartInner({.Server = XServerKind::kXvnc,
                     .Options = {"-SecurityTypes", "None", "-localhost", "-AlwaysShared",
                                 "-rfbport", std::to_string(port)}}))
      return false;
    client_ = Spawn({"env", "DISPLAY=" + outer_, "xtigervncviewer", "-FullScreen", "-SecurityTypes",
                     "None", "-RemoteResize=0", "localhost::" + std::to_string(port)},
                    g_log_dir + "/vncviewer.log");
    // Full screen: the client's window covers the outer screen.
    const bool shown = WaitFor(
        [&] {
          std::optional<unsigned long> id = FindOn(outer_, client_);
          std::optional<WindowGeometry> g = id ? GeometryOn(outer_, *id) : std::nullopt;
          return g && g->X == 0 && g->Y == 0 && g->Width == kScreenW && g->Height == kScreenH;
        },
        kLimit);
    return shown && StartInnerDesktop();
  }

  // Starts the viewer on the inner server and waits for its picture as fieldlines renders it.
  bool StartViewer() {
    viewer_ = Spawn({g_bin_dir + "/" + kProgram}, ViewerLog());
    const bool found = WaitFor(
        [&] {
          std::optional<unsigned long> id = FindWindow(viewer_);
          std::optional<WindowGeometry> g = id ? GeometryOf(*id) : std::nullopt;
          if (!g || g->Width != kScreenW) return false;
          const int top = MenuBarHeight(*g);
          picture_ = {g->X, g->Y + top, g->Width, g->Height - top - kPanelHeight};
          window_ = *id;
          return top > 0 && picture_.Height > 0;
        },
        kLimit);
    if (!found) return false;
    XdotoolOn(inner_, "windowactivate --sync " + std::to_string(window_));
    return WaitForPicture(Rendered(""));
  }

  // The user's pointer comes to rest over the inner screen, (dx, dy) from its centre (by
  // default 312 px left of it, well inside): the inner server has it there.
  bool RestPointer(int dx = -312, int dy = 0) const {
    const Point rest{kScreenW / 2 + dx, kScreenH / 2 + dy};
    // A relative move last: the client passes on motion, not the outer server's own warps.
    XdotoolOn(outer_, "mousemove " + std::to_string(rest.X - 1) + " " + std::to_string(rest.Y) +
                          " mousemove_relative -- 1 0");
    return WaitFor([&] { return MouseLocation() == rest; }, kLimit);
  }

  std::vector<uint8_t> Rendered(const std::string& camera) const {
    return RenderedPicture(g_bin_dir, g_log_dir + "/render.raw", kProgram, picture_.Width,
                           picture_.Height, camera);
  }
  bool WaitForPicture(const std::vector<uint8_t>& raw) const {
    return WaitFor([&] { return Mismatches(Grab(picture_), raw) == 0; }, kLimit);
  }
  pid_t Viewer() const { return viewer_; }

 private:
  // An Xvfb of the screen's size, with openbox or bare; DISPLAY names it.
  bool StartOuter(bool with_window_manager) {
    outer_session_ = std::make_unique<XSession>(
        XScreen{.Width = kScreenW, .Height = kScreenH, .WindowManager = with_window_manager},
        g_log_dir);
    outer_ = outer_session_->Display();
    return outer_session_->Ready();
  }

  // The inner server of the screen's size, whose requests are watched through RECORD; openbox
  // comes later (StartInnerDesktop). DISPLAY names it.
  bool StartInner(XScreen screen) {
    screen.Width = kScreenW;
    screen.Height = kScreenH;
    screen.Extensions = {"RECORD"};
    screen.WindowManager = false;
    inner_session_ = std::make_unique<XSession>(screen, g_log_dir);
    inner_ = inner_session_->Display();
    return inner_session_->Ready();
  }

  // openbox on the inner server, which the viewer, the tools and the test's own grabs use.
  bool StartInnerDesktop() {
    if (!inner_session_->StartWindowManager()) return false;
    setenv("DISPLAY", inner_.c_str(), 1);
    return QtOn(inner_);
  }

  static std::optional<unsigned long> FindOn(const std::string& display, pid_t pid) {
    const std::string out = RunOn(
        display, "xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null");
    if (out.empty()) return std::nullopt;
    return std::strtoul(out.c_str(), nullptr, 10);
  }
  static std::optional<WindowGeometry> GeometryOn(const std::string& display, unsigned long id) {
    const std::string saved = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
    setenv("DISPLAY", display.c_str(), 1);
    std::optional<WindowGeometry> g = GeometryOf(id);
    setenv("DISPLAY", saved.c_str(), 1);
    return g;
  }

  std::unique_ptr<XSession> outer_session_, inner_session_;
  std::string outer_, inner_;
  pid_t client_ = 0;
  pid_t viewer_ = 0;
  unsigned long window_ = 0;
  WindowGeometry picture_;
};

// Lines of the file that contain the text.
int CountLines(const std::string& path, const std::string& text) {
  std::ifstream in(path);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) n += line.find(text) != std::string::npos;
  return n;
}

// Waits until the viewer has shown the frame of what it read: a few ticks with no frame.
bool WaitForStill(RequestLog& log) {
  return WaitFor([&] { return TicksSinceLastFrame(log.Read()) >= 5; }, kLimit);
}

// Waits for a frame after index `from` of the log, then for the viewer to be still.
bool WaitForTurn(RequestLog& log, size_t from) {
  const bool framed = WaitFor(
      [&] {
        const std::vector<Request>& r = log.Read();
        for (size_t i = from; i < r.size(); ++i)
          if (r[i].FromProgram && r[i].What == Asked::Picture) return true;
        return false;
      },
      kLimit);
  return framed && WaitForStill(log);
}

// Three slow moves of 30 px to the right, each read before the next, then a quick sweep of
// 150 px (ten moves of 15 px in one go); the pointer starts 312 px left of the centre, well
// inside the screen, where the user left it. Returns the turn nearest to the picture shown
// (in thousandths of a radian, of the 240 expected) and prints the table.
int TurnOfMoves(NestedDisplay& d) {
  RequestLog log(d.Viewer());
  EXPECT_TRUE(log.Ready()) << "the inner server records no requests of the viewer";
  if (!log.Ready()) return 0;
  EXPECT_TRUE(WaitForStill(log)) << "the viewer does not tick";
  for (int i = 0; i < 3; ++i) {
    const size_t from = log.Read().size();
    XdotoolOn(d.Outer(), "mousemove_relative -- 30 0");
    EXPECT_TRUE(WaitForTurn(log, from)) << "move " << i << " showed no frame";
  }
  std::string sweep;
  for (int i = 0; i < 10; ++i) sweep += " mousemove_relative -- 15 0 sleep 0.015";
  const size_t from = log.Read().size();
  XdotoolOn(d.Outer(), sweep);
  EXPECT_TRUE(WaitForTurn(log, from)) << "the sweep showed no frame";

  // Moving right turns Forward clockwise, seen from above: -240 thousandths for 240 px. The
  // viewer turns a little each tick, so its bits differ slightly from one turn by the sum.
  const QImage shown = Grab(d.Picture());
  int best = 0;
  int64_t best_mismatches = -1;
  std::string table;
  for (int k = -240 - 8; k <= -240 + 8; ++k) {
    const int64_t m = Mismatches(shown, d.Rendered(YawedCamera(k)));
    EXPECT_GE(m, 0) << "fieldlines render failed for k=" << k;
    table += ' ';  // appended piece by piece: g++ 12 warns wrongly on " " + string
    table += std::to_string(k);
    table += ':';
    table += std::to_string(m);
    if (best_mismatches < 0 || m < best_mismatches) best = k, best_mismatches = m;
  }
  std::printf("differing pixels by turn (k/1000 rad):%s\n", table.c_str());
  std::printf("240 px of travel turned %d/1000 rad\n", -best);
  return -best;
}

// Where the user's pointer rests when the viewer starts, about the centre: where a person
// leaves it (the middle), near it, and far to one side.
class XephyrRest : public testing::TestWithParam<Point> {};

TEST_P(XephyrRest, DrivenByTheOuterPointerTurnsByTheTravel) {
  const Point rest = GetParam();
  NestedDisplay d;
  ASSERT_TRUE(d.StartXephyr()) << "no Xephyr session; see " << g_log_dir;
  ASSERT_TRUE(d.RestPointer(rest.X, rest.Y))
      << "the outer pointer does not reach the nested server";
  ASSERT_TRUE(d.StartViewer()) << "the picture at rest is not fieldlines render's";
  const int turn = TurnOfMoves(d);
  EXPECT_NEAR(turn, 240, 4) << "240 px of travel turned " << turn << "/1000 rad";
  EXPECT_EQ(CountLines(d.ViewerLog(), "cannot be held"), 1)
      << "the viewer did not say once that the pointer cannot be held";
}

INSTANTIATE_TEST_SUITE_P(Nested, XephyrRest,
                         testing::Values(Point{0, 0}, Point{-312, 0}, Point{25, -40},
                                         Point{-150, 200}),
                         [](const testing::TestParamInfo<Point>& info) {
                           auto side = [](int v) {
                             return (v < 0 ? "m" : "p") + std::to_string(v < 0 ? -v : v);
                           };
                           return "at_" + side(info.param.X) + "_" + side(info.param.Y);
                         });

TEST(NestedEndToEnd, TigerVncClientTurnsByTheTravel) {
  NestedDisplay d;
  ASSERT_TRUE(d.StartVnc()) << "no VNC session; see " << g_log_dir;
  ASSERT_TRUE(d.RestPointer()) << "the client's pointer does not reach the remote desktop";
  ASSERT_TRUE(d.StartViewer()) << "the picture at rest is not fieldlines render's";
  const int turn = TurnOfMoves(d);
  EXPECT_NEAR(turn, 240, 4) << "240 px of travel turned " << turn << "/1000 rad";
}

// A held arrow key flies 0.01 m a tick; the display refreshes 60 times a second.
TEST(NestedEndToEnd, TigerVncClientFliesAtTheDisplaysPace) {
  NestedDisplay d;
  ASSERT_TRUE(d.StartVnc()) << "no VNC session; see " << g_log_dir;
  ASSERT_TRUE(d.RestPointer()) << "the client's pointer does not reach the remote desktop";
  ASSERT_TRUE(d.StartViewer()) << "the picture at rest is not fieldlines render's";
  RequestLog log(d.Viewer());
  ASSERT_TRUE(log.Ready());
  ASSERT_TRUE(WaitForStill(log)) << "the viewer does not tick";

  // The hold is the input itself: the key is down for one second of the outer server.
  const size_t from = log.Read().size();
  XdotoolOn(d.Outer(), "keydown Up");
  std::this_thread::sleep_for(std::chrono::seconds(1));
  XdotoolOn(d.Outer(), "keyup Up");
  ASSERT_TRUE(WaitForTurn(log, from)) << "the held key showed no frame";
  int64_t ticks = 0, frames = 0;
  for (size_t i = from; i < log.Read().size(); ++i) {
    const Request& r = log.Read()[i];
    ticks += r.FromProgram && r.What == Asked::PointerRead;
    frames += r.FromProgram && r.What == Asked::Picture;
  }
  std::printf("%lld ticks and %lld frames from the key press on\n", static_cast<long long>(ticks),
              static_cast<long long>(frames));

  const QImage shown = Grab(d.Picture());
  int best = 0;
  int64_t best_mismatches = -1;
  std::string table;
  for (int n = 30; n <= 90; ++n) {
    char camera[64];
    std::snprintf(camera, sizeof camera, "--pos %.17g,0,0", n * 0.01);
    const int64_t m = Mismatches(shown, d.Rendered(camera));
    ASSERT_GE(m, 0) << "fieldlines render failed for n=" << n;
    table += " " + std::to_string(n) + ":" + std::to_string(m);
    if (best_mismatches < 0 || m < best_mismatches) best = n, best_mismatches = m;
  }
  std::printf("differing pixels by distance (cm):%s\n", table.c_str());
  std::printf("a 1 s hold flew %d cm\n", best);
  EXPECT_GE(best, 48) << "a 1 s hold flew " << best << " cm";
  EXPECT_LE(best, 72) << "a 1 s hold flew " << best << " cm";
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  if (const char* bin = std::getenv("FIELDLINES_E2E_BIN_DIR")) g_bin_dir = bin;
  char dir_template[] = "/tmp/fieldlines-nested-e2e-XXXXXX";
  g_log_dir = mkdtemp(dir_template);
  std::printf("e2e logs in %s, programs from %s\n", g_log_dir.c_str(), g_bin_dir.c_str());
  g_argc = argc;
  g_argv = argv;
  return RUN_ALL_TESTS();
}
