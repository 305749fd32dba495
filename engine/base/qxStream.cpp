// qxStream: typed little-endian reads with bounded string lengths.
#include "base/qxStream.h"

#include "base/qxLog.h"

#include <cstring>
#include <vector>

bool qxStream::ReadFully(void* buffer, int32_t count)
{
    // Nothing to read counts as success: the buffer and the failed flag stay as they are.
    if (count <= 0)
        return true;
    const int32_t got = Read(buffer, count);
    if (got == count)
        return true;
    // A negative result from Read counts as nothing read. With count 4 and one byte read, bytes 1
    // to 3 are zeroed.
    const int32_t kept = got > 0 ? got : 0;
    std::memset(static_cast<uint8_t*>(buffer) + kept, 0, static_cast<size_t>(count - kept));
    m_failed = true;
    return false;
}

uint8_t qxStream::ReadByte()
{
    uint8_t b[1];
    ReadFully(b, 1);
    return b[0];
}

int16_t qxStream::ReadShort()
{
    uint8_t b[2];
    ReadFully(b, 2);
    // The low byte comes first: 0xFE 0xFF gives 0xFFFE, which is -2.
    return static_cast<int16_t>(b[0] | b[1] << 8);
}

int32_t qxStream::ReadInt()
{
    uint8_t b[4];
    ReadFully(b, 4);
    // Widened to unsigned before the shift, since a top byte of 0x80 or more would otherwise be
    // shifted into the sign bit of an int.
    return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
}

float qxStream::ReadFloat()
{
    const int32_t bits = ReadInt();
    float value;
    // Copies the bit pattern; a pointer cast would break the aliasing rules.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

int64_t qxStream::Remaining()
{
    const int64_t left = static_cast<int64_t>(m_size) - Tell();
    // A size of -1 makes this negative and so gives 0, which lets ReadCount refuse every count but
    // 0.
    return left > 0 ? left : 0;
}

int32_t qxStream::ReadCount(int32_t unitSize)
{
    const int32_t count = ReadInt();
    if (count == 0)
        return 0;
    // The product is taken in 64 bits, so a huge damaged count cannot wrap round and pass the
    // test.
    if (count < 0 || static_cast<int64_t>(count) * unitSize > Remaining())
    {
        LogPrint("qxStream: %s: damaged string length %d at %d", m_name, count, Tell() - 4);
        m_failed = true;
        return -1;
    }
    return count;
}

qxString qxStream::ReadString()
{
    const int32_t count = ReadCount(1);
    // Covers an empty string and a refused count (-1) alike; only Failed tells them apart.
    if (count <= 0)
        return qxString();
    std::vector<uint8_t> bytes(static_cast<size_t>(count));
    ReadFully(bytes.data(), count);
    return WidenBytes(bytes.data(), count);
}

qxString qxStream::WidenBytes(const uint8_t* bytes, int32_t count)
{
    qxString text;
    text.Resize(count);
    for (int32_t i = 0; i < count; ++i)
        text[i] = static_cast<char16_t>(static_cast<int16_t>(static_cast<int8_t>(bytes[i])));
    return text;
}

qxString qxStream::ReadWideString()
{
    const int32_t count = ReadCount(2);
    if (count <= 0)
        return qxString();
    std::vector<uint8_t> bytes(static_cast<size_t>(count) * 2);
    // ReadCount has already held count * 2 to the bytes that remain, so this product fits an
    // int32.
    ReadFully(bytes.data(), count * 2);
    qxString text;
    text.Resize(count);
    for (int32_t i = 0; i < count; ++i)
    {
        const size_t at = static_cast<size_t>(i) * 2;
        text[i] = static_cast<char16_t>(bytes[at] | bytes[at + 1] << 8);
    }
    return text;
}
