#include "base/processors.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

#if defined(__linux__)
// The processors a quota of "QUOTA PERIOD" (cgroup v2's cpu.max) allows, or 0 for none.
int QuotaProcessors(const std::string& cpu_max) {
  std::istringstream in(cpu_max);
  std::string quota;
  double period = 0;
  if (!(in >> quota >> period) || quota == "max" || period <= 0) return 0;
  const double q = std::strtod(quota.c_str(), nullptr);
  return q > 0 ? std::max(1, int(std::ceil(q / period))) : 0;
}

// The tightest quota of the process's control group and those above it (cgroup v2).
int ControlGroupProcessors() {
  std::ifstream cgroup("/proc/self/cgroup");
  std::string line, path;
  while (std::getline(cgroup, line))
    if (line.rfind("0::", 0) == 0) path = line.substr(3);
  if (path.empty()) return 0;
  int least = 0;
  for (std::string at = path;; at = at.substr(0, at.find_last_of('/'))) {
    std::ifstream max("/sys/fs/cgroup" + at + "/cpu.max");
    std::string text;
    if (std::getline(max, text)) {
      const int n = QuotaProcessors(text);
      if (n > 0) least = least == 0 ? n : std::min(least, n);
    }
    if (at.empty() || at == "/") break;
  }
  return least;
}
#endif

}  // namespace

int UsableProcessors() {
  int n = int(std::thread::hardware_concurrency());
#if defined(__linux__)
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (sched_getaffinity(0, sizeof mask, &mask) == 0) n = CPU_COUNT(&mask);
  if (const int quota = ControlGroupProcessors(); quota > 0) n = std::min(n, quota);
#endif
  return std::max(1, n);
}

void LowerThisThreadsPriority() {
#if defined(__linux__)
  // On Linux the nice value is the thread's own, and a new thread starts with its maker's.
  const auto thread = id_t(syscall(SYS_gettid));
  errno = 0;
  const int now = getpriority(PRIO_PROCESS, thread);
  if (errno == 0) setpriority(PRIO_PROCESS, thread, std::min(now + 10, 19));
#endif
}
