// Pedestrian types from folders written by the sample builder: what a type holds, the kind its folder name
// gives, the lookup by name, the listing order (loose and packed), reloading while pedestrians hold types,
// and damaged folders refused.
#include "base/tests/qxLogCapture.h"
#include "core/tests/qxEngineFixture.h"
#include "tools/SampleBuilder.h"
#include "tools/SampleCharacters.h"
#include "tools/SampleModels.h"
#include "tools/SamplePedestrians.h"

#include "base/qxFileSystem.h"
#include "characters/qxPedType.h"
#include "render/qxAnimation.h"
#include "render/qxModelInstance.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

// The tests write type folders to disk, load them into one table and look at the result. The table
// is kept between calls of Load, so a second call in a test is a reload and not a fresh start.
class qxPedTypeTest : public qxEngineTest
{
  protected:
    // The types hold the video device's meshes.
    void TearDown() override
    {
        table.Clear();
        qxEngineTest::TearDown();
    }

    // Keeps the order of the table, so comparing the result checks the sorting as well as the
    // content.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const qxPedType* type : table)
            names.push_back(NarrowString(type->name));
        return names;
    }
    void Load() { LoadPedTypes(table, video, nullptr); }

    qxPedTypeTable table;
};

std::vector<std::string> Narrow(const std::vector<qxString>& texts)
{
    std::vector<std::string> out;
    for (const qxString& text : texts)
        out.push_back(NarrowString(text));
    return out;
}

} // namespace

TEST_F(qxPedTypeTest, ASampleTypeHoldsItsBodyAnimationsAttacksAndSounds)
{
    ASSERT_TRUE(WriteSamplePedestrians());
    // The capture has to exist before Load, or the lines that Load writes would be missed.
    qxLogCapture log;
    Load();
    // Besides the order, this guards the fixed index 2 below, which is Walker only while all three
    // types are there.
    ASSERT_EQ(Names(), (std::vector<std::string>{"Hooker", "TERRORIST_HOOKER", "Walker"}));
    EXPECT_EQ(log.Count("Failed loading animation"), 0);

    const qxPedType& walker = *table.GetTypes()[2];
    EXPECT_EQ(NarrowString(walker.skeletonPath), "Pedestrians\\Walker\\Body.QXSK");
    ASSERT_NE(walker.body, nullptr);
    EXPECT_EQ(walker.body2, nullptr);
    // Covers each animation slot, so a slot added to the enum without a sample file for it fails
    // here with its index.
    for (int32_t i = 0; i < qxPedType::kAnimationCount; ++i)
        EXPECT_GT(walker.GetAnimation(static_cast<qxPedType::Animation>(i))->GetKeyCount(), 0) << i;

    // The 18-unit figure's box turned half round: the same box, centred 9 up.
    EXPECT_NEAR(walker.size.x, 5.0f, 1e-4f);
    EXPECT_NEAR(walker.size.y, 18.0f, 1e-4f);
    EXPECT_NEAR(walker.size.z, 3.0f, 1e-4f);
    EXPECT_NEAR(walker.boundsCentre.y, 9.0f, 1e-4f);
    EXPECT_NEAR(walker.boundsCentre.x, 0.0f, 1e-4f);

    ASSERT_EQ(walker.attacks.size(), 3u);
    EXPECT_EQ(walker.GetHighAttackCount(), 2);
    EXPECT_EQ(walker.GetLowAttackCount(), 1);
    // The sounds run parallel to the attacks: entry i is named after the file of attack i, with
    // the high attacks before the low one.
    EXPECT_EQ(Narrow(walker.attackSounds),
              (std::vector<std::string>{"Pedestrians\\Walker\\AttackH1.WAV", "Pedestrians\\Walker\\AttackH2.WAV",
                                        "Pedestrians\\Walker\\AttackL1.WAV"}));
    EXPECT_EQ(Narrow(walker.hitSounds), std::vector<std::string>{"Pedestrians\\Walker\\Hit1.WAV"});
    EXPECT_EQ(Narrow(walker.dieSounds), std::vector<std::string>{"Pedestrians\\Walker\\Die1.WAV"});
    EXPECT_EQ(Narrow(walker.screamSounds), std::vector<std::string>{"Pedestrians\\Walker\\Scream1.WAV"});
    EXPECT_EQ(Narrow(walker.shoutSounds), std::vector<std::string>{"Pedestrians\\Walker\\Shout1.WAV"});
    EXPECT_EQ(Narrow(walker.gunFireSounds), std::vector<std::string>{"Pedestrians\\Walker\\gun_fire1.WAV"});
    EXPECT_EQ(Narrow(walker.praySounds), std::vector<std::string>{"Pedestrians\\Walker\\Pray1.WAV"});
    EXPECT_EQ(walker.walkSpeed, 20.0f);
    EXPECT_EQ(walker.runSpeed, 60.0f);
    EXPECT_EQ(walker.strafeSpeed, 20.0f);
    ASSERT_EQ(walker.helpers.size(), 1u);
    EXPECT_EQ(NarrowString(walker.helpers[0].name), "GUNPOS_Arm2_Hand");
}

