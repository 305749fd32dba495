// The rules that turn the world file's names into behaviour, one table per rule.
#include "world/qxWorldNameRules.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace
{

// The empty name can match no prefix, so its 2 is the fallback entry.
TEST(qxWorldNameRules, HitSoundsGoToTheFirstPrefixThatMatches)
{
    const struct
    {
        const char* name;
        int32_t entry;
    } cases[] = {
        {"DYNAMIC_BARREL_WOOD_03", 0},
        {"PAAL_WOOD", 0},
        {"DYNAMIC_PHONECELL2", 1},
        {"DYNAMIC_PARKMTRA", 3},
        {"PION", 7},
        {"BARRICADE_A", 4},
        {"TRAFFICLITE001", 5},
        {"DYNAMIC_LEAF", 6},
        {"DYNAMIC_BARREL", 2},
        {"BULB01", 2},
        {"", 2},
        // "PION" is tested before "BARRICADE", so a name holding both takes the cone.
        {"PIONBARRICADE", 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HitSoundEntry(c.name), c.entry) << c.name;
}

// A tag in the second name replaces what a BULB gets by default: with an empty second name it has
// flare and offset (0, -8, -4), with -LIGHTDECAL it has the decal, no flare and (0, 20, 0). Both
// tags together give a zero offset. The -LIGHT row is no lamp yet still reports a flare and an
// offset, so those fields mean nothing until lamp has been checked.
TEST(qxWorldNameRules, LampsPlaceTheirLightByTheirSecondName)
{
    const struct
    {
        const char* name;
        const char* second;
        bool lamp;
        bool flare;
        bool decal;
        qxVector3 offset;
    } cases[] = {
        {"BULB01", "", true, true, false, {0, -8, -4}},
        {"POST", "-LIGHTDECAL", true, false, true, {0, 20, 0}},
        {"POST", "X-LIGHTFLARE", true, true, false, {0, 0, 0}},
        {"POST", "-LIGHTDECAL-LIGHTFLARE", true, true, true, {0, 0, 0}},
        {"BULB", "-LIGHTDECAL", true, false, true, {0, 20, 0}},
        {"POST", "-LIGHT", false, true, false, {0, -8, -4}},
    };
    for (const auto& c : cases)
    {
        const qxLampRule rule = LampRule(c.name, c.second);
        EXPECT_EQ(rule.lamp, c.lamp) << c.name << c.second;
        EXPECT_EQ(rule.flareParticles, c.flare) << c.name << c.second;
        EXPECT_EQ(rule.groundDecal, c.decal) << c.name << c.second;
        // The offsets are small whole numbers that a float holds exactly, so no tolerance is
        // needed.
        EXPECT_EQ(rule.offset.x, c.offset.x) << c.name << c.second;
        EXPECT_EQ(rule.offset.y, c.offset.y) << c.name << c.second;
        EXPECT_EQ(rule.offset.z, c.offset.z) << c.name << c.second;
    }
}

TEST(qxWorldNameRules, TrafficLightNamesGiveGroupStateAndNode)
{
    // Both STATE and BOX must be present. Numbers are decimal despite leading zeros (017 is 17)
    // and end at the first other character (9_X is 9); no digits at all give 0. The key is three
    // characters and may overlap the STATE marker: 1STATE-4 gives key 1ST and still state -4.
    const struct
    {
        const char* name;
        bool parsed;
        const char* key;
        int32_t state;
        int32_t node;
    } cases[] = {
        {"TRAFFICLITE001STATE02BOX017", true, "001", 2, 17},
        {"TRAFFICLITEABC_STATE1_BOX9_X", true, "ABC", 1, 9},
        {"TRAFFICLITE001STATE02", false, "", 0, 0},
        {"TRAFFICLITE001BOX3", false, "", 0, 0},
        // The key is whatever stands after the prefix, however little there is.
        {"TRAFFICLITESTATE1BOX2", true, "STA", 1, 2},
        {"TRAFFICLITE1STATE-4BOX", true, "1ST", -4, 0},
    };
    for (const auto& c : cases)
    {
        // A fresh object for each row keeps values parsed from an earlier name from satisfying
        // this one.
        qxTrafficLightName light;
        ASSERT_EQ(ParseTrafficLightName(c.name, light), c.parsed) << c.name;
        // The key, state and node of a refused row are fillers; what a failed parse leaves in the
        // object is not checked.
        if (!c.parsed)
            continue;
        EXPECT_EQ(NarrowString(light.key), c.key) << c.name;
        EXPECT_EQ(light.state, c.state) << c.name;
        EXPECT_EQ(light.nodeId, c.node) << c.name;
    }
}

TEST(qxWorldNameRules, PickupsBySeventhCharacterSpotsByPrefix)
{
    EXPECT_EQ(PickupKind("BONUS_A1"), qxPickupKind::Respect);
    EXPECT_EQ(PickupKind("BONUS_B"), qxPickupKind::Repair);
    EXPECT_EQ(PickupKind("BONUSXC"), qxPickupKind::Cash);
    EXPECT_EQ(PickupKind("BONUS_D"), qxPickupKind::Random);
    // Too short for a seventh character: random, and nothing read past the name.
    EXPECT_EQ(PickupKind("BONUS_"), qxPickupKind::Random);
    // Index 6 lies beyond even the terminator here, which sits at index 5.
    EXPECT_EQ(PickupKind("BONUS"), qxPickupKind::Random);

    // Without a time of day six characters are dropped, whatever the sixth is, so SOUNDWind loses
    // its W. Names that end at or before the separator give an empty sound.
    const struct
    {
        const char* spot;
        const char* sound;
    } sounds[] = {
        {"SOUND_MORNING_Birds", "Birds"},
        {"SOUND_AFTERNOON_Bees", "Bees"},
        {"SOUND_EVENING_Bats", "Bats"},
        {"SOUND_NIGHT_Crickets", "Crickets"},
        {"SOUND_Wind", "Wind"},
        {"SOUNDWind", "ind"},
        {"SOUND_MORNING", ""},
        {"SOUND_NIGHT", ""},
        {"SOUND", ""},
    };
    for (const auto& c : sounds)
        EXPECT_EQ(NarrowString(AmbientSoundName(c.spot)), c.sound) << c.spot;

    // Spaces are trimmed at both ends but kept inside the name.
    const struct
    {
        const char* spot;
        const char* name;
    } drops[] = {
        {"DROPPOINT", ""}, {"DROPPOINT   ", ""}, {"DROPPOINT Home", "Home"}, {"DROPPOINT  Old Town ", "Old Town"}};
    for (const auto& c : drops)
        EXPECT_EQ(NarrowString(DropPointName(c.spot)), c.name) << c.spot;
}

TEST(qxWorldNameRules, TheHookerGeneratorWrapsIn32BitsAndTakesTheMagnitude)
{
    EXPECT_EQ(NextHookerSeed(0), 1013904223u);
    // The unsigned operands make the expected value wrap modulo 2^32 as well, where signed ones
    // would overflow.
    EXPECT_EQ(NextHookerSeed(1013904223u), 1013904223u * 1664525u + 1013904223u);
    EXPECT_EQ(HookerTypeIndex(1013904223u, 3), 1013904223 % 3);
    // The seed read as int32 is negative: its magnitude, |INT_MIN| included, picks the type.
    EXPECT_EQ(HookerTypeIndex(0xFFFFFFFFu, 7), 1);
    // The magnitude 2147483648 does not fit in int32; modulo 3 it gives type 2.
    EXPECT_EQ(HookerTypeIndex(0x80000000u, 3), static_cast<int32_t>(2147483648u % 3u));
    // With no types to choose from the result is -1, not a division by zero, so it must be checked
    // before it is used as an index.
    EXPECT_EQ(HookerTypeIndex(5, 0), -1);
}

} // namespace
