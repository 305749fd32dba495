// The sample folder's car types load as the game loads them at start-up: every file found, both types usable.
#include "vehicles/tests/qxCarTestFixture.h"

#include "core/ResourceFactory.h"
#include "vehicles/qxCarTypeTable.h"

namespace
{

TEST(SampleCars, BothSampleTypesLoadUsableWithEveryFileTheyAskFor)
{
    qxSampleFolder folder;
    qxNullVideoDevice video;
    // What the engine's start-up gives the factories: the models name their textures by short name.
    video.GetResources().textures.AddSearchFolder(u"Textures");
    qxCountingAudioDevice audio;
    qxLogCapture log;
    {
        qxCarTypeTable table({&video, &audio});
        table.LoadCarTypes(false);
        EXPECT_EQ(log.Count("not found"), 0);
        EXPECT_EQ(log.Count("issing"), 0);
        EXPECT_EQ(log.Count("qxCarType"), 0);
        ASSERT_EQ(table.GetCount(), 2);
        EXPECT_EQ(table.FindCarType(u"sample", false), 0);
        EXPECT_EQ(table.FindCarType(u"SAMPLECOP", false), 1);
        EXPECT_TRUE(table.GetType(0)->IsUsable());
        EXPECT_TRUE(table.GetType(1)->IsUsable());
        EXPECT_FALSE(table.GetType(1)->sirenLights.empty());
        EXPECT_EQ(audio.created.size(), 8u);
    }
    EXPECT_EQ(audio.released, 8);
}

} // namespace
