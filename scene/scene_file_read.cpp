// Reading a scene file from disk: a clear refusal for what cannot be read, then the parser.

#include <sys/stat.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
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

// The text of the file at path, of at most limit bytes, or why it cannot be had; what names
// the kind of file in the messages ("scene file").
std::optional<std::string> ReadText(const std::string& path, int64_t limit, const std::string& what,
                                    const std::string& hint, std::string& text) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0)
    return "cannot read the " + what + ": " + std::strerror(errno);
  if (S_ISDIR(info.st_mode)) return "is a directory; give the path of a " + what + hint;
  const std::string too_large = "is larger than " + std::to_string(limit >> 20) + " MB; a " + what +
                                " is a " + (limit > kMaxSceneFileBytes ? "" : "short ") + "text";
  if (S_ISREG(info.st_mode) && info.st_size > limit) return too_large;

  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return "cannot read the " + what + ": " + std::strerror(errno);
  // Read at most one byte past the limit, so that a pipe or a growing file is refused too.
  text.clear();
  char buffer[65536];
  for (;;) {
    const size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
    text.append(buffer, got);
    if (int64_t(text.size()) > limit) return too_large;
    if (got < sizeof buffer) break;
  }
  if (std::ferror(file.get())) return "cannot read the " + what + ": " + std::strerror(errno);
  return std::nullopt;
}

}  // namespace

SceneResult ReadSceneFile(const std::string& path) {
  std::string text;
  if (auto why = ReadText(path, kMaxSceneFileBytes, "scene file", " (.toml)", text))
    return Unreadable(path, *why);
  return ParseSceneText(text, path, ReadChargeFileText);
}

std::optional<std::string> ReadChargeFileText(const std::string& path, std::string& text) {
  // Only a regular file: a device or a pipe named in a scene would block or never end.
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))
    return std::string("is not a regular file; a charge file is a text file");
  return ReadText(path, kMaxChargeFileBytes, "charge file", " (.pqr or .csv)", text);
}
