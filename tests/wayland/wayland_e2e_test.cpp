// A viewer run for real on a headless sway (sway_session.h): natively on Wayland with no X
// server at all, with Xwayland beside it (DISPLAY set as well: Qt still picks Wayland), and on
// an output of scale 2. It is moved by a
// virtual pointer that sends relative motion as a mouse does and by keys from wtype, and
// checked on the compositor's screenshots: the picture at rest equals `fieldlines render`,
// opaque, pixel for pixel, and stays so with no input; relative motion turns the camera by
// exactly its travel; a held key flies; Esc frees the pointer and a drag turns; a compositor
// without the pointer protocols turns nothing and says so once; the frames follow the
// compositor's frame callbacks and no new picture is committed while nothing changes; and
// the log stays quiet.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "program_table/start_state.h"
#include "testing/x_session.h"
#include "tests/e2e/pictures.h"
#include "tests/wayland/sway_session.h"

namespace {

const std::string g_bin_dir = WAYLAND_E2E_BIN_DIR;
constexpr int kOutputW = 1280, kOutputH = 800;  // logical pixels
constexpr const char* kProgram = "flyview-a";
constexpr int kMoves = 4, kMoveLength = 50;  // the relative moves of the mouse-look check

struct Desktop {
  std::string Name;
  bool Xwayland;
  int Scale;
};

void PrintTo(const Desktop& d, std::ostream* out) { *out << d.Name; }
std::string DesktopName(const testing::TestParamInfo<Desktop>& info) { return info.param.Name; }

const std::vector<Desktop> kDesktops = {
    {"Native", false, 1},
    {"WithXwayland", true, 1},
    {"NativeAtScale2", false, 2},
};

bool PlainGrey(QRgb c) { return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c) && qRed(c) >= 0x80; }

using Rect = WindowGeometry;  // a rectangle of a screenshot

// The picture of a panel window that fills the output: between the menu bar and the panel,
// whose rows are plain grey at the right edge.
std::optional<Rect> FindPicture(const QImage& shot) {
  if (shot.isNull()) return std::nullopt;
  const int x = shot.width() - 1;
  int top = 0;
  while (top < shot.height() && PlainGrey(shot.pixel(x, top))) ++top;
  int bottom = shot.height();
  while (bottom > top && PlainGrey(shot.pixel(x, bottom - 1))) --bottom;
  if (top == 0 || bottom == shot.height() || bottom <= top) return std::nullopt;
  return Rect{0, top, shot.width(), bottom - top};
}

int64_t ColouredPixels(const QImage& shot, const Rect& r) {
  int64_t n = 0;
  for (int y = r.Y; y < r.Y + r.Height; ++y)
    for (int x = r.X; x < r.X + r.Width; ++x) n += (shot.pixel(x, y) & 0xFFFFFF) != 0;
  return n;
}

