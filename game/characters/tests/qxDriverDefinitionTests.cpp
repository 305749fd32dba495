// Driver definitions and fight moves: the definition file's layout in every version, the default joints of
// the skeleton's bone pairs, the move files' attributes and combos, and damaged or hostile files.
#include "base/tests/qxLogCapture.h"
#include "base/tests/qxTestFolder.h"
#include "tools/SampleDrivers.h"
#include "tools/SampleModels.h"

#include "base/qxFileSystem.h"
#include "base/qxMemoryStream.h"
#include "base/qxMemoryWriter.h"
#include "characters/qxDriverDefinition.h"
#include "vehicles/qxCarTypeTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{

// The sample skeleton's own pairs, depth first.
const std::vector<std::pair<std::u16string, std::u16string>> kSkeletonPairs = {{u"Root", u"Pelvis"},
                                                                               {u"Pelvis", u"Spine"},
                                                                               {u"Spine", u"Head"},
                                                                               {u"Spine", u"Arm2_Hand"},
                                                                               {u"Pelvis", u"Leg2_Down"}};

// Fixture for tests that load definitions out of a temporary game folder. Its skeleton gives five
// bone pairs before any definition file is read, so a test can tell the defaults apart from what
// the file changed, and expected joint indices follow kSkeletonPairs.
class qxDriverDefinitionTest : public ::testing::Test
{
  protected:
    // Writes the skeleton into Players/Test, the folder that Load derives from the name Test.QXC.
    // The definition file itself is left to each test, which is how the missing-file case comes
    // about.
    void SetUp() override
    {
        MountGameFolder();
        folder.Write("Players/Test/Body.QXSK", SampleSkeletonBytes(SampleDriverBones(), 4));
    }

    // Load is given the bare name Test.QXC and looks for it under Players, so the path here and
    // that name must stay in step. A second call replaces the file for the next case of a loop.
    void WriteDefinition(const std::vector<uint8_t>& bytes) { folder.Write("Players/Test.QXC", bytes); }

    // Builds a file with the two sample joints: Pelvis to Spine, which the skeleton also has, and
    // Spine to Tail, which it lacks.
    static std::vector<uint8_t> Bytes(int32_t version, const std::vector<qxString>& moves = {})
    {
        return SampleDriverDefinitionBytes(version, SampleDriverJoints(), moves);
    }

    // Exact float comparison is right here, because untouched defaults are never computed. Bone
    // names and depth are left out, as they differ from joint to joint even when nothing was read
    // from a file.
    static bool IsDefault(const qxDriverJoint& joint)
    {
        return joint.mass == qxDriverJoint::kDefaultMass && joint.kind == qxDriverJoint::kDefaultKind &&
               joint.firstEnabled == 0 && joint.firstLow == 0.0f && joint.firstHigh == 0.0f && joint.secondEnabled == 0;
    }

    // The definition has the skeleton's pairs with default values and nothing else.
    static void ExpectSkeletonDefaults(const qxDriverDefinition& definition)
    {
        // Must be an ASSERT, since the loop below indexes joints by the skeleton's pairs. It
        // leaves only this helper, so the calling test carries on after a failure.
        ASSERT_EQ(definition.joints.size(), kSkeletonPairs.size());
        for (size_t i = 0; i < kSkeletonPairs.size(); ++i)
        {
            EXPECT_EQ(definition.joints[i].firstBone, qxString(kSkeletonPairs[i].first.c_str()));
            EXPECT_EQ(definition.joints[i].secondBone, qxString(kSkeletonPairs[i].second.c_str()));
            EXPECT_TRUE(IsDefault(definition.joints[i])) << i;
        }
        EXPECT_TRUE(definition.moves.empty());
        EXPECT_TRUE(definition.moveFiles.empty());
    }

    qxTestFolder folder;
};

