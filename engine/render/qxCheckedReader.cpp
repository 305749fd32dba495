// Checked counts and the vector reads of the model file loaders.
#include "render/qxCheckedReader.h"

#include <bit>
#include <cstring>
#include <vector>

int64_t qxCheckedReader::Remaining() const
{
    const int64_t left = static_cast<int64_t>(m_stream.GetSize()) - m_stream.Tell();
    return left > 0 ? left : 0;
}

qxString qxCheckedReader::ReadString()
{
    const int32_t count = ReadInt();
    if (!CheckCount(count, 1) || count == 0)
        return qxString();
    std::vector<uint8_t> bytes(static_cast<size_t>(count));
    m_stream.ReadFully(bytes.data(), count);
    return qxStream::WidenBytes(bytes.data(), count);
}

bool qxCheckedReader::ReadWords(void* out, int32_t count)
{
    if (!CheckCount(count, 4) || count == 0)
        return !Failed();
    const size_t size = static_cast<size_t>(count) * 4;
    // The file's order is the machine's on little-endian hosts: the bytes go straight to their place.
    if constexpr (std::endian::native == std::endian::little)
        return m_stream.ReadFully(out, static_cast<int32_t>(size));
    std::vector<uint8_t> bytes(size);
    const bool read = m_stream.ReadFully(bytes.data(), static_cast<int32_t>(bytes.size()));
    std::vector<uint32_t> words(static_cast<size_t>(count));
    for (size_t i = 0; i < words.size(); ++i)
    {
        const uint8_t* const b = &bytes[i * 4];
        words[i] = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
                   static_cast<uint32_t>(b[3]) << 24;
    }
    std::memcpy(out, words.data(), size);
    return read;
}

std::array<float, 6> qxCheckedReader::ReadFloatBlock(int32_t count)
{
    // One read for the whole vector: a stream that inflates a pack entry pays per read. A short read leaves
    // zeros and fails the stream, as the reads of single floats do.
    uint8_t bytes[6 * 4];
    m_stream.ReadFully(bytes, count * 4);
    std::array<float, 6> values{};
    for (int32_t i = 0; i < count; ++i)
    {
        const uint8_t* const b = &bytes[i * 4];
        values[static_cast<size_t>(i)] =
            std::bit_cast<float>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                 static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
    }
    return values;
}

qxVector3 qxCheckedReader::ReadVector3()
{
    const std::array<float, 6> v = ReadFloatBlock(3);
    return qxVector3(v[0], v[1], v[2]);
}

qxQuaternion qxCheckedReader::ReadQuaternion()
{
    const std::array<float, 6> v = ReadFloatBlock(4);
    qxQuaternion q;
    q.x = v[0];
    q.y = v[1];
    q.z = v[2];
    q.w = v[3];
    return q;
}

qxBox qxCheckedReader::ReadBox()
{
    const std::array<float, 6> v = ReadFloatBlock(6);
    qxBox box;
    box.centre = qxVector3(v[0], v[1], v[2]);
    box.halfExtents = qxVector3(v[3], v[4], v[5]);
    return box;
}

void qxCheckedReader::Skip(int32_t count)
{
    if (!CheckCount(count, 1))
        return;
    m_stream.Skip(count);
}

bool qxCheckedReader::CheckCount(int64_t count, int64_t bytesEach)
{
    if (Failed() || count < 0 || count * bytesEach > Remaining())
    {
        m_failed = true;
        return false;
    }
    return true;
}

int32_t qxCheckedReader::ReadCount(int64_t bytesEach)
{
    const int32_t count = ReadInt();
    return CheckCount(count, bytesEach) ? count : 0;
}