// Where two shots of the same size differ: the smallest rectangle around it.
std::optional<Rect> Difference(const QImage& a, const QImage& b) {
  if (a.isNull() || b.isNull() || a.size() != b.size()) return std::nullopt;
  int x0 = a.width(), y0 = a.height(), x1 = -1, y1 = -1;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
  if (x1 < 0) return std::nullopt;
  return Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

std::string FullPrecision(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A session of its own for one test, in a new directory directly in /tmp.
struct TestSession {
  explicit TestSession(const Desktop& d) : desktop(d) {
    char dir_template[] = "/tmp/fieldlines-wayland-XXXXXX";
    dir = mkdtemp(dir_template);
    std::printf("sway session, logs and shots in %s\n", dir.c_str());
    SwaySession::Setup setup;
    setup.Xwayland = d.Xwayland;
    setup.Width = kOutputW * d.Scale;
    setup.Height = kOutputH * d.Scale;
    setup.Scale = d.Scale;
    session = std::make_unique<SwaySession>(setup, dir);
    if (!session->Ready()) return;
    session->Install(g_bin_dir + "/" + kProgram);
    session->Install(g_bin_dir + "/virtual_pointer");
  }

  // The tool's picture of the program at the picture's size, with the camera options given.
  std::vector<uint8_t> Reference(const Rect& r, const std::string& camera = "") {
    const std::string path = dir + "/reference.raw";
    std::vector<uint8_t> raw = RenderedPicture(
        g_bin_dir, path, kProgram, r.Width, r.Height,
        "--ppu " + FullPrecision(DefaultPixelsPerUnit() * desktop.Scale) + " " + camera);
    std::remove(path.c_str());
    return raw;
  }
  // The same after a turn of turn_milliradians about the world's vertical (+z).
  std::vector<uint8_t> Turned(const Rect& r, int turn_milliradians) {
    const double a = turn_milliradians / 1000.0;
    return Reference(r, "--forward " + FullPrecision(std::cos(a)) + "," +
                            FullPrecision(std::sin(a)) + ",0 --up 0,0,1");
  }

  Desktop desktop;
  std::string dir;
  std::unique_ptr<SwaySession> session;
};

// One run of the viewer in the session, as the session's desktop starts it: with
// WAYLAND_DISPLAY, and with DISPLAY too where Xwayland runs.
class Viewer {
 public:
  Viewer(TestSession& s, const std::vector<std::string>& extra = {}) : s_(s) {
    log_ = s.dir + "/" + kProgram + ".log";
    pid_ = s.session->Spawn({s.dir + "/bin/" + kProgram}, extra, log_);
  }
  ~Viewer() { Stop(pid_); }

  // Waits for the picture at rest, equal to the tool's; false with the last count of
  // differing pixels in mismatches.
  bool WaitForRest(int64_t& mismatches) {
    mismatches = -1;
    return WaitFor(
        [&] {
          const QImage shot = s_.session->Screenshot();
          const std::optional<Rect> r = FindPicture(shot);
          if (!r) return false;
          if (reference_.empty() || r->Width != picture_.Width || r->Height != picture_.Height) {
            picture_ = *r;
            reference_ = s_.Reference(picture_);
          }
          picture_ = *r;
          mismatches = Mismatches(shot, picture_, reference_);
          last_ = shot;
          return mismatches == 0;
        },
        std::chrono::seconds(60));
  }
  // Waits for the picture to equal raw.
  bool WaitForPicture(const std::vector<uint8_t>& raw, int64_t& mismatches,
                      std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    return WaitFor(
        [&] {
          last_ = s_.session->Screenshot();
          mismatches = Mismatches(last_, picture_, raw);
          return mismatches == 0;
        },
        limit);
  }
  bool WaitForChangeFrom(const QImage& before) {
    return WaitFor([&] {
      last_ = s_.session->Screenshot();
      return !last_.isNull() && last_ != before;
    });
  }

  // The turn about +z, in milliradians within [from, to], whose picture the shown one
  // equals; nothing when none does.
  std::optional<int> MeasureTurn(int from, int to) {
    const QImage shot = s_.session->Screenshot();
    for (int k = from; k <= to; ++k)
      if (Mismatches(shot, picture_, s_.Turned(picture_, k)) == 0) return k;
    return std::nullopt;
  }

  // The exit status once the viewer has ended within the limit.
  std::optional<int> WaitForEnd(std::chrono::milliseconds limit) {
    const std::optional<int> status = WaitForExit(pid_, limit);
    if (status) pid_ = 0;
    return status;
  }

  const Rect& Picture() const { return picture_; }
  const std::vector<uint8_t>& RestReference() const { return reference_; }
  const QImage& Last() const { return last_; }
  std::string Log() const { return ReadFile(log_); }
  pid_t Pid() const { return pid_; }

 private:
  TestSession& s_;
  std::string log_;
  pid_t pid_ = 0;
  Rect picture_;
  std::vector<uint8_t> reference_;
  QImage last_;
};

class SessionTest : public testing::Test {
 protected:
  void Start(const Desktop& desktop) {
    s_ = std::make_unique<TestSession>(desktop);
    ASSERT_TRUE(s_->session->Ready()) << s_->session->Why();
    ASSERT_EQ(s_->session->XDisplay().empty(), !desktop.Xwayland)
        << "DISPLAY is \"" << s_->session->XDisplay() << "\"";
    pointer_ = std::make_unique<SessionPointer>(*s_->session);
    ASSERT_TRUE(pointer_->Ready()) << "no virtual pointer; see " << s_->dir;
    // A keyboard on the seat for the whole test: each wtype below brings its own and takes it
    // away as it ends, which a client that makes its keyboard only when the seat gains one
    // could miss.
    keyboard_ = s_->session->Spawn({"wtype", "-s", "36000000"}, {}, s_->dir + "/keyboard.log");
    // The pointer off the output's centre before the window shows, over where its picture
    // will be: the start picture must not turn by the way from there to the centre.
    pointer_->To(kOutputW / 5, kOutputH / 4, kOutputW, kOutputH);
    ASSERT_TRUE(pointer_->Sync());
  }
  void TearDown() override {
    Stop(keyboard_);
    pointer_.reset();
    s_.reset();
  }

  // Repeats an attempt that real input can race with until it succeeds.
  static bool Retry(const std::function<bool()>& attempt) {
    return WaitFor(attempt, std::chrono::seconds(30));
  }

  bool Keys(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"wtype"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return s_->session->Call(argv);
  }

  std::unique_ptr<TestSession> s_;
  std::unique_ptr<SessionPointer> pointer_;
  pid_t keyboard_ = 0;
};

class WaylandViewer : public SessionTest, public testing::WithParamInterface<Desktop> {
 protected:
  void SetUp() override { Start(GetParam()); }
};

class NativeViewer : public SessionTest {
 protected:
  void SetUp() override { Start(kDesktops[0]); }
};

TEST_P(WaylandViewer, RestsOnTheToolsPictureOpaqueAndStill) {
  Viewer viewer(*s_);
  int64_t mismatches = -1;
  ASSERT_TRUE(viewer.WaitForRest(mismatches))
      << mismatches << " pixels differ from fieldlines render at " << viewer.Picture().Width << "x"
      << viewer.Picture().Height << "; see " << s_->dir;
  EXPECT_GT(ColouredPixels(viewer.Last(), viewer.Picture()), 1000) << "the picture is blank";
  EXPECT_EQ(viewer.Picture().Width, kOutputW * GetParam().Scale);
  // With no input it stays: shot after shot for a while.
  for (int i = 0; i < 20; ++i) {
    const QImage shot = s_->session->Screenshot();
    ASSERT_EQ(Mismatches(shot, viewer.Picture(), viewer.RestReference()), 0)
        << "the picture moved with no input, shot " << i;
  }
  EXPECT_EQ(viewer.Log(), "") << "the viewer wrote to its log";
}

TEST_P(WaylandViewer, RelativeMotionTurnsByExactlyItsTravelUnderAHiddenLockedPointer) {
  Viewer viewer(*s_);
  int64_t mismatches = -1;
  ASSERT_TRUE(viewer.WaitForRest(mismatches)) << mismatches << " pixels differ; see " << s_->dir;

  // Moving right turns the view to the right: about +z by minus the travel, in milliradians
  // per logical pixel.
  for (int i = 0; i < kMoves; ++i) {
    pointer_->Move(kMoveLength, 0);
    ASSERT_TRUE(pointer_->Sync());
  }
  const int turn = -kMoves * kMoveLength;
  const bool turned = viewer.WaitForPicture(s_->Turned(viewer.Picture(), turn), mismatches);
  if (!turned) {
    const std::optional<int> measured = viewer.MeasureTurn(turn - 60, -1);
    ADD_FAILURE() << kMoves << " moves of " << kMoveLength << " px turned the camera by "
                  << (measured ? std::to_string(-*measured) + " px" : std::string("no whole px"))
                  << " instead of " << -turn << "; " << mismatches << " pixels differ";
  }
  // No more motion, no more turn. (The pointer stays locked over the picture: a cursor drawn
  // there would have made the picture differ.)
  const QImage plain = s_->session->Screenshot();
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(s_->session->Screenshot(), plain) << "the camera turned on by itself, shot " << i;
  EXPECT_EQ(viewer.Log(), "") << "the viewer wrote to its log";
}

TEST_P(WaylandViewer, AHeldKeyFliesEscFreesThePointerAndADragTurns) {
  Viewer viewer(*s_);
  int64_t mismatches = -1;
  ASSERT_TRUE(viewer.WaitForRest(mismatches)) << mismatches << " pixels differ; see " << s_->dir;
  const QImage rest = viewer.Last();

  ASSERT_TRUE(Keys({"-P", "Up", "-s", "300", "-p", "Up"}));
  EXPECT_TRUE(viewer.WaitForChangeFrom(rest)) << "holding Up did not fly";

  // Esc ends the flight: the pointer is free and drawn, and moving it turns nothing. The
  // compositor draws the cursor into its shots (the headless output has no cursor plane), so
  // between a shot before and one after a move of 100 px only the cursor's two places
  // differ: a strip as high as the cursor and 100 px wider than it.
  ASSERT_TRUE(Keys({"-k", "Escape"}));
  const int scale = GetParam().Scale;
  constexpr int kCursorMost = 64;  // logical pixels, the largest cursor of a theme
  std::optional<Rect> strip;
  const bool moved = Retry([&] {
    const QImage before = s_->session->Screenshot();
    pointer_->Move(100, 0);
    if (!pointer_->Sync()) return false;
    strip = Difference(before, s_->session->Screenshot());
    return strip && strip->Width > 100 * scale && strip->Width <= (100 + kCursorMost) * scale &&
           strip->Height <= kCursorMost * scale;
  });
  EXPECT_TRUE(moved) << "after Esc the mouse did not move a cursor alone: "
                     << (strip ? std::to_string(strip->Width) + "x" + std::to_string(strip->Height)
                               : std::string("nothing"))
                     << " changed";

  // A left drag on the picture turns the camera, as on X: more changes than the cursor.
  const QImage before_drag = s_->session->Screenshot();
  auto turned = [&] {
    const std::optional<Rect> changed = Difference(before_drag, s_->session->Screenshot());
    return changed && changed->Height > kCursorMost * scale;
  };
  EXPECT_TRUE(Retry([&] {
    pointer_->Press(1);
    pointer_->Move(40, 0);
    pointer_->Release(1);
    return pointer_->Sync() && WaitFor(turned, std::chrono::seconds(2));
  })) << "the left drag did not turn the camera";
  EXPECT_EQ(viewer.Log(), "") << "the viewer wrote to its log";
}

INSTANTIATE_TEST_SUITE_P(Desktops, WaylandViewer, testing::ValuesIn(kDesktops), DesktopName);

// A compositor without the pointer protocols (FIELDLINES_NO_POINTER_LOCK takes them away from
// the viewer): keys fly, the mouse turns nothing, and one line says why.
TEST_F(NativeViewer, WithoutThePointerProtocolsTheMouseTurnsNothingAndOneLineSaysWhy) {
  Viewer viewer(*s_, {"FIELDLINES_NO_POINTER_LOCK=1"});
  int64_t mismatches = -1;
  ASSERT_TRUE(viewer.WaitForRest(mismatches)) << mismatches << " pixels differ; see " << s_->dir;
  for (int i = 0; i < kMoves; ++i) {
    pointer_->Move(kMoveLength, 0);
    ASSERT_TRUE(pointer_->Sync());
  }
  for (int i = 0; i < 10; ++i)
    ASSERT_EQ(Mismatches(s_->session->Screenshot(), viewer.Picture(), viewer.RestReference()), 0)
        << "the mouse turned the camera, shot " << i;
  const QImage rest = viewer.Last();
  ASSERT_TRUE(Keys({"-P", "Up", "-s", "300", "-p", "Up"}));
  EXPECT_TRUE(viewer.WaitForChangeFrom(rest)) << "holding Up did not fly";
  const std::string log = viewer.Log();
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  EXPECT_NE(log.find("zwp_pointer_constraints_v1"), std::string::npos) << log;
  EXPECT_NE(log.find("zwp_relative_pointer_manager_v1"), std::string::npos) << log;
}

// The compositor goes away under a running viewer: the viewer ends and says so, once.
TEST_F(NativeViewer, WhenTheCompositorGoesTheViewerEndsAndSaysSoOnce) {
  Viewer viewer(*s_);
  int64_t mismatches = -1;
  ASSERT_TRUE(viewer.WaitForRest(mismatches)) << mismatches << " pixels differ; see " << s_->dir;
  Stop(keyboard_);
  keyboard_ = 0;
  pointer_.reset();
  s_->session.reset();
  const std::optional<int> status = viewer.WaitForEnd(std::chrono::seconds(30));
  ASSERT_TRUE(status) << "the viewer runs on";
  const std::string log = viewer.Log();
  size_t lines = 0;
  for (size_t at = log.find("The Wayland connection"); at != std::string::npos;
       at = log.find("The Wayland connection", at + 1))
    ++lines;
  EXPECT_EQ(lines, 1u) << "exit status " << *status << ", log: " << log;
}

// What the viewer asks of the compositor, from its WAYLAND_DEBUG lines: the frames it asks for
// on its frame surface (the subsurface it makes), the callbacks of those that came, and the
// buffers attached to the window's own surface.
struct Traffic {
  int64_t FramesAsked = 0;
  int64_t FramesDone = 0;
  int64_t WindowAttaches = 0;
};

class TrafficReader {
 public:
  explicit TrafficReader(std::string path) : path_(std::move(path)) {}
  // What came since the last call.
  Traffic Since() {
    Traffic t;
    std::ifstream in(path_);
    in.seekg(offset_);
    std::string line;
    static const std::regex subsurface(
        R"(-> wl_subcompositor@\d+\.get_subsurface\(new id wl_subsurface@\d+, wl_surface@(\d+), wl_surface@(\d+)\))");
    static const std::regex frame(R"(-> wl_surface@(\d+)\.frame\(new id wl_callback@(\d+)\))");
    static const std::regex done(R"(^\[[^\]]*\] wl_callback@(\d+)\.done\()");
    static const std::regex attach(R"(-> wl_surface@(\d+)\.attach\(wl_buffer@)");
    while (std::getline(in, line)) {
      if (in.eof()) break;  // a line still being written
      offset_ += std::streamoff(line.size() + 1);
      std::smatch m;
      if (std::regex_search(line, m, subsurface)) {
        frame_surface_ = m[1];
        window_surface_ = m[2];
      } else if (std::regex_search(line, m, frame)) {
        if (m[1] == frame_surface_) {
          ++t.FramesAsked;
          pending_.insert(m[2]);
        }
      } else if (std::regex_search(line, m, done)) {
        t.FramesDone += pending_.erase(m[1]);
      } else if (std::regex_search(line, m, attach)) {
        t.WindowAttaches += m[1] == window_surface_;
      }
    }
    return t;
  }

 private:
  std::string path_;
  std::streamoff offset_ = 0;
  std::string frame_surface_, window_surface_;
  std::set<std::string> pending_;
};

// At rest the viewer asks the compositor for nothing: no frame callback, no buffer on the
// window's surface (its ticks come from a timer then), over many screenshots. While a key
// flies it, the window gets new pictures, and the frames asked for follow the callbacks
// that came: one outstanding at most, no more pictures than frames. The flight over, the
// traffic stops again.
TEST_F(NativeViewer, AtRestNothingIsAskedOrCommittedAndFlightFollowsTheFrameCallbacks) {
  Viewer viewer(*s_, {"WAYLAND_DEBUG=client"});
  int64_t mismatches = -1;
  ASSERT_TRUE(viewer.WaitForRest(mismatches)) << mismatches << " pixels differ; see " << s_->dir;
  TrafficReader reader(s_->dir + "/" + kProgram + ".log");
  reader.Since();
  // Quiet for kQuietShots screenshots in a row (a start-up's last frames may still come).
  constexpr int kQuietShots = 15;
  auto quiet = [&] {
    int shots = 0;
    Traffic last;
    const bool ok = WaitFor([&] {
      s_->session->Screenshot();
      last = reader.Since();
      shots = last.FramesAsked == 0 && last.WindowAttaches == 0 ? shots + 1 : 0;
      return shots >= kQuietShots;
    });
    if (!ok)
      ADD_FAILURE() << "at rest the viewer still asks: " << last.FramesAsked << " frames asked, "
                    << last.WindowAttaches << " buffers committed between two screenshots";
    return ok;
  };
  ASSERT_TRUE(quiet());

  const QImage before = viewer.Last();
  ASSERT_TRUE(Keys({"-P", "Up", "-s", "500", "-p", "Up"}));
  EXPECT_TRUE(viewer.WaitForChangeFrom(before));
  const Traffic flying = reader.Since();
  EXPECT_GT(flying.WindowAttaches, 0) << "flying committed no new picture";
  EXPECT_GT(flying.FramesDone, 0) << "flying asked for no frame callback";
  EXPECT_LE(flying.FramesAsked - flying.FramesDone, 1)
      << flying.FramesAsked << " frames asked for, " << flying.FramesDone << " done";
  EXPECT_LE(flying.WindowAttaches, flying.FramesDone + 1)
      << "more pictures committed than frames came";
  EXPECT_TRUE(quiet()) << "after the flight";
}

}  // namespace
