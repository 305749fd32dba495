// The script readers (the mission list's roots, linked scripts), the sample mission, and the network role
// read from the game world.
#include "script/tests/qxScriptFixture.h"

#include "base/tests/qxLogCapture.h"
#include "base/tests/qxTestFolder.h"
#include "script/actions/qxCountTrigger.h"
#include "script/actions/qxCreateCar.h"
#include "script/actions/qxCreateHumanDriver.h"
#include "script/actions/qxDisableTrigger.h"
#include "script/actions/qxDummyTrigger.h"
#include "script/actions/qxEnableTrigger.h"
#include "script/actions/qxNearEvent.h"
#include "script/actions/qxScriptLink.h"
#include "script/actions/qxStartTrigger.h"
#include "script/actions/qxTimeTrigger.h"
#include "script/machinery/qxScriptLoader.h"
#include "session/qxGameWorldNetwork.h"
#include "world/tests/qxGameWorldFixture.h"

#include "net/qxClientRouter.h"
#include "net/qxNetClient.h"
#include "net/qxNetServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

// Checks how scripts get from a file into a scene: reading the roots by themselves, loading a
// linked script whole, and reading the sample mission. The loader tests build triggers in the
// fixture's scene, save them to a file and empty the scene, so whatever is found there afterwards
// came from the file. A profile that notes played paths and a journal written by probes show what
// ran. The last test needs no script file: it gives the game world a client and then a server, and
// asks one and the same role object after each change.
class qxRecordingProfile : public qxScriptProfile
{
  public:
    void SavePlayedScript(const qxString& path) override { played.push_back(ToUtf8(path)); }
    float GetEffectsVolume() const override { return 1.0f; }
    void AddRespect(int32_t) override {}
    void AddMoney(int32_t) override {}

    std::vector<std::string> played;
};

class qxScriptLoaderTest : public qxScriptTest
{
  protected:
    // The services keep a plain pointer to this profile, so a script noted during a load ends up
    // in the list the tests compare.
    qxScriptLoaderTest() { services.profile = &profile; }

    // Writes the script made of the roots (objects of the test's scene) into the folder.
    void WriteScript(const std::string& relative, const std::vector<int32_t>& roots)
    {
        // Saving has to come first, because DestroyScript empties the scene. References returned
        // by Add are not to be used after this call, and later object counts start from zero.
        m_folder.Write(relative, Save(roots));
        DestroyScript(scene);
    }

    qxTestFolder m_folder;
    qxRecordingProfile profile;
};

TEST_F(qxScriptLoaderTest, TheMissionListReadsAStartTriggersSettingsAloneAndLeavesTheSceneAlone)
{
    MountGameFolder();
    auto& start = Add<qxStartTrigger>();
    auto& next = Add<qxDummyTrigger>();
    start.nameKey = 4321;
    start.requiredMoney = 5000;
    start.forcedCars[1].car = u"Van";
    start.targets = {next.GetHandle()};
    // The chain is two deep, start to dummy to count, so there is something behind the root that a
    // reader could wrongly follow.
    next.targets = {Add<qxCountTrigger>().GetHandle()};
    WriteScript("Scripts/Contact1_C1.qxScript", {start.GetHandle()});

    // Taken after WriteScript has emptied the scene, so an object added by the read would show as
    // a difference.
    const int32_t before = scene.GetObjectCount();
    qxLogCapture log;
    // The objects read belong to the returned holder with its own lookup, which is why Find is
    // asked of the roots and not of the scene.
    const qxScriptRoots roots = ReadScriptRoots(services, u"Scripts\\Contact1_C1.qxScript");
    ASSERT_EQ(roots.GetHandles().size(), 1u);
    const auto* read = dynamic_cast<const qxStartTrigger*>(roots.Find(roots.GetHandles()[0]));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->nameKey, 4321);
    EXPECT_EQ(read->requiredMoney, 5000);
    EXPECT_EQ(read->forcedCars[1].car, qxString(u"Van"));
    EXPECT_TRUE(read->targets.empty()) << "nothing behind the settings is read";
    // Leaving out what lies behind the root is no error, so nothing may be logged. This is checked
    // before the missing file is tried, so that read cannot affect it.
    EXPECT_EQ(log.Lines().size(), 0u);
    EXPECT_EQ(scene.GetObjectCount(), before) << "the game's scene gets nothing";

    EXPECT_TRUE(ReadScriptRoots(services, u"Scripts\\Missing.qxScript").GetHandles().empty());
}

