// qxWriter: typed little-endian writes.
#include "base/qxWriter.h"

#include <cstring>
#include <vector>

// Breaks typed values into bytes, lowest first, by shifting, so the file does not depend on the
// host's byte order; everything ends in the virtual Write. Strings are a count from WriteInt
// followed by one block.
void qxWriter::WriteByte(uint8_t value)
{
    Write(&value, 1);
}

void qxWriter::WriteShort(int16_t value)
{
    const uint16_t bits = static_cast<uint16_t>(value);
    const uint8_t b[2] = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8)};
    Write(b, 2);
}

void qxWriter::WriteInt(int32_t value)
{
    const uint32_t bits = static_cast<uint32_t>(value);
    const uint8_t b[4] = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits >> 16),
                          static_cast<uint8_t>(bits >> 24)};
    Write(b, 4);
}

void qxWriter::WriteFloat(float value)
{
    int32_t bits;
    // Copies the bit pattern where a cast would convert: 1.0f goes out as 00 00 80 3F.
    std::memcpy(&bits, &value, sizeof bits);
    WriteInt(bits);
}

void qxWriter::WriteLow32(int64_t value)
{
    WriteInt(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value))));
}

void qxWriter::WriteString(const qxString& text, int32_t count)
{
    const int32_t n = count < 0 ? text.Length() : count;
    WriteInt(n);
    // Starts as zeros, so "ab" with count 4 ends in 61 62 00 00.
    std::vector<uint8_t> bytes(static_cast<size_t>(n), 0);
    for (int32_t i = 0; i < n && i < text.Length(); ++i)
        bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(text[i]);
    Write(bytes.data(), n);
}

void qxWriter::WriteWideString(const qxString& text, int32_t count)
{
    const int32_t n = count < 0 ? text.Length() : count;
    WriteInt(n);
    // The count is in units, the block in bytes: "A" gives 01 00 00 00, then 41 00.
    std::vector<uint8_t> bytes(static_cast<size_t>(n) * 2, 0);
    for (int32_t i = 0; i < n && i < text.Length(); ++i)
    {
        bytes[static_cast<size_t>(i) * 2] = static_cast<uint8_t>(text[i]);
        bytes[static_cast<size_t>(i) * 2 + 1] = static_cast<uint8_t>(text[i] >> 8);
    }
    Write(bytes.data(), n * 2);
}
