// The compositor's pointer lock as compositors grant it, for real: sway as Debian configures
// it never grants it, and there the mouse turns nothing and a hint over the picture says to
// click it; weston grants it after a click in the window, and from then on the mouse turns
// the camera by exactly its travel.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QImage>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testing/x_session.h"
#include "tests/e2e/pictures.h"
#include "tests/wayland/compositors.h"
#include "tests/wayland/shot_pictures.h"
#include "tests/wayland/sway_session.h"

namespace {

const std::string g_bin_dir = WAYLAND_E2E_BIN_DIR;
constexpr const char* kProgram = "flyview-a";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string NewDir() {
  char dir_template[] = "/tmp/fieldlines-lock-XXXXXX";
  const std::string dir = mkdtemp(dir_template);
  std::printf("session, logs and shots in %s\n", dir.c_str());
  return dir;
}

// The hint over a picture: what differs from the tool's picture is one box across the top
// centre, well inside the picture.
bool IsHint(const Rect& picture, const std::optional<Rect>& differs) {
  if (!differs) return false;
  const int centre = differs->X + differs->Width / 2 - picture.X;
  return differs->Y - picture.Y < 40 && differs->Height < 60 &&
         differs->Width < picture.Width * 3 / 4 && std::abs(centre - picture.Width / 2) < 8;
}

TEST(LockNotGranted, OnSwayAsDebianConfiguresItTheMouseTurnsNothingAndAHintSaysToClick) {
  const std::string dir = NewDir();
  SwaySession::Setup setup;
  setup.DebianConfig = true;
  SwaySession session(setup, dir);
  ASSERT_TRUE(session.Ready()) << session.Why();
  session.Install(g_bin_dir + "/" + kProgram);
  session.Install(g_bin_dir + "/virtual_pointer");
  SessionPointer pointer(session);
  ASSERT_TRUE(pointer.Ready()) << "no virtual pointer; see " << dir;
  // A keyboard on the seat, so that the window is active.
  const pid_t keyboard = session.Spawn({"wtype", "-s", "36000000"}, {}, dir + "/keyboard.log");
  pointer.To(setup.Width / 2, setup.Height / 2, setup.Width, setup.Height);
  ASSERT_TRUE(pointer.Sync());

  const std::string log = dir + "/" + kProgram + ".log";
  const pid_t viewer = session.Spawn({dir + "/bin/" + kProgram}, {}, log);
  QImage shot;
  Rect picture;
  std::vector<uint8_t> tool;
  std::optional<Rect> differs;
  const bool hinted = WaitFor(
      [&] {
        shot = session.Screenshot();
        const std::optional<Rect> found =
            FindPictureAround(shot, setup.Width * 3 / 4, setup.Height / 2);
        if (!found) return false;
        if (found->Width != picture.Width || found->Height != picture.Height)
          tool = ToolPicture(g_bin_dir, dir, kProgram, found->Width, found->Height);
        picture = *found;
        differs = Difference(shot, picture, tool);
        return IsHint(picture, differs);
      },
      std::chrono::seconds(60));
  if (!hinted) shot.save(QString::fromStdString(dir + "/last.png"));
  ASSERT_TRUE(hinted) << "no hint over the picture at " << picture.Width << "x" << picture.Height
                      << (differs
                              ? " (the picture differs from the tool's at " +
                                    std::to_string(differs->X) + "," + std::to_string(differs->Y) +
                                    " " + std::to_string(differs->Width) + "x" +
                                    std::to_string(differs->Height) + ")"
                              : std::string(" (the tool's picture shown)"))
                      << "; see " << dir;
  const Rect hint = *differs;

  // 4 moves of 400 px: the pointer leaves the picture on the way; nothing turns.
  for (int i = 0; i < 4; ++i) {
    pointer.Move(i % 2 == 0 ? 400 : -400, 0);
    ASSERT_TRUE(pointer.Sync());
  }
  for (int i = 0; i < 10; ++i) {
    shot = session.Screenshot();
    differs = Difference(shot, picture, tool);
    ASSERT_TRUE(differs && differs->X == hint.X && differs->Y == hint.Y &&
                differs->Width == hint.Width && differs->Height == hint.Height)
        << "the mouse turned the camera, or the hint went, shot " << i << "; see " << dir;
  }
  // Esc ends the flight, and the hint goes with it. (The pointer, free and drawn now, is
  // taken off the picture.)
  ASSERT_TRUE(session.Call({"wtype", "-k", "Escape"}));
  pointer.To(0, 0, setup.Width, setup.Height);
  ASSERT_TRUE(pointer.Sync());
  EXPECT_TRUE(WaitFor([&] { return !Difference(session.Screenshot(), picture, tool); }))
      << "the hint stayed after Esc; see " << dir;
  const std::string text = ReadFile(log);
  EXPECT_NE(text.find("has not granted the pointer lock"), std::string::npos) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  Stop(viewer);
  Stop(keyboard);
}

// A compositor with no seat (weston's headless backend): the line says that a seat is what
// is missing, not the protocols it offers.
TEST(NoSeat, OnWestonWithoutASeatTheLineSaysThatASeatIsMissing) {
  const std::string dir = NewDir();
  WestonSession weston(dir, "", 1280, 720);
  ASSERT_TRUE(weston.Ready()) << weston.Why();
  weston.Install(g_bin_dir + "/" + kProgram);
  const std::string log = dir + "/" + kProgram + ".log";
  const pid_t viewer = weston.Spawn({dir + "/bin/" + kProgram}, {}, log);
  ASSERT_TRUE(WaitFor([&] { return ReadFile(log).find('\n') != std::string::npos; }))
      << "the viewer said nothing; see " << dir;
  const std::string text = ReadFile(log);
  EXPECT_NE(text.find("no seat (wl_seat)"), std::string::npos) << text;
  EXPECT_EQ(text.find("zwp_"), std::string::npos) << text;
  Stop(viewer);
}

// weston's X11 backend in an X server of the test's own, driven by that server's pointer.
class Weston : public testing::Test {
 protected:
  static constexpr int kW = 1280, kH = 720;

