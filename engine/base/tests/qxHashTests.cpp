// Name and byte hashing: known answers, the retry on non-positive ids, and compile-time use.
#include "base/qxHash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

// Ids are computed during static initialisation elsewhere, so this must stay a constant expression.
static_assert(HashName("abc") == 0x2C17398F);
static_assert(kHashTable[1] == 0x04C11DB7u);

TEST(HashName, KnownAnswers)
{
    struct Case
    {
        std::string_view name;
        uint32_t id;
    };
    const Case cases[] = {
        {"abc", 0x2C17398Fu},
        {"", 1u}, // start 0 gives 0, so the retry from 1 gives 1
        {"qxSceneAdd", 0x2832DB77u},
        {"qxSceneDel", 0x443739AAu},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(static_cast<uint32_t>(HashName(c.name)), c.id) << c.name;
    }
}

TEST(HashName, RetriesWithTheNextStartValueWhileNotPositive)
{
    constexpr std::string_view name = "qxSceneAdd";
    EXPECT_EQ(HashBytes(0, name.data(), name.size()), 0xB69C0B55u);
    EXPECT_EQ(HashBytes(1, name.data(), name.size()), 0xF9CB6344u);
    EXPECT_EQ(HashBytes(2, name.data(), name.size()), 0x2832DB77u);
    EXPECT_EQ(HashName(name), static_cast<int32_t>(0x2832DB77u));
}

TEST(HashBytes, KnownAnswers)
{
    const uint8_t zeros[16] = {};
    EXPECT_EQ(HashBytes(0, zeros, sizeof(zeros)), 0x10u);
    // An empty buffer returns the start value (XOR 0).
    EXPECT_EQ(HashBytes(0x12345678u, zeros, 0), 0x12345678u);
    EXPECT_EQ(HashBytes(7u, static_cast<const void*>(nullptr), 0), 7u);
}

TEST(HashBytes, UntypedFormMatchesTheConstexprForm)
{
    struct Record
    {
        int32_t a;
        float b;
    };
    const Record record{-5, 2.5f};
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    EXPECT_EQ(HashBytes(3u, &record, sizeof(record)), HashBytes(3u, bytes, sizeof(record)));
    EXPECT_EQ(HashBytes(0u, static_cast<const void*>("abc"), 3), 0x2C17398Fu);
}
