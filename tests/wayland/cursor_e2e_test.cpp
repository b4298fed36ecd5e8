// stereoview's cursor on GNOME's compositor, for real: mutter draws the cursor that the last
// wl_pointer.set_cursor of a client's pointers asks for. Once the pointer (moved through
// mutter's remote-desktop interface) is in stereoview's window while it flies, each cursor
// the viewer sets, on each of its pointers, is none, and it sets one. (What is checked is the
// viewer's requests, from its WAYLAND_DEBUG lines, not mutter's pixels.)
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "testing/x_session.h"
#include "tests/wayland/compositors.h"
#include "tests/wayland/sway_session.h"

namespace {

const std::string g_bin_dir = WAYLAND_E2E_BIN_DIR;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Cursor, OnMutterStereoviewSetsNoCursorButNoneOnceThePointerIsInItsWindow) {
  char dir_template[] = "/tmp/fieldlines-cursor-XXXXXX";
  const std::string dir = mkdtemp(dir_template);
  std::printf("session and logs in %s\n", dir.c_str());
  MutterSession mutter(dir, 1280, 720);
  ASSERT_TRUE(mutter.Ready()) << mutter.Why();
  ASSERT_FALSE(mutter.Bus().empty()) << "no D-Bus address; see " << dir;
  mutter.Install(g_bin_dir + "/stereoview");
  mutter.Install(g_bin_dir + "/remote_pointer");
  const std::string log = dir + "/stereoview.log";
  const pid_t viewer = mutter.Spawn({dir + "/bin/stereoview"}, {"WAYLAND_DEBUG=client"}, log);
  ASSERT_TRUE(WaitFor([&] { return ReadFile(log).find(".attach(") != std::string::npos; },
                      std::chrono::seconds(60)))
      << "stereoview showed no picture; see " << dir;

  SessionPointer pointer(mutter, {dir + "/bin/remote_pointer", mutter.Bus()});
  ASSERT_TRUE(pointer.Ready()) << "no remote-desktop pointer; see " << dir;
  static const std::regex enter(R"(wl_pointer@\d+\.enter\()");
  static const std::regex set_cursor(R"(-> wl_pointer@\d+\.set_cursor\(\d+, ([^,]+),)");
  // The log from the pointer's first entry on.
  auto since_entry = [&] {
    const std::string text = ReadFile(log);
    std::smatch m;
    return std::regex_search(text, m, enter) ? text.substr(size_t(m.position(0))) : "";
  };
  ASSERT_TRUE(WaitFor([&] {
    pointer.Move(5, 3);
    pointer.Sync();
    return since_entry().find(".set_cursor(") != std::string::npos;
  })) << "the pointer did not enter stereoview's window, or it set no cursor; see "
      << dir;
  // Some more motion over it, then every cursor set since the entry.
  for (int i = 0; i < 10; ++i) pointer.Move(i % 2 == 0 ? 20 : -20, 0);
  ASSERT_TRUE(pointer.Sync());
  const std::string after = since_entry();
  int none = 0, drawn = 0;
  for (auto it = std::sregex_iterator(after.begin(), after.end(), set_cursor);
       it != std::sregex_iterator(); ++it)
    ((*it)[1] == "nil" ? none : drawn) += 1;
  EXPECT_GT(none, 0);
  EXPECT_EQ(drawn, 0) << drawn << " cursors drawn over stereoview's window; see " << dir;
  Stop(viewer);
}

}  // namespace