TEST_F(qxPedTypeTest, AttacksAreOrderedByNameWhateverTheFolderOrder)
{
    ASSERT_TRUE(WriteSamplePedType("Walker"));
    // Written in reverse, and with the low attack before the high ones.
    for (const char* name : {"AttackH1", "AttackH2", "AttackL1"})
        folder.Remove(std::string("Pedestrians/Walker/") + name + ".QXA");
    // All three files get the same bytes, so nothing but the name can decide their order.
    const std::vector<uint8_t> bytes =
        SampleAnimationBytes(SamplePlayerAnimationBones(), SamplePlayerAnimation(0.5f, 1.0f, 0.0f), false);
    for (const char* name : {"AttackL1", "AttackH2", "AttackH1"})
        folder.Write(std::string("Pedestrians/Walker/") + name + ".QXA", bytes);
    Load();
    ASSERT_EQ(table.GetCount(), 1);
    // The order is read from the sounds because they carry the names of the attacks at the same
    // index.
    EXPECT_EQ(Narrow(table.GetTypes()[0]->attackSounds),
              (std::vector<std::string>{"Pedestrians\\Walker\\AttackH1.WAV", "Pedestrians\\Walker\\AttackH2.WAV",
                                        "Pedestrians\\Walker\\AttackL1.WAV"}));
}

// The words are looked for anywhere in the name and without regard to case, and their flags add
// up: TERRORIST_HOOKER is both a terrorist and a hooker. A name with none of the words is
// ordinary.
TEST(qxPedTypeKinds, EveryKindWordTheNameContainsCounts)
{
    const struct
    {
        const char* name;
        int32_t flags;
    } cases[] = {
        {"GRANNY", qxPedType::kOrdinary},  {"COP2", qxPedType::kCop},
        {"cop", qxPedType::kCop},          {"TERRORIST_HOOKER", qxPedType::kTerrorist | qxPedType::kHooker},
        {"Hooker", qxPedType::kHooker},    {"BIG_HOOKER", qxPedType::kHooker},
        {"Special1", qxPedType::kSpecial}, {"Walker", qxPedType::kOrdinary},
        {"", qxPedType::kOrdinary},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qxPedType::KindFlagsOf(c.name), c.flags) << c.name;
}

TEST_F(qxPedTypeTest, LookupTakesTheFirstTypeBeginningWithTheName)
{
    for (const char* name : {"COP", "COP2", "Granny"})
        ASSERT_TRUE(WriteSamplePedType(name));
    Load();
    ASSERT_EQ(Names(), (std::vector<std::string>{"COP", "COP2", "Granny"}));
    qxLogCapture log;
    // Case is ignored, and the asked text has to be the beginning of the type's name. "cop2"
    // passes over COP, which is shorter, while "CO" fits both COP and COP2 and gets the one listed
    // first.
    const struct
    {
        const char* asked;
        const char* found;
    } cases[] = {{"cop2", "COP2"}, {"COP", "COP"}, {"CO", "COP"}, {"gran", "Granny"}, {"", "COP"}};
    for (const auto& c : cases)
    {
        const qxPedType* const type = FindPedType(table, c.asked);
        ASSERT_NE(type, nullptr) << c.asked;
        EXPECT_EQ(NarrowString(type->name), c.found) << c.asked;
    }
    EXPECT_EQ(log.Count("Unable to find Ped"), 0);

    // A name that fits nothing still yields the first type, along with one log line, so a caller
    // cannot tell a failed lookup from the pointer alone.
    EXPECT_EQ(FindPedType(table, u"Nobody"), table.GetTypes()[0]);
    EXPECT_EQ(log.Count("Unable to find Ped: Nobody"), 1);
}

TEST_F(qxPedTypeTest, WithNoTypeFolderTheTableIsEmptyAndLookupsFindNothing)
{
    Load();
    EXPECT_TRUE(table.IsEmpty());
    // There is no first type to fall back on here, so the result is null and a caller has to be
    // ready for that.
    EXPECT_EQ(FindPedType(table, u"COP"), nullptr);
}

TEST_F(qxPedTypeTest, ReloadingKeepsTheTypesPedestriansHold)
{
    ASSERT_TRUE(WriteSamplePedType("Walker"));
    ASSERT_TRUE(WriteSamplePedType("Hooker"));
    Load();
    // This pointer and the one to its animation are kept across the reload, as a pedestrian would
    // keep them.
    qxPedType* const held = FindPedType(table, u"Walker");
    const qxAnimation* const heldWalk = held->GetAnimation(qxPedType::kWalk);

    // A folder added and one taken away between the load screen's load and the world loader's.
    ASSERT_TRUE(WriteSamplePedType("Granny"));
    std::filesystem::remove_all(folder.Path() / "Pedestrians" / "Walker");
    Load();
    // The reload follows the folders on disk: Granny has come in, Walker has gone, and the order
    // is sorted anew.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Granny", "Hooker"}));
    // Walker's type is no longer listed, but what its pedestrians hold is still whole.
    EXPECT_EQ(NarrowString(held->name), "Walker");
    EXPECT_EQ(held->GetAnimation(qxPedType::kWalk), heldWalk);
    EXPECT_GT(heldWalk->GetKeyCount(), 0);

    qxPedType* const hooker = FindPedType(table, u"Hooker");
    Load();
    // A type whose folder is still there keeps its object through a reload, so pointers to it stay
    // equal as well as valid.
    EXPECT_EQ(FindPedType(table, u"Hooker"), hooker);
}

