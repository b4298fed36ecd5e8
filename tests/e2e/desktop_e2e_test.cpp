// The viewers on a desktop of two monitors side by side (one Xvfb screen of 3840x1080 that
// RandR splits into two 1920x1080 monitors, with openbox), driven by xdotool and watched
// from outside: the X server's record of what each client asked of it (x_record.h) counts
// the viewer's ticks (one pointer read each while it holds the pointer) and its frames, and
// the screen's pixels are compared with `fieldlines render`. Checked: a tick that would show
// the frame on the screen again shows nothing, and the next change shows at once; the
// pointer's travel turns the camera by exactly its sum; the pointer is left alone while
// another window is active or the viewer is minimised, and taken back without a turn; the
// pointer is held at the centre of the monitor that shows the window. The pace, watched
// with the Present extension's blank counter as well (present_watch.h): each tick follows a
// completion at a blank (the notification of that blank), so there are no more ticks than
// blanks at rest and no more than frames in flight, and every frame is presented at a blank
// of its own; with FIELDLINES_TICK=1ms the ticks outrun the blanks and the frames are put
// straight in.
#include <X11/extensions/presenttokens.h>
#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "program_table/program_table.h"
#include "testing/program_name.h"
#include "testing/x_session.h"
#include "tests/e2e/pictures.h"
#include "tests/e2e/present_watch.h"
#include "tests/e2e/x_record.h"

// A program parameter of the tests by its name (found by argument-dependent lookup, so in
// the namespace of ProgramVariant).
void PrintTo(const ProgramVariant* program, std::ostream* out) { *out << program->Name; }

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
// Ticks of a few seconds at rest.
constexpr int64_t kRestTicks = 180;
constexpr std::chrono::seconds kLimit{60};

std::string g_bin_dir = E2E_BIN_DIR;
std::string g_log_dir;
XSession* g_session = nullptr;
std::string g_monitors;  // what xrandr says of the monitors it made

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