TEST_F(qxDriverDefinitionTest, EveryVersionReadsItsLayoutAfterTheSkeletonsDefaultJoints)
{
    // Supplies the Punch and Kick files that the version 2 case names. A move whose file does not
    // exist adds nothing to moves, so the expected count of 2 depends on this.
    ASSERT_TRUE(WriteSampleDriver(u"Sample"));
    struct Case
    {
        int32_t version;
        int32_t valuesPerJoint;
        // The first limits-enabled word expected for the spine joint. Version 0 has no such word,
        // so the default 0 must remain there even though the stops themselves are read.
        int32_t spineEnabled;
        size_t moves;
    };
    // Ten values per joint in version 0, twelve with the two limits-enabled words from version 1 on.
    for (const Case& c : {Case{0, 10, 0, 0}, Case{1, 12, 1, 0}, Case{2, 12, 1, 2}})
    {
        SCOPED_TRACE(c.version);
        const std::vector<qxString> moves = {u"Players\\Sample\\Punch.xml", u"Players\\Sample\\Kick.xml"};
        std::vector<uint8_t> bytes = Bytes(c.version, moves);
        const size_t names = std::strlen("Pelvis") + std::strlen("Spine") + std::strlen("Spine") + std::strlen("Tail");
        // Two joints with two names each give four 4-byte lengths, 16 bytes, plus 20 letters. Ten
        // 4-byte values per joint add 80, making 116; twelve add 96, making 132.
        const size_t jointBytes = 2 * 8 + names + 2 * 4 * static_cast<size_t>(c.valuesPerJoint);
        // A 4-byte count, then a 4-byte length and the letters of each path: 4 + 8 + 24 + 23 = 59.
        const size_t moveBytes = c.version >= 2 ? 4 + 2 * 4 + moves[0].Length() + moves[1].Length() : 0;
        // 19 is the header, whose last four bytes hold the joint count. The totals are 135, 151
        // and 210 bytes for versions 0, 1 and 2.
        EXPECT_EQ(bytes.size(), 19 + jointBytes + moveBytes);
        if (c.version == 1)
        {
            // A version-1 file has no move list: what follows its joints is not read as one.
            qxMemoryWriter tail;
            // A count of 1 and one path have the shape of a version 2 move list. Load must still
            // succeed and leave moves empty, so the version decides what is read, not the bytes
            // left over.
            tail.WriteInt(1);
            tail.WriteString(moves[0]);
            bytes.insert(bytes.end(), tail.Bytes().begin(), tail.Bytes().end());
        }
        WriteDefinition(bytes);

        qxDriverDefinition definition;
        EXPECT_TRUE(definition.Load(u"Test.QXC"));
        EXPECT_EQ(definition.name, qxString(u"Test"));
        EXPECT_EQ(definition.folder, qxString(u"Players\\Test"));
        // The name keeps the file's spelling while its hash equals that of the upper-case form, so
        // lookups by hash do not depend on case.
        EXPECT_EQ(definition.nameHash, HashCarTypeName(u"TEST"));
        // Bone names are held in upper case, unlike the names in joints, which keep their
        // spelling. There are six bones but five pairs, because the root has no parent to pair
        // with.
        EXPECT_EQ(definition.boneNames,
                  (std::vector<qxString>{u"ROOT", u"PELVIS", u"SPINE", u"HEAD", u"ARM2_HAND", u"LEG2_DOWN"}));
        ASSERT_EQ(definition.joints.size(), kSkeletonPairs.size() + 1);
        // A pair's depth is that of its first bone: Root is 0, Pelvis 1 and Spine 2, which gives 2
        // for both the head and the arm.
        const std::vector<int32_t> depths = {0, 1, 2, 2, 1};
        for (size_t i = 0; i < kSkeletonPairs.size(); ++i)
            EXPECT_EQ(definition.joints[i].depth, depths[i]) << i;
        // The spine's entry updates its pair in place; the pair the skeleton lacks comes after the skeleton's.
        const qxDriverJoint& spine = definition.joints[1];
        EXPECT_EQ(spine.mass, 20.0f);
        EXPECT_EQ(spine.firstEnabled, c.spineEnabled);
        EXPECT_EQ(spine.firstLow, -30.0f);
        EXPECT_EQ(spine.firstHigh, 45.0f);
        EXPECT_EQ(spine.depth, 1);
        const qxDriverJoint& tail = definition.joints.back();
        EXPECT_EQ(tail.firstBone, qxString(u"Spine"));
        EXPECT_EQ(tail.secondBone, qxString(u"Tail"));
        EXPECT_EQ(tail.mass, 2.0f);
        // Index 1 is the spine pair that the file changes; the other four skeleton pairs must come
        // through untouched.
        for (const size_t i : {size_t{0}, size_t{2}, size_t{3}, size_t{4}})
            EXPECT_TRUE(IsDefault(definition.joints[i])) << i;
        EXPECT_EQ(definition.moves.size(), c.moves);
        EXPECT_EQ(definition.moveFiles.size(), c.moves);
    }
}