TEST_F(qxScriptLoaderTest, ALinkedScriptStartsItsRootsInOrderAndNotesStartTriggersThatAllowIt)
{
    MountGameFolder();
    // Two roots switch one dummy off and then on: it ends on only when the roots run in order.
    auto& switched = Add<qxDummyTrigger>();
    auto& off = Add<qxDisableTrigger>();
    auto& on = Add<qxEnableTrigger>();
    off.targets = {switched.GetHandle()};
    on.targets = {switched.GetHandle()};
    auto& allowed = Add<qxStartTrigger>();
    allowed.allowStart = 1;
    auto& notAllowed = Add<qxStartTrigger>();
    // The dummy is no root but is named by two of them, and it must still be loaded once: four
    // roots and one dummy make the five objects counted below.
    WriteScript("Scripts/Linked.qxScript",
                {allowed.GetHandle(), off.GetHandle(), on.GetHandle(), notAllowed.GetHandle()});

    LoadLinkedScript(services, scene, u"Scripts\\Linked.qxScript");
    // Two start triggers give one entry, since only the one with allowStart set notes the script.
    // The path is noted as it was passed in, backslash included.
    EXPECT_EQ(profile.played, std::vector<std::string>{"Scripts\\Linked.qxScript"});
    ASSERT_EQ(scene.GetObjectCount(), 5);
    std::vector<qxMessageReceiver*> dummies;
    // Among the five loaded objects only the dummy handles the reset message, so it can be found
    // without knowing the handle it was loaded under.
    scene.CollectHandlers(dummies, qxTriggerReset::kMessageId);
    ASSERT_EQ(dummies.size(), 1u);
    EXPECT_TRUE(dynamic_cast<qxDummyTrigger*>(dummies[0])->IsEnabled());

    LoadLinkedScript(services, scene, u"Scripts\\Missing.qxScript");
    EXPECT_EQ(scene.GetObjectCount(), 5);
}

TEST_F(qxScriptLoaderTest, AStartChainThatLinksBackIsRefusedOnceAndTheRestRuns)
{
    MountGameFolder();
    // Each script: a start trigger firing a link to the next name and a dummy after it.
    const auto write = [this](const char* file, const char16_t* next) {
        auto& start = Add<qxStartTrigger>();
        auto& link = Add<qxScriptLink>();
        link.scriptName = next;
        // The dummy comes after the link, so the start trigger still has a target to go on to when
        // the link is refused. Each file holds three objects, the unit of the counts below.
        start.targets = {link.GetHandle(), Add<qxDummyTrigger>().GetHandle()};
        WriteScript(file, {start.GetHandle()});
    };
    // The link says "self" while the file is named Self. To be refused after a single copy, the
    // name has to be compared without regard to case.
    write("Scripts/Self.qxScript", u"self");
    write("Scripts/There.qxScript", u"Back");
    write("Scripts/Back.qxScript", u"There");
    const struct
    {
        const char16_t* path;
        // How often a script is loaded before the refusal. Self is refused at its first link,
        // leaving 3 objects; There loads Back, whose link to There is refused, leaving 2 * 3 = 6.
        int32_t copies;
    } cases[] = {{u"Scripts\\Self.qxScript", 1}, {u"Scripts\\There.qxScript", 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(ToUtf8(qxString(c.path)));
        qxLogCapture log;
        LoadLinkedScript(services, scene, c.path);
        EXPECT_EQ(log.Count("links back to itself while it starts; the link is refused"), 1);
        EXPECT_EQ(scene.GetObjectCount(), 3 * c.copies);
        // The record of scripts being started has to be empty again once the outermost load
        // returns, after a refusal too.
        EXPECT_TRUE(services.startingScripts.empty());
        DestroyScript(scene);
    }
}

TEST_F(qxScriptLoaderTest, ARootIsStartedWithItsOwnHandleAsSender)
{
    auto& root = AddProbe("root");
    // A probe with handle 7 would note "root trigger 7". The two calls after it name no object and
    // must leave no entry.
    StartScriptRoot(scene, root.GetHandle());
    StartScriptRoot(scene, 0);
    StartScriptRoot(scene, 99999);
    EXPECT_EQ(journal, std::vector<std::string>{"root trigger " + std::to_string(root.GetHandle())});
}

TEST_F(qxScriptLoaderTest, TheGameRefusesAScriptHoldingAnEditorOnlyClass)
{
    MountGameFolder();
    auto& start = Add<qxStartTrigger>();
    auto& near = Add<qxNearEvent>();
    // The near event is the first target, so the read stops inside the list's first element and
    // never gets to the dummy.
    start.targets = {near.GetHandle(), Add<qxDummyTrigger>().GetHandle()};
    WriteScript("Scripts/Editor.qxScript", {start.GetHandle()});

    qxLogCapture log;
    LoadLinkedScript(services, scene, u"Scripts\\Editor.qxScript");
    EXPECT_EQ(log.Count("Unknown ClassID while reading Scripts\\Editor.qxScript"), 1);
    // One line in all: stopping the read must not set off further messages.
    EXPECT_EQ(log.Lines().size(), 1u);
    std::vector<qxMessageReceiver*> starts;
    scene.CollectHandlers(starts, qxSerializeLoad::kMessageId);
    ASSERT_EQ(starts.size(), 1u) << "the start trigger read before stays; nothing after the near event is read";
    // The list keeps the element begun when the read stopped, and no more: a list is never sized to a count ahead
    // of its elements.
    EXPECT_EQ(dynamic_cast<qxStartTrigger*>(starts[0])->targets, (std::vector<int32_t>{0}));
}

class qxSampleMissionTest : public qxScriptTest
{
  protected:
    qxSampleFolder m_folder;
};

TEST_F(qxSampleMissionTest, TheSampleMissionLoadsAndIsTheDumpFuzzersSeed)
{
    const qxScriptRoots roots = ReadScriptRoots(services, u"Scripts\\Sample.qxScript");
    ASSERT_EQ(roots.GetHandles().size(), 1u);
    const auto* header = dynamic_cast<const qxStartTrigger*>(roots.Find(roots.GetHandles()[0]));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->internalName, qxString(u"Sample"));

    std::vector<int32_t> loaded;
    // The same file is now read whole into the scene. The registry has to prime the reader before
    // ReadDump, so that it knows the classes it will meet.
    qxSerializeLoad reader(&scene, &services);
    services.registry.PrimeReader(reader);
    ASSERT_TRUE(reader.ReadDump(u"Scripts\\Sample.qxScript", loaded, true));
    // The at() calls on these lists throw when a target is absent, which fails the test cleanly
    // instead of reading past the end.
    const auto* start = Get<qxStartTrigger>(loaded.at(0));
    ASSERT_NE(start, nullptr);
    // First the player's car, which hands itself to the human driver, then the timer.
    const auto* car = Get<qxCreateCar>(start->targets.at(0));
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->carType, qxString(u"Sample"));
    const auto* driver = Get<qxCreateHumanDriver>(car->targets.at(0));
    ASSERT_NE(driver, nullptr);
    // The link runs both ways: the car fires the driver through its targets, and the driver names
    // the car as its source.
    EXPECT_EQ(driver->sourceTriggers, std::vector<int32_t>{car->GetHandle()});
    const auto* timer = Get<qxTimeTrigger>(start->targets.at(1));
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->duration, 2.0f);
    auto* count = Get<qxCountTrigger>(timer->targets.at(0));
    ASSERT_NE(count, nullptr);
    const auto* dummy = Get<qxDummyTrigger>(count->targets.at(0));
    ASSERT_NE(dummy, nullptr);

    // Its count passes the first trigger on and no later one.
    auto& probe = AddProbe("end");
    // The dummy's own targets are replaced by a probe, so whatever gets through the count trigger
    // lands in the journal.
    Get<qxDummyTrigger>(dummy->GetHandle())->targets = {probe.GetHandle()};
    for (int i = 0; i < 3; ++i)
        Trigger(count->GetHandle(), 1);
    EXPECT_EQ(journal.size(), 1u);

    std::ifstream seed(std::filesystem::path(MORVANE_SCRIPT_SEEDS) / "Sample.qxScript", std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration. A seed file
    // that cannot be opened gives an empty vector, which differs from the sample loaded above.
    const std::vector<uint8_t> seedBytes((std::istreambuf_iterator<char>(seed)), std::istreambuf_iterator<char>());
    std::ifstream sample("Scripts/Sample.qxScript", std::ios::binary);
    const std::vector<uint8_t> sampleBytes((std::istreambuf_iterator<char>(sample)), std::istreambuf_iterator<char>());
    EXPECT_EQ(seedBytes, sampleBytes) << "copy the sample folder's Scripts/Sample.qxScript to the seeds";
}

