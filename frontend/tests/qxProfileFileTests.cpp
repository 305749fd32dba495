// The settings-and-profile file's bytes: both versions read, the newest written byte for byte, and every kind of
// damage refused whole.
#include "frontend/profile/qxProfileFile.h"

#include "frontend/tests/qxProfileFixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{

// Feeds byte vectors to the profile reader and hands what it produced to the writer, so each side
// checks the other. Valid files come from the fixture's byte builder, which lays out the fields
// without the writer, so a mistake made alike in reading and writing still shows. Other tests fill
// a record in memory, write it and read it back to see which values are changed on the way.
// Refused input must return false with a reason and leave the output objects as they were. The
// last test compares written bytes with seed files on disk.
bool Read(const std::vector<uint8_t>& bytes, qxSettingValues& settings, qxProfileRecord& record, std::string& reason)
{
    return ReadProfileFile(bytes, settings, record, reason);
}

TEST(ProfileFile, FilesOfTheNewestVersionRoundTripByteForByte)
{
    for (const std::vector<uint8_t>& bytes : {DefaultProfileBytes(), PlayedProfileBytes()})
    {
        qxSettingValues settings;
        qxProfileRecord record;
        std::string reason;
        ASSERT_TRUE(Read(bytes, settings, record, reason)) << reason;
        // Comparing whole files also covers the fields that have no check of their own below.
        EXPECT_EQ(WriteProfileFile(settings, record), bytes);
    }

    qxSettingValues settings;
    qxProfileRecord record;
    std::string reason;
    ASSERT_TRUE(Read(PlayedProfileBytes(), settings, record, reason));
    EXPECT_EQ(settings.videoMode, qxString(u"1024*768@32"));
    EXPECT_EQ(settings.carLightShadows, 3);
    EXPECT_EQ(settings.effectsVolume, 0.25f);
    ASSERT_EQ(record.controllerSets.size(), 2u);
    EXPECT_EQ(record.controllerSets[1].deviceId, 0x17d650db);
    // The fixture gives button k the code 269 + k, and 57 as second code for k = 4 alone, so pair
    // 4 is {273, 57}.
    EXPECT_EQ(record.controllerSets[1].pairs[4], (qxBindingPair{273, 57}));
    EXPECT_EQ(record.currentController, 1);
    EXPECT_EQ(record.playerName, qxString(u"Ren\u00e9e"));
    EXPECT_EQ(record.money, 12000);
    // 8-bit names keep their bytes: 0xE9 widens by sign extension and is written back as 0xE9.
    EXPECT_EQ(record.unlockedCars[1], qxString(u"Van\uffe9"));
    EXPECT_EQ(record.raceResults[2].result, 2);
    ASSERT_EQ(record.highScores.size(), 1u);
    EXPECT_EQ(record.highScores[0].listA[1].time, 75.25f);
    EXPECT_TRUE(record.highScores[0].listB.empty());
    EXPECT_EQ(record.serverName, qxString(u"R\u00e9n's game"));
}

// The first version stores the player, high-score and server names in 8 bits, the newest in 16.
// Reading must widen them as text, so byte 0xE9 becomes U+00E9, unlike the unlocked car names,
// which stay 8-bit in both versions.
TEST(ProfileFile, TheFirstVersionReadsAndIsWrittenAsTheNewest)
{
    qxSettingValues settings;
    qxProfileRecord record;
    std::string reason;
    ASSERT_TRUE(Read(FirstVersionProfileBytes(), settings, record, reason)) << reason;
    EXPECT_EQ(record.playerName, qxString(u"Ann"));
    EXPECT_EQ(record.highScores[0].listA[0].playerName, qxString(u"Ren\u00e9"));
    EXPECT_EQ(record.highScores[0].listA[0].carName, qxString(u"Van\u00e9"));
    EXPECT_EQ(record.serverName, qxString(u"Ren\u00e9's game"));

    // The same fields as the first-version fixture, with the new version number and those names
    // written wide. The car names remain Narrow.
    qxFileBytes v2;
    v2.Header(0x10000002).DefaultSettings().Int(1).KeyboardSet().Int(0).Wide(u"Ann");
    v2.Int(5).Int(6).Int(1).Int(2).Int(1).Narrow("Van\xe9").Narrow("Van\xe9").Int(0).Byte(1).Byte(1).Int(0).Int(0);
    v2.Int(0).Int(1).Narrow("Race2").Int(1).Wide(u"Ren\u00e9").Wide(u"Van\u00e9").Float(60.0f).Int(0);
    v2.Wide(u"Ren\u00e9's game").Int(4).Int(1);
    EXPECT_EQ(WriteProfileFile(settings, record), v2.data);
}

