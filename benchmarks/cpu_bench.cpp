// The processor time each real viewer program takes on the display, with the X server's:
//
//   cpu/<program>/rest    build/bin/<program> (found beside fieldbench) started on the display
//                         (./bench.sh's 1920x1200 Xvfb, which has no window manager to
//                         maximise it): its window, once drawn, is moved to the top left
//                         corner and sized for a 1920x1080 picture below its menu bar and
//                         above its settings panel (stereoview's window keeps its own size,
//                         630x352), and given the input focus; after a second to settle,
//                         the flight on and nothing moving, a fixed interval is measured
//   cpu/<program>/flying  the same with the Up key held down over the interval: the camera
//                         moves and the picture changes on every tick
//
// Counters, in % of one core over the interval: viewer (user and system time of the viewer's
// process), xserver (of the X server's process: FIELDBENCH_XSERVER_PID, which ./bench.sh sets
// for the Xvfb it starts, or the process named in the display's lock file /tmp/.X<n>-lock)
// and total, their sum; width and height, the picture's size as found on the screen
// (stereoview: its window's, whose panel has no plain grey to find the picture by).
// One iteration per repetition; its time is the interval measured.

#include <benchmark/benchmark.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "program_table/program_table.h"
#include "testing/x_session.h"

namespace {

constexpr int kPictureWidth = 1920;
constexpr int kPictureHeight = 1080;
constexpr auto kSettle = std::chrono::seconds(1);
constexpr auto kInterval = std::chrono::milliseconds(2500);
constexpr auto kWindowLimit = std::chrono::seconds(30);

// User plus system time of a process in clock ticks, or nothing when it cannot be read.
std::optional<int64_t> ProcessorTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  // The command name in parentheses may hold spaces; the fields after it start at state.
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(close + 1));
  std::string field;
  for (int i = 3; i < 14; ++i) fields >> field;  // state (3) to cmajflt (13)
  int64_t utime = 0, stime = 0;
  if (!(fields >> utime >> stime)) return std::nullopt;
  return utime + stime;
}

// The X server of DISPLAY: FIELDBENCH_XSERVER_PID, else the pid in the display's lock file.
pid_t XServerPid() {
  if (const char* set = std::getenv("FIELDBENCH_XSERVER_PID"); set != nullptr && *set != '\0')
    return pid_t(std::atol(set));
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || display[0] != ':') return 0;  // a local display only
  const int number = std::atoi(display + 1);
  std::ifstream lock("/tmp/.X" + std::to_string(number) + "-lock");
  long pid = 0;
  return lock >> pid ? pid_t(pid) : 0;
}

// The directory of this executable, where the build puts the viewer programs too.
std::string BinDir() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  const std::string exe(path, size_t(n));
  return exe.substr(0, exe.rfind('/'));
}

// Reports an error of this run; the benchmark library may keep the message's pointer only.
void Skip(benchmark::State& st, std::string message) {
  static std::deque<std::string> messages;
  st.SkipWithError(messages.emplace_back(std::move(message)).c_str());
}

// Whether the child is still running; one that has ended is reaped.
bool Running(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == 0; }

// The picture of a window on the screen: the rows of plain light grey at the top and at the
// bottom of the window's right edge are its menu bar and its settings panel. Nothing while
// neither is drawn yet.
std::optional<WindowGeometry> PictureIn(const WindowGeometry& g) {
  std::istringstream out(Run("import -window root -crop 1x" + std::to_string(g.Height) + "+" +
                             std::to_string(g.X + g.Width - 1) + "+" + std::to_string(g.Y) +
                             " -depth 8 txt:- 2>/dev/null"));
  std::vector<bool> grey;
  std::string line;
  while (std::getline(out, line)) {
    int x, y, r, gr, b;  // a line "x,y: (red,green,blue) ..."
    if (std::sscanf(line.c_str(), "%d,%d: (%d,%d,%d", &x, &y, &r, &gr, &b) != 5) continue;
    grey.push_back(r == gr && gr == b && r >= 0x80);
  }
  const int h = g.Height;
  if (int(grey.size()) != h) return std::nullopt;
  int top = 0, bottom = 0;
  while (top < h && grey[size_t(top)]) ++top;
  while (bottom < h - top && grey[size_t(h - 1 - bottom)]) ++bottom;
  if (top + bottom == 0 || top + bottom == h) return std::nullopt;
  return WindowGeometry{g.X, g.Y + top, g.Width, h - top - bottom};
}

