// Reading a scene file from disk: a clear refusal for what cannot be read, then the parser.

#include <sys/stat.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "scene/scene_file.h"

namespace {

SceneError Unreadable(const std::string& path, std::string why) {
  SceneError e;
  e.file = path;
  e.message = std::move(why);
  return e;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

SceneResult ReadSceneFile(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0)
    return Unreadable(path, std::string("cannot read the scene file: ") + std::strerror(errno));
  if (S_ISDIR(info.st_mode))
    return Unreadable(path, "is a directory; give the path of a scene file (.toml)");
  const std::string too_large = "is larger than " + std::to_string(kMaxSceneFileBytes >> 20) +
                                " MB; a scene file is a short text";
  if (S_ISREG(info.st_mode) && info.st_size > kMaxSceneFileBytes)
    return Unreadable(path, too_large);

  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file)
    return Unreadable(path, std::string("cannot read the scene file: ") + std::strerror(errno));
  // Read at most one byte past the limit, so that a pipe or a growing file is refused too.
  std::string text;
  char buffer[65536];
  for (;;) {
    const size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
    text.append(buffer, got);
    if (int64_t(text.size()) > kMaxSceneFileBytes) return Unreadable(path, too_large);
    if (got < sizeof buffer) break;
  }
  if (std::ferror(file.get()))
    return Unreadable(path, std::string("cannot read the scene file: ") + std::strerror(errno));
  return ParseSceneText(text, path);
}
