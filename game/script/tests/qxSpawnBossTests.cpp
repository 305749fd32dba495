// The boss spawner in the sample city: the kinds it makes (the text compared exactly), what it reports, that a
// reset ends its bosses but not it, the same boss under the host's handle on a client, and no boss past the limit.
#include "vehicles/tests/qxBossFixture.h"

#include "base/tests/qxLogCapture.h"

#include "characters/qxTank.h"
#include "effects/qxGameMessages.h"
#include "script/actions/qxSpawnBoss.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptServices.h"
#include "script/machinery/qxTrigger.h"
#include "session/qxGameWorld.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Counts the triggers it is sent.
class qxFiredCount : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxFiredCount)
    QX_DECLARE_MESSAGE_MAP(qxFiredCount, qxMessageReceiver)

  public:
    // Only the trigger message is bound, so resets and other messages leave the count alone.
    qxFiredCount() { QX_REGISTER_MESSAGE(qxTriggerMessage::kMessageId, OnTrigger); }
    int32_t fired = 0;

  private:
    void OnTrigger() { ++fired; }
};

// Puts one spawner and one counter into the sample city's entity manager. The spawner fires the
// counter, so a test can tell whether the mission went on apart from whether a boss was made.
class qxSpawnBossTest : public qxBossTest
{
  protected:
    void SetUp() override
    {
        qxBossTest::SetUp();
        // A fatal assertion in the base set-up only leaves that function, so without this check
        // the lines below could use a world that was never made.
        if (HasFatalFailure())
            return;
        scripts.stage = world->GetScriptStage();
        scripts.network = &network;
        // Both objects join the manager before their handles are used, since the target list and
        // the lookups go by handle.
        world->GetEntityManager().AddObject(&action);
        world->GetEntityManager().AddObject(&fired);
        action.targets = {fired.GetHandle()};
        action.position = {0.0f, 300.0f, -1500.0f};
    }

    void TearDown() override
    {
        if (world != nullptr)
        {
            // The action and the counter are members of the fixture, not the world's to delete, so
            // they are taken out before the base class tears the world down. The world may be null
            // if set-up failed.
            world->GetEntityManager().RemoveObject(&action);
            world->GetEntityManager().RemoveObject(&fired);
        }
        qxBossTest::TearDown();
        scripts.stage = {};
    }

    void Trigger(qxMessageReceiver& object, int32_t sender = 1)
    {
        qxTriggerMessage message(sender);
        object.Handle(qxTriggerMessage::kMessageId, &message, qxTriggerMessage::kWireSize, 0);
    }

    std::vector<int32_t> Reported()
    {
        // The answer is written into this local message, which holds a list of handles, hence
        // sizeof and not a wire size.
        qxGetTriggerTarget asker;
        action.Handle(qxGetTriggerTarget::kMessageId, &asker, static_cast<int32_t>(sizeof asker), 0);
        return asker.handles;
    }

    // The round's end without the script's: the bosses go, the actions stay.
    void ResetGame()
    {
        qxGameReset reset(0);
        // Bosses leave in two steps, the broadcast and then the pending deletions. No world step
        // runs here to do the second, so it is called directly.
        world->GetEntityManager().Broadcast(qxGameReset::kMessageId, &reset, static_cast<int32_t>(sizeof reset), 0);
        world->GetEntityManager().DeletePending();
    }

    qxMessageReceiver* Find(int32_t handle) const { return world->GetEntityManager().FindObjectByHandle(handle); }

    qxScriptServices scripts;
    // The action is built with the address of scripts, which is declared above it and so is
    // constructed earlier and destroyed later.
    qxSpawnBoss action{&scripts};
    qxFiredCount fired;
};

TEST_F(qxSpawnBossTest, ItMakesTheKindNamedExactlyReportsTheLastAndFiresItsTargetsEitherWay)
{
    const struct
    {
        const char16_t* kind;
        int32_t typeId; // 0: nothing made
    } cases[] = {
        {u"Chopper", qxChopperBoss::kTypeId},
        {u"Rock", qxRockBoss::kTypeId},
        {u"chopper", 0},
        {u"Tank", qxTank::kTypeId},
    };
    int32_t expectedFired = 0;
    for (const auto& c : cases)
    {
        action.bossKind = c.kind;
        // Cleared so that a handle left from the case before cannot pass for a new boss, above all
        // in the lower-case "chopper" case that must report 0.
        action.bossHandle = 0;
        Trigger(action);
        ++expectedFired;
        EXPECT_EQ(fired.fired, expectedFired);
        ASSERT_EQ(Reported().size(), 1u);
        const int32_t made = Reported()[0];
        if (c.typeId == 0)
        {
            EXPECT_EQ(made, 0) << ToUtf8(qxString(c.kind));
            continue;
        }
        qxMessageReceiver* const boss = Find(made);
        ASSERT_NE(boss, nullptr);
        EXPECT_EQ(boss->GetTypeId(), c.typeId);
    }
    // Twice: two choppers, only the second reported; the first still flies, placed at the action's pose.
    action.bossKind = u"Chopper";
    Trigger(action);
    const int32_t first = Reported()[0];
    Trigger(action);
    const int32_t second = Reported()[0];
    EXPECT_NE(first, second);
    ASSERT_NE(Find(first), nullptr);
    EXPECT_EQ(static_cast<qxChopperBoss*>(Find(first))->GetPosition().z, -1500.0f);

    // Disabled: nothing at all.
    action.Disable();
    Trigger(action);
    EXPECT_EQ(Reported()[0], second);
    // The four cases and the two extra choppers make 6; the disabled trigger adds none.
    EXPECT_EQ(fired.fired, expectedFired + 2);

    // The reset ends the bosses; the action stays and still reports the last handle.
    ResetGame();
    EXPECT_EQ(Find(first), nullptr);
    EXPECT_EQ(Find(second), nullptr);
    EXPECT_EQ(Find(action.GetHandle()), &action);
}

