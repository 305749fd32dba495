// The bytes the process's heap holds right now, as AddressSanitizer's allocator counts them: what tests and
// fuzz targets compare before and after a read to bound the memory an input may take. -1 in a build without
// AddressSanitizer, where nothing counts them.
#pragma once

#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define QX_HEAP_COUNTED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QX_HEAP_COUNTED 1
#endif
#endif

#ifdef QX_HEAP_COUNTED
#include <cstddef>
// The sanitizer runtime's own entry point (its header does not come with every compiler).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

inline int64_t HeapInUse()
{
#ifdef QX_HEAP_COUNTED
    return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
    return -1;
#endif
}

// What a reader may keep of an input of `size` bytes: a small multiple of it, and a little for the reader itself.
inline int64_t ReaderMemoryBound(int64_t size)
{
    return 16 * size + (256 << 10);
}