TEST(ProfileFile, DamagedFilesAreRefusedWholeWithTheirReason)
{
    const std::vector<uint8_t> good = DefaultProfileBytes();
    // Takes the bytes by value, so the good file stays intact for the next case. The patch
    // overwrites in place and keeps the size, so it must fit between the offset and the end.
    const auto with = [](std::vector<uint8_t> bytes, size_t at, std::initializer_list<uint8_t> patch) {
        std::copy(patch.begin(), patch.end(), bytes.begin() + static_cast<ptrdiff_t>(at));
        return bytes;
    };
    std::vector<uint8_t> trailing = good;
    trailing.push_back(0);
    qxFileBytes headerOnly;
    headerOnly.Header(0x10000002).Raw({0, 0, 0});
    qxFileBytes longName;
    // The file stops right after the name, so the expected reason also shows that the length 65 is
    // refused before the missing fields are noticed.
    longName.Header(0x10000002).DefaultSettings().Int(1).KeyboardSet().Int(0).Wide(std::u16string(65, u'a'));
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    // Offsets into the default file: the header takes 7 bytes, so the mode's length is at 7 and
    // its 10 characters end at 21. Seven ints lead to the effects volume at 49, the music volume
    // is at 53 and the set count at 57. After the device id and pair count the first binding code
    // is at 69; 24 codes, a byte, a float and the current set put the player name's length at 174.
    // Numbers are little-endian, so byte 3 is the version's lowest.
    const Case cases[] = {
        {"empty", {}, "shorter than its header"},
        {"nine bytes", std::vector<uint8_t>(good.begin(), good.begin() + 9), "ends inside the video mode"},
        {"third byte", with(good, 2, {'3'}), "does not begin with QX2"},
        {"next version", with(good, 3, {0x03}), "version 0x10000003"},
        {"header and three bytes", headerOnly.data, "ends inside the video mode"},
        {"negative set count", with(good, 57, {0xff, 0xff, 0xff, 0xff}), "count of controller sets -1"},
        {"set count past the end", with(good, 57, {40, 0, 0, 0}), "ends inside controller sets"},
        {"mode text too long", with(good, 7, {33, 0, 0, 0}), "video mode 33 is outside 0..32"},
        {"huge string", with(good, 174, {0xff, 0xff, 0xff, 0x7f}), "player name"},
        {"volume not a number", with(good, 49, {0x00, 0x00, 0xc0, 0x7f}), "effects volume is not a finite number"},
        {"code below -1", with(good, 69, {0xfe, 0xff, 0xff, 0xff}), "binding code -2"},
        {"player name over 64", longName.data, "player name 65 is outside 0..64"},
        {"a byte after the end", trailing, "1 bytes follow its last field"},
    };
    for (const Case& c : cases)
    {
        qxSettingValues settings;
        // Marker values: a reader that filled its outputs before it had accepted the whole file
        // would overwrite them.
        settings.brightness = 77;
        qxProfileRecord record;
        record.money = 1234;
        std::string reason;
        EXPECT_FALSE(Read(c.bytes, settings, record, reason)) << c.what;
        // The reason need only contain the expected text, so the words around it may change
        // freely.
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
        EXPECT_EQ(settings.brightness, 77) << c.what;
        EXPECT_EQ(record.money, 1234) << c.what;
    }
}

