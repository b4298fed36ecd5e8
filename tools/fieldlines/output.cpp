#include "tools/fieldlines/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(size_t(n));
  }
  return true;
}

// Writes into what is already at path (a device such as /dev/null, a pipe), or makes it.
bool WriteInPlace(const std::string& path, std::string_view bytes, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = "cannot open '" + path + "': " + std::strerror(errno);
    return false;
  }
  bool ok = WriteAll(fd, bytes);
  int saved = errno;
  if (::close(fd) != 0 && ok) ok = false, saved = errno;
  if (!ok) error = "cannot write '" + path + "': " + std::strerror(saved);
  return ok;
}

// Replaces the regular file at path whole: the bytes go into a file beside it, which then
// takes its name, so that a failed write leaves the old file as it was.
bool ReplaceFile(const std::string& path, std::string_view bytes, std::string& error) {
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    error = "cannot create a file beside '" + path + "': " + std::strerror(errno);
    return false;
  }
  // mkstemp makes the file private; give it the usual permissions.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);

  bool ok = WriteAll(fd, bytes);
  int saved = errno;
  if (::close(fd) != 0 && ok) ok = false, saved = errno;
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) ok = false, saved = errno;
  if (!ok) {
    ::unlink(temp.c_str());
    error = "cannot write '" + path + "': " + std::strerror(saved);
  }
  return ok;
}

}  // namespace

bool WriteOutput(const std::string& path, std::string_view bytes, std::string& error) {
  if (path.empty()) {
    if (!WriteAll(STDOUT_FILENO, bytes)) {
      error = std::string("cannot write to standard output: ") + std::strerror(errno);
      return false;
    }
    return true;
  }
  // A symbolic link is followed, not replaced; a link to nothing makes its target.
  std::string target = path;
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) return WriteInPlace(path, bytes, error);
    target = real;
    std::free(real);
  }
  // Only a regular file, or nothing yet, is replaced whole.
  if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    return WriteInPlace(target, bytes, error);
  return ReplaceFile(target, bytes, error);
}