// The role the triggers ask of the game world follows its network session.
TEST_F(qxGameWorldTest, TheScriptNetworkRoleFollowsTheGameWorldsSession)
{
    // This reference is taken once and kept, so the role has to look at the world's present
    // session at each question.
    qxScriptNetwork& role = *world->GetNetwork();
    EXPECT_FALSE(role.HasServerRouter());
    EXPECT_FALSE(role.HasClientRouter());
    // With no session this call has nobody to send to and must simply return. The length is passed
    // separately because the payload contains zero bytes.
    role.SendToPeers(1000, qxTriggerMessage::kMessageId, "\1\0\0\0", 4);

    qxClientRouter clientRouter;
    auto client = std::make_unique<qxNetClient>();
    // The router takes the raw pointer before the move below, which leaves client null.
    clientRouter.SetClient(client.get());
    world->SetClient(std::move(client), &clientRouter);
    EXPECT_FALSE(role.HasServerRouter());
    EXPECT_TRUE(role.HasClientRouter());

    qxServerRouter serverRouter;
    auto server = std::make_unique<qxNetServer>();
    serverRouter.SetServer(server.get());
    world->SetServer(std::move(server), &serverRouter);
    EXPECT_TRUE(role.HasServerRouter());
    role.SendToPeers(1000, qxTriggerMessage::kMessageId, "\1\0\0\0", 4);
    world->EndGame();
    EXPECT_FALSE(role.HasServerRouter());

    // A role without a world is allowed and answers no to both questions.
    const qxGameWorldNetwork none(nullptr);
    EXPECT_FALSE(none.HasServerRouter());
    EXPECT_FALSE(none.HasClientRouter());
}

} // namespace
