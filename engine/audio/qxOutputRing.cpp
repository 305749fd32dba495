// qxOutputRing: the cursor arithmetic of the looping output buffer.
#include "audio/qxOutputRing.h"

#include <algorithm>
#include <cstring>

// A looping byte buffer: a writer fills ranges obtained from Lock and calls Unlock once the bytes
// are in place, and Pull copies from its own cursor onwards. Lock does not block; the counter
// raised in Unlock and loaded in Pull orders the writes before the copy. The minimum of 4 bytes
// keeps the remainders from dividing by zero.
qxOutputRing::qxOutputRing(int32_t size) : m_bytes(static_cast<size_t>(std::max(size, 4)), 0)
{
}

void qxOutputRing::Clear()
{
    std::fill(m_bytes.begin(), m_bytes.end(), uint8_t{0});
}

bool qxOutputRing::Lock(int32_t offset, int32_t length, uint8_t** part1, int32_t* length1, uint8_t** part2,
                        int32_t* length2)
{
    const int32_t size = Size();
    if (length < 0 || length > size)
        return false;
    // Brings negative offsets into range too: with size 100, -10 becomes 90.
    offset = ((offset % size) + size) % size;
    // At offset 90 of 100, a length of 30 splits into 10 bytes at the end and 20 at the start.
    const int32_t first = std::min(length, size - offset);
    *part1 = m_bytes.data() + offset;
    *length1 = first;
    *part2 = length > first ? m_bytes.data() : nullptr;
    *length2 = length - first;
    return true;
}

void qxOutputRing::Unlock()
{
    m_published.fetch_add(1, std::memory_order_release);
}

void qxOutputRing::Pull(uint8_t* out, int32_t bytes)
{
    m_published.load(std::memory_order_acquire);
    const int32_t size = Size();
    int32_t cursor = m_cursor.load(std::memory_order_relaxed);
    while (bytes > 0)
    {
        // Stops at the buffer's end; the loop then carries on from the start, repeatedly if more
        // than a full buffer is asked for.
        const int32_t chunk = std::min(bytes, size - cursor);
        std::memcpy(out, m_bytes.data() + cursor, static_cast<size_t>(chunk));
        out += chunk;
        bytes -= chunk;
        cursor = (cursor + chunk) % size;
    }
    m_cursor.store(cursor, std::memory_order_release);
}