TEST_F(qxDriverDefinitionTest, NamesAreComparedExactlyAndAMissingFileLeavesTheDefaultsSilently)
{
    {
        qxLogCapture log;
        qxDriverDefinition missing;
        EXPECT_FALSE(missing.Load(u"Test.QXC"));
        // Load returns false for a missing file but logs nothing, and the joints taken from the
        // skeleton stay usable.
        EXPECT_TRUE(log.Lines().empty());
        ExpectSkeletonDefaults(missing);
    }
    // Same bones as the skeleton's second pair, but in upper case. Since joint names are matched
    // exactly, this adds a sixth joint instead of updating index 1, which keeps its default mass.
    qxDriverJoint upper;
    upper.firstBone = u"PELVIS";
    upper.secondBone = u"SPINE";
    upper.mass = 3.0f;
    WriteDefinition(SampleDriverDefinitionBytes(1, {upper}, {}));
    qxDriverDefinition definition;
    EXPECT_TRUE(definition.Load(u"Test.QXC"));
    ASSERT_EQ(definition.joints.size(), kSkeletonPairs.size() + 1);
    EXPECT_TRUE(IsDefault(definition.joints[1]));
    EXPECT_EQ(definition.joints.back().mass, 3.0f);
}

TEST_F(qxDriverDefinitionTest, MovesAccumulateTheirModifiersAndBonesAndShareOneObjectPerFile)
{
    ASSERT_TRUE(WriteSampleDriver(u"Sample"));
    qxLogCapture log;
    qxDriverDefinition definition;
    ASSERT_TRUE(definition.Load(u"Sample.QXC"));
    // Punch twice (one object), then a file that does not exist (nothing, silently).
    ASSERT_EQ(definition.moves.size(), 2u);
    // moveFiles keeps the three listed names, including the repeated one and the one without a
    // file, while moves holds only the two entries that loaded. The two lists therefore cannot be
    // walked by a common index.
    EXPECT_EQ(definition.moveFiles.size(), 3u);
    EXPECT_EQ(definition.moves[0], definition.moves[1]);
    // One entry for Punch and one for Kick, which is reached only through the punch's combo. The
    // missing file leaves no entry.
    EXPECT_EQ(definition.GetMoveCache().size(), 2u);
    EXPECT_EQ(log.Count("contains errors"), 0);

    const qxFightMove& punch = *definition.moves[0];
    EXPECT_EQ(punch.key, kFightKeyHighPunch);
    EXPECT_EQ(punch.keyModifier, kFightKeyRun | kFightKeyJump);
    // Pins the numbers behind the names: run 64 and jump 128 combine to 192.
    EXPECT_EQ(punch.keyModifier, 192);
    EXPECT_FLOAT_EQ(punch.damage, 12.5f);
    EXPECT_FLOAT_EQ(punch.ragdollTime, 0.5f);
    EXPECT_EQ(punch.beginSound, 2);
    ASSERT_NE(punch.beginAnimation, nullptr);
    EXPECT_GT(punch.beginAnimation->GetKeyCount(), 0);
    // "Tail" names no bone and is left out.
    EXPECT_EQ(punch.damageBones, (std::vector<int32_t>{definition.FindBoneName(u"HEAD")}));
    // Punch -> Kick -> Punch: the cycle ends in the cache, and the punch is its kick's follow-up.
    ASSERT_EQ(punch.combos.size(), 1u);
    const qxFightMove& kick = *punch.combos[0];
    EXPECT_EQ(kick.key, kFightKeyLowKick);
    EXPECT_FLOAT_EQ(kick.force, 40.0f);
    EXPECT_EQ(kick.hitSound, 3);
    ASSERT_EQ(kick.combos.size(), 1u);
    // Compares addresses, so a kick holding its own copy of the punch would fail. Combos may form
    // cycles, and code that follows them needs its own way to stop.
    EXPECT_EQ(kick.combos[0], &punch);

    // Two definitions of one file share nothing.
    qxDriverDefinition second;
    ASSERT_TRUE(second.Load(u"Sample.QXC"));
    ASSERT_EQ(second.moves.size(), 2u);
    EXPECT_NE(second.moves[0], definition.moves[0]);
}

