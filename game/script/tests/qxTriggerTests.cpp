// The trigger base: two-pass firing, who fires on which machine, mirroring to peers, the base table and the
// base part of the saved form.
#include "script/tests/qxScriptFixture.h"

#include "base/tests/qxLogCapture.h"
#include "effects/qxTargetMessage.h"
#include "script/actions/qxCountTrigger.h"
#include "script/actions/qxDelayTrigger.h"
#include "script/actions/qxDummyTrigger.h"
#include "script/actions/qxEnableTrigger.h"
#include "script/actions/qxRandomTrigger.h"
#include "script/actions/qxResetTrigger.h"
#include "script/actions/qxStartTrigger.h"
#include "script/actions/qxVolumeTrigger.h"
#include "script/machinery/qxScriptLoader.h"
#include "script/machinery/qxTrigger.h"
#include "script/machinery/qxTriggerTarget.h"
#include "world/qxWorldGlobals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{

using Role = qxFakeNetwork::Role;

class qxTriggerTest : public qxScriptTest
{
  protected:
    // A mission read from its file: a start trigger whose targets are the given objects and then a count trigger
    // that counts how often the start got past them. The objects are replaced by their loaded copies; the start's
    // handle in the loaded scene.
    int32_t LoadMission(const std::vector<int32_t>& first)
    {
        auto& start = Add<qxStartTrigger>();
        start.targets = first;
        start.targets.push_back(Add<qxCountTrigger>().GetHandle());
        const std::vector<uint8_t> bytes = Save({start.GetHandle()});
        DestroyScript(scene);
        const std::vector<int32_t> roots = Load(bytes);
        return roots.empty() ? 0 : roots[0];
    }
    // The loaded start's targets, in order: the objects given, then the count trigger.
    const std::vector<int32_t>& StartTargets(int32_t start) { return Get<qxStartTrigger>(start)->targets; }
    int32_t CountAfter(int32_t start) { return Get<qxCountTrigger>(StartTargets(start).back())->count; }
};

TEST_F(qxTriggerTest, DelayedTargetsFireAfterTheOthersAndUnknownHandlesAreSkipped)
{
    auto& d = AddDelayedProbe("D");
    auto& t1 = AddProbe("T1");
    auto& t2 = AddProbe("T2");
    auto& dummy = Add<qxDummyTrigger>();
    dummy.targets = {d.GetHandle(), t1.GetHandle(), 0, 99999, t2.GetHandle()};
    dummy.FireFrom(42);
    const std::vector<std::string> expected = {"D delay", "T1 trigger 42", "T2 trigger 42", "D delay", "D trigger 42"};
    EXPECT_EQ(journal, expected);
}

TEST_F(qxTriggerTest, OnlyTheMachineThatOwnsTheGameFiresAndOnlyTheHostMirrors)
{
    auto& probe = AddProbe("P");
    auto& dummy = Add<qxDummyTrigger>();
    dummy.targets = {probe.GetHandle()};
    struct Case
    {
        Role role;
        bool force;
        bool fires;
        bool mirrors;
    };
    const Case cases[] = {
        {Role::Single, false, true, false}, {Role::Single, true, true, false},   {Role::Host, false, true, true},
        {Role::Host, true, true, true},     {Role::Client, false, false, false}, {Role::Client, true, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.role) * 2 + (c.force ? 1 : 0));
        network.role = c.role;
        journal.clear();
        network.sent.clear();
        dummy.Fire(c.force);
        EXPECT_EQ(journal.size(), c.fires ? 1u : 0u);
        MirrorTriggerMessage(&network, dummy.GetHandle(), 7);
        ASSERT_EQ(network.sent.size(), c.mirrors ? 1u : 0u);
        if (c.mirrors)
        {
            EXPECT_EQ(network.sent[0].handle, dummy.GetHandle());
            EXPECT_EQ(network.sent[0].id, 0x5BB70A4C);
            EXPECT_EQ(network.sent[0].payload, (std::vector<uint8_t>{7, 0, 0, 0}));
        }
    }
    // No network role at all (the editor run alone) plays alone.
    journal.clear();
    FireTargets(&scene, nullptr, 5, dummy.targets, false);
    EXPECT_EQ(journal, std::vector<std::string>{"P trigger 5"});
}