  void SetUp() override {
    dir_ = NewDir();
    x_ = std::make_unique<XSession>(XScreen{.Width = kW + 100, .Height = kH + 100}, dir_);
    ASSERT_TRUE(x_->Ready()) << "no X server";
    // Where weston's output will be: its window opens at the screen's top left.
    if (PointerOverTheOutputFirst()) {
      ASSERT_TRUE(Xdotool({"mousemove", "--sync", "640", "360"}));
    }
    weston_ = std::make_unique<WestonSession>(dir_, x_->Display(), kW, kH);
    ASSERT_TRUE(weston_->Ready()) << weston_->Why();
    // weston's output is the X window of its class.
    std::optional<WindowGeometry> output;
    ASSERT_TRUE(WaitFor([&] {
      const std::string id = ::Run("xdotool search --class 'Weston Compositor'");
      if (id.empty()) return false;
      output = GeometryOf(std::stoul(id));
      return output.has_value();
    })) << "weston shows no window";
    output_ = *output;
    weston_->Install(g_bin_dir + "/" + kProgram);
  }
  void TearDown() override {
    weston_.reset();
    x_.reset();
  }
  // The X pointer rests where weston's output opens before weston starts.
  virtual bool PointerOverTheOutputFirst() const { return false; }

  QImage Shot() {
    const QImage screen = XScreenshot(x_->Display(), dir_ + "/shot.png");
    return screen.isNull() ? screen
                           : screen.copy(output_.X, output_.Y, output_.Width, output_.Height);
  }
  bool Xdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const pid_t pid = Spawn(argv, dir_ + "/xdotool.log");
    return WaitForExit(pid, std::chrono::seconds(30)) == 0;
  }
  // The pointer to (x, y) of weston's output, coming in from outside it.
  bool PointTo(int x, int y) {
    return Xdotool({"mousemove", "--sync", std::to_string(output_.X + output_.Width + 50),
                    std::to_string(output_.Y + output_.Height + 50)}) &&
           Xdotool({"mousemove", "--sync", std::to_string(output_.X + x),
                    std::to_string(output_.Y + y)});
  }