TEST(ProfileFile, EveryTruncationOfARealFileIsRefused)
{
    const std::vector<uint8_t> bytes = PlayedProfileBytes();
    // Runs from the empty file up to one byte short, so the cut falls inside every field and also
    // on every boundary between fields.
    for (size_t size = 0; size < bytes.size(); ++size)
    {
        qxSettingValues settings;
        qxProfileRecord record;
        std::string reason;
        EXPECT_FALSE(Read(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(size)), settings,
                          record, reason))
            << size;
    }
}

// Codes from 269 up belong to joysticks, 138 to each. A joystick's set is stored as if its device
// were the first, so whole multiples of 138 are taken off its codes.
TEST(ProfileFile, JoystickSetsAreWrittenInTheFormOfJoystickZero)
{
    qxProfileRecord record;
    record.controllerSets = {DefaultKeyboardSet(), DefaultKeyboardSet()};
    // The keyboard set may name a joystick: it is written as it is.
    record.controllerSets[0].pairs[0] = {269 + 138 + 5, -1};
    record.controllerSets[1].deviceId = 77;
    // Codes of the second and the third joystick: 269 + 138 + 130 = 537 comes back as 399, and 269
    // + 276 + 1 = 546 as 270.
    record.controllerSets[1].pairs[0] = {269 + 138 + 130, 269 + 2 * 138 + 1};
    // 57 lies below 269, so it is no joystick code and must not be shifted; -1 stays too.
    record.controllerSets[1].pairs[1] = {57, -1};

    qxSettingValues settings;
    qxProfileRecord read;
    std::string reason;
    ASSERT_TRUE(Read(WriteProfileFile({}, record), settings, read, reason)) << reason;
    EXPECT_EQ(read.controllerSets[0].pairs[0], (qxBindingPair{269 + 138 + 5, -1}));
    EXPECT_EQ(read.controllerSets[1].pairs[0], (qxBindingPair{269 + 130, 269 + 1}));
    EXPECT_EQ(read.controllerSets[1].pairs[1], (qxBindingPair{57, -1}));
}

TEST(ProfileFile, ValuesUsedAsIndicesArePutRight)
{
    qxProfileRecord written;
    qxControllerBindings pad = DefaultKeyboardSet();
    pad.deviceId = 99;
    pad.directSteering = 7;
    // No keyboard set is given, so one is put in front on the way back and the joystick's set
    // moves from index 0 to 1. The current set has to move with it.
    written.controllerSets = {pad};
    written.currentController = 0;
    written.contactLevel = 9;
    written.lastColour = -3;
    written.prologueDone = 5;
    written.selectedContact = -1;
    written.connectionChoice = 3;

    qxSettingValues settings;
    qxProfileRecord record;
    std::string reason;
    ASSERT_TRUE(Read(WriteProfileFile({}, written), settings, record, reason)) << reason;
    // The keyboard set comes first, and the current set is still the joystick's.
    ASSERT_EQ(record.controllerSets.size(), 2u);
    EXPECT_EQ(record.controllerSets[0], DefaultKeyboardSet());
    EXPECT_EQ(record.controllerSets[1].deviceId, 99);
    // From here on out-of-range values come back at the nearest end of their range: 7 becomes 1, 9
    // becomes 4 and -3 becomes 0.
    EXPECT_EQ(record.controllerSets[1].directSteering, 1);
    EXPECT_EQ(record.currentController, 1);
    EXPECT_EQ(record.contactLevel, 4);
    EXPECT_EQ(record.lastColour, 0);
    EXPECT_EQ(record.prologueDone, 1);
    EXPECT_EQ(record.selectedContact, 0);
    EXPECT_EQ(record.connectionChoice, 1);

    // A current set past the sets names none, whether the keyboard's set is added in front or not.
    for (const size_t sets : {0u, 1u})
    {
        // With one joystick set, 1 is already past the end, yet it would name that set once the
        // keyboard's is in front; so the index has to be judged against the sets as stored. The
        // largest int would overflow if it were moved up by one before that check.
        for (const int32_t current : {1, 5, std::numeric_limits<int32_t>::max()})
        {
            written.controllerSets.assign(sets, pad);
            written.currentController = current;
            ASSERT_TRUE(Read(WriteProfileFile({}, written), settings, record, reason)) << reason;
            ASSERT_EQ(record.controllerSets.size(), sets + 1);
            EXPECT_EQ(record.controllerSets[0].deviceId, -1);
            EXPECT_EQ(record.currentController, 0) << sets << " sets, current " << current;
        }
    }
}

