// The processors the process may use follow its affinity mask, not the machine's count.

#include "base/processors.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

TEST(UsableProcessors, FollowTheAffinityMask) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  std::vector<int> allowed;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &all)) allowed.push_back(cpu);
  // A control group's quota may allow fewer than the mask.
  const int usable = UsableProcessors();
  EXPECT_LE(usable, int(allowed.size()));
  EXPECT_GE(usable, 1);
  for (size_t keep : {size_t(1), size_t(2)}) {
    if (keep > allowed.size()) continue;
    cpu_set_t some;
    CPU_ZERO(&some);
    for (size_t k = 0; k < keep; ++k) CPU_SET(allowed[k], &some);
    ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
    EXPECT_EQ(UsableProcessors(), std::min(int(keep), usable));
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
}

// The lowered thread and the threads it makes run below the thread that made it.
TEST(LowerThisThreadsPriority, LowersTheThreadAndWhatItStarts) {
  auto nice_of_this_thread = [] { return getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid))); };
  const int mine = nice_of_this_thread();
  int lowered = mine, started = mine;
  std::thread([&] {
    LowerThisThreadsPriority();
    lowered = nice_of_this_thread();
    std::thread([&] { started = nice_of_this_thread(); }).join();
  }).join();
  if (mine < 19) {
    EXPECT_GT(lowered, mine);
  }
  EXPECT_EQ(started, lowered);
  EXPECT_EQ(nice_of_this_thread(), mine);
}

}  // namespace
