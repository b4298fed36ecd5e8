// fieldview on a headless sway (tests/wayland/sway_session.h), natively with no X server:
// the picture at rest is what the command that Ctrl+C copies draws, and again after the
// mouse turned the camera through the compositor's pointer lock and a held key flew it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "testing/shell_words.h"
#include "testing/x_session.h"
#include "tests/e2e/pictures.h"
#include "tests/wayland/sway_session.h"

namespace {

// Runs the viewer inside a private sway session and checks its screen against a picture that the
// command-line tool draws separately. The fixture starts the session, the pointer and a lasting
// keyboard in that order, and the test then launches the viewer. The check is a loop: copy the
// view's command by key press, split it into words, have the tool render it, take a screenshot and
// count the differing pixels. A copy that caught the view still moving fails to match, and the
// next round copies again.
const std::string g_bin_dir = FIELDVIEW_BIN_DIR;

// A file that can't be opened reads as an empty string, which the copy loop treats as nothing
// copied yet.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class FieldviewOnWayland : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name into this array, so it can't be a string literal.
    char dir_template[] = "/tmp/fieldview-wayland-XXXXXX";
    dir_ = mkdtemp(dir_template);
    std::printf("sway session, logs and shots in %s\n", dir_.c_str());
    SwaySession::Setup setup;
    session_ = std::make_unique<SwaySession>(setup, dir_);
    ASSERT_TRUE(session_->Ready()) << session_->Why();
    session_->Install(g_bin_dir + "/fieldview");
    session_->Install(g_bin_dir + "/virtual_pointer");
    pointer_ = std::make_unique<SessionPointer>(*session_);
    ASSERT_TRUE(pointer_->Ready()) << "no virtual pointer; see " << dir_;
    // Sleeps for 36,000,000 ms, ten hours, so one virtual keyboard stays connected while the short
    // wtype calls come and go; TearDown ends it.
    keyboard_ = session_->Spawn({"wtype", "-s", "36000000"}, {}, dir_ + "/keyboard.log");
    scene_ = dir_ + "/scene.toml";
    std::ofstream(scene_) << ReadFile(std::string(FIELDVIEW_SCENES_DIR) + "/dipole.toml");
    chmod(scene_.c_str(), 0644);
  }
  void TearDown() override {
    Stop(viewer_);
    Stop(keyboard_);
    // The pointer was built on the session, so it goes first.
    pointer_.reset();
    session_.reset();
  }

  // Each call is a wtype process of its own that works through its arguments in order, so a list
  // that presses a key should also release it.
  bool Keys(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"wtype"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return session_->Call(argv);
  }

  // Ctrl+C, then the clipboard's text as words.
  std::vector<std::string> CopyCommand() {
    if (!Keys({"-M", "ctrl", "c", "-m", "ctrl"})) return {};
    const std::string out = dir_ + "/clipboard.txt";
    // Without this, a paste that fails could pass off the previous round's command as a new one.
    std::remove(out.c_str());
    const pid_t pid = session_->Spawn({"wl-paste", "--no-newline"}, {}, out);
    const std::optional<int> status = WaitForExit(pid, std::chrono::seconds(10));
    if (!status) Stop(pid);
    return ShellWords(ReadFile(out));
  }

  // Copies the view and waits until the output shows the command's picture, at the
  // client area's top left under the menu bar (the window fills the output).
  bool ShowsItsCommand(const std::string& tag, int64_t& mismatches,
                       std::vector<std::string>& copied) {
    // If no round gets as far as comparing, mismatches keeps the caller's value, so -1 in a
    // failure message means that no picture was compared.
    return WaitFor(
        [&] {
          std::vector<std::string> words = CopyCommand();
          // Taken before the program path and output options are changed, so the caller gets the
          // command as the window wrote it.
          copied = words;
          if (words.size() < 3 || words[0] != "fieldlines") return false;
          words[0] = g_bin_dir + "/fieldlines";
          const std::string raw_path = dir_ + "/" + tag + ".raw";
          words.insert(words.end(), {"--format", "raw", "--out", raw_path});
          const pid_t tool = Spawn(words, dir_ + "/" + tag + ".render.log");
          // An empty optional is also unequal to 0, so a timeout ends the round just as a failed
          // render does.
          if (WaitForExit(tool, std::chrono::seconds(60)) != 0) return false;
          WindowGeometry picture;
          for (size_t k = 0; k + 1 < words.size(); ++k)
            if (words[k] == "--size")
              std::sscanf(words[k + 1].c_str(), "%dx%d", &picture.Width, &picture.Height);
          const QImage shot = session_->Screenshot();
          if (shot.isNull()) return false;
          // Counts menu rows down the left edge: a grey such as (240,240,240) continues, while
          // black or a coloured pixel marks the picture's first row.
          while (picture.Y < shot.height()) {
            const QRgb c = shot.pixel(0, picture.Y);
            if (!(qRed(c) == qGreen(c) && qGreen(c) == qBlue(c) && qRed(c) >= 0x80)) break;
            ++picture.Y;
          }
          const std::string raw = ReadFile(raw_path);
          mismatches = Mismatches(shot, picture, std::vector<uint8_t>(raw.begin(), raw.end()));
          // Each failing round overwrites the last shot under the same tag, so the tags within a
          // test must differ.
          if (mismatches != 0) shot.save(QString::fromStdString(dir_ + "/" + tag + ".png"));
          return mismatches == 0;
        },
        std::chrono::seconds(60));
  }

  std::string dir_;
  std::string scene_;
  std::unique_ptr<SwaySession> session_;
  std::unique_ptr<SessionPointer> pointer_;
  pid_t keyboard_ = 0;
  pid_t viewer_ = 0;
};