TEST_F(qxTriggerTest, TheListIsReadAfreshAtEveryStep)
{
    auto& t1 = AddProbe("T1");
    auto& t2 = AddProbe("T2");
    auto& t3 = AddProbe("T3");
    auto& dummy = Add<qxDummyTrigger>();

    // T1 adds T3 to the list being fired: it is reached in the same pass.
    dummy.targets = {t1.GetHandle(), t2.GetHandle()};
    t1.onTrigger = [&](int32_t) { dummy.targets.push_back(t3.GetHandle()); };
    dummy.Fire();
    EXPECT_EQ(journal, (std::vector<std::string>{"T1 trigger " + std::to_string(dummy.GetHandle()),
                                                 "T2 trigger " + std::to_string(dummy.GetHandle()),
                                                 "T3 trigger " + std::to_string(dummy.GetHandle())}));

    // T1 removes T2 before it is reached: it is missed.
    journal.clear();
    dummy.targets = {t1.GetHandle(), t2.GetHandle()};
    t1.onTrigger = [&](int32_t) { dummy.targets.pop_back(); };
    dummy.Fire();
    EXPECT_EQ(journal.size(), 1u);
}

TEST_F(qxTriggerTest, FiringSurvivesATargetThatDestroysTheFiringTrigger)
{
    auto& t1 = AddProbe("T1");
    auto& t2 = AddProbe("T2");
    auto& dummy = Add<qxDummyTrigger>();
    const int32_t handle = dummy.GetHandle();
    dummy.targets = {t1.GetHandle(), t2.GetHandle()};
    t1.onTrigger = [&](int32_t) { scene.DestroyByHandle(handle); };
    Trigger(handle, 3);
    EXPECT_EQ(journal, (std::vector<std::string>{"T1 trigger 3", "T2 trigger 3"}));
    EXPECT_EQ(scene.FindObjectByHandle(handle), nullptr);
}

TEST_F(qxTriggerTest, ATargetDestroyedBeforeSavingReadsBackAsANullThatFiringSkips)
{
    auto& kept = Add<qxDummyTrigger>();
    auto& gone = Add<qxDummyTrigger>();
    auto& root = Add<qxDummyTrigger>();
    root.nodeRect = {0x11223344, -2, 0x7FFFFFFF, 0x00ABCDEF};
    root.targets = {gone.GetHandle(), kept.GetHandle()};
    scene.DestroyByHandle(gone.GetHandle());
    const std::vector<uint8_t> bytes = Save({root.GetHandle()});

    const std::vector<int32_t> roots = Load(bytes);
    auto* read = Get<qxDummyTrigger>(roots.at(0));
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->targets.size(), 2u);
    EXPECT_EQ(read->targets[0], 0);
    EXPECT_EQ(read->nodeRect.left, 0x11223344);
    EXPECT_EQ(read->nodeRect.top, -2);
    EXPECT_EQ(read->nodeRect.bottom, 0x00ABCDEF);
    EXPECT_EQ(Save(roots), bytes);

    auto& probe = AddProbe("P");
    Get<qxDummyTrigger>(read->targets[1])->targets = {probe.GetHandle()};
    read->Fire();
    EXPECT_EQ(journal.size(), 1u);
}