TEST_F(qxPedTypeTest, DamagedFoldersAreRefusedWithALogLine)
{
    ASSERT_TRUE(WriteSamplePedType("Walker"));
    // Four ways to fail: a damaged and a missing file, each for the skeleton and for the body.
    // Walker stays whole to show that a refused folder does not stop the others from loading.
    for (const char* name : {"BadSkeleton", "NoSkeleton", "BadBody", "NoBody"})
        ASSERT_TRUE(WriteSamplePedType(name));
    folder.Write("Pedestrians/BadSkeleton/Body.QXSK", "QX2 is not enough");
    folder.Remove("Pedestrians/NoSkeleton/Body.QXSK");
    folder.Write("Pedestrians/BadBody/Body.QXM", std::string(40, '\x7f'));
    folder.Remove("Pedestrians/NoBody/Body.QXM");
    // An extension-less file matches the folder pattern too.
    folder.Write("Pedestrians/README", "Pedestrian types, one folder each.");
    qxLogCapture log;
    Load();
    EXPECT_EQ(Names(), std::vector<std::string>{"Walker"});
    // The skeleton is checked before the body: README has neither and is reported for its skeleton
    // alone.
    for (const char* name : {"BadSkeleton", "NoSkeleton", "README"})
        EXPECT_EQ(log.Count(std::string(name) + "^7 is refused: its skeleton"), 1) << name;
    for (const char* name : {"BadBody", "NoBody"})
        EXPECT_EQ(log.Count(std::string(name) + "^7 is refused: its body"), 1) << name;
}

TEST_F(qxPedTypeTest, MissingAnimationsAreReportedOnlyWhenTheyMatter)
{
    ASSERT_TRUE(WriteSamplePedType("Walker"));
    // One of the three is reported when missing and two are passed over in silence. The type
    // itself is accepted in either case.
    for (const char* name : {"Run", "Pray", "Show1"})
        folder.Remove(std::string("Pedestrians/Walker/") + name + ".QXA");
    qxLogCapture log;
    Load();
    ASSERT_EQ(table.GetCount(), 1);
    EXPECT_EQ(log.Count("Failed loading animation Pedestrians\\Walker\\Run.QXA"), 1);
    EXPECT_EQ(log.Count("Pray.QXA"), 0);
    EXPECT_EQ(log.Count("Show1.QXA"), 0);
    // A missing animation is still an animation, with no keys.
    EXPECT_EQ(table.GetTypes()[0]->GetAnimation(qxPedType::kRun)->GetKeyCount(), 0);
}

TEST_F(qxPedTypeTest, PackedTypesAreListedWithTheLooseOnesInOneSortedOrder)
{
    // Packed folders have no entries of their own: they are known from the files in them.
    ASSERT_TRUE(WriteSamplePedType("Packed"));
    std::vector<SampleZipEntry> entries;
    // Copies each file into the archive under its folder's name. The entries are files only, so
    // the loader has to derive the folder from their paths.
    for (const auto& file : std::filesystem::directory_iterator(folder.Path() / "Pedestrians" / "Packed"))
    {
        std::ifstream in(file.path(), std::ios::binary);
        entries.push_back({"Pedestrians/Packed/" + file.path().filename().string(),
                           std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {})});
    }
    // With the loose copy gone, the type can come only from the archive.
    std::filesystem::remove_all(folder.Path() / "Pedestrians");
    ASSERT_TRUE(WriteZip((folder.Path() / "Data.QXP").string(), entries));
    // The archive was written after the game folder was first mounted, so the sources are dropped
    // and mounted again to bring it in.
    RemoveAllFileSources();
    MountGameFolder();

    Load();
    // The pack keeps its names upper-cased.
    EXPECT_EQ(Names(), std::vector<std::string>{"PACKED"});
    ASSERT_TRUE(WriteSamplePedType("Loose"));
    ASSERT_TRUE(WriteSamplePedType("Zed"));
    Load();
    // Loose and packed names are merged before sorting; listing one source after the other would
    // not put PACKED between Loose and Zed.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Loose", "PACKED", "Zed"}));
    // The lookup finds the upper-cased name, and the three attacks show that the files inside the
    // archive were found and read too.
    EXPECT_EQ(FindPedType(table, u"Packed")->attacks.size(), 3u);
}
