// qxMemoryStream: reads from a byte vector.
#include "base/qxMemoryStream.h"

#include <algorithm>
#include <cstring>

// A negative size counts as 0, giving an empty stream.
qxMemoryStream::qxMemoryStream(const qxString& name, const uint8_t* data, int32_t size)
    : qxMemoryStream(name, std::vector<uint8_t>(data, data + std::max(size, 0)))
{
}

// The base is initialised before m_bytes, so the size is taken before the vector is moved.
qxMemoryStream::qxMemoryStream(const qxString& name, std::vector<uint8_t> bytes)
    : qxStream(name, static_cast<int32_t>(std::min<size_t>(bytes.size(), INT32_MAX))), m_bytes(std::move(bytes))
{
}

void qxMemoryStream::Seek(int32_t offset, int32_t origin)
{
    // The 64-bit sum cannot overflow before clamping. Size 10, origin 2, offset -3 gives 7.
    const int64_t base = origin == 1 ? m_position : origin == 2 ? m_size : 0;
    m_position = static_cast<int32_t>(std::clamp<int64_t>(base + offset, 0, m_size));
}

int32_t qxMemoryStream::Read(void* buffer, int32_t count)
{
    // Size 10, position 8, count 5 reads 2 bytes.
    const int32_t n = std::clamp(count, 0, m_size - m_position);
    if (n > 0)
        std::memcpy(buffer, m_bytes.data() + m_position, static_cast<size_t>(n));
    m_position += n;
    return n;
}
