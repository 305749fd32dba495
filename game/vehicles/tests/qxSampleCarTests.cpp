// The sample folder's car types load as the game loads them at start-up: every file found, every type usable.
#include "vehicles/tests/qxCarTestFixture.h"

#include "core/ResourceFactory.h"
#include "vehicles/qxCarTypeTable.h"

namespace
{

TEST(SampleCars, EverySampleTypeLoadsUsableWithEveryFileItAsksFor)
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
        ASSERT_EQ(table.GetCount(), 4);
        EXPECT_EQ(table.FindCarType(u"sample", false), 0);
        EXPECT_EQ(table.FindCarType(u"SAMPLECOP", false), 1);
        for (int32_t i = 0; i < table.GetCount(); ++i)
            EXPECT_TRUE(table.GetType(i)->IsUsable()) << i;
        EXPECT_FALSE(table.GetType(1)->sirenLights.empty());
        EXPECT_EQ(audio.created.size(), 16u);
    }
    EXPECT_EQ(audio.released, 16);
}

} // namespace
