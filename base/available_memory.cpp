/*
 * Takes a running minimum over several byte counts read from the kernel. A source that is
 * unreadable or sets no limit yields kUnlimited, the largest uint64_t, so it drops out of
 * std::min. Nothing is kept between calls, and outside Linux the answer is simply kUnlimited.
 */
#include "base/available_memory.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>

#if defined(__linux__)
#include <sys/resource.h>
#endif

namespace {

constexpr uint64_t kUnlimited = std::numeric_limits<uint64_t>::max();

#if defined(__linux__)
// The value of the line "NAME: N kB" of a /proc file, in bytes.
uint64_t ProcKilobytes(const char* file, const std::string& name) {
  std::ifstream in(file);
  std::string key;
  uint64_t kb = 0;
  while (in >> key) {
    // The colon makes the whole key match; an unparsable number fails the stream, which ends the
    // loop.
    if (key == name + ":" && in >> kb) return kb * 1024;
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  return kUnlimited;
}

uint64_t FileNumber(const std::string& path) {
  std::ifstream in(path);
  std::string text;
  if (!(in >> text) || text == "max") return kUnlimited;
  char* end = nullptr;
  const unsigned long long n = std::strtoull(text.c_str(), &end, 10);
  // Digits followed by other characters count as unreadable.
  return end && *end == 0 ? uint64_t(n) : kUnlimited;
}

// The least room under memory.max of the process's control group and those above it.
uint64_t ControlGroupRoom() {
  std::ifstream cgroup("/proc/self/cgroup");
  std::string line, path;
  while (std::getline(cgroup, line))
    if (line.rfind("0::", 0) == 0) path = line.substr(3);
  if (path.empty()) return kUnlimited;
  uint64_t least = kUnlimited;
  // From /a/b this visits /a, then the empty string for the root; the break is needed because an
  // empty path would repeat forever.
  for (std::string at = path;; at = at.substr(0, at.find_last_of('/'))) {
    const std::string dir = "/sys/fs/cgroup" + at;
    const uint64_t max = FileNumber(dir + "/memory.max");
    const uint64_t used = FileNumber(dir + "/memory.current");
    // Usage above the limit gives 0, as the unsigned difference would wrap.
    if (max != kUnlimited && used != kUnlimited)
      least = std::min(least, max > used ? max - used : 0);
    if (at.empty() || at == "/") break;
  }
  return least;
}

// The room under a soft resource limit, less the bytes already counted against it.
uint64_t LimitRoom(int resource, uint64_t used) {
  rlimit limit{};
  if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kUnlimited;
  return uint64_t(limit.rlim_cur) > used ? uint64_t(limit.rlim_cur) - used : 0;
}
#endif

}  // namespace

uint64_t AvailableMemoryBytes() {
#if defined(__linux__)
  uint64_t room = ProcKilobytes("/proc/meminfo", "MemAvailable");
  room = std::min(room, ControlGroupRoom());
  const uint64_t mapped = ProcKilobytes("/proc/self/status", "VmSize");
  const uint64_t data = ProcKilobytes("/proc/self/status", "VmData");
  // An unreadable size counts as 0 used; passing kUnlimited on would make the room 0.
  room = std::min(room, LimitRoom(RLIMIT_AS, mapped == kUnlimited ? 0 : mapped));
  room = std::min(room, LimitRoom(RLIMIT_DATA, data == kUnlimited ? 0 : data));
  return room;
#else
  return kUnlimited;
#endif
}
