/*
 * Finds the preset scenes by trying folders around the executable and taking the first that holds
 * dipole.toml. DefaultScenePath builds on that folder, and PresetFiles lists whatever folder it is
 * given. File system errors are not thrown by these lookups but count as nothing found.
 */
#include "fieldview/scene_paths.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool HasDipole(const fs::path& folder) {
  std::error_code error;
  return fs::is_regular_file(folder / "dipole.toml", error);
}

}  // namespace

std::string PresetFolder(const std::string& executable) {
  std::error_code error;
  // Links are resolved first, so a program started through a symbolic link searches around its
  // real location. For /src/build/bin/app the fourth candidate is /src/scenes.
  const fs::path bin = fs::weakly_canonical(fs::path(executable), error).parent_path();
  // Installed beside the program, in a share folder, or the tree's build/bin.
  const fs::path candidates[] = {
      bin / "scenes",
      bin.parent_path() / "share" / "fieldlines" / "scenes",
      bin.parent_path() / "scenes",
      bin.parent_path().parent_path() / "scenes",
      fs::path(FIELDVIEW_SOURCE_SCENES),
  };
  for (const fs::path& folder : candidates)
    if (HasDipole(folder)) return folder.lexically_normal().string();
  return {};
}

std::string DefaultScenePath(const std::string& executable) {
  const std::string folder = PresetFolder(executable);
  if (folder.empty()) return {};
  return (fs::path(folder) / "dipole.toml").string();
}

std::vector<std::string> PresetFiles(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code error;
  if (folder.empty()) return files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    if (entry.path().extension() == ".toml" && entry.is_regular_file(error))
      files.push_back(entry.path().string());
  }
  // Directory iteration has no defined order, so the sort keeps the list stable between runs.
  std::sort(files.begin(), files.end());
  return files;
}
