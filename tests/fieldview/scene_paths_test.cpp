// Where the explorer finds its presets: beside the program, in the share folder of an
// installed tree (usr/bin and usr/share/fieldlines/scenes, as dpkg -x lays it out), in the
// build tree's source, and else the source tree it was built from.

#include "fieldview/scene_paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct PresetCase {
  const char* executable;  // relative to a fresh folder
  const char* presets;     // the folder holding dipole.toml; "" for none
  const char* expected;    // relative to the fresh folder; "" for the source tree's scenes
};

TEST(PresetFolder, FoundRelativeToTheExecutable) {
  const PresetCase cases[] = {
      {"usr/bin/fieldview", "usr/share/fieldlines/scenes", "usr/share/fieldlines/scenes"},
      {"opt/fl/bin/fieldview", "opt/fl/bin/scenes", "opt/fl/bin/scenes"},
      {"tree/build/bin/fieldview", "tree/scenes", "tree/scenes"},
      {"usr/bin/fieldview", "", ""},
  };
  const fs::path source_scenes = fs::path(FIELDVIEW_TEST_SOURCE_SCENES).lexically_normal();
  int32_t index = 0;
  for (const PresetCase& c : cases) {
    const std::string name =
        "scene_paths_test_" + std::to_string(getpid()) + "_" + std::to_string(index++);
    const fs::path root = fs::temp_directory_path() / name;
    fs::remove_all(root);
    fs::create_directories((root / c.executable).parent_path());
    std::ofstream(root / c.executable) << "#!/bin/sh\n";
    if (*c.presets != '\0') {
      fs::create_directories(root / c.presets);
      std::ofstream(root / c.presets / "dipole.toml") << "[[charge]]\nat = [0, 0, 0]\nq = 1\n";
    }
    const fs::path expected = *c.expected != '\0' ? (root / c.expected) : source_scenes;
    const std::string folder = PresetFolder((root / c.executable).string());
    EXPECT_EQ(fs::path(folder), fs::weakly_canonical(expected)) << c.executable;
    EXPECT_EQ(fs::path(DefaultScenePath((root / c.executable).string())),
              fs::weakly_canonical(expected) / "dipole.toml")
        << c.executable;
    fs::remove_all(root);
  }
}

}  // namespace
