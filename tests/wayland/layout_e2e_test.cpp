// Windows whose size the compositor decides, for real: under the cage kiosk flyview-a's window
// is given the output, and its picture fills the window and equals the tool's of that size;
// on sway stereoview's window, of a fixed size, floats at its own size in the middle of the
// output, and while it flies its picture equals the tool's with no cursor drawn over it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QImage>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "testing/x_session.h"
#include "tests/wayland/compositors.h"
#include "tests/wayland/shot_pictures.h"
#include "tests/wayland/sway_session.h"

namespace {

const std::string g_bin_dir = WAYLAND_E2E_BIN_DIR;

std::string NewDir() {
  char dir_template[] = "/tmp/fieldlines-layout-XXXXXX";
  const std::string dir = mkdtemp(dir_template);
  std::printf("session, logs and shots in %s\n", dir.c_str());
  return dir;
}

// Whether sway floats a window of the program (its tree names it among a workspace's
// floating nodes).
bool Floats(SwaySession& sway, const std::string& app_id) {
  const std::string path = sway.Dir() + "/tree.json";
  std::remove(path.c_str());
  const pid_t pid = sway.Spawn({"swaymsg", "-t", "get_tree"}, {}, path);
  if (WaitForExit(pid, std::chrono::seconds(30)) != 0) return false;
  std::ifstream in(path);
  std::string tree((std::istreambuf_iterator<char>(in)), {});
  std::erase_if(tree, [](char c) { return c == ' ' || c == '\n'; });
  const size_t floating = tree.find("\"floating_nodes\":[{");
  return floating != std::string::npos &&
         tree.find("\"app_id\":\"" + app_id + "\"", floating) != std::string::npos;
}

std::string Describe(const Rect& r) {
  return std::to_string(r.Width) + "x" + std::to_string(r.Height) + " at " + std::to_string(r.X) +
         "," + std::to_string(r.Y);
}

TEST(Kiosk, UnderCageThePictureFillsTheWindowAndEqualsTheToolsOfItsSize) {
  constexpr int kW = 1280, kH = 720;  // cage's headless output
  const std::string dir = NewDir();
  // Started as a person starts it. The shots come from the start, as a person watching the
  // output sees each frame: cage 0.1.4 shows a window that covers its output by handing the
  // window's own buffer to the output, and a shot taken only after that composes the
  // picture from the damage of later commits alone, which at rest are none (cage's, not the
  // viewer's: with the output turned, where it cannot do so, a late shot shows the window
  // as it is).
  CageSession cage(dir, g_bin_dir + "/flyview-a");
  ASSERT_TRUE(cage.Ready()) << cage.Why();
  Rect picture;
  std::vector<uint8_t> tool;
  std::optional<Rect> differs;
  const bool shown = WaitFor(
      [&] {
        const QImage shot = cage.Screenshot();
        const std::optional<Rect> found = FindPictureAround(shot, kW * 3 / 4, kH / 2);
        if (!found) return false;
        if (found->Width != picture.Width || found->Height != picture.Height)
          tool = ToolPicture(g_bin_dir, dir, "flyview-a", found->Width, found->Height);
        picture = *found;
        differs = Difference(shot, picture, tool);
        // The window fills the output: the picture spans it but for the window's borders,
        // from below the menu bar to the panel.
        return !differs && picture.Width >= kW - 8 && picture.Height >= kH - 160;
      },
      std::chrono::seconds(60));
  EXPECT_TRUE(shown) << "the picture is " << Describe(picture)
                     << (differs ? " and differs from the tool's at " + Describe(*differs)
                                 : std::string(" and equals the tool's"))
                     << "; see " << dir;
}

TEST(FixedSize, OnSwayStereoviewFloatsAtItsSizeAndFliesWithNoCursorOverItsPicture) {
  constexpr int kW = 1280, kH = 800;
  constexpr int kClientW = 630, kClientH = 352, kPanelH = 102;  // its stored client area
  const std::string dir = NewDir();
  SwaySession::Setup setup;
  SwaySession sway(setup, dir);
  ASSERT_TRUE(sway.Ready()) << sway.Why();
  sway.Install(g_bin_dir + "/stereoview");
  sway.Install(g_bin_dir + "/virtual_pointer");
  SessionPointer pointer(sway);
  ASSERT_TRUE(pointer.Ready()) << "no virtual pointer; see " << dir;
  const pid_t keyboard = sway.Spawn({"wtype", "-s", "36000000"}, {}, dir + "/keyboard.log");
  // The pointer where the picture will be: a cursor drawn there would differ.
  pointer.To(kW / 2, kH / 2 - 40, kW, kH);
  ASSERT_TRUE(pointer.Sync());

  const pid_t viewer = sway.Spawn({dir + "/bin/stereoview"}, {}, dir + "/stereoview.log");
  // Floating, centred, at its own size: its picture is the client area's top down to the
  // panel.
  const Rect picture{(kW - kClientW) / 2, (kH - kClientH) / 2, kClientW, kClientH - kPanelH};
  const std::vector<uint8_t> tool =
      ToolPicture(g_bin_dir, dir, "stereoview", picture.Width, picture.Height);
  ASSERT_FALSE(tool.empty());
  std::optional<Rect> differs;
  bool floats = false;
  EXPECT_TRUE(WaitFor(
      [&] {
        differs = Difference(sway.Screenshot(), picture, tool);
        floats = Floats(sway, "stereoview");
        return !differs && floats;
      },
      std::chrono::seconds(60)))
      << (floats ? "" : "sway tiles stereoview's window; ") << "stereoview's picture at "
      << Describe(picture) << " differs from the tool's"
      << (differs ? " at " + Describe(*differs) : std::string()) << "; see " << dir;
  // It stays so while flying: shot after shot, with the pointer over it.
  for (int i = 0; i < 10; ++i) {
    differs = Difference(sway.Screenshot(), picture, tool);
    EXPECT_FALSE(differs) << "shot " << i << " differs at " << Describe(*differs);
    if (differs) break;
  }
  EXPECT_TRUE(Floats(sway, "stereoview")) << "sway tiled stereoview's window";
  Stop(viewer);
  Stop(keyboard);
}

}  // namespace
