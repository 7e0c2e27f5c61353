#include "base/allocator.h"

#include <cstddef>

// jemalloc's control interface, weak so that a binary without jemalloc links
// and finds it null.
extern "C" int mallctl(const char* name, void* old_value, size_t* old_size, void* new_value, size_t new_size)
    __attribute__((weak));

namespace vantrel::base {

void return_freed_memory() {
  if (mallctl == nullptr) return;
  // Every arena (MALLCTL_ARENAS_ALL is 4096). A failure leaves the pages
  // where they were, to go back when jemalloc's own decay gets to them.
  (void)mallctl("arena.4096.purge", nullptr, nullptr, nullptr, 0);
}

}  // namespace vantrel::base