TEST_F(qxTriggerTest, TheBaseTableAnswersForEveryKind)
{
    auto& count = Add<qxCountTrigger>();
    const auto send = [&](int32_t id) {
        uint8_t byte = 0xAA;
        const int32_t handled = count.Handle(id, &byte, 1, 0);
        return std::pair<int32_t, uint8_t>(handled, byte);
    };
    EXPECT_EQ(send(qxTriggerDisable::kMessageId).first, 1);
    EXPECT_EQ(send(qxTriggerEnabled::kMessageId), (std::pair<int32_t, uint8_t>(1, 0)));
    send(qxTriggerEnable::kMessageId);
    EXPECT_EQ(send(qxTriggerEnabled::kMessageId), (std::pair<int32_t, uint8_t>(1, 1)));
    EXPECT_TRUE(count.CanHandle(qxTriggerMessage::kMessageId)) << "its own table first";
    EXPECT_FALSE(Add<qxTrigger>().CanHandle(qxTriggerMessage::kMessageId)) << "the base is no trigger target";
    EXPECT_EQ(send(qxTriggerDelay::kMessageId).first, 0) << "a miss in both tables is not handled";

    const int32_t handle = count.GetHandle();
    send(qxTriggerDestroy::kMessageId);
    EXPECT_EQ(scene.FindObjectByHandle(handle), nullptr);
}

// The host runs a script and a peer holds the same script: both read it from the same next handle, so both
// hold it under the same handles. The host's mirrored messages reach the peer through its allow-list, as bytes
// off the wire.
TEST_F(qxTriggerTest, MirroredTriggersRunThePeersCopiesWhichDoNotFire)
{
    qxServerRouter editor;
    auto* count = new qxCountTrigger(&services);
    auto* enable = new qxEnableTrigger(&services);
    auto* switched = new qxDummyTrigger(&services);
    auto* relay = new qxDummyTrigger(&services);
    for (qxMessageReceiver* object : std::vector<qxMessageReceiver*>{count, enable, switched, relay})
        editor.AddObject(object);
    count->maxCount = 5;
    count->targets = {relay->GetHandle()};
    enable->targets = {switched->GetHandle()};
    switched->enabled = 0;
    const std::vector<uint8_t> script = SaveFrom(editor, {count->GetHandle(), enable->GetHandle()});
    DestroyScript(editor);

    qxFakeNetwork peerNetwork;
    peerNetwork.role = Role::Client;
    qxScriptServices peerServices;
    peerServices.network = &peerNetwork;
    qxServerRouter peerScene;
    peerScene.SetNextHandle(scene.GetNextHandle());
    const std::vector<int32_t> roots = Load(script);
    ASSERT_EQ(LoadInto(peerScene, peerServices, script), roots);
    network.role = Role::Host;
    network.peer = &peerScene;

    // Each machine's relay fires a probe of its own.
    const int32_t relayHandle = Get<qxCountTrigger>(roots[0])->targets.at(0);
    auto& hostProbe = AddProbe("host");
    Get<qxDummyTrigger>(relayHandle)->targets = {hostProbe.GetHandle()};
    qxProbe peerProbe(journal, "peer");
    peerScene.AddObject(&peerProbe);
    peerScene.Find<qxDummyTrigger>(relayHandle)->targets = {peerProbe.GetHandle()};

    Trigger(roots[0], 9);
    Trigger(roots[0], 9);
    Trigger(roots[1], 9);
    EXPECT_EQ(Get<qxCountTrigger>(roots[0])->count, 2);
    EXPECT_EQ(peerScene.Find<qxCountTrigger>(roots[0])->count, 2) << "the peer's copy counted the mirrored triggers";
    EXPECT_EQ(journal, (std::vector<std::string>{"host trigger 9", "host trigger 9"}))
        << "the host fired its targets, the peer did not";
    const int32_t switchedHandle = Get<qxEnableTrigger>(roots[1])->targets.at(0);
    EXPECT_TRUE(Get<qxDummyTrigger>(switchedHandle)->IsEnabled());
    EXPECT_TRUE(peerScene.Find<qxTrigger>(switchedHandle)->IsEnabled())
        << "the enable trigger switches on every machine that runs it";
    EXPECT_EQ(network.sent.size(), 3u);
    EXPECT_TRUE(peerNetwork.sent.empty()) << "a peer mirrors nothing";

    // What is not on the peers' allow-list never reaches the peer's objects.
    EXPECT_FALSE(network.peerAllowList.Accepts(qxTriggerText::kMessageId, 16));
    EXPECT_FALSE(network.peerAllowList.Accepts(qxTriggerMessage::kMessageId, 8));
    EXPECT_FALSE(network.peerAllowList.Accepts(qxSerializeLoad::kMessageId, 40));
    DestroyScript(peerScene);
}