TEST_F(qxDriverDefinitionTest, ActionKeyNamesIgnoreCaseAndAnythingElseIsNoKey)
{
    // Keys 1 to 4 are plain numbers, so 3 is the high kick and not 1 and 2 combined; walk, run and
    // jump are single bits. The trailing blank in one name shows that names are not trimmed.
    const std::vector<std::pair<const char16_t*, int32_t>> cases = {
        {u"AK_HIPUNCH", 1}, {u"ak_lopunch", 2}, {u"Ak_HiKick", 3}, {u"AK_LOKICK", 4}, {u"AK_WALK", 32},
        {u"AK_RUN", 64},    {u"ak_jump", 128},  {u"AK_JUMP ", 0},  {u"", 0},          {u"AK_FLY", 0}};
    for (const auto& [name, key] : cases)
        EXPECT_EQ(FightKeyFromName(name), key) << ToUtf8(name);
}

TEST_F(qxDriverDefinitionTest, AMoveFileThatDoesNotParseKeepsWhatCameBeforeTheError)
{
    struct Case
    {
        const char* text;
        int32_t key;
        float damage;
        float force;
    };
    // Two top-level elements: the second is the error. A broken tag keeps the attributes before it.
    const Case cases[] = {
        {"<A Key=\"AK_HIKICK\" Damage=\"3\"/><B Force=\"9\"/>", kFightKeyHighKick, 3.0f, 0.0f},
        {"<A Key=\"AK_LOKICK\"><B Damage=\"4\"/><C Force=</A>", kFightKeyLowKick, 4.0f, 0.0f},
        {"not xml at all", 0, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        folder.Write("Moves/Broken.xml", std::string(c.text));
        qxLogCapture log;
        qxDriverDefinition definition;
        std::vector<qxFightMove*> list;
        // The move is added to the list even when its file is broken. In the second case the
        // damage comes from a nested element, since attributes at any depth read so far go into
        // the same move; text with no element leaves the defaults.
        definition.LoadMoveFile(u"Moves\\Broken.xml", list);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0]->key, c.key);
        EXPECT_EQ(list[0]->damage, c.damage);
        EXPECT_EQ(list[0]->force, c.force);
        EXPECT_EQ(log.Count("Moves\\Broken.xml contains errors"), 1);
    }
}

