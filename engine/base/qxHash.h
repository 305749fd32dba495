// Name hashing: message and class ids, shader style ids and controller identities are CRC-32 values
// (polynomial 0x04C11DB7, most significant bit first, no reflection, no final inversion) XORed with the
// byte length. Everything here is constexpr because ids are computed during static initialisation in
// other translation units, where a run-time table might not be built yet.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

constexpr std::array<uint32_t, 256> BuildHashTable()
{
    constexpr uint32_t kPolynomial = 0x04C11DB7u;
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t value = i << 24;
        for (int bit = 0; bit < 8; ++bit)
        {
            value = (value & 0x80000000u) ? (value << 1) ^ kPolynomial : value << 1;
        }
        table[i] = value;
    }
    return table;
}

inline constexpr std::array<uint32_t, 256> kHashTable = BuildHashTable();

// CRC from the start value over the bytes, XORed with the length. An empty buffer gives the start value.
template <typename Byte>
requires(sizeof(Byte) == 1) constexpr uint32_t HashBytes(uint32_t start, const Byte* bytes, size_t length)
{
    uint32_t hash = start;
    for (size_t i = 0; i < length; ++i)
    {
        const auto byte = static_cast<uint8_t>(bytes[i]);
        hash = (hash << 8) ^ kHashTable[byte ^ (hash >> 24)];
    }
    return hash ^ static_cast<uint32_t>(length);
}

// The same for records of any type (not usable in constant expressions).
uint32_t HashBytes(uint32_t start, const void* bytes, size_t length);

// The id of a name: the hash from start value 0, and when that is not positive as an int32, again from 1, 2,
// ... until it is, so ids are always >= 1 and 0 and negative values stay free for "no id".
constexpr int32_t HashName(std::string_view name)
{
    for (uint32_t start = 0;; ++start)
    {
        const auto id = static_cast<int32_t>(HashBytes(start, name.data(), name.size()));
        if (id >= 1)
        {
            return id;
        }
    }
}
