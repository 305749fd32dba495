// A movie source over bytes in memory, for the decoder's tests and fuzz target.
#pragma once

#include "platform/qxMovieDecoder.h"

#include <algorithm>
#include <cstring>
#include <memory>

// Builds a source whose read and seek callbacks share one heap-held position, so a seek moves the
// next read; the bytes are borrowed, not copied, and must outlive it.
inline qxMovieSource MemoryMovieSource(const uint8_t* data, size_t size)
{
    auto position = std::make_shared<int64_t>(0);
    const int64_t length = static_cast<int64_t>(size);
    qxMovieSource source;
    source.size = length;
    source.read = [data, length, position](uint8_t* buffer, int32_t count) {
        // Short at the end: with length 10 and position 8, a count of 4 gives 2, then 0.
        const int64_t n = std::clamp<int64_t>(length - *position, 0, count);
        if (n > 0)
            std::memcpy(buffer, data + *position, static_cast<size_t>(n));
        *position += n;
        return static_cast<int32_t>(n);
    };
    source.seek = [length, position](int64_t offset, int32_t origin) -> int64_t {
        const int64_t base = origin == 0 ? 0 : origin == 1 ? *position : length;
        // A refused seek leaves the position alone; landing exactly on the end is allowed.
        if (offset < -base || base + offset > length)
            return -1;
        *position = base + offset;
        return *position;
    };
    return source;
}