TEST_F(qxDriverDefinitionTest, NumbersAreTheirLongestDecimalPrefixAndSoundsAreTruncatedSafely)
{
    struct Case
    {
        const char* value;
        float damage;
        int32_t sound;
    };
    // Sounds are cut toward zero, so -2.9 gives -2 and not -3. The upper bound is 2147483520, or
    // 2^31 - 128, the largest float below 2^31; 2147483647 would round up to 2^31 and no longer
    // fit. Infinity is kept as damage but becomes sound 0.
    const Case cases[] = {{"2.9", 2.9f, 2},
                          {"-2.9", -2.9f, -2},
                          {"12.5kg", 12.5f, 12},
                          {"kg", 0.0f, 0},
                          {".5", 0.5f, 0},
                          {"1e3x", 1000.0f, 1000},
                          // Far outside an int32: the sound number saturates instead of overflowing.
                          {"1e30", 1e30f, 2147483520},
                          {"1e999", std::numeric_limits<float>::infinity(), 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        const std::string text = std::string("<M Damage=\"") + c.value + "\" HitSound=\"" + c.value + "\"/>";
        qxDriverDefinition definition;
        qxFightMove move;
        EXPECT_TRUE(definition.ReadMove(move, std::vector<uint8_t>(text.begin(), text.end()), u"M.xml"));
        EXPECT_EQ(move.damage, c.damage);
        EXPECT_EQ(move.hitSound, c.sound);
    }
}

TEST_F(qxDriverDefinitionTest, PathsFromDataFilesStayInsideTheGameFolder)
{
    // Both slashes separate parts, and a part is refused only when it is exactly one or two dots,
    // which is why a..b passes. Players/../x.xml is refused although it would resolve inside the
    // folder: parts are judged as written, not resolved.
    const std::vector<std::pair<const char16_t*, bool>> cases = {{u"Players\\Sample\\Punch.xml", true},
                                                                 {u"Punch.xml", true},
                                                                 {u"a..b\\c.xml", true},
                                                                 {u"", false},
                                                                 {u"\\etc\\passwd", false},
                                                                 {u"/etc/passwd", false},
                                                                 {u"C:\\Windows\\x.xml", false},
                                                                 {u"..\\x.xml", false},
                                                                 {u"Players\\..\\..\\x.xml", false},
                                                                 {u"Players/../x.xml", false},
                                                                 {u"Players\\.\\x.xml", false},
                                                                 {u"Players\\..", false}};
    for (const auto& [path, safe] : cases)
        EXPECT_EQ(IsGamePath(path), safe) << ToUtf8(path);

    // Outside files are never opened, whether named by the definition, a combo or an animation.
    folder.Write("Moves/Escape.xml", std::string("<M Key=\"AK_RUN\" Combo=\"..\\Outside.xml\" Begin=\"/tmp/x.QXA\"/>"));
    qxLogCapture log;
    qxDriverDefinition definition;
    std::vector<qxFightMove*> list;
    definition.LoadMoveFile(u"Moves\\Escape.xml", list);
    // This path is refused before a move is made, so the list stays at one entry. In the call
    // above only the combo and the animation are dropped, and the move keeps its key.
    definition.LoadMoveFile(u"..\\Moves\\Escape.xml", list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->key, kFightKeyRun);
    EXPECT_TRUE(list[0]->combos.empty());
    EXPECT_EQ(list[0]->beginAnimation, nullptr);
    // One line each for the combo, the animation and the path of the second call.
    EXPECT_EQ(log.Count("is not a path of the game folder"), 3);
}

// Damaged and hostile definition files: nothing is over-read, nothing is sized by them, and the definition
// keeps the skeleton's defaults.
TEST_F(qxDriverDefinitionTest, DamagedOrHostileFilesAreRefusedWholeAndKeepTheDefaults)
{
    const std::vector<uint8_t> good = Bytes(2, {u"Players\\Sample\\Punch.xml"});
    // Works on a copy, so each case differs from the good file in a single 4-byte field. The
    // offset must leave four bytes before the end.
    const auto patched = [&good](size_t offset, int32_t value) {
        std::vector<uint8_t> bytes = good;
        std::memcpy(bytes.data() + offset, &value, 4);
        return bytes;
    };
    const auto withFloat = [](float mass) {
        qxDriverJoint joint = SampleDriverJoints()[0];
        joint.mass = mass;
        return SampleDriverDefinitionBytes(1, {joint}, {});
    };
    // The first name's length is at 19; the move count follows the joints.
    const size_t moveCount = good.size() - 4 - (4 + std::strlen("Players\\Sample\\Punch.xml"));
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        // Whether Load reports the refusal. Files too short for the header or of another kind are
        // refused silently; damage found after that gives one line.
        bool logged;
    };
    std::vector<Case> cases;
    // Sizes 11 to 18 all stop short of the 19-byte header, cutting into the version or the joint
    // count.
    for (size_t size = 11; size < 19; ++size)
        cases.push_back(
            {"a file shorter than the header", std::vector<uint8_t>(good.begin(), good.begin() + size), false});
    cases.push_back({"another kind of file", patched(0, 0x31305a4e), false});
    cases.push_back({"a huge joint count", patched(15, 0x7fffffff), true});
    cases.push_back({"a negative joint count", patched(15, -1), true});
    cases.push_back({"a name length of -1", patched(19, -1), true});
    cases.push_back({"a huge name length", patched(19, 0x7ffffff0), true});
    cases.push_back({"a huge move count", patched(moveCount, 0x7fffffff), true});
    // The first joint takes 4 + 6 + 4 + 5 + 48 = 67 bytes, from 19 to 86, so a cut at 40 falls
    // inside it.
    cases.push_back({"a file cut inside a joint", std::vector<uint8_t>(good.begin(), good.begin() + 40), true});
    // Both joints are complete here and only the last path is short. The defaults must still hold,
    // so joints already read may not reach the definition before the whole file has been accepted.
    cases.push_back({"a file cut inside the move list", std::vector<uint8_t>(good.begin(), good.end() - 3), true});
    // A mass that is not finite refuses the file, whereas a zero or negative one is raised to the
    // minimum and the file still loads.
    cases.push_back({"a mass that is not a number", withFloat(std::nanf("")), true});
    cases.push_back({"an infinite mass", withFloat(std::numeric_limits<float>::infinity()), true});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.what << " (" << c.bytes.size() << " bytes)");
        WriteDefinition(c.bytes);
        qxLogCapture log;
        qxDriverDefinition definition;
        EXPECT_FALSE(definition.Load(u"Test.QXC"));
        ExpectSkeletonDefaults(definition);
        EXPECT_EQ(log.Count("Test.QXC"), c.logged ? 1 : 0);
    }
}