TEST_F(FieldviewOnWayland, ThePictureIsTheCopiedCommandsBeforeAndAfterALockedTurnAndAFlight) {
  const std::string config = dir_ + "/home";  // the session user's own
  // Flying from the start: the pointer locked for mouse-look, hidden over the picture.
  viewer_ = session_->Spawn({dir_ + "/bin/fieldview", "--fly", scene_},
                            {"XDG_CONFIG_HOME=" + config}, dir_ + "/fieldview.log");
  int64_t mismatches = -1;
  std::vector<std::string> start, moved;
  ASSERT_TRUE(ShowsItsCommand("rest", mismatches, start))
      << mismatches << " pixels differ from the copied command's picture; see " << dir_;
  const QImage rest = session_->Screenshot();

  for (int i = 0; i < 4; ++i) {
    pointer_->Move(50, 0);
    ASSERT_TRUE(pointer_->Sync());
  }
  ASSERT_TRUE(Keys({"-P", "Up", "-s", "300", "-p", "Up"}));
  ASSERT_TRUE(ShowsItsCommand("moved", mismatches, moved))
      << mismatches << " pixels differ after the turn and the flight; see " << dir_;
  EXPECT_NE(session_->Screenshot(), rest) << "the mouse and the key moved nothing";
  // 200 px of relative motion: 0.2 rad to the right, exactly as the flight's turn reads it.
  auto value = [](const std::vector<std::string>& words, const std::string& option) {
    for (size_t k = 0; k < words.size(); ++k) {
      if (words[k] == option && k + 1 < words.size()) return words[k + 1];
      if (words[k].rfind(option + "=", 0) == 0) return words[k].substr(option.size() + 1);
    }
    return std::string();
  };
  double fx = 0, fy = 0, fz = 0;
  ASSERT_EQ(std::sscanf(value(moved, "--forward").c_str(), "%lf,%lf,%lf", &fx, &fy, &fz), 3);
  EXPECT_NEAR(std::atan2(-fy, fx), 0.2, 1e-9) << value(moved, "--forward");
  EXPECT_NE(value(moved, "--pos"), value(start, "--pos")) << "the held key did not fly";
  EXPECT_EQ(ReadFile(dir_ + "/fieldview.log"), "") << "fieldview wrote to its log";
}

}  // namespace

namespace {

// Started as a person starts it, at rest in orbit: the pointer off the picture shows the
// command's picture; a left drag on the picture turns the scene about its centre, and the
// picture is the copied command's again.
TEST_F(FieldviewOnWayland, AnOrbitDragIsTheCopiedCommandsPicture) {
  const std::string config = dir_ + "/home";
  viewer_ = session_->Spawn({dir_ + "/bin/fieldview", scene_}, {"XDG_CONFIG_HOME=" + config},
                            dir_ + "/fieldview.log");
  const SwaySession::Setup setup;
  // Over the panel, where the cursor is no part of the picture.
  pointer_->To(setup.Width - 40, setup.Height / 2, setup.Width, setup.Height);
  ASSERT_TRUE(pointer_->Sync());
  int64_t mismatches = -1;
  std::vector<std::string> rest, turned;
  ASSERT_TRUE(ShowsItsCommand("orbit-rest", mismatches, rest))
      << mismatches << " pixels differ from the copied command's picture; see " << dir_;
  pointer_->To(setup.Width / 4, setup.Height / 2, setup.Width, setup.Height);
  pointer_->Press(1);
  for (int i = 0; i < 4; ++i) pointer_->Move(10, 0);
  pointer_->Release(1);
  pointer_->To(setup.Width - 40, setup.Height / 2, setup.Width, setup.Height);
  ASSERT_TRUE(pointer_->Sync());
  auto value = [](const std::vector<std::string>& words, const std::string& option) {
    for (size_t k = 0; k < words.size(); ++k) {
      if (words[k] == option && k + 1 < words.size()) return words[k + 1];
      if (words[k].rfind(option + "=", 0) == 0) return words[k].substr(option.size() + 1);
    }
    return std::string();
  };
  ASSERT_TRUE(WaitFor([&] {
    return ShowsItsCommand("orbit-turned", mismatches, turned) &&
           value(turned, "--forward") != value(rest, "--forward");
  })) << "the drag did not orbit, or "
      << mismatches << " pixels differ; see " << dir_;
  EXPECT_EQ(ReadFile(dir_ + "/fieldview.log"), "") << "fieldview wrote to its log";
}

}  // namespace
