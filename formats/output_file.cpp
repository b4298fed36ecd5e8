/*
 * Writes output so that a regular file appears under its name only when complete. Open picks the
 * route: standard output, writing in place, or a temporary file beside the target. The bytes
 * follow, and Commit closes the descriptor and renames the temporary. An output dropped before
 * that is cleaned up by the destructor, steered by ownsFd_ and temporary_.
 */
#include "formats/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// write may accept only part of the bytes, so the loop drops what was taken and goes on: 4 of 10
// written leaves 6. A call interrupted by a signal is repeated.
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

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

}  // namespace

OutputFile::~OutputFile() {
  if (ownsFd_ && fd_ >= 0) ::close(fd_);
  if (temporary_) ::unlink(writing_.c_str());
}

bool OutputFile::Open(const std::string& path, std::string& error) {
  path_ = path;
  if (path.empty()) {
    fd_ = STDOUT_FILENO;
    return true;
  }
  // A symbolic link is followed, not replaced; a link to nothing makes its target.
  target_ = path;
  struct stat st;
  bool in_place = false;
  // lstat looks at the link itself, where stat would follow it. When realpath cannot resolve the
  // link, the open below goes through it and creates the target.
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) {
      in_place = true;
    } else {
      target_ = real;
      std::free(real);
    }
  }
  // Only a regular file, or nothing yet, is replaced whole.
  if (!in_place && ::stat(target_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) in_place = true;

  if (in_place) {
    writing_ = target_;
    fd_ = ::open(target_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
      error = "cannot open " + Quoted(path) + ": " + std::strerror(errno);
      return false;
    }
    ownsFd_ = true;
    return true;
  }
  // The temporary shares the target's folder because rename cannot cross file systems. mkstemp
  // replaces the X's within writing_, which then holds the real name.
  writing_ = target_ + ".XXXXXX";
  fd_ = ::mkstemp(writing_.data());
  if (fd_ < 0) {
    error = "cannot create a file beside " + Quoted(path) + ": " + std::strerror(errno);
    return false;
  }
  ownsFd_ = true;
  temporary_ = true;
  // mkstemp makes the file private; give it the usual permissions.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd_, 0666 & ~mask);
  ::fcntl(fd_, F_SETFD, FD_CLOEXEC);
  return true;
}

bool OutputFile::WriteAndCommit(std::string_view bytes, std::string& error) {
  if (!WriteAll(fd_, bytes)) {
    error = (path_.empty() ? std::string("cannot write to standard output")
                           : "cannot write " + Quoted(path_)) +
            ": " + std::strerror(errno);
    return false;
  }
  return Commit(error);
}

bool OutputFile::Commit(std::string& error) {
  if (!ownsFd_) return true;  // standard output stays open
  const int fd = fd_;
  // Given up before close, so that the destructor does not close the same number again, even when
  // close fails.
  fd_ = -1;
  ownsFd_ = false;
  // Some write errors surface only at close; returning here skips the rename and leaves the old
  // file in place.
  if (::close(fd) != 0) {
    error = "cannot write " + Quoted(path_) + ": " + std::strerror(errno);
    return false;
  }
  if (temporary_) {
    if (::rename(writing_.c_str(), target_.c_str()) != 0) {
      error = "cannot write " + Quoted(path_) + ": " + std::strerror(errno);
      return false;  // the destructor removes the temporary
    }
    // From here the bytes carry the final name, and the destructor has nothing left to remove.
    temporary_ = false;
  }
  return true;
}

bool WriteOutput(const std::string& path, std::string_view bytes, std::string& error) {
  OutputFile file;
  // On either failure the destructor of file removes whatever temporary was made.
  if (!file.Open(path, error)) return false;
  return file.WriteAndCommit(bytes, error);
}