TEST_F(qxDriverDefinitionTest, JointValuesOdeWouldAbortOnAreMadeSafeAtLoad)
{
    struct Case
    {
        float mass;
        float low;
        float high;
        float safeMass;
        float safeLow;
        float safeHigh;
    };
    // The rows cover a mass of zero, a negative mass, stops in the wrong order, which are swapped,
    // and stops beyond a half turn, which are clamped: -400 becomes -180 and 999 becomes 180.
    const Case cases[] = {
        {0.0f, -10.0f, 10.0f, qxDriverJoint::kMinimumMass, -10.0f, 10.0f},
        {-5.0f, 0.0f, 0.0f, qxDriverJoint::kMinimumMass, 0.0f, 0.0f},
        {4.0f, 30.0f, -20.0f, 4.0f, -20.0f, 30.0f},
        {4.0f, -400.0f, 999.0f, 4.0f, -180.0f, 180.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mass << " " << c.low << " " << c.high);
        qxDriverJoint joint = SampleDriverJoints()[0];
        joint.mass = c.mass;
        joint.firstLow = c.low;
        joint.firstHigh = c.high;
        WriteDefinition(SampleDriverDefinitionBytes(1, {joint}, {}));
        qxLogCapture log;
        qxDriverDefinition definition;
        ASSERT_TRUE(definition.Load(u"Test.QXC"));
        // The sample's first joint is Pelvis to Spine, so it updates the skeleton's pair at index
        // 1 and adds no new joint.
        const qxDriverJoint& read = definition.joints[1];
        EXPECT_EQ(read.mass, c.safeMass);
        EXPECT_EQ(read.firstLow, c.safeLow);
        EXPECT_EQ(read.firstHigh, c.safeHigh);
        // One line per file even in the last row, where both stops are changed.
        EXPECT_EQ(log.Count("Test.QXC"), 1);
    }
}

} // namespace