  std::string dir_;
  std::unique_ptr<XSession> x_;
  std::unique_ptr<WestonSession> weston_;
  WindowGeometry output_;
};

// Where the pointer is when the viewer starts: coming into weston's output after the window
// is there, already inside the output, or over the output since before weston started
// (weston then saw no pointer enter its output at all).
enum class PointerStart { kEnteringLater, kInsideFirst, kBeforeWeston };

class WestonStart : public Weston, public testing::WithParamInterface<PointerStart> {
 protected:
  bool PointerOverTheOutputFirst() const override {
    return GetParam() == PointerStart::kBeforeWeston;
  }
};

TEST_P(WestonStart, OneClickInThePictureGivesTheLockAndThenTheMouseTurnsExactly) {
  const bool inside_first = GetParam() == PointerStart::kInsideFirst;
  const std::string log = dir_ + "/" + kProgram + ".log";
  if (inside_first) {
    ASSERT_TRUE(PointTo(kW / 2, kH / 2));
  }
  const pid_t viewer = weston_->Spawn({dir_ + "/bin/" + kProgram}, {}, log);
  if (GetParam() == PointerStart::kEnteringLater) {
    ASSERT_TRUE(PointTo(kW / 2, kH / 2));
  }
  QImage shot;
  Rect picture;
  std::vector<uint8_t> tool;
  std::optional<Rect> differs;
  ASSERT_TRUE(WaitFor(
      [&] {
        shot = Shot();
        const std::optional<Rect> found = FindPictureAround(shot, kW * 3 / 4, kH / 2);
        if (!found) return false;
        if (found->Width != picture.Width || found->Height != picture.Height)
          tool = ToolPicture(g_bin_dir, dir_, kProgram, found->Width, found->Height);
        picture = *found;
        differs = Difference(shot, picture, tool);
        return IsHint(picture, differs);
      },
      std::chrono::seconds(60)))
      << "no hint over the picture before the click (the last shot: last.png); see "
      << (shot.save(QString::fromStdString(dir_ + "/last.png")), dir_);

  // A pointer that rested over weston's output since before weston started is nowhere for
  // weston: its X11 backend places its pointer by the pointer entering its window and then
  // moves it by the motion from there, so no motion reaches a window and a click lands
  // where weston last had it (weston's: the viewer is told nothing of the pointer). Once the
  // pointer comes in from outside, the click gives the lock as it does otherwise.
  if (GetParam() == PointerStart::kBeforeWeston) {
    ASSERT_TRUE(PointTo(kW / 2, kH / 2));
  }
  ASSERT_TRUE(Xdotool({"click", "1"}));
  ASSERT_TRUE(WaitFor([&] { return !Difference(Shot(), picture, tool); }))
      << "the hint stayed after the click, or the picture moved; see " << dir_;

  // 3 moves of 30 px: 90 mrad to the right (about +z, negative).
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(Xdotool({"mousemove_relative", "--sync", "--", "30", "0"}));
  const std::vector<uint8_t> turned =
      ToolPicture(g_bin_dir, dir_, kProgram, picture.Width, picture.Height, -90);
  EXPECT_TRUE(WaitFor([&] { return !Difference(Shot(), picture, turned); }))
      << "3 moves of 30 px did not turn the camera by 90 mrad; see " << dir_;
  const std::string text = ReadFile(log);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  Stop(viewer);
}

INSTANTIATE_TEST_SUITE_P(Pointer, WestonStart,
                         testing::Values(PointerStart::kEnteringLater, PointerStart::kInsideFirst,
                                         PointerStart::kBeforeWeston),
                         [](const testing::TestParamInfo<PointerStart>& info) {
                           switch (info.param) {
                             case PointerStart::kEnteringLater: return std::string("EnteringLater");
                             case PointerStart::kInsideFirst: return std::string("InsideFirst");
                             case PointerStart::kBeforeWeston: return std::string("BeforeWeston");
                           }
                           return std::string();
                         });

}  // namespace