// Shows the program's window as a person would start using it: focused and, unless keep_size,
// drawn and at the top left of the screen sized for a kPictureWidth x kPictureHeight picture.
// Returns an error for the benchmark to report, or "" with the place on the screen of the
// picture (with keep_size, of the window).
std::string ShowWindow(pid_t pid, bool keep_size, WindowGeometry& picture) {
  std::optional<unsigned long> window;
  if (!WaitFor([&] { return (window = FindWindow(pid)).has_value() || !Running(pid); },
               kWindowLimit) ||
      !window)
    return "the viewer showed no window";
  const std::string id = std::to_string(*window);
  std::optional<WindowGeometry> shown = GeometryOf(*window), drawn = shown;
  auto look = [&] { return (shown = GeometryOf(*window)) && (drawn = PictureIn(*shown)); };
  if (!keep_size) {
    if (!WaitFor(look, kWindowLimit)) return "the window was not drawn";
    const int height = shown->Height - drawn->Height + kPictureHeight;
    Run("xdotool windowsize " + id + " " + std::to_string(kPictureWidth) + " " +
        std::to_string(height) + " windowmove " + id + " 0 0 2>/dev/null");
    if (!WaitFor([&] {
          return look() && shown->X == 0 && shown->Y == 0 && drawn->Width == kPictureWidth &&
                 drawn->Height == kPictureHeight;
        }))
      return "the window's picture did not take its size";
  }
  Run("xdotool windowfocus " + id + " 2>/dev/null");
  if (!WaitFor([&] { return Run("xdotool getwindowfocus 2>/dev/null") == id + "\n"; }))
    return "the window did not get the input focus";
  if (!drawn) return "the window went away";
  picture = *drawn;
  return "";
}

void BM_Cpu(benchmark::State& st, const ProgramVariant* variant, bool flying) {
  const pid_t xserver = XServerPid();
  if (std::getenv("DISPLAY") == nullptr || xserver <= 0 || !ProcessorTicks(xserver)) {
    st.SkipWithError("no local X server to measure: ./bench.sh starts Xvfb");
    return;
  }
  const std::string name(variant->Name);
  const pid_t viewer = Spawn({BinDir() + "/" + name}, "/dev/null");
  WindowGeometry picture;
  const std::string error = ShowWindow(viewer, variant->Window == WindowKind::Stereo, picture);
  if (!error.empty()) {
    if (Running(viewer)) Stop(viewer);
    Skip(st, name + ": " + error);
    return;
  }
  std::this_thread::sleep_for(kSettle);
  const double clock_ticks = double(sysconf(_SC_CLK_TCK));
  double viewer_share = 0, xserver_share = 0;
  bool ran = true;
  for (auto _ : st) {
    if (flying) Run("xdotool keydown Up 2>/dev/null");
    const auto start = std::chrono::steady_clock::now();
    const std::optional<int64_t> viewer0 = ProcessorTicks(viewer);
    const std::optional<int64_t> xserver0 = ProcessorTicks(xserver);
    std::this_thread::sleep_for(kInterval);
    const std::optional<int64_t> viewer1 = ProcessorTicks(viewer);
    const std::optional<int64_t> xserver1 = ProcessorTicks(xserver);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (flying) Run("xdotool keyup Up 2>/dev/null");
    st.SetIterationTime(seconds);
    ran = viewer0 && viewer1 && xserver0 && xserver1 && Running(viewer);
    if (!ran) break;
    viewer_share = 100 * double(*viewer1 - *viewer0) / clock_ticks / seconds;
    xserver_share = 100 * double(*xserver1 - *xserver0) / clock_ticks / seconds;
  }
  if (Running(viewer)) Stop(viewer);
  if (!ran) {
    Skip(st, name + ": the viewer or the X server ended during the interval");
    return;
  }
  st.counters["viewer"] = viewer_share;
  st.counters["xserver"] = xserver_share;
  st.counters["total"] = viewer_share + xserver_share;
  st.counters["width"] = picture.Width;
  st.counters["height"] = picture.Height;
}

const bool kRegistered = [] {
  for (const ProgramVariant* variant : kAllPrograms)
    for (const bool flying : {false, true}) {
      const std::string name = "cpu/" + std::string(variant->Name) + (flying ? "/flying" : "/rest");
      benchmark::RegisterBenchmark(name.c_str(), BM_Cpu, variant, flying)
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
  return true;
}();

}  // namespace
