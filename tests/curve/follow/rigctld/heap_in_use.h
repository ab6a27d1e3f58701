#pragma once

#include <malloc.h>

#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TUNLIN_HEAP_OF_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TUNLIN_HEAP_OF_ASAN 1
#endif

#ifdef TUNLIN_HEAP_OF_ASAN
#include <sanitizer/allocator_interface.h>
#endif

namespace tunlin::curve::testing {

// The bytes this process has allocated and not freed, as its allocator
// counts them: exact, where the resident size moves by whole pages.
inline std::size_t heapInUse() {
#ifdef TUNLIN_HEAP_OF_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

}  // namespace tunlin::curve::testing
