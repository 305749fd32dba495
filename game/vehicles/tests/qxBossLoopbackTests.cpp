// Both bosses in a real network session inside one process: the host's copy decides and sends, the client's
// copy under the same handle follows what arrives through the client's router.
#include "vehicles/tests/qxBossFixture.h"
#include "vehicles/tests/qxWeaponLoopback.h"

#include "effects/qxDamageMessage.h"
#include "physics/qxRigidBody.h"
#include "vehicles/qxBossMessages.h"

#include <gtest/gtest.h>

namespace
{

// Runs a host's and a client's copy of one boss on two routers joined by a session, and checks
// what the client's copy takes over from the host. Each side launches into its own rocket pool, so
// a rocket can be traced to the copy that fired it. A test spawns both copies under one handle,
// steps them together with the network, then compares their states. The copies live in the
// session's routers and not in the world's scene, so a test must add each one to the list that the
// teardown ends.
class qxBossLoopbackTest : public qxBossTest
{
  protected:
    void SetUp() override
    {
        qxBossTest::SetUp();
        if (HasFatalFailure())
            return;
        AllowBossMessagesFromHost(session.clientRouter.GetAllowList());
        ASSERT_TRUE(session.Connect());
        // Both pools below are built from these services, so the physics world has to be set
        // first.
        projectiles.physics = &World().GetPhysicsWorld();
        hostRockets = std::make_unique<qxGuidedProjectilePool>(session.hostRouter, projectiles,
                                                               qxGuidedProjectilePool::Kind::Rocket);
        clientRockets = std::make_unique<qxGuidedProjectilePool>(session.clientRouter, projectiles,
                                                                 qxGuidedProjectilePool::Kind::Rocket);
    }

    void TearDown() override
    {
        // The bosses go first because their services point at the two pools, and the pools go
        // before the base teardown because they were built on the world's physics.
        for (qxMessageReceiver* boss : bosses)
            boss->Destroy();
        hostRockets.reset();
        clientRockets.reset();
        qxBossTest::TearDown();
    }

    // The base services with one change: launches go to the given side's pool instead of the
    // world's rockets.
    qxBossServices On(qxScriptNetwork& net, qxGuidedProjectilePool& rockets)
    {
        qxBossServices services = Services(&net);
        services.rockets = &rockets;
        return services;
    }

    // One step of both copies, then a round of the network each way.
    void Step(qxMessageReceiver& host, qxMessageReceiver& client)
    {
        // Both copies tick before the network runs, so the client's tick works from what reached
        // it in earlier steps.
        Tick(host, kStep);
        Tick(client, kStep);
        session.server.Update(0.01f);
        session.client.Update(0.01f, true);
    }

    // Position and direction of each rocket that is out of the pool, in pool order. The test pairs
    // host and client rockets by index, so it relies on both pools filling in the same order.
    static std::vector<std::pair<qxVector3, qxVector3>> Live(const qxGuidedProjectilePool& pool)
    {
        std::vector<std::pair<qxVector3, qxVector3>> live;
        for (const auto& rocket : pool.GetPool().GetAll())
        {
            if (!rocket->IsInPool())
                live.emplace_back(rocket->GetPosition(), rocket->direction);
        }
        return live;
    }