TEST_F(qxTriggerTest, RingsOfObjectsAreCutOnceWithALineNamingTheScriptAndTheRestOfTheMissionRuns)
{
    struct Case
    {
        const char* name;
        // Builds the objects the start fires; the first is where the ring is entered.
        std::function<std::vector<int32_t>()> build;
        // Sets the ring going in the loaded mission: by default the start's firing.
        std::function<void(int32_t start)> run;
    };
    const auto dummies = [this](size_t n) {
        std::vector<qxDummyTrigger*> made;
        for (size_t i = 0; i < n; ++i)
            made.push_back(&Add<qxDummyTrigger>());
        return made;
    };
    const Case cases[] = {
        {"a dummy firing itself",
         [&] {
             auto* d = dummies(1)[0];
             d->targets = {d->GetHandle()};
             return std::vector{d->GetHandle()};
         },
         {}},
        {"two dummies firing each other",
         [&] {
             const auto d = dummies(2);
             d[0]->targets = {d[1]->GetHandle()};
             d[1]->targets = {d[0]->GetHandle()};
             return std::vector{d[0]->GetHandle()};
         },
         {}},
        {"a dummy firing itself twice (without the cut each level would double the firings)",
         [&] {
             auto* d = dummies(1)[0];
             d->targets = {d->GetHandle(), d->GetHandle()};
             return std::vector{d->GetHandle()};
         },
         {}},
        {"a ring with a count beside it, which the object entering the ring still fires",
         [&] {
             const auto d = dummies(2);
             d[0]->targets = {d[1]->GetHandle(), Add<qxCountTrigger>().GetHandle()};
             d[1]->targets = {d[0]->GetHandle()};
             return std::vector{d[0]->GetHandle()};
         },
         {}},
        {"a random trigger choosing itself",
         [&] {
             auto& random = Add<qxRandomTrigger>();
             random.targets = {random.GetHandle()};
             return std::vector{random.GetHandle()};
         },
         {}},
        {"a dummy forwarding a reset to itself",
         [&] {
             auto& reset = Add<qxResetTrigger>();
             auto* d = dummies(1)[0];
             reset.targets = {d->GetHandle()};
             d->targets = {d->GetHandle()};
             return std::vector{reset.GetHandle()};
         },
         {}},
        {"a random trigger asked what it made, whose choice is itself",
         [&] {
             auto& random = Add<qxRandomTrigger>();
             random.targets = {random.GetHandle()};
             return std::vector{random.GetHandle()};
         },
         [&](int32_t start) {
             qxGetTriggerTarget asked;
             scene.SendGetTriggerTarget(StartTargets(start)[0], &asked, 0);
             EXPECT_TRUE(asked.handles.empty());
             Trigger(StartTargets(start).back(), 1);
         }},
        {"a volume passing what it saw on to itself",
         [&] {
             auto& volume = Add<qxVolumeTrigger>();
             volume.enterTargets = {volume.GetHandle()};
             return std::vector{volume.GetHandle()};
         },
         [&](int32_t start) {
             qxVolumeReport report(0, 5);
             scene.FindObjectByHandle(StartTargets(start)[0])
                 ->Handle(qxVolumeReport::kEnterId, &report, static_cast<int32_t>(sizeof report), 0);
             Trigger(StartTargets(start).back(), 1);
         }},
        {"a target anchored to itself, asked for its pose",
         [&] {
             auto& target = Add<qxTriggerTarget>();
             target.position = {1.0f, 2.0f, 3.0f};
             target.anchorTrigger = target.GetHandle();
             return std::vector{target.GetHandle()};
         },
         [&](int32_t start) {
             qxOrientation pose;
             ASSERT_NE(scene.SendOrientation(StartTargets(start)[0], &pose, 0), 0);
             qxTargetMessage asTarget;
             ASSERT_NE(SendTargetMessage(&scene, StartTargets(start)[0], asTarget, 0), 0);
             Trigger(StartTargets(start).back(), 1);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int32_t start = LoadMission(c.build());
        ASSERT_NE(start, 0);
        const std::function<void(int32_t)> run = c.run ? c.run : [this](int32_t root) { StartScriptRoot(scene, root); };
        for (int32_t round = 1; round <= 2; ++round)
        {
            qxLogCapture log;
            run(start);
            EXPECT_EQ(CountAfter(start), round) << "what follows the ring runs, each time";
            EXPECT_EQ(log.Count("qxTrigger: Scripts\\Test.qxScript passes messages on in a ring through object "),
                      round == 1 ? 1 : 0)
                << "one line for the script";
            EXPECT_EQ(services.firing.GetDepth(), 0);
        }
        // The count beside a ring is fired by the object that entered it, once per round.
        const auto* entered = Get<qxTrigger>(StartTargets(start)[0]);
        if (entered != nullptr && entered->targets.size() == 2)
        {
            if (const auto* beside = Get<qxCountTrigger>(entered->targets[1]))
            {
                EXPECT_EQ(beside->count, 2);
            }
        }
        DestroyScript(scene);
        services.origins.clear();
        services.firing.ForgetReports();
    }
}

TEST_F(qxTriggerTest, ARingEnteredAgainAndAgainGoesTheWholeDepthDownOnlyOnce)
{
    // A count that fires itself counts how often it fired; the start sets it off from each of many targets, and
    // then once more from a dummy that is part of the ring.
    auto& ring = Add<qxCountTrigger>();
    auto& into = Add<qxDummyTrigger>();
    ring.operation = 1;
    ring.maxCount = -1;
    ring.targets = {ring.GetHandle(), into.GetHandle()};
    into.targets = {ring.GetHandle()};
    const std::vector<int32_t> entries(200, ring.GetHandle());
    const int32_t start = LoadMission(entries);
    qxLogCapture log;
    StartScriptRoot(scene, start);
    const auto* loaded = Get<qxCountTrigger>(StartTargets(start)[0]);
    ASSERT_NE(loaded, nullptr);
    // Each entry after the first: the ring's count, its firing of itself and the dummy's, each cut at once.
    EXPECT_LE(loaded->count, qxFiringChain::kMaxDepth + 3 * 200) << "each entry after the first is cut at once";
    EXPECT_EQ(CountAfter(start), 1) << "the rest of the mission runs";
    EXPECT_EQ(log.Count("passes messages on in a ring"), 1);
    EXPECT_EQ(services.firing.GetDepth(), 0);

    // The next firing of the ring from outside is cut at once as well.
    const int32_t before = loaded->count;
    Trigger(StartTargets(start)[0], 1);
    EXPECT_LE(loaded->count - before, 3);
    EXPECT_EQ(log.Count("passes messages on in a ring"), 1);
}

TEST_F(qxTriggerTest, ChainsOfAnyLengthAndLoopsThatEndByThemselvesFireWholeAndLongRingsAreCut)
{
    {
        // One object inside the next, as deep as a file can nest them: the last is the count after the start.
        std::vector<int32_t> chain;
        auto& start = Add<qxStartTrigger>();
        int32_t next = Add<qxCountTrigger>().GetHandle();
        for (int32_t i = 2; i < qxSerializeLoad::kMaxDepth; ++i)
        {
            auto& d = Add<qxDummyTrigger>();
            d.targets = {next};
            next = d.GetHandle();
        }
        start.targets = {next};
        const std::vector<uint8_t> bytes = Save({start.GetHandle()});
        DestroyScript(scene);
        qxLogCapture log;
        const std::vector<int32_t> roots = Load(bytes);
        ASSERT_EQ(roots.size(), 1u);
        ASSERT_EQ(scene.GetObjectCount(), qxSerializeLoad::kMaxDepth) << "the file reads whole";
        StartScriptRoot(scene, roots[0]);
        std::vector<qxMessageReceiver*> counts;
        scene.CollectHandlers(counts, qxTriggerText::kMessageId);
        ASSERT_EQ(counts.size(), 1u);
        EXPECT_EQ(dynamic_cast<qxCountTrigger*>(counts[0])->count, 1) << "the chain fired to its end";
        EXPECT_EQ(log.Lines().size(), 0u);
        DestroyScript(scene);
    }
    {
        // A count fires a dummy that fires the count again, three hundred times, then stops: six hundred deep.
        auto& count = Add<qxCountTrigger>();
        auto& again = Add<qxDummyTrigger>();
        count.operation = 2;
        count.maxCount = 300;
        count.targets = {again.GetHandle()};
        again.targets = {count.GetHandle()};
        const int32_t start = LoadMission({count.GetHandle()});
        qxLogCapture log;
        StartScriptRoot(scene, start);
        EXPECT_EQ(Get<qxCountTrigger>(StartTargets(start)[0])->count, 301);
        EXPECT_EQ(CountAfter(start), 1);
        EXPECT_EQ(log.Lines().size(), 0u);
        DestroyScript(scene);
    }
    {
        // Twice the bound without coming back: the firing goes on from the bottom of the stack to the end of the
        // line, after what the object at the bound fires beside it. A reset, which cannot wait, goes no deeper than
        // the bound.
        std::vector<qxDummyTrigger*> chain;
        auto& beside = AddProbe("beside");
        auto& end = AddProbe("end");
        for (int32_t i = 0; i < 2 * qxFiringChain::kMaxDepth; ++i)
            chain.push_back(&Add<qxDummyTrigger>());
        for (size_t i = 0; i + 1 < chain.size(); ++i)
            chain[i]->targets = {chain[i + 1]->GetHandle()};
        chain[qxFiringChain::kMaxDepth - 1]->targets.push_back(beside.GetHandle());
        chain.back()->targets = {end.GetHandle()};
        qxLogCapture log;
        Trigger(chain[0]->GetHandle(), 1);
        EXPECT_EQ(journal, (std::vector<std::string>{"beside trigger 1", "end trigger 1"}));
        EXPECT_EQ(log.Lines().size(), 0u);
        EXPECT_EQ(services.firing.GetDepth(), 0);
        EXPECT_EQ(services.firing.GetWaitingCount(), 0u);

        journal.clear();
        qxTriggerReset reset;
        chain[0]->Handle(qxTriggerReset::kMessageId, &reset, static_cast<int32_t>(sizeof reset), 0);
        EXPECT_EQ(journal, std::vector<std::string>{"beside reset"});
        EXPECT_EQ(log.Count("qxTrigger: the mission passes messages on more than 1000 deep; object " +
                            std::to_string(chain[qxFiringChain::kMaxDepth]->GetHandle()) + " passes nothing on"),
                  1);
        EXPECT_EQ(services.firing.GetDepth(), 0);
        DestroyScript(scene);
        services.firing.ForgetReports();
    }
    {
        // A ring too long to come round within the bound: cut once it is deeper than the scene has objects, with
        // the ring's line, and what fired it goes on.
        journal.clear();
        std::vector<qxDummyTrigger*> ring;
        for (int32_t i = 0; i < 3 * qxFiringChain::kMaxDepth / 2; ++i)
            ring.push_back(&Add<qxDummyTrigger>());
        auto& turns = Add<qxCountTrigger>();
        turns.operation = 1;
        turns.maxCount = -1;
        for (size_t i = 0; i + 1 < ring.size(); ++i)
            ring[i]->targets = {ring[i + 1]->GetHandle()};
        ring.back()->targets = {turns.GetHandle()};
        turns.targets = {ring[0]->GetHandle()};
        auto& entry = Add<qxDummyTrigger>();
        auto& after = AddProbe("after");
        entry.targets = {ring[0]->GetHandle(), after.GetHandle()};
        qxLogCapture log;
        Trigger(entry.GetHandle(), 1);
        EXPECT_GE(turns.count, 1);
        EXPECT_LE(turns.count, 2);
        EXPECT_EQ(journal, std::vector<std::string>{"after trigger 1"});
        EXPECT_EQ(log.Count("qxTrigger: the mission passes messages on in a ring through object "), 1);
        EXPECT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(services.firing.GetDepth(), 0);
        EXPECT_EQ(services.firing.GetWaitingCount(), 0u);
    }
}

TEST_F(qxTriggerTest, TheFiringsOfOneStepAreBoundedHoweverTheyBranch)
{
    // Two dummies a level, each firing both of the next level's, 19 levels: no ring and never deeper than 19, yet
    // the start's one firing would pass on about a million times. A count under the last level counts how often
    // it is reached.
    auto& bottom = Add<qxCountTrigger>();
    bottom.operation = 1;
    bottom.maxCount = -1;
    std::vector<int32_t> next = {bottom.GetHandle()};
    for (int32_t level = 0; level < 19; ++level)
    {
        auto& left = Add<qxDummyTrigger>();
        auto& right = Add<qxDummyTrigger>();
        left.targets = right.targets = next;
        next = {left.GetHandle(), right.GetHandle()};
    }
    const int32_t start = LoadMission(next);
    ASSERT_NE(start, 0);
    std::vector<qxMessageReceiver*> counts;
    scene.CollectHandlers(counts, qxTriggerText::kMessageId);
    const qxCountTrigger* reached = nullptr;
    for (qxMessageReceiver* const count : counts)
    {
        if (count != Get<qxCountTrigger>(StartTargets(start).back()))
            reached = dynamic_cast<qxCountTrigger*>(count);
    }
    ASSERT_NE(reached, nullptr);
    const int32_t top = StartTargets(start)[0];

    qxWorldGlobals city;
    services.stage.globals = &city;
    qxLogCapture log;
    StartScriptRoot(scene, start);
    EXPECT_EQ(services.firing.GetPassedInStep(), qxFiringChain::kMaxPerStep);
    EXPECT_GT(reached->count, 0);
    EXPECT_LE(reached->count, qxFiringChain::kMaxPerStep);
    EXPECT_EQ(CountAfter(start), 1) << "the start's other targets still hear it";
    EXPECT_EQ(log.Count("qxTrigger: Scripts\\Test.qxScript passes messages on 250000 times in one step; object "), 1);
    EXPECT_EQ(services.firing.GetDepth(), 0);
    EXPECT_EQ(services.firing.GetWaitingCount(), 0u);

    // The rest of that step passes nothing on; the next step passes on afresh, and says nothing again.
    const int32_t before = reached->count;
    Trigger(top, 1);
    EXPECT_EQ(reached->count, before);
    ++city.stepsRun;
    Trigger(top, 1);
    EXPECT_GT(reached->count, before);
    EXPECT_EQ(services.firing.GetPassedInStep(), qxFiringChain::kMaxPerStep);
    EXPECT_EQ(log.Count("times in one step"), 1);

    // Without a city (the editor's documents, tools) each firing from outside the script counts as a step.
    services.stage.globals = nullptr;
    const int32_t again = reached->count;
    Trigger(top, 1);
    EXPECT_GT(reached->count, again);
    EXPECT_LE(services.firing.GetPassedInStep(), qxFiringChain::kMaxPerStep);
}

} // namespace
