// The rock boss in the sample city: it rolls down a slope, shoves cars aside without losing speed, stays on the
// street however fast it lands, knocks and rumbles by its rules, corrects its peers once a second, and leaves
// nothing behind after the reset.
#include "vehicles/tests/qxBossFixture.h"

#include "audio/qxSoundInstance.h"
#include "physics/qxPhysicsBox.h"
#include "physics/qxPhysicsMessages.h"
#include "physics/qxPhysicsSphere.h"
#include "physics/qxPhysicsWorld.h"
#include "physics/qxRigidBody.h"
#include "render/qxMeshInstance.h"
#include "vehicles/qxBossMessages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace
{

// Checks the rock boss by driving it at three levels. Run and RunStep move the whole world, Tick
// gives one rock its updates for a chosen time, and Touch hands it a single made-up contact and
// returns the payload as the rock filled it in. Results are read from the rock's body and its
// public timers, and from the sound log and recording network, which keep what was played and
// sent. Tests that compare two situations take the same steps in both, so that just the one
// difference can change the result.
class qxRockBossTest : public qxBossTest
{
  protected:
    // A contact of the rock's sphere with the geometry, as the physics step offers it.
    static qxContactPayload Touch(qxRockBoss& rock, qxPhysicsObject& other, const qxVector3& at = {})
    {
        // The payload is passed by pointer, and the rock writes its answer (friction, softness,
        // which body to ignore) into this same object, so returning it afterwards shows the caller
        // what was decided.
        qxContactPayload contact;
        contact.self = &rock.GetSphere();
        contact.other = &other;
        contact.selfBody = &rock.GetBody();
        contact.selfOwner = &rock;
        contact.position = at;
        rock.Handle(qxContact, &contact, static_cast<int32_t>(sizeof contact), 0);
        return contact;
    }

    int32_t Knocks() const
    {
        // rfind with start 0 can match only at the very beginning, so this is a prefix test:
        // RockContact1.WAV, RockContact2.WAV and the default RockContact.WAV all count, and the
        // rolling sound must not begin that way.
        int32_t knocks = 0;
        for (const qxSoundLog::Played& played : sounds.played)
            knocks += played.name.rfind("RockContact", 0) == 0 ? 1 : 0;
        return knocks;
    }
};

TEST_F(qxRockBossTest, ItIsASphereOfTheModelsHeightThatRollsDownASlopeKnockingOnlyAtItsFirstTouch)
{
    // A ramp high above the streets, rising toward +x.
    qxPhysicsBox ramp({300.0f, 5.0f, 100.0f});
    qxQuaternion tilt;
    // 0.3 radians makes the surface fall by about 0.31 units for each unit toward -x (tan 0.3).
    tilt.RotateAxisPost({0.0f, 0.0f, 1.0f}, 0.3f);
    ramp.SetPosition({0.0f, 300.0f, 0.0f});
    ramp.SetOrientation(tilt);
    ramp.SetCategoryBits(0x1);
    ramp.SetCollideBits(0x2);
    ramp.AddToWorld(World().GetPhysicsWorld());

    // The centre starts 40 above the ramp's centre, about 38 along the tilted normal, so a rock of
    // radius 30 begins clear of the surface and drops a short way onto it.
    qxRockBoss& rock = SpawnRock({0.0f, 340.0f, 0.0f});
    ASSERT_NE(rock.GetModel(), nullptr);
    EXPECT_FLOAT_EQ(rock.GetSphere().GetRadius(), rock.GetModel()->box.halfExtents.y);
    EXPECT_EQ(rock.GetSphere().GetRadius(), 30.0f);
    EXPECT_FLOAT_EQ(rock.GetBody().GetMass(), 100.0f);
    Run(1.0f);
    const qxVector3 velocity = rock.GetBody().GetLinearVelocity();
    EXPECT_LT(velocity.x, -100.0f) << "down the slope, toward -x";
    EXPECT_LT(rock.GetBody().GetPosition().x, -20.0f);
    EXPECT_GT(rock.GetBody().GetPosition().y, 300.0f) << "still on the ramp";
    // Rolling without slip at 100 units a second, a radius of 30 gives 100 / 30, about 3.3 radians
    // a second. The limit of 1 allows some slip but not plain sliding.
    EXPECT_GT(std::fabs(rock.GetBody().GetAngularVelocity().z), 1.0f) << "rolling, not sliding";
    // A second of rolling offers contacts over and over, yet they come too close together to knock
    // again.
    EXPECT_EQ(Knocks(), 1);
    EXPECT_GT(rock.rollVolume, 0.3f) << "it rumbles while it rolls fast on the ground";
    // The ramp is a local object, so it must leave the physics world before the end of the scope
    // destroys it.
    ramp.RemoveFromWorld(World().GetPhysicsWorld());
}

TEST_F(qxRockBossTest, ACarDrivingIntoItDoesNotSlowItButIsPushedAway)
{
    // One run of the same roll, with or without a car in the way. It returns the rock's final
    // speed along x and the car's final x, which stays 0 without a car.
    const auto roll = [this](bool withCar) {
        qxRockBoss& rock = SpawnRock({-300.0f, 31.0f, 0.0f});
        const float radius = rock.GetSphere().GetRadius();
        rock.GetBody().SetLinearVelocity({400.0f, 0.0f, 0.0f});
        // Spin that matches the speed, so the rock rolls from the start instead of losing speed to
        // the street's grip: moving toward +x needs a negative turn about z, here -400 / 30, about
        // -13.3 radians a second.
        rock.GetBody().SetAngularVelocity({0.0f, 0.0f, -400.0f / radius});
        qxCar* car = withCar ? &Spawn({0.0f, 0.0f, 0.0f}, -1.5707963f, 0, {0.0f, 0.0f, -100.0f}) : nullptr;
        // At its starting speed the rock covers the 300 units to the car's place in 0.75 s, so 1.5
        // s takes in the meeting and the time after it.
        Run(1.5f);
        const float speed = rock.GetBody().GetLinearVelocity().x;
        const float pushed = car != nullptr ? car->GetPosition().x : 0.0f;
        // Speed and position were copied out above, because rock and car are both given up here to
        // clear the street for the next run.
        rock.Destroy();
        cars.clear();
        return std::make_pair(speed, pushed);
    };
    const auto [alone, none] = roll(false);
    const auto [withCar, pushed] = roll(true);
    // Guards the comparison below: if the rock had nearly stopped by itself, two equal speeds
    // would prove nothing. The message prints the other run's values to help when this fails.
    EXPECT_GT(alone, 150.0f) << withCar << " " << pushed;
    // The tolerance is relative: a rock that ends at 200 alone must end between 190 and 210 after
    // hitting the car.
    EXPECT_NEAR(withCar, alone, 0.05f * alone);
    EXPECT_GT(pushed, 50.0f) << "the car was shoved along the rock's path";
}

TEST_F(qxRockBossTest, ContactsGripHardAndOnlyTheCarSideOfACarContactMoves)
{
    // Neither box enters the world. The rock has to tell car from ground by the category bits
    // alone, 0x200 against 0x1.
    qxRockBoss& rock = SpawnRock({0.0f, 100.0f, 0.0f});
    qxPhysicsBox car({1.0f, 1.0f, 1.0f});
    car.SetCategoryBits(0x200);
    qxPhysicsBox ground({1.0f, 1.0f, 1.0f});
    ground.SetCategoryBits(0x1);
    const struct
    {
        qxPhysicsObject* other;
        int32_t ignoreMyBody;
        float cfm;
    } cases[] = {{&car, 1, 0.00001f}, {&ground, 0, 0.001f}};
    for (const auto& c : cases)
    {
        const qxContactPayload contact = Touch(rock, *c.other);
        EXPECT_EQ(contact.surface.mu, 100000.0f);
        // With 1 the rock's own body is left out of the contact, so the car takes the whole push
        // and the rock keeps its speed. Against the ground it must stay 0, or nothing would hold
        // the rock up.
        EXPECT_EQ(contact.ignoreMyBody, c.ignoreMyBody);
        EXPECT_EQ(contact.surface.softCfm, c.cfm);
        EXPECT_EQ(contact.keep, 1);
    }
}

TEST_F(qxRockBossTest, TheFirstContactKnocksAndContactsLessThanAQuarterSecondApartAreSilent)
{
    qxRockBoss& rock = SpawnRock({0.0f, 100.0f, 0.0f});
    // The order of the list is checked too, not just its contents.
    EXPECT_EQ(rock.GetContactSounds(), (std::vector<qxString>{u"RockContact1.WAV", u"RockContact2.WAV"}));
    qxPhysicsBox ground({1.0f, 1.0f, 1.0f});
    ground.SetCategoryBits(0x1);
    // Seconds of updates before each contact, and whether it knocks.
    const struct
    {
        float before;
        bool knocks;
    } steps[] = {{0.0f, true}, {0.0f, false}, {0.2f, false}, {0.2f, false}, {0.3f, true}, {0.1f, false}};
    int32_t expected = 0;
    // The silence is measured from the last contact, not from the last knock. At the fourth step
    // 0.4 s have passed since the knock, but only 0.2 s since the silent third contact, so it
    // stays silent as well. Only the gap of 0.3 s before the fifth step allows a new knock.
    for (const auto& s : steps)
    {
        Tick(rock, s.before);
        Touch(rock, ground, {5.0f, 6.0f, 7.0f});
        expected += s.knocks ? 1 : 0;
        // The expected count is a running total, so one wrong step would make the later ones fail
        // too; the test stops at the first.
        ASSERT_EQ(Knocks(), expected) << s.before;
    }
    const qxSoundLog::Played& knock = sounds.played.back();
    // 6 is the height of the contact point, while the rock's centre is at 100: the knock is heard
    // where the surfaces meet.
    EXPECT_EQ(knock.position.y, 6.0f);
    EXPECT_EQ(knock.nearDistance, 100.0f);
    EXPECT_EQ(knock.farDistance, 1000.0f);
}

TEST_F(qxRockBossTest, WithoutMatchingKnockFilesItKnocksWithTheOneDefaultName)
{
    // The folder exists, so the listing succeeds, with nothing in it.
    for (const char* file : {"Audio/RockContact1.WAV", "Audio/RockContact2.WAV"})
        ASSERT_TRUE(std::filesystem::remove(file));
    // The files are removed before the rock is spawned, so that its list is built without them.
    qxRockBoss& rock = SpawnRock({0.0f, 100.0f, 0.0f});
    EXPECT_EQ(rock.GetContactSounds(), std::vector<qxString>{u"RockContact.WAV"});
    qxPhysicsBox ground({1.0f, 1.0f, 1.0f});
    Touch(rock, ground);
    EXPECT_EQ(sounds.Count("RockContact.WAV"), 1);
}

TEST_F(qxRockBossTest, TheRumbleSwellsWhileItRollsFastOnTheGroundAndDiesAwayOtherwise)
{
    qxRockBoss& rock = SpawnRock({0.0f, 500.0f, 0.0f});
    ASSERT_NE(rock.GetRollSound(), nullptr);
    EXPECT_TRUE(rock.GetRollSound()->IsPlaying());
    // The loop plays from the start at volume 0; rolling changes just its volume and never has to
    // start or stop it.
    EXPECT_EQ(rock.GetRollSound()->GetVolume(), 0.0f);
    // Touching, fast: one step swells by 2 dt of what is missing.
    rock.GetBody().SetLinearVelocity({150.0f, 0.0f, 0.0f});
    // The timer holds the seconds since the last contact. Setting it by hand stands for a touch,
    // with no ground needed.
    rock.contactTimer = 0.0f;
    Tick(rock, kStep);
    // From 0 the whole of 1 is missing, so the step adds 2 * kStep * (1 - 0).
    EXPECT_NEAR(rock.rollVolume, 2.0f * kStep, 1e-6f);
    EXPECT_NEAR(rock.GetRollSound()->GetVolume(), rock.rollVolume, 1e-6f);
    const struct
    {
        float speed;
        float sinceContact;
    } fading[] = {{150.0f, 0.2f}, {100.0f, 0.0f}, {50.0f, 0.0f}};
    // Each case breaks one condition: fast but 0.2 s without a contact, then touching at exactly
    // 100, which does not yet count as fast, then touching and slow.
    for (const auto& f : fading)
    {
        rock.rollVolume = 1.0f;
        rock.GetBody().SetLinearVelocity({f.speed, 0.0f, 0.0f});
        rock.contactTimer = f.sinceContact;
        // Half a second of fading: (1 - dt / 2) per step, about 0.78.
        Tick(rock, 0.5f);
        // For small steps the product approaches e^-0.25, about 0.779, so the tolerance covers the
        // effect of the step length.
        EXPECT_NEAR(rock.rollVolume, 0.777f, 0.004f) << f.speed;
    }
    // Slow and long off the ground together: the fading must not run faster than with one of the
    // two reasons.
    rock.rollVolume = 1.0f;
    rock.contactTimer = 1.0f;
    Tick(rock, 0.5f);
    EXPECT_NEAR(rock.rollVolume, 0.777f, 0.004f);
}

TEST_F(qxRockBossTest, TheHostSendsItsStateAtOnceAndThenOnceASecondAndPeersTakeItButNotTheTurn)
{
    network.hosting = true;
    qxRockBoss& host = SpawnRock({0.0f, 500.0f, 0.0f});
    host.GetBody().SetLinearVelocity({1.0f, 2.0f, 3.0f});
    host.GetBody().SetAngularVelocity({0.5f, 0.0f, -0.5f});
    // Counts by message id, so that other messages in the record do not disturb the totals.
    const auto sends = [this] {
        size_t count = 0;
        for (const qxRecordingNetwork::Sent& sent : network.sent)
            count += sent.messageId == qxRockData::kMessageId ? 1 : 0;
        return count;
    };
    Tick(host, kStep);
    EXPECT_EQ(sends(), 1u);
    // The first step sent at once. After 75 steps in all the next message must still be waiting,
    // and by the 79th it must be out; the few steps between leave room for rounding in the timer.
    Tick(host, 74.0f * kStep);
    EXPECT_EQ(sends(), 1u);
    Tick(host, 4.0f * kStep);
    EXPECT_EQ(sends(), 2u);
    const qxRecordingNetwork::Sent& sent = network.sent.back();
    EXPECT_EQ(sent.handle, host.GetHandle());
    qxRockData data;
    ASSERT_TRUE(qxRockData::Decode(sent.payload.data(), static_cast<int32_t>(sent.payload.size()), data));
    EXPECT_EQ(data.position.y, host.GetBody().GetPosition().y);
    EXPECT_EQ(data.linearVelocity.z, 3.0f);
    EXPECT_EQ(data.angularVelocity.x, 0.5f);

    // A peer: it jumps to the host's position and velocities and keeps its own turn.
    network.hosting = false;
    network.client = true;
    // This ends the life of the element that sent refers to; from here on only the decoded copy in
    // data may be used.
    network.sent.clear();
    qxQuaternion own;
    // One radian about y gives the quaternion a y part of sin 0.5, about 0.479, so a turn lost or
    // replaced by the host's would show.
    own.RotateAxisPost({0.0f, 1.0f, 0.0f}, 1.0f);
    qxRockBoss& peer = SpawnRock({300.0f, 500.0f, 0.0f}, own);
    // Only the position is changed; the velocities are still those the host sent, so the values
    // expected below are 3 and -0.5.
    data.position = {10.0f, 20.0f, 30.0f};
    auto bytes = data.Encode();
    peer.Handle(qxRockData::kMessageId, bytes.data(), qxRockData::kWireSize, 2); // from a client: refused
    EXPECT_EQ(peer.GetBody().GetPosition().x, 300.0f);
    peer.Handle(qxRockData::kMessageId, bytes.data(), qxRockData::kWireSize, 0);
    EXPECT_EQ(peer.GetBody().GetPosition().x, 10.0f);
    EXPECT_EQ(peer.GetBody().GetLinearVelocity().z, 3.0f);
    EXPECT_EQ(peer.GetBody().GetAngularVelocity().z, -0.5f);
    EXPECT_NEAR(peer.GetBody().GetOrientation().y, own.y, 1e-6f);
    // Twice the host's interval, so a peer that sent by the same timer would be caught.
    Tick(peer, 2.0f);
    EXPECT_TRUE(network.sent.empty()) << "a peer sends nothing";
}

TEST_F(qxRockBossTest, TheResetDeletesItAndLeavesNothingPlaying)
{
    // Measured before the spawn, since other sounds may already be held; the rock adds one, its
    // rolling loop.
    const int32_t held = sounds.held;
    qxRockBoss& rock = SpawnRock({0.0f, 100.0f, 0.0f});
    EXPECT_EQ(sounds.held, held + 1);
    EXPECT_TRUE(rock.GetSphere().IsInWorld());
    // Copied now, because the rock is deleted below and the reference must not be used after that.
    const int32_t handle = rock.GetHandle();
    Run(0.5f);
    world->ResetScene();
    world->GetEntityManager().DeletePending();
    EXPECT_EQ(world->GetEntityManager().FindObjectByHandle(handle), nullptr);
    EXPECT_EQ(sounds.held, held);
    // The world must still step once the rock is gone, which would go wrong if its sphere or body
    // were left in the physics.
    Run(0.5f);
}

// The street's triangles touch a sphere only from above, and the pull presses the rock deep into its soft contact:
// a rock that lands or rolls fast must still stay on the street, never fall through the city.
TEST_F(qxRockBossTest, ItStaysOnTheStreetWhereverFastItLandsOrRolls)
{
    // From a height of 80 a rock of radius 30 has 50 units to fall before it touches. At 1500 that
    // takes about 0.03 s, so it arrives within a few steps and can be deep in the street before a
    // contact answers.
    const struct
    {
        const char* how;
        qxVector3 from;
        qxVector3 velocity;
    } cases[] = {
        {"lands at 120", {-500.0f, 80.0f, 200.0f}, {0.0f, -120.0f, 0.0f}},
        {"lands at 200", {-500.0f, 80.0f, 200.0f}, {0.0f, -200.0f, 0.0f}},
        {"lands at 400", {-500.0f, 80.0f, 200.0f}, {0.0f, -400.0f, 0.0f}},
        {"lands at 1500", {-500.0f, 80.0f, 200.0f}, {0.0f, -1500.0f, 0.0f}},
        {"lands at 400 while rolling at 400", {-500.0f, 80.0f, 200.0f}, {0.0f, -400.0f, -400.0f}},
        {"rolls at 120", {-500.0f, 31.0f, 200.0f}, {0.0f, 0.0f, -120.0f}},
        {"rolls at 800", {-500.0f, 31.0f, 200.0f}, {0.0f, 0.0f, -800.0f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.how);
        qxRockBoss& rock = SpawnRock(c.from);
        const float radius = rock.GetSphere().GetRadius();
        rock.GetBody().SetLinearVelocity(c.velocity);
        rock.GetBody().SetAngularVelocity({-c.velocity.z / radius, 0.0f, 0.0f});
        float lowest = c.from.y;
        // Stepped one at a time instead of with Run, so that a dip lasting a single step is still
        // seen in the lowest height.
        for (int32_t i = 0; i < 150; ++i)
        {
            World().RunStep(kStep);
            lowest = std::min(lowest, rock.GetBody().GetPosition().y);
        }
        EXPECT_GE(lowest, qxRockBoss::kKeptAbove * radius - 0.01f) << "the centre went into the street";
        EXPECT_GT(rock.GetBody().GetPosition().y, 0.0f) << "it fell through the street";
        // At rest the centre lies a little lower than the radius, because the soft contact lets
        // the rock sink in.
        EXPECT_LT(rock.GetBody().GetPosition().y, radius) << "it lies on the street";
        EXPECT_LT(std::fabs(rock.GetBody().GetLinearVelocity().y), 5.0f) << "at rest on it, not falling";
        // Deletes this case's rock, so that the next one lands on an empty street.
        world->ResetScene();
        world->GetEntityManager().DeletePending();
    }
}

} // namespace
