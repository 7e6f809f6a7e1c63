#pragma once
// Bytes the program holds on its heap now, for loose bounds on memory that
// must not grow with a run's length: the sanitizer's allocator count in a
// sanitized build (its allocator replaces malloc's), malloc's own otherwise.
//
//   const std::size_t before = test::HeapInUse();
//   ... a long run ...
//   EXPECT_LT(test::HeapInUse() - before, 4u << 20);
#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZYNTRA_SANITIZER_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZYNTRA_SANITIZER_HEAP 1
#endif

#ifdef ZYNTRA_SANITIZER_HEAP
// The sanitizers' runtime has it; gcc ships no header that declares it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace zyntra::test {

inline std::size_t HeapInUse()
{
#ifdef ZYNTRA_SANITIZER_HEAP
    return __sanitizer_get_current_allocated_bytes();
#else
    // Large blocks are mapped on their own, outside the arena's count.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

} // namespace zyntra::test