TEST_F(qxSpawnBossTest, TheHostTellsItsPeersTheHandleAndAClientMakesTheBossOnlyUnderTheHostsHandle)
{
    network.hosting = true;
    action.bossKind = u"Rock";
    Trigger(action, 42);
    ASSERT_EQ(network.sent.size(), 1u);
    const qxRecordingNetwork::Sent sent = network.sent[0];
    EXPECT_EQ(sent.handle, action.GetHandle());
    qxSpawnBossMessage message;
    ASSERT_TRUE(qxSpawnBossMessage::Decode(sent.payload.data(), static_cast<int32_t>(sent.payload.size()), message));
    // The peers get the sender that set off the host's action, 42, along with the handle of the
    // boss made.
    EXPECT_EQ(message.sender, 42);
    EXPECT_EQ(message.handle, Reported()[0]);
    ASSERT_NE(Find(message.handle), nullptr);

    // The same action on a client (here the same world: the host's boss is ended first).
    ResetGame();
    // The order replayed below names the handle of the host's boss, which is free again only
    // because that boss has been ended.
    network.hosting = false;
    network.client = true;
    network.sent.clear();
    action.bossHandle = 0;
    Trigger(action);
    EXPECT_EQ(Reported()[0], 0) << "a client makes none of its own";
    EXPECT_EQ(fired.fired, 1) << "and fires nothing";
    // Handle's last argument decides first: the same boss handle is refused with 2 and accepted
    // with 0. Handles of 0 and below are refused, and the repeated final order makes nothing
    // because its handle is now taken.
    const struct
    {
        int32_t handle;
        int32_t extra;
        bool made;
    } posts[] = {{message.handle, 2, false},
                 {0, 0, false},
                 {-5, 0, false},
                 {message.handle, 0, true},
                 {message.handle, 0, false}};
    for (const auto& p : posts)
    {
        const qxSpawnBossMessage post(42, p.handle);
        const int32_t before = Reported()[0];
        action.Handle(qxSpawnBossMessage::kMessageId, const_cast<qxSpawnBossMessage*>(&post),
                      qxSpawnBossMessage::kWireSize, p.extra);
        if (p.made)
        {
            EXPECT_EQ(Reported()[0], p.handle);
            ASSERT_NE(Find(p.handle), nullptr);
            EXPECT_EQ(Find(p.handle)->GetTypeId(), qxRockBoss::kTypeId);
        }
        else
        {
            EXPECT_EQ(Reported()[0], before) << p.handle << " " << p.extra;
        }
    }
    // Still the one firing from the host's part: even the accepted order fires no targets on a
    // client.
    EXPECT_EQ(fired.fired, 1);
    EXPECT_TRUE(network.sent.empty());
}

TEST_F(qxSpawnBossTest, BossesPastTheLimitAreMadeNeitherHereNorOnThePeersAndTheMissionGoesOn)
{
    using Kind = qxCreationLimits::Kind;
    const qxCreationLimits& limits = world->GetCreationLimits();
    const int32_t limit = qxCreationLimits::GetLimit(Kind::Boss);
    network.hosting = true;
    action.bossKind = u"Tank";
    qxLogCapture log;
    // Three triggers more than the limit, so exactly three are refused here.
    for (int32_t i = 0; i < limit + 3; ++i)
        Trigger(action, 42);
    EXPECT_EQ(limits.GetLiveCount(Kind::Boss), limit);
    EXPECT_EQ(network.sent.size(), static_cast<size_t>(limit)) << "the peers are told of the bosses made only";
    EXPECT_EQ(fired.fired, limit + 3) << "the mission goes on past each refusal";
    EXPECT_EQ(log.Count("qxSpawnBoss: " + std::to_string(limit) + " bosses live already"), 1)
        << "the action's first refusal, its repeats counted";

    // A host's order past the limit is refused by a client as well.
    network.hosting = false;
    network.client = true;
    // A handle well past the next one to be given out belongs to no object, so only the limit can
    // be the reason for the refusal.
    const int32_t free = world->GetEntityManager().GetNextHandle() + 50;
    const qxSpawnBossMessage order(42, free);
    action.Handle(qxSpawnBossMessage::kMessageId, const_cast<qxSpawnBossMessage*>(&order),
                  qxSpawnBossMessage::kWireSize, 0);
    EXPECT_EQ(Find(free), nullptr);
    // Three refusals as host and one as client make 4, while the log still shows the single line.
    EXPECT_EQ(limits.GetRefusedCount(Kind::Boss), 4);
    EXPECT_EQ(log.Count("bosses live already"), 1);

    // The round's end takes them; bosses can be made again.
    ResetGame();
    EXPECT_EQ(limits.GetLiveCount(Kind::Boss), 0);
}

} // namespace
