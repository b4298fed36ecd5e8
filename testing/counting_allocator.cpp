/*
 * Replaces the global operator new and delete so that each block carries its own size, running
 * totals are kept and a chosen request can be refused. A request passes the countdown first, so a
 * refused one reaches neither malloc nor the totals. The C allocation functions are counted apart,
 * per thread, and operator new takes its blocks from malloc, so one successful new shows up in
 * both kinds of count. Releasing a block lowers the live bytes alone; the other counts only rise.
 */
#include "testing/counting_allocator.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

std::atomic<int64_t> live_bytes{0};
std::atomic<int64_t> allocations{0};
// Negative when no refusal is pending; otherwise the number of requests that still succeed before
// one is refused.
std::atomic<int64_t> fail_countdown{-1};
std::atomic<bool> refused{false};
thread_local int64_t thread_allocations = 0;
thread_local int64_t thread_heap_blocks = 0;

// Each block carries its size in a header as large as the alignment it was made with.
struct Header {
  // The size asked for, without header or padding, so that Release takes off exactly what Allocate
  // added.
  size_t size;
  size_t offset;  // from the start of the malloc'd block to the user's bytes
};

// Steps the countdown by compare-and-swap, so that among several threads exactly one request takes
// the 0 and is refused. A failed exchange reloads n and the loop tries again. From 2, two requests
// succeed (2 to 1, 1 to 0), the third fails and leaves -1, and later ones pass.
bool ShouldFail() {
  int64_t n = fail_countdown.load();
  while (n >= 0) {
    if (fail_countdown.compare_exchange_weak(n, n - 1)) {
      if (n == 0) {
        refused = true;
        return true;
      }
      return false;
    }
  }
  return false;
}

void* Allocate(size_t size, size_t alignment) {
  if (ShouldFail()) return nullptr;
  // The plain forms of new pass 0, which has to be raised before the divisions below.
  if (alignment < alignof(std::max_align_t)) alignment = alignof(std::max_align_t);
  const size_t offset = (sizeof(Header) + alignment - 1) / alignment * alignment;
  // The extra alignment bytes leave room to move the user's address up, and a request for 0 bytes
  // still gets one of its own.
  char* block = static_cast<char*>(std::malloc(offset + (size == 0 ? 1 : size) + alignment));
  if (block == nullptr) return nullptr;
  // Align the user's bytes; the header sits right before them.
  const uintptr_t raw = reinterpret_cast<uintptr_t>(block) + offset;
  // For alignment 64 and a block at 1040, with a 16-byte header: raw is 1104, user 1152, the
  // header starts at 1136 and the stored offset is 112.
  const uintptr_t user = (raw + alignment - 1) / alignment * alignment;
  Header* header = reinterpret_cast<Header*>(user) - 1;
  header->size = size;
  header->offset = user - reinterpret_cast<uintptr_t>(block);
  live_bytes += int64_t(size);
  ++allocations;
  ++thread_allocations;
  return reinterpret_cast<void*>(user);
}

// Takes only pointers that Allocate returned: the header just before p gives the size to take off
// and the way back to the address malloc gave.
void Release(void* p) noexcept {
  if (p == nullptr) return;
  const Header* header = static_cast<Header*>(p) - 1;
  live_bytes -= int64_t(header->size);
  std::free(static_cast<char*>(p) - header->offset);
}

// A refusal by countdown and a real malloc failure both end here as std::bad_alloc; no new-handler
// is called.
void* AllocateOrThrow(size_t size, size_t alignment) {
  void* p = Allocate(size, alignment);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

namespace counting {

int64_t LiveBytes() { return live_bytes.load(); }
int64_t Allocations() { return allocations.load(); }
int64_t ThisThreadAllocations() { return thread_allocations; }
int64_t ThisThreadHeapBlocks() { return thread_heap_blocks; }
void FailAllocationAfter(int64_t count) {
  // Cleared before the countdown is armed, so that a refusal on another thread straight afterwards
  // is not wiped out.
  refused = false;
  fail_countdown = count;
}
bool Refused() { return refused.load(); }

}  // namespace counting

// The C allocation functions of the whole program, libraries included, counted and passed
// on to the C library's own. The address sanitizer keeps them to itself, and tells of every
// block its allocator hands out instead.
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's own (sanitizer/allocator_interface.h, which not every compiler
// installs).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                             size_t),
                                                         void (*free_hook)(const volatile void*));
namespace {
void CountBlock(const volatile void*, size_t) { ++thread_heap_blocks; }
void IgnoreFree(const volatile void*) {}
// Runs during static initialisation; blocks handed out before it are not counted.
const int hooks_installed = __sanitizer_install_malloc_and_free_hooks(CountBlock, IgnoreFree);
}  // namespace
#else
extern "C" {
// The C library's entry points under their internal names; calling malloc from the malloc below
// would recurse without end.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);

void* malloc(size_t size) {
  ++thread_heap_blocks;
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  ++thread_heap_blocks;
  return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) {
  ++thread_heap_blocks;  // a new block, or the old one moved or grown
  return __libc_realloc(p, size);
}
void* memalign(size_t alignment, size_t size) {
  ++thread_heap_blocks;
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
  ++thread_heap_blocks;
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
  ++thread_heap_blocks;
  void* p = __libc_memalign(alignment, size);
  // Failure is returned as a code, with *out left untouched.
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}
}  // extern "C"
#endif

void* operator new(size_t size) { return AllocateOrThrow(size, 0); }
void* operator new[](size_t size) { return AllocateOrThrow(size, 0); }
void* operator new(size_t size, std::align_val_t a) { return AllocateOrThrow(size, size_t(a)); }
void* operator new[](size_t size, std::align_val_t a) { return AllocateOrThrow(size, size_t(a)); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size, 0); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size, 0); }
void* operator new(size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return Allocate(size, size_t(a));
}
void* operator new[](size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return Allocate(size, size_t(a));
}

// Every form of delete can share Release, because the header holds the size and offset; the size
// and alignment arguments are not needed.
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { Release(p); }
