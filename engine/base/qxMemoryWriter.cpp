// qxMemoryWriter: writes grow the vector as needed.
#include "base/qxMemoryWriter.h"

#include <cstdint>
#include <cstring>

void qxMemoryWriter::Write(const void* data, int32_t size)
{
    // Subtracting avoids overflowing the sum; a refused write leaves the position unchanged.
    if (size <= 0 || size > INT32_MAX - m_position)
        return;
    const size_t end = static_cast<size_t>(m_position) + static_cast<size_t>(size);
    // After a seek past the end, the gap is filled with zeros.
    if (end > m_bytes.size())
        m_bytes.resize(end, 0);
    std::memcpy(m_bytes.data() + m_position, data, static_cast<size_t>(size));
    m_position += size;
}