// One run of a program on the desktop and where its picture is.
class DesktopRun {
 public:
  // environment: NAME=value settings for the program alone.
  explicit DesktopRun(const ProgramVariant& program,
                      const std::vector<std::string>& environment = {})
      : program_(program) {
    const std::string name(program.Name);
    std::vector<std::string> argv{"env"};
    argv.insert(argv.end(), environment.begin(), environment.end());
    argv.push_back(g_bin_dir + "/" + name);
    pid_ = Spawn(argv, g_log_dir + "/" + name + ".log");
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

// A held key that flies the camera of the program, changing its picture every tick.
std::string FlyKey(const ProgramVariant& program) {
  return program.Window == WindowKind::Stereo ? "Down" : "Up";
}

class DesktopEndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(g_session, nullptr);
    ASSERT_TRUE(g_session->Ready()) << "no X session; see " << g_log_dir;
    ASSERT_EQ(QGuiApplication::screens().size(), 2)
        << "xrandr --setmonitor did not split the screen into two monitors:\n"
        << g_monitors;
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

  // A mouse move: the tick that reads the travel draws the turned picture and presents it;
  // without Present it is put by the next tick's read at the latest (a frame may wait for
  // it, see shm_presenter.h).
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
  // The server shows a presented frame at the next blank: the screen changes soon after.
  EXPECT_TRUE(WaitFor([&] { return Mismatches(run.Shown(), start) > 0; }, kLimit))
      << "the picture did not turn";

  // Turns that tilt the camera off the vertical: after them every tick's arithmetic changes
  // the camera's last bits, and still nothing more is shown, for a few seconds.
  for (const char* move : {"0 4", "7 3", "-4 -6"}) {
    const int64_t before = log.Count(Asked::Picture);
    Xdotool(std::string("mousemove_relative -- ") + move);
    ASSERT_TRUE(WaitFor([&] { return log.Count(Asked::Picture) > before; }, kLimit))
        << "the move " << move << " showed no frame";
  }
  ASSERT_TRUE(WaitFor([&] { return TicksSinceLastFrame(log.Read()) >= kQuietTicks; }, kLimit))
      << "frames go on after the turn";
  const QImage turned = run.Shown();
  const int64_t frames = log.Count(Asked::Picture);
  ASSERT_TRUE(WaitForTicks(log, kRestTicks));
  EXPECT_EQ(log.Count(Asked::Picture), frames) << "frames shown at rest after a tilted turn";
  EXPECT_EQ(run.Shown(), turned);

  // A held key flies: frames come while it is held, and stop once it is let go.
  const std::string key = FlyKey(*GetParam());
  Xdotool("keydown " + key);
  EXPECT_TRUE(WaitFor([&] { return run.Shown() != turned; }, kLimit)) << key << " did not fly";
  EXPECT_GT(log.Count(Asked::Picture), frames);
  Xdotool("keyup " + key);
  EXPECT_TRUE(WaitFor([&] { return TicksSinceLastFrame(log.Read()) >= kQuietTicks; }, kLimit))
      << "frames go on after the key was let go";
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, FrameSkip, testing::ValuesIn(kAllPrograms), ProgramName);

// The window the program presents into or asks blanks of: the one its latest Present
// request names.
std::optional<uint32_t> PresentWindow(const std::vector<Request>& log) {
  for (size_t i = log.size(); i-- > 0;)
    if (log[i].FromProgram && (log[i].What == Asked::BlankNotify || log[i].Presented))
      return log[i].Window;
  return std::nullopt;
}

constexpr int64_t kCatchUp = 3;  // ticks at most for the blanks of one late notification

// The ticks a completion sent to the program allows: one for a frame's; for a blank's
// notification, one for each blank the counter advanced since the notification before, up
// to kCatchUp (a notification that came late).
int64_t TicksAllowed(const Request& completion, uint64_t& last_blank) {
  if (completion.Kind != PresentCompleteKindNotifyMSC) return 1;
  const uint64_t msc = completion.Msc;
  const int64_t blanks = last_blank != 0 && msc > last_blank ? int64_t(msc - last_blank) : 1;
  last_blank = msc;
  return std::min(blanks, kCatchUp);
}

// The program's pointer reads from index `from` on that no Present completion sent to it
// since its read before allowed: ticks that did not wait for a blank.
int64_t TicksWithoutCompletion(const std::vector<Request>& log, size_t from) {
  int64_t unpaced = 0;
  int64_t allowed = 1;  // the read before `from` is not looked at
  uint64_t last_blank = 0;
  for (size_t i = from; i < log.size(); ++i) {
    if (!log[i].FromProgram) continue;
    if (log[i].What == Asked::Completion)
      allowed = std::max(allowed, TicksAllowed(log[i], last_blank));
    if (log[i].What == Asked::PointerRead) {
      if (allowed > 0) {
        --allowed;
      } else {
        ++unpaced;
      }
    }
  }
  return unpaced;
}

// The ticks beyond one a notification that late notifications allowed from index `from` on.
int64_t CatchUpTicks(const std::vector<Request>& log, size_t from) {
  int64_t extra = 0;
  uint64_t last_blank = 0;
  for (size_t i = from; i < log.size(); ++i)
    if (log[i].FromProgram && log[i].What == Asked::Completion &&
        log[i].Kind == PresentCompleteKindNotifyMSC)
      extra += TicksAllowed(log[i], last_blank) - 1;
  return extra;
}

// Waits for the watch's latest look at the blank counter to be recorded and returns its index
// in the log: the program's requests before it came before that blank, those after it after.
std::optional<size_t> WhereCounted(RequestLog& log, const PresentWatch& watch) {
  std::optional<size_t> at;
  WaitFor(
      [&] {
        const std::vector<Request>& r = log.Read();
        for (size_t i = r.size(); i-- > 0 && !at;)
          if (!r[i].FromProgram && r[i].What == Asked::BlankNotify &&
              r[i].Serial == watch.LastSerial())
            at = i;
        return at.has_value();
      },
      kLimit);
  return at;
}

// Index of the first input faked by another client from index `from` on (the end if none).
size_t FirstFakeInput(const std::vector<Request>& log, size_t from) {
  while (from < log.size() && (log[from].FromProgram || log[from].What != Asked::FakeInput)) ++from;
  return from;
}

constexpr int64_t kFlightFrames = 30;  // frames of a flight, enough to see a pattern
constexpr int64_t kTimerTicks = 200;   // ticks of the 1 ms timer, a dozen blanks' worth

class Pacing : public DesktopEndToEnd, public testing::WithParamInterface<const ProgramVariant*> {};

TEST_P(Pacing, TicksOncePerBlankAndPresentsEachFrameAtABlankOfItsOwn) {
  DesktopRun run(*GetParam());
  ASSERT_TRUE(run.FindPicture()) << run.Name() << ": no window appeared";
  Xdotool("windowactivate --sync " + run.WindowId());
  ASSERT_TRUE(run.WaitForPicture(run.Rendered()));
  RequestLog log(run.Pid());
  ASSERT_TRUE(log.Ready());
  ASSERT_TRUE(log.HasPresent()) << "the X server has no Present extension";
  PresentWatch watch;
  ASSERT_TRUE(watch.Ready());

  // At rest every tick shows nothing, and each follows the notification of a blank: no more
  // ticks than the server counts blanks.
  ASSERT_TRUE(WaitForTicks(log, 3)) << "the viewer does not tick";
  const std::optional<uint32_t> window = PresentWindow(log.Read());
  ASSERT_TRUE(window.has_value()) << "the viewer asks the server for no blank";
  watch.Watch(*window);
  const std::optional<uint64_t> rest_from = watch.Msc();
  const std::optional<size_t> rest = WhereCounted(log, watch);
  ASSERT_TRUE(WaitForTicks(log, kQuietTicks));
  const std::optional<uint64_t> rest_to = watch.Msc();
  const std::optional<size_t> rest_end = WhereCounted(log, watch);
  ASSERT_TRUE(rest_from && rest_to && rest && rest_end) << "the server tells no blank counter";
  const std::vector<Request> at_rest(log.Read().begin() + long(*rest),
                                     log.Read().begin() + long(*rest_end));
  const int64_t rest_ticks = CountFrom(at_rest, 0, Asked::PointerRead);
  const int64_t blanks = int64_t(*rest_to - *rest_from);
  EXPECT_EQ(TicksWithoutCompletion(at_rest, 0), 0) << "ticks at rest that waited for no blank";
  // The first tick may follow the completion at the first blank counted.
  EXPECT_LE(rest_ticks, blanks + 1) << rest_ticks << " ticks at rest in " << blanks << " blanks";
  EXPECT_EQ(CountFrom(at_rest, 0, Asked::Picture), 0) << "frames shown at rest";

  // A held key flies: each tick follows a blank and presents its frame once the one before
  // it has been shown, which on this server is by the next blank.
  const size_t before_key = log.Read().size();
  Xdotool("keydown " + FlyKey(*GetParam()));
  const bool flew = WaitFor(
      [&] { return CountFrom(log.Read(), before_key, Asked::Picture) >= kFlightFrames; }, kLimit);
  Xdotool("keyup " + FlyKey(*GetParam()));
  ASSERT_TRUE(flew) << "the held key showed " << CountFrom(log.Read(), before_key, Asked::Picture)
                    << " frames";
  const std::vector<Request> flight(
      log.Read().begin() + long(FirstFakeInput(log.Read(), before_key)), log.Read().end());
  std::vector<uint32_t> frames;  // the serials of the frames presented
  int64_t put = 0, at_once = 0;
  for (const Request& r : flight) {
    if (!r.FromProgram || r.What != Asked::Picture) continue;
    put += !r.Presented;
    at_once += r.Presented && (r.Options & PresentOptionAsync) != 0;
    if (r.Presented) frames.push_back(r.Serial);
  }
  EXPECT_EQ(put, 0) << "frames put into the window, not presented";
  EXPECT_EQ(at_once, 0) << "frames presented at once, not at a blank";
  const int64_t ticks = CountFrom(flight, 0, Asked::PointerRead);
  EXPECT_EQ(TicksWithoutCompletion(flight, 0), 0) << "ticks in flight that waited for no frame";
  // From the key press on: the tick that reads the key and the one after it may come before
  // the first frame; every later tick shows a frame, but for the ticks that a late
  // notification adds for the blanks it let pass (their frames replace one another).
  EXPECT_LE(ticks, int64_t(frames.size()) + 2 + CatchUpTicks(flight, 0))
      << ticks << " ticks for " << frames.size() << " frames";

  // The server carried every frame out at a blank of its own, in the order presented.
  std::vector<Completed> shown;
  ASSERT_TRUE(WaitFor(
      [&] {
        shown.clear();
        for (const Completed& c : watch.Completions())
          if (c.Window == *window && c.Kind == PresentCompleteKindPixmap &&
              std::find(frames.begin(), frames.end(), c.Serial) != frames.end())
            shown.push_back(c);
        return shown.size() == frames.size();
      },
      kLimit))
      << shown.size() << " of " << frames.size() << " frames completed";
  for (size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(shown[i].Serial, frames[i]);
    EXPECT_NE(shown[i].Mode, PresentCompleteModeSkip) << "frame " << shown[i].Serial << " skipped";
    if (i > 0) {
      EXPECT_GT(shown[i].Msc, shown[i - 1].Msc)
          << "frames " << shown[i - 1].Serial << " and " << shown[i].Serial << " at one blank";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(PanelAndStereo, Pacing, testing::Values(&kFlyviewA, &kStereoview),
                         ProgramName);

TEST_F(DesktopEndToEnd, TheMillisecondTimerTicksApartFromTheBlanks) {
  DesktopRun run(kFlyviewA, {"FIELDLINES_TICK=1ms"});
  ASSERT_TRUE(run.FindPicture()) << "no window appeared";
  Xdotool("windowactivate --sync " + run.WindowId());
  ASSERT_TRUE(run.WaitForPicture(run.Rendered()));
  RequestLog log(run.Pid());
  ASSERT_TRUE(log.Ready());
  PresentWatch watch;
  ASSERT_TRUE(watch.Ready()) << "the X server has no Present extension to count blanks by";

  // At rest the ticks come far faster than the blanks, and ask for none.
  const std::optional<uint64_t> from = watch.Msc();
  const std::optional<size_t> start = WhereCounted(log, watch);
  ASSERT_TRUE(WaitForTicks(log, kTimerTicks)) << "the viewer does not tick";
  const std::optional<uint64_t> to = watch.Msc();
  const std::optional<size_t> end = WhereCounted(log, watch);
  ASSERT_TRUE(from && to && start && end) << "the server tells no blank counter";
  const std::vector<Request> counted(log.Read().begin() + long(*start),
                                     log.Read().begin() + long(*end));
  const int64_t ticks = CountFrom(counted, 0, Asked::PointerRead);
  const int64_t blanks = int64_t(*to - *from);
  // Some 16 ticks a blank of 60 Hz (10 or more on a loaded machine), where ticks at the
  // display's pace are one a blank.
  EXPECT_GT(ticks, 4 * blanks + 2) << ticks << " ticks in " << blanks << " blanks";
  EXPECT_EQ(log.Count(Asked::BlankNotify), 0) << "the 1 ms timer asked for blanks";

  // Flying, the frames go straight into the window.
  const size_t before_key = log.Read().size();
  Xdotool("keydown Up");
  const bool flew = WaitFor(
      [&] { return CountFrom(log.Read(), before_key, Asked::Picture) >= kFlightFrames; }, kLimit);
  Xdotool("keyup Up");
  ASSERT_TRUE(flew) << "the held key showed no frames";
  int64_t presented = 0;
  for (const Request& r : log.Read()) presented += r.FromProgram && r.Presented;
  EXPECT_EQ(presented, 0) << "frames presented under the 1 ms timer";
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
  // Qt, as the viewer does, sees the two monitors as two screens.
  std::vector<std::array<int, 4>> screens;
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect g = screen->geometry();
    screens.push_back({g.x(), g.y(), g.width(), g.height()});
  }
  std::sort(screens.begin(), screens.end());
  const std::vector<std::array<int, 4>> monitors{{0, 0, kMonitorW, kMonitorH},
                                                 {kMonitorW, 0, kMonitorW, kMonitorH}};
  ASSERT_EQ(screens, monitors) << g_monitors;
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
  // The monitors are RandR's, the viewer's requests are watched through RECORD and its
  // blanks through Present, and the test drives it through XTEST (xdotool).
  XSession session({.Width = 2 * kMonitorW,
                    .Height = kMonitorH,
                    .Extensions = {"RANDR", "RECORD", "Present", "XTEST"}},
                   g_log_dir);
  g_session = &session;
  std::unique_ptr<QGuiApplication> app;
  if (session.Ready()) {
    // Two monitors of 96 dpi side by side: the left one takes the screen's output. They stay
    // after xrandr has gone because the server does not reset (XSession starts it so).
    g_monitors =
        Run("xrandr --setmonitor left 1920/508x1080/286+0+0 screen 2>&1 >/dev/null;"
            "xrandr --setmonitor right 1920/508x1080/286+1920+0 none 2>&1 >/dev/null;"
            "xrandr --listmonitors 2>&1");
    qputenv("QT_QPA_PLATFORM", "xcb");
    app = std::make_unique<QGuiApplication>(argc, argv);
  }
  int result = RUN_ALL_TESTS();
  app.reset();
  g_session = nullptr;
  return result;
}