    qxWeaponLoopback session;
    qxProjectileServices projectiles;
    std::unique_ptr<qxGuidedProjectilePool> hostRockets;
    std::unique_ptr<qxGuidedProjectilePool> clientRockets;
    // Filled right after each spawn is checked, so a later failed assertion still leaves the boss
    // for the teardown to end.
    std::vector<qxMessageReceiver*> bosses;
};

TEST_F(qxBossLoopbackTest, TheClientsChopperTakesTheHostsPoseAndTargetLaunchesItsRocketsAndFallsWithIt)
{
    // One target per router under the same handle 5000, so a handle sent by the host finds a local
    // entity on the client as well.
    qxBossTarget hostTarget;
    qxBossTarget clientTarget;
    ASSERT_TRUE(session.hostRouter.Register(&hostTarget, 5000));
    ASSERT_TRUE(session.clientRouter.Register(&clientTarget, 5000));
    qxChopperBoss* const host =
        qxChopperBoss::Spawn(session.hostRouter, std::make_unique<qxChopperBoss>(On(session.hostNetwork, *hostRockets)),
                             {1500.0f, 200.0f, 0.0f}, {}, {5000}, 7000);
    ASSERT_NE(host, nullptr);
    bosses.push_back(host);
    // The client's copy starts far from the host's, at x 0 and z 1500 against 1500 and 0, so the
    // positions checked later can only have come over the network.
    qxChopperBoss* const client = qxChopperBoss::Spawn(
        session.clientRouter, std::make_unique<qxChopperBoss>(On(session.clientNetwork, *clientRockets)),
        {0.0f, 500.0f, 1500.0f}, {}, {5000}, 7000);
    ASSERT_NE(client, nullptr);
    bosses.push_back(client);
    // The join goes straight to the client's copy and names its own trigger, 5000; the tick that
    // follows shows that even this does not take it out of kApproach.
    qxAddEntityListener join{5000};
    client->Handle(qxAddEntityListener::kMessageId, &join, static_cast<int32_t>(sizeof join), 0);

    // The client's copy does nothing until the host names the target; then it stands where the host stood.
    Tick(*client, kStep);
    EXPECT_EQ(client->state, qxChopperBoss::kApproach);
    Tick(*host, kStep);
    ASSERT_TRUE(session.Pump([&] { return client->target == 5000; }));
    // The client's copy is not ticked between the message and these checks, so the values must
    // match exactly.
    EXPECT_EQ(client->GetPosition().x, 1500.0f);
    EXPECT_EQ(client->GetPosition().z, 0.0f);

    // Five seconds in step: the host's first burst reaches the client rocket for rocket.
    for (int32_t i = 0; i < 5 * 75; ++i)
        Step(*host, *client);
    // The host is not ticked again before the comparison, so this list stays fixed while the last
    // launches travel to the client.
    const auto hostLive = Live(*hostRockets);
    // Without a minimum the loop below could pass with nothing to compare.
    ASSERT_GE(hostLive.size(), 2u);
    // The wait accepts more rockets than the host has, so that the equality check after it can
    // catch a surplus launched by the client itself.
    ASSERT_TRUE(session.Pump([&] { return Live(*clientRockets).size() >= hostLive.size(); }));
    const auto clientLive = Live(*clientRockets);
    ASSERT_EQ(clientLive.size(), hostLive.size()) << "the client never fires on its own";
    for (size_t i = 0; i < hostLive.size(); ++i)
    {
        EXPECT_EQ(clientLive[i].first.x, hostLive[i].first.x);
        EXPECT_EQ(clientLive[i].first.y, hostLive[i].first.y);
        EXPECT_NEAR(clientLive[i].second.x, hostLive[i].second.x, 1e-6f);
        EXPECT_NEAR(clientLive[i].second.z, hostLive[i].second.z, 1e-6f);
    }
    // Each copy flies on its own ticks between corrections, so they only have to agree within one
    // unit.
    EXPECT_NEAR(client->GetPosition().x, host->GetPosition().x, 1.0f);
    EXPECT_NEAR(client->GetPosition().z, host->GetPosition().z, 1.0f);

    // The client's bullets alone never bring its copy down; the host's kill does.
    qxDamageMessage bullets;
    // The same 50000 is given to both copies: it leaves the client's in kAttack with health above
    // zero, but puts the host's in kDying.
    bullets.amount = 50000.0f;
    bullets.kind = qxDamageBullet;
    client->Handle(qxDamageMessage::kMessageId, &bullets, static_cast<int32_t>(sizeof bullets), 0);
    EXPECT_EQ(client->state, qxChopperBoss::kAttack);
    EXPECT_GT(client->health, 0.0f);
    // Set only for the host's hit, so the killer 5000 that the client's target hears of below must
    // have come with the host's kill.
    bullets.attacker = 5000;
    host->Handle(qxDamageMessage::kMessageId, &bullets, static_cast<int32_t>(sizeof bullets), 0);
    EXPECT_EQ(host->state, qxChopperBoss::kDying);
    ASSERT_TRUE(session.Pump([&] { return client->state == qxChopperBoss::kDying; }));
    EXPECT_EQ(client->health, 0.0f);
    EXPECT_EQ(clientTarget.kills, (std::vector<std::pair<int32_t, int32_t>>{{5000, 7000}}));
    EXPECT_TRUE(session.clientNetwork.sent.empty()) << "a client relays nothing";
    // The targets are locals of this test, so they leave the routers before they go out of scope.
    session.hostRouter.RemoveObject(&hostTarget);
    session.clientRouter.RemoveObject(&clientTarget);
}

TEST_F(qxBossLoopbackTest, TheClientsRockJumpsToTheHostsPositionAndVelocitiesButKeepsItsTurn)
{
    qxRockBoss* const host =
        qxRockBoss::Spawn(session.hostRouter, std::make_unique<qxRockBoss>(On(session.hostNetwork, *hostRockets)),
                          {100.0f, 200.0f, 300.0f}, {}, 7100);
    ASSERT_NE(host, nullptr);
    bosses.push_back(host);
    // The client's rock starts turned about x while the host's is unturned, so an unchanged x
    // component later shows that the host's orientation was not taken.
    qxQuaternion own;
    own.RotateAxisPost({1.0f, 0.0f, 0.0f}, 0.7f);
    qxRockBoss* const client =
        qxRockBoss::Spawn(session.clientRouter, std::make_unique<qxRockBoss>(On(session.clientNetwork, *clientRockets)),
                          {-500.0f, 200.0f, 0.0f}, own, 7100);
    ASSERT_NE(client, nullptr);
    bosses.push_back(client);
    host->GetBody().SetLinearVelocity({40.0f, -5.0f, 20.0f});
    host->GetBody().SetAngularVelocity({0.0f, 1.0f, 0.0f});

    // This updates the boss alone and not the physics world, so the host's body is still at x 100
    // despite its velocity of 40, and the exact comparison holds.
    Tick(*host, kStep);
    ASSERT_TRUE(session.Pump([&] { return client->GetBody().GetPosition().x == 100.0f; }));
    EXPECT_EQ(client->GetBody().GetPosition().z, 300.0f);
    EXPECT_EQ(client->GetBody().GetLinearVelocity().x, 40.0f);
    EXPECT_EQ(client->GetBody().GetAngularVelocity().y, 1.0f);
    EXPECT_NEAR(client->GetBody().GetOrientation().x, own.x, 1e-6f);
    // Two more seconds of the client's own updates give it the chance to send something, which it
    // must not do.
    Tick(*client, 2.0f);
    EXPECT_TRUE(session.clientNetwork.sent.empty());
}

} // namespace