TEST(ProfileFile, WhatTheGameWritesItReadsBack)
{
    // Longer than the reader takes: cut to its limits rather than written into a file that would be refused.
    qxProfileRecord record;
    record.controllerSets = {DefaultKeyboardSet()};
    record.playerName = qxString(std::u16string(70, u'x').c_str());
    // Neither number is a code the reader takes, so both come back as -1, the value of an empty
    // slot.
    record.controllerSets[0].pairs[0] = {1 << 30, -7};
    record.raceResults = {{qxString(std::string(300, 'r').c_str()), 1}};
    qxSettingValues settings;
    // The reader refuses a file whose volume is not a finite number, so the writer has to replace
    // it; 0 is what comes back.
    settings.musicVolume = std::numeric_limits<float>::quiet_NaN();

    qxSettingValues readSettings;
    qxProfileRecord read;
    std::string reason;
    ASSERT_TRUE(Read(WriteProfileFile(settings, record), readSettings, read, reason)) << reason;
    EXPECT_EQ(read.playerName.Length(), qxProfileLimits::name);
    EXPECT_EQ(read.controllerSets[0].pairs[0], (qxBindingPair{-1, -1}));
    EXPECT_EQ(read.raceResults[0].name.Length(), qxProfileLimits::raceName);
    EXPECT_EQ(readSettings.musicVolume, 0.0f);
}

// The fuzz target's seeds are files of the game's own writer (and one of the first version): a change of the
// format shows here. MORVANE_UPDATE_SEEDS=1 writes them anew.
TEST(ProfileFile, FuzzSeedsAreTheWritersOwnFiles)
{
    const std::filesystem::path seeds = MORVANE_PROFILE_SEEDS;
    // Passes the fixture's bytes through the reader and the writer, so the seed is the writer's
    // own output. EXPECT is used because ASSERT returns without a value and cannot stand in a
    // lambda that returns one.
    const auto written = [](const std::vector<uint8_t>& bytes) {
        qxSettingValues settings;
        qxProfileRecord record;
        std::string reason;
        EXPECT_TRUE(ReadProfileFile(bytes, settings, record, reason)) << reason;
        return WriteProfileFile(settings, record);
    };
    // Once overflowed the reader: a joystick's set alone, the current set the largest int.
    qxProfileRecord pastTheSets;
    qxControllerBindings pad = DefaultKeyboardSet();
    pad.deviceId = 0;
    pastTheSets.controllerSets = {pad};
    pastTheSets.currentController = std::numeric_limits<int32_t>::max();
    // The first-version file goes in as the fixture built it: passing it through the writer would
    // turn it into the newest version.
    const std::pair<const char*, std::vector<uint8_t>> files[] = {
        {"current-past-the-sets.ZKS", WriteProfileFile({}, pastTheSets)},
        {"first-run.ZKS", written(DefaultProfileBytes())},
        {"played.ZKS", written(PlayedProfileBytes())},
        {"first-version.ZKS", FirstVersionProfileBytes()},
    };
    for (const auto& [name, bytes] : files)
    {
        // The variable need only be set, whatever its value. The comparison below still runs after
        // an update and reads back what was just written.
        if (std::getenv("MORVANE_UPDATE_SEEDS") != nullptr)
        {
            // The stream closes at the end of this block, which flushes the file before it is
            // opened for reading.
            std::ofstream out(seeds / name, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        // A seed that is absent reads as no bytes and so fails the comparison, under its name.
        std::ifstream in(seeds / name, std::ios::binary);
        EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), bytes)
            << name;
    }
}

} // namespace
