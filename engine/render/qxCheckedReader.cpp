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

qxVector3 qxCheckedReader::ReadVector3()
{
    qxVector3 v;
    v.x = ReadFloat();
    v.y = ReadFloat();
    v.z = ReadFloat();
    return v;
}

qxQuaternion qxCheckedReader::ReadQuaternion()
{
    qxQuaternion q;
    q.x = ReadFloat();
    q.y = ReadFloat();
    q.z = ReadFloat();
    q.w = ReadFloat();
    return q;
}

qxBox qxCheckedReader::ReadBox()
{
    qxBox box;
    box.centre = ReadVector3();
    box.halfExtents = ReadVector3();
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
