#include "raster/disc_kernel.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

bool HasAvx2() {
#if !defined(__x86_64__)
  return false;  // the four-lane kernel is built for x86-64 alone
#else
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
#endif
}

// The kernel chosen once: AVX2 where the processor has it and the environment does not
// ask for SSE2.
std::atomic<DiscKernel>& KernelChoice() {
  static std::atomic<DiscKernel> choice = [] {
    const char* forced = std::getenv("FIELDLINES_DISC_KERNEL");
    const bool sse2 = forced != nullptr && std::strcmp(forced, "sse2") == 0;
    return HasAvx2() && !sse2 ? DiscKernel::Avx2 : DiscKernel::Sse2;
  }();
  return choice;
}

}  // namespace

DiscKernel ActiveDiscKernel() { return KernelChoice().load(std::memory_order_relaxed); }

bool DiscKernelAvailable(DiscKernel kernel) {
  switch (kernel) {
    case DiscKernel::Sse2: return true;
    case DiscKernel::Avx2: return HasAvx2();
  }
  return false;
}

bool SetDiscKernel(DiscKernel kernel) {
  if (!DiscKernelAvailable(kernel)) return false;
  KernelChoice().store(kernel, std::memory_order_relaxed);
  return true;
}
