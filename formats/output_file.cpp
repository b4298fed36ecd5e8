#include "formats/output_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Writes the pieces in order, at most IOV_MAX of them a call, going on after a short write.
bool WriteAllGathered(int fd, std::span<const std::string_view> pieces) {
  constexpr size_t kMostPieces = 1024;
  std::vector<iovec> vectors;
  vectors.reserve(std::min(pieces.size(), kMostPieces));
  size_t done = 0;    // pieces written whole
  size_t partly = 0;  // bytes written of piece done
  while (done < pieces.size()) {
    vectors.clear();
    for (size_t k = done; k < pieces.size() && vectors.size() < kMostPieces; ++k) {
      const size_t skip = k == done ? partly : 0;
      if (pieces[k].size() == skip) continue;
      vectors.push_back({const_cast<char*>(pieces[k].data() + skip), pieces[k].size() - skip});
    }
    if (vectors.empty()) return true;
    ssize_t n = ::writev(fd, vectors.data(), int(vectors.size()));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // Past the pieces written whole, and into the one written in part.
    for (size_t left = size_t(n); done < pieces.size();) {
      const size_t rest = pieces[done].size() - partly;
      if (left < rest) {
        partly += left;
        break;
      }
      left -= rest;
      partly = 0;
      ++done;
    }
  }
  return true;
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// The temporary files open now, for a signal that ends the process to remove: a fixed table
// of their names, which the handler reads without a lock or an allocation.
constexpr int kTemporarySlots = 16;
std::atomic<const char*> g_temporaries[kTemporarySlots];
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemoveTemporariesAndEnd(int signal_number) {
  for (std::atomic<const char*>& slot : g_temporaries) {
    const char* name = slot.exchange(nullptr);
    if (name != nullptr) ::unlink(name);
  }
  // Ended by the signal, as without the handler.
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

// Once, for each ending signal the process has left to its default action.
void RemoveTemporariesOnSignals() {
  static const bool installed = [] {
    for (const int signal_number : kEndingSignals) {
      struct sigaction now;
      if (::sigaction(signal_number, nullptr, &now) != 0 || now.sa_handler != SIG_DFL) continue;
      struct sigaction removal {};
      removal.sa_handler = RemoveTemporariesAndEnd;
      sigemptyset(&removal.sa_mask);
      for (const int other : kEndingSignals) sigaddset(&removal.sa_mask, other);
      ::sigaction(signal_number, &removal, nullptr);
    }
    return true;
  }();
  (void)installed;
}

// The slot of name, or -1 when the table is full (the file is then left as before).
int Register(const char* name) {
  RemoveTemporariesOnSignals();
  for (int k = 0; k < kTemporarySlots; ++k) {
    const char* empty = nullptr;
    if (g_temporaries[k].compare_exchange_strong(empty, name)) return k;
  }
  return -1;
}

void Unregister(int slot) {
  if (slot >= 0) g_temporaries[slot].store(nullptr);
}

}  // namespace

OutputFile::~OutputFile() {
  if (ownsFd_ && fd_ >= 0) ::close(fd_);
  if (temporary_) ::unlink(writing_.c_str());
  Unregister(slot_);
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
  writing_ = target_ + ".XXXXXX";
  // The handlers first, and the ending signals held back on this thread until the new file
  // is in the table, so that no signal ends the process between the two.
  RemoveTemporariesOnSignals();
  sigset_t ending, before;
  sigemptyset(&ending);
  for (const int signal_number : kEndingSignals) sigaddset(&ending, signal_number);
  ::pthread_sigmask(SIG_BLOCK, &ending, &before);
  fd_ = ::mkstemp(writing_.data());
  if (fd_ >= 0) slot_ = Register(writing_.c_str());
  const int made = errno;
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (fd_ < 0) {
    error = "cannot create a file beside " + Quoted(path) + ": " + std::strerror(made);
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

bool OutputFile::Write(std::string_view bytes, std::string& error) {
  return WriteGathered({&bytes, 1}, error);
}

bool OutputFile::WriteGathered(std::span<const std::string_view> pieces, std::string& error) {
  if (!WriteAllGathered(fd_, pieces)) {
    error = (path_.empty() ? std::string("cannot write to standard output")
                           : "cannot write " + Quoted(path_)) +
            ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool OutputFile::WriteAndCommit(std::string_view bytes, std::string& error) {
  return Write(bytes, error) && Commit(error);
}

bool OutputFile::Commit(std::string& error) {
  if (!ownsFd_) return true;  // standard output stays open
  const int fd = fd_;
  fd_ = -1;
  ownsFd_ = false;
  if (::close(fd) != 0) {
    error = "cannot write " + Quoted(path_) + ": " + std::strerror(errno);
    return false;
  }
  if (temporary_) {
    if (::rename(writing_.c_str(), target_.c_str()) != 0) {
      error = "cannot write " + Quoted(path_) + ": " + std::strerror(errno);
      return false;  // the destructor removes the temporary
    }
    Unregister(slot_);
    slot_ = -1;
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
