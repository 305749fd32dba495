// The character on foot in the sample city (flat ground at height 0) with ODE and the recording devices: the
// fall and the landing, standing upright, a slope, damage and death with its news, hit sounds, the shadow,
// the idle fidget, hiding, the camera; and the detector volumes' lifetimes.
#include "vehicles/tests/qxCarFixture.h"

#include "base/tests/qxLogCapture.h"
#include "tools/SampleCharacters.h"

#include "base/qxMatrix3.h"
#include "characters/qxCharacter.h"
#include "characters/qxDetector.h"
#include "characters/qxDriver.h"
#include "characters/qxPlayer.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "effects/qxDamageMessage.h"
#include "effects/qxDecalRenderer.h"
#include "effects/qxGameMessages.h"
#include "effects/qxParticleMakers.h"
#include "physics/qxPhysicsBox.h"
#include "physics/qxPhysicsMessages.h"
#include "physics/qxPhysicsSphere.h"
#include "physics/qxPhysicsWorld.h"
#include "render/qxSkeleton.h"
#include "vehicles/qxEntityCamera.h"
#include "vehicles/qxEntityKilled.h"
#include "world/qxVisibilityGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace
{

// Hears deaths, and may act on them.
class qxKillListener : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxKillListener)
    QX_DECLARE_MESSAGE_MAP(qxKillListener, qxMessageReceiver)

  public:
    qxKillListener() { QX_ON_MESSAGE(OnKilled); }
    std::vector<qxEntityKilled> heard;
    std::function<void()> onKilled;

  private:
    void OnKilled(const qxEntityKilled& killed, const qxMessageContext&)
    {
        // The news is stored before the callback runs, so it is on record even when the callback
        // ends the sender.
        heard.push_back(killed);
        if (onKilled)
            onKilled();
    }
};

// Ends the detector it is given at its first contact, that is inside the collision pass.
class qxDetectorEnder : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxDetectorEnder)
    QX_DECLARE_MESSAGE_MAP(qxDetectorEnder, qxMessageReceiver)

  public:
    explicit qxDetectorEnder(qxDetector*& target) : m_target(target) { QX_REGISTER_MESSAGE(qxContact, OnContact); }

  private:
    void OnContact()
    {
        // Further contacts in the same pass find null and do nothing, so the detector is ended
        // once.
        if (m_target != nullptr)
            m_target->Destroy();
        m_target = nullptr;
    }
    qxDetector*& m_target;
};

// Keeps the flash amounts, so a test can check both how often the character asked for a flash and
// how strong it was.
class qxFlashDriver : public qxDriver
{
  public:
    void Flash(float amount) override { flashes.push_back(amount); }
    std::vector<float> flashes;
};

class qxCharacterTest : public qxCarTest
{
  protected:
    void SetUp() override
    {
        qxCarTest::SetUp();
        // The base SetUp may have failed fatally and returned early; without this test the code
        // below would go on with a half-built fixture.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(WriteSamplePlayer(u"Sample"));
        // The same figure without hit sounds, for the test of the missing-sound message.
        ASSERT_TRUE(WriteSamplePlayer(u"Mute", false));
    }

    void TearDown() override
    {
        // Plain pointers in the scene must go before owned.clear() frees the characters. The
        // pending deletions follow while the world is still there.
        for (qxMessageReceiver* object : registered)
            Scene().RemoveObject(object);
        registered.clear();
        owned.clear();
        Scene().DeletePending();
        qxCarTest::TearDown();
    }

    qxEntityManager& Scene() { return world->GetEntityManager(); }

    // A character of the folder, registered, standing on the ground point (or in the air above it).
    qxCharacter& Make(const qxVector3& ground = {0.0f, 0.0f, 0.0f}, const char16_t* folder = u"Player\\Sample")
    {
        owned.push_back(std::make_unique<qxCharacter>(CharacterServices(*world), folder));
        qxCharacter& character = *owned.back();
        Scene().AddObject(&character);
        registered.push_back(&character);
        // Teleport takes the point under the feet, so GetPosition afterwards is half the box's
        // height above it.
        character.Teleport(ground, {}, 1);
        return character;
    }

    static void Step(qxMessageReceiver& target, float seconds = kStep)
    {
        qxStepPayload step{seconds};
        target.Handle(qxUpdate, &step, static_cast<int32_t>(sizeof step), 0);
    }
    static void Steps(qxMessageReceiver& target, float seconds, const std::function<void()>& each = {})
    {
        // Rounds to the nearest whole number of steps, so an inexact division does not drop the
        // last one.
        const auto count = static_cast<int32_t>(seconds / kStep + 0.5f);
        for (int32_t i = 0; i < count; ++i)
        {
            if (each)
                each();
            Step(target);
        }
    }

    static void Hurt(qxCharacter& character, float amount, int32_t kind, int32_t zone = 0, int32_t attacker = 0)
    {
        // Goes through the character's message handler as a hit in the game would, with the hit
        // point at the character's own position. An attacker of 0 names nobody.
        qxExtDamageMessage hit;
        hit.damage.amount = amount;
        hit.damage.kind = kind;
        hit.damage.hitZone = zone;
        hit.damage.attacker = attacker;
        hit.hitPoint = character.GetPosition();
        character.Handle(qxExtDamageMessage::kMessageId, &hit, static_cast<int32_t>(sizeof hit), 0);
    }

    qxKillListener& Listen(qxCharacter& character)
    {
        auto listener = std::make_unique<qxKillListener>();
        qxKillListener& added = *listener;
        listeners.push_back(std::move(listener));
        Scene().AddObject(&added);
        registered.push_back(&added);
        // The listener is in the scene before it joins, and the request names it by handle, not by
        // pointer.
        qxAddEntityListener join{added.GetHandle()};
        character.Handle(qxAddEntityListener::kMessageId, &join, static_cast<int32_t>(sizeof join), 0);
        return added;
    }

    // Held through pointers so that the references returned by Listen survive the growth of the
    // vector.
    std::vector<std::unique_ptr<qxKillListener>> listeners;
    std::vector<std::unique_ptr<qxCharacter>> owned;
    std::vector<qxMessageReceiver*> registered;
};

} // namespace

TEST_F(qxCharacterTest, FallsAtItsAccelerationUntilTheGroundThenStandsOnIt)
{
    qxCharacter& character = Make({0.0f, 300.0f, 0.0f});
    const float half = character.GetHalfExtents().y;
    // The sample figure is 16 units tall, drawn 1.61 times as large.
    EXPECT_NEAR(half, 8.0f * qxCharacter::kScale, 1e-3f);
    // Half the height is 8 * 1.61 = 12.88, so the centre starts at 312.88 when the feet are at
    // 300.
    EXPECT_NEAR(character.GetPosition().y, 300.0f + half, 1e-3f);

    // Its own box is in the space it collides with: it must not meet itself and so falls freely.
    float expectedSpeed = 0.0f;
    float expectedHeight = character.GetPosition().y;
    for (int32_t i = 0; i < 20; ++i)
    {
        Step(character);
        // The speed grows first and the height then uses the new speed; the order matters. With
        // acceleration a and step h, the first step falls a * h * h, and 20 steps fall 210 * a * h
        // * h.
        expectedSpeed += qxCharacter::kFallAcceleration * kStep;
        expectedHeight -= expectedSpeed * kStep;
        ASSERT_NEAR(character.GetFallSpeed(), expectedSpeed, 1e-2f) << "step " << i;
        ASSERT_NEAR(character.GetPosition().y, expectedHeight, 1e-2f) << "step " << i;
    }

    Steps(character, 3.0f);
    // Landing assigns a fixed speed, so an exact comparison is right where the falling speeds
    // above needed a tolerance.
    EXPECT_EQ(character.GetFallSpeed(), qxCharacter::kLandedFallSpeed);
    // Standing: the box's bottom at the ground, give or take one step's settling.
    EXPECT_NEAR(character.GetPosition().y, half, 0.5f);
    // On flat ground the landing may push straight up only; any sideways drift would show here.
    EXPECT_NEAR(character.GetPosition().x, 0.0f, 1e-3f);
    EXPECT_NEAR(character.GetPosition().z, 0.0f, 1e-3f);
}

TEST_F(qxCharacterTest, StandsOnASlopeInsteadOfSinkingThroughIt)
{
    // A ramp tilted 0.3 rad about z whose top face passes through (0, 100, 0), with no owner (never asked).
    qxPhysicsBox ramp({400.0f, 10.0f, 400.0f});
    qxQuaternion tilt;
    tilt.RotateAxisPost({0.0f, 0.0f, 1.0f}, 0.3f);
    qxMatrix3 rotation;
    rotation.SetQuaternion(tilt);
    // Row 1 of the matrix is the ramp's own up axis, which is also the normal of its top face. At
    // 0.3 rad it has about 0.955 upwards and 0.296 sideways.
    const qxVector3 up{rotation.m[1][0], rotation.m[1][1], rotation.m[1][2]};
    ramp.SetOrientation(tilt);
    // The centre is moved back along the normal and not straight down. Ten units straight down
    // would be only about 9.55 along the normal and would leave the face off the point.
    ramp.SetPosition(qxVector3(0.0f, 100.0f, 0.0f) - up * 10.0f);
    ramp.SetCategoryBits(1);
    // The ramp looks for nothing itself. ODE pairs two geoms when either one's collide bits match
    // the other's category, so the character's box still finds it.
    ramp.SetCollideBits(0);
    ramp.AddToWorld(World().GetPhysicsWorld());

    qxCharacter& character = Make({0.0f, 150.0f, 0.0f});
    const float half = character.GetHalfExtents().y;
    // The signed distance of the character's centre from the plane of the top face: positive above
    // it, negative once it has sunk through.
    const auto height = [&] { return (character.GetPosition() - qxVector3(0.0f, 100.0f, 0.0f)).Dot(up); };
    Steps(character, 1.5f);
    // The ramp's normal is a ground normal: the fall is caught, and the box stays on the ramp's face. Pushed the
    // wrong way it would sink through to the city's ground a hundred units below.
    EXPECT_EQ(character.GetFallSpeed(), qxCharacter::kLandedFallSpeed);
    EXPECT_GT(height(), 0.0f);
    EXPECT_LT(height(), 2.0f * half);
    // The second guard against falling through: on the city's ground the centre would come to rest
    // at about 12.88, far below 60.
    EXPECT_GT(character.GetPosition().y, 60.0f);
    ramp.RemoveFromWorld(World().GetPhysicsWorld());
}

TEST_F(qxCharacterTest, ATiltedTeleportStandsUprightWithItsHeadingAfterOneUpdate)
{
    qxCharacter& character = Make();
    qxQuaternion tilted;
    tilted.RotateAxisPost({0.0f, 1.0f, 0.0f}, 0.7f);
    tilted.RotateAxisPre({1.0f, 0.0f, 0.0f}, 0.5f);
    tilted.RotateAxisPre({0.0f, 0.0f, 1.0f}, -0.4f);
    character.Teleport({0.0f, 0.0f, 0.0f}, tilted, 1);
    qxMatrix3 before;
    before.SetQuaternion(tilted);
    // The expected heading is the forward axis, row 2, with its vertical part dropped and its
    // length made 1 again. This is the direction that standing upright must keep.
    qxVector3 heading{before.m[2][0], 0.0f, before.m[2][2]};
    heading.Normalize();

    Step(character);
    qxMatrix3 after;
    after.SetQuaternion(character.GetOrientation());
    // Row 1 must become (0, 1, 0), the upright axis; the checks on row 2 then make sure that the
    // turn about it was not lost.
    EXPECT_NEAR(after.m[1][0], 0.0f, 1e-4f);
    EXPECT_NEAR(after.m[1][1], 1.0f, 1e-4f);
    EXPECT_NEAR(after.m[1][2], 0.0f, 1e-4f);
    EXPECT_NEAR(after.m[2][0], heading.x, 1e-4f);
    EXPECT_NEAR(after.m[2][1], 0.0f, 1e-4f);
    EXPECT_NEAR(after.m[2][2], heading.z, 1e-4f);
}

TEST_F(qxCharacterTest, DamageIsScaledAndOneKillingHitTellsEachListenerOnce)
{
    // The standard table: blasts count in full, burning an eighth. Zone 2 falls backwards, others forwards.
    struct Case
    {
        float amount;
        int32_t kind;
        int32_t zone;
        int32_t attacker; // 0: the character itself is named the killer
        float healthAfter;
        bool dies;
        qxCharacter::Animation death;
    };
    // Each figure starts with 150 health. Burning counts an eighth, 150 / 8 = 18.75, which leaves
    // 131.25; 149 in full leaves 1 and is not yet deadly; 500 stops at 0 and does not go negative.
    // The death column is read only for rows that die.
    const Case cases[] = {
        {150.0f, qxDamageBlast, 1, 77, 0.0f, true, qxCharacter::kDieF},
        {150.0f, qxDamageBlast, 2, 0, 0.0f, true, qxCharacter::kDieB},
        {500.0f, qxDamageBullet, 0, 0, 0.0f, true, qxCharacter::kDieF},
        {150.0f, qxDamageBurning, 2, 0, 150.0f - 18.75f, false, qxCharacter::kDieB},
        {149.0f, qxDamageBlast, 1, 0, 1.0f, false, qxCharacter::kDieF},
    };
    for (const Case& c : cases)
    {
        // A fresh character with its own two listeners for each row, so health and news from an
        // earlier row cannot leak into this one.
        qxCharacter& character = Make();
        qxKillListener& first = Listen(character);
        qxKillListener& second = Listen(character);
        Hurt(character, c.amount, c.kind, c.zone, c.attacker);
        EXPECT_FLOAT_EQ(character.health, c.healthAfter) << c.amount << " of kind " << c.kind;
        if (!c.dies)
        {
            EXPECT_TRUE(first.heard.empty());
            continue;
        }
        // Read before the second hit, so it shows the animation that the killing hit itself chose.
        const qxAnimation* const newest = character.GetSkeleton()->GetCurrentAnimation();
        EXPECT_EQ(newest, character.GetAnimation(c.death)) << "zone " << c.zone;
        // Dead: later hits change nothing and tell nobody again.
        Hurt(character, 50.0f, qxDamageBlast, 1, 5);
        EXPECT_EQ(character.health, 0.0f);
        for (const qxKillListener* listener : {&first, &second})
        {
            // Exactly one entry, even though a second hit came after the death; the assertion also
            // guards the index below.
            ASSERT_EQ(listener->heard.size(), 1u);
            EXPECT_EQ(listener->heard[0].killer, c.attacker != 0 ? c.attacker : character.GetHandle());
            EXPECT_EQ(listener->heard[0].victim, character.GetHandle());
        }
    }
}

TEST_F(qxCharacterTest, HitsBleedReactAndFlashTheDriverEvenWithNoMaximum)
{
    qxCharacter& character = Make();
    qxPlayer player;
    // The player is on foot for this test.
    player.inCar = 0;
    qxFlashDriver driver;
    Scene().AddObject(&player);
    Scene().AddObject(&driver);
    character.playerHandle = player.GetHandle();
    character.driverHandle = driver.GetHandle();
    BloodMaker* const blood = world->GetBloodMaker();
    ASSERT_NE(blood, nullptr);
    // Blood is counted as a difference, so drops that are already alive do not matter.
    const size_t dropsBefore = blood->GetLive().size();

    Hurt(character, 15.0f, qxDamageBlast, 1);
    EXPECT_EQ(blood->GetLive().size(), dropsBefore + 30u);
    EXPECT_TRUE(character.IsHitReacting());
    EXPECT_EQ(character.GetSkeleton()->GetCurrentAnimation(), character.GetAnimation(qxCharacter::kHitH));
    ASSERT_EQ(driver.flashes.size(), 1u);
    // Ten times the share of the maximum health that was lost: 10 * 15 / 150 = 1.
    EXPECT_FLOAT_EQ(driver.flashes[0], 10.0f * 15.0f / 150.0f);
    // The reaction lasts as long as its animation, and zero movement waits for it.
    Steps(character, character.GetAnimation(qxCharacter::kHitH)->GetLength(false) + 0.05f,
          [&] { character.SetZeroMovement(); });
    EXPECT_FALSE(character.IsHitReacting());

    // A script may leave the maximum at 0: the flash stays a number.
    character.maxHealth = 0.0f;
    // Dividing by the maximum of 0 would give infinity for 5 points of damage; the expected flash
    // is a plain 1.
    Hurt(character, 5.0f, qxDamageBlast, 0);
    ASSERT_EQ(driver.flashes.size(), 2u);
    EXPECT_TRUE(std::isfinite(driver.flashes[1]));
    EXPECT_FLOAT_EQ(driver.flashes[1], 1.0f);
    // Both objects live on the test's stack, so they leave the scene before they go out of scope.
    Scene().RemoveObject(&driver);
    Scene().RemoveObject(&player);
}

TEST_F(qxCharacterTest, WithoutHitSoundsEachOneToTwoSecondsOfHitsSaysSoOnce)
{
    qxCharacter& mute = Make({0.0f, 0.0f, 0.0f}, u"Player\\Mute");
    EXPECT_TRUE(mute.GetHitSounds().empty());
    qxCharacter& loud = Make({100.0f, 0.0f, 0.0f});
    EXPECT_EQ(loud.GetHitSounds().size(), 2u);

    // The delay starts at 0 and a sound is due below it: one step in, the first hit is heard.
    Step(mute);
    Step(loud);
    // Capturing starts after the first step, so only the hits below can add lines.
    qxLogCapture log(0);
    const auto said = [&log] {
        int32_t count = 0;
        for (const auto& line : log.Lines())
            count += line.text == "No hitsounds for character" ? 1 : 0;
        return count;
    };
    // No update runs between these five hits, so the delay set by the first one does not run down
    // and the other four stay silent.
    for (int32_t i = 0; i < 5; ++i)
        Hurt(mute, 1.0f, qxDamageBlast);
    EXPECT_EQ(said(), 1);
    // 0.9 seconds is under the shortest delay of one second, so no draw of the delay can make the
    // next hit due.
    Steps(mute, 0.9f);
    Hurt(mute, 1.0f, qxDamageBlast);
    EXPECT_EQ(said(), 1);
    // 0.9 and 1.2 make 2.1 seconds, over the longest delay of two, so the message is due whatever
    // delay was drawn.
    Steps(mute, 1.2f);
    Hurt(mute, 1.0f, qxDamageBlast);
    EXPECT_EQ(said(), 2);
    Hurt(loud, 1.0f, qxDamageBlast);
    EXPECT_EQ(said(), 2);
}

TEST_F(qxCharacterTest, ADestroyFromItsOwnDeathNewsWaitsUntilTheNewsIsOut)
{
    // Allocated with new and kept out of the fixture's list, because its end deletes it.
    auto* const character = new qxCharacter(CharacterServices(*world), u"Player\\Sample");
    Scene().AddObject(character);
    character->Teleport({0.0f, 0.0f, 0.0f}, {}, 1);
    // Taken while the character is alive; afterwards the handle is the only way to ask about it
    // without touching the old pointer.
    const int32_t handle = character->GetHandle();
    // The first listener ends the character (as a mission trigger would); the second still hears of it.
    qxKillListener& first = Listen(*character);
    qxKillListener& second = Listen(*character);
    first.onKilled = [character] { character->Destroy(); };
    // With no iteration under way, the scene itself has no reason to put off a deletion. If the
    // second listener still hears the news, it is the character's own handling that waited.
    ASSERT_EQ(Scene().GetIterationDepth(), 0);
    Hurt(*character, 1000.0f, qxDamageBlast);
    EXPECT_EQ(first.heard.size(), 1u);
    EXPECT_EQ(second.heard.size(), 1u);
    // The character is gone as soon as Hurt returns, with no call to DeletePending in between.
    EXPECT_EQ(Scene().FindObjectByHandle(handle), nullptr);
}

TEST_F(qxCharacterTest, TheShadowLiesOnTheGroundBelowAndNotWhereNoGroundIsNear)
{
    qxCharacter& character = Make({30.0f, 0.0f, -40.0f});
    const qxDecal& shadow = character.GetShadow();
    ASSERT_NE(shadow.batch, nullptr);
    qxDecalRenderer* const decals = world->GetDecalRenderer();
    // The visibility test is also what makes the character lay down its shadow quad, so this
    // helper is called for its effect as well as for the flag it returns.
    const auto test = [&character] {
        qxVisTestPayload payload;
        character.Handle(qxVisTestPayload::kMessageId, &payload, static_cast<int32_t>(sizeof payload), 0);
        return payload.visible;
    };
    for (const float height : {0.0f, 500.0f})
    {
        // Cleared first, so a count of one stands for the test that follows and not for an earlier
        // one.
        decals->ResetQuads();
        character.Teleport({30.0f, height, -40.0f}, {}, 1);
        EXPECT_EQ(test(), 1);
        ASSERT_EQ(shadow.batch->quads.size(), 1u) << height;
        const qxDecalQuad& quad = shadow.batch->quads[0];
        // The shadow reaches 10 units each way from (30, -40): x from 20 to 40 and z from -50 to
        // -30. Corner 0 holds the low ends and corner 3 the high ones, and the height above the
        // ground does not change the size.
        EXPECT_NEAR(quad.corners[0].x, 20.0f, 1e-3f);
        EXPECT_NEAR(quad.corners[0].z, -50.0f, 1e-3f);
        EXPECT_NEAR(quad.corners[3].x, 40.0f, 1e-3f);
        EXPECT_NEAR(quad.corners[3].z, -30.0f, 1e-3f);
        for (const qxVector3& corner : quad.corners)
            EXPECT_NEAR(corner.y, 1.0f, 1e-3f) << height;
    }
    // Out of the ray's reach of the ground: no quad at all, rather than one from a point never found.
    decals->ResetQuads();
    character.Teleport({30.0f, 1500.0f, -40.0f}, {}, 1);
    // The missing ground takes away the shadow only; the character itself still counts as visible.
    EXPECT_EQ(test(), 1);
    EXPECT_TRUE(shadow.batch->quads.empty());
}

TEST_F(qxCharacterTest, StandingStillItFidgetsAfterThreeSecondsAndKeepsTheFidgetGoing)
{
    qxCharacter& character = Make();
    const qxSkeleton& skeleton = *character.GetSkeleton();
    // Sent before each step, as a driver at rest would send it; the idle time has to build up in
    // spite of it.
    const auto zero = [&character] { character.SetZeroMovement(); };
    EXPECT_EQ(skeleton.GetCurrentAnimation(), character.GetAnimation(qxCharacter::kIdle));
    Steps(character, 2.9f, zero);
    EXPECT_EQ(skeleton.GetCurrentAnimation(), character.GetAnimation(qxCharacter::kIdle));
    // 2.9 and 0.2 make 3.1 seconds, so the two checks lie on either side of the three-second mark.
    Steps(character, 0.2f, zero);
    ASSERT_EQ(skeleton.GetCurrentAnimation(), character.GetAnimation(qxCharacter::kIdleIdle));
    // The human driver's zero movement each step neither restarts the fidget nor returns to the plain idle.
    float time = skeleton.GetCurrentAnimationTime();
    for (int32_t i = 0; i < 30; ++i)
    {
        zero();
        Step(character);
        ASSERT_EQ(skeleton.GetCurrentAnimation(), character.GetAnimation(qxCharacter::kIdleIdle)) << i;
        const float now = skeleton.GetCurrentAnimationTime();
        // Looping may wrap it round, but never back to a fresh start a step in.
        ASSERT_TRUE(now > time || now < time - 1.0f) << i;
        // Each step is compared with the one before, so a restart at any of the 30 steps would be
        // caught.
        time = now;
    }
    EXPECT_GT(character.GetIdleTime(), 3.0f);
}

TEST_F(qxCharacterTest, HiddenItIsNeitherUpdatedNorSeen)
{
    qxCharacter& character = Make({0.0f, 100.0f, 0.0f});
    character.present = 0;
    const qxVector3 before = character.GetPosition();
    Steps(character, 0.5f);
    // It hangs 100 units up and would fall at once if updated, so even one stray step would break
    // this exact comparison.
    EXPECT_EQ(character.GetPosition().y, before.y);
    qxVisTestPayload payload;
    character.Handle(qxVisTestPayload::kMessageId, &payload, static_cast<int32_t>(sizeof payload), 0);
    EXPECT_EQ(payload.visible, 0);
    character.present = 1;
    Step(character);
    EXPECT_LT(character.GetPosition().y, before.y);
}

TEST_F(qxCharacterTest, ItSetsTheFollowCameraViewUnlessTheViewIsBeingEdited)
{
    qxCharacter& character = Make();
    qxPlayer player;
    Scene().AddObject(&player);
    qxEntityCamera camera;
    Scene().AddObject(&camera);
    camera.target = player.GetHandle();
    camera.view = kCamModeView1;
    camera.SetFov(0.3f);
    // The character reaches both the player and the camera by handle, so the two links are set
    // after these objects have joined the scene.
    character.playerHandle = player.GetHandle();
    character.cameraHandle = camera.GetHandle();
    const float fov = SamplePlayerView().fieldOfView;
    // If the sample's field of view happened to be 0.3 as well, the two checks below could not
    // tell a set view from an untouched one.
    ASSERT_NE(fov, 0.3f);

    world->GetGlobals().camEditMode = 1;
    Step(character);
    EXPECT_FLOAT_EQ(camera.GetFov(), 0.3f);
    world->GetGlobals().camEditMode = 0;
    Step(character);
    EXPECT_FLOAT_EQ(camera.GetFov(), fov);

    // The camera asks where to look: at the anchor that trails the figure, from the folder's view.
    qxCamOrientation where(kCamModeView1);
    // The character answers by filling in the message, which is read after the call.
    character.Handle(qxCamOrientation::kMessageId, &where, static_cast<int32_t>(sizeof where), 0);
    EXPECT_NEAR((where.targetPosition - character.GetCameraAnchor()).Length(), 0.0f, 1e-4f);
    qxCamMode view;
    character.Handle(qxCamMode::kMessageId, &view, static_cast<int32_t>(sizeof view), 0);
    EXPECT_NEAR(view.lookOffset.y, SamplePlayerView().lookOffset.y, 1e-4f);
    Scene().RemoveObject(&camera);
    Scene().RemoveObject(&player);
}

TEST_F(qxCharacterTest, AGameResetEndsTheCharacter)
{
    // Allocated with new because the reset ends the character and the scene then deletes it.
    auto* const character = new qxCharacter(CharacterServices(*world), u"Player\\Sample");
    Scene().AddObject(character);
    const int32_t handle = character->GetHandle();
    world->ResetScene();
    Scene().DeletePending();
    EXPECT_EQ(Scene().FindObjectByHandle(handle), nullptr);
}

// --- detector volumes ---

TEST_F(qxCharacterTest, DetectorsLiveTheirLifetimeAndUnlimitedOnesOutliveResets)
{
    qxPhysicsWorld& physics = World().GetPhysicsWorld();
    struct Case
    {
        float lifetime;
        std::vector<float> steps;
        size_t diesAfter; // steps survived; steps.size() + 1 for never
    };
    // 0.5 - 0.4 leaves 0.1, and the next 0.4 takes it below zero. A lifetime of 0 survives a step
    // of 0 seconds and ends at 0.01, so the end comes below zero and not at it. For the unlimited
    // one, 3 is above both step indexes.
    const Case cases[] = {
        {0.5f, {0.4f, 0.4f}, 1},
        {0.0f, {0.0f, 0.01f}, 1},
        {qxDetector::kUnlimited, {1.0f, 100.0f}, 3},
    };
    for (const Case& c : cases)
    {
        qxDetector* const detector = CreateDetector(Scene(), &physics, {1, 2, 3}, 40.0f, 0x2010, 0x1000, c.lifetime);
        ASSERT_NE(detector, nullptr);
        EXPECT_NEAR(detector->GetSphere().GetRadius(), 40.0f, 1e-4f);
        EXPECT_EQ(detector->GetSphere().GetCategoryBits(), 0x2010u);
        // From here on the detector may be deleted by a step, so its life is followed by handle
        // and the pointer is used again only after a successful lookup.
        const int32_t handle = detector->GetHandle();
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            qxStepPayload step{c.steps[i]};
            Scene().Broadcast(qxUpdate, &step, static_cast<int32_t>(sizeof step), 0);
            Scene().DeletePending();
            EXPECT_EQ(Scene().FindObjectByHandle(handle) != nullptr, i < c.diesAfter) << c.lifetime << " step " << i;
        }
        if (Scene().FindObjectByHandle(handle) != nullptr)
            Scene().DestroyObject(detector);
    }

    // No time passes before the reset, so the ten seconds cannot have run out: it is the reset
    // that ends this one.
    qxDetector* const limited = CreateDetector(Scene(), &physics, {}, 5.0f, 0x10, 0x1000, 10.0f);
    qxDetector* const unlimited = CreateDetector(Scene(), &physics, {}, 5.0f, 0x10, 0x1000, qxDetector::kUnlimited);
    const int32_t limitedHandle = limited->GetHandle();
    const int32_t unlimitedHandle = unlimited->GetHandle();
    world->ResetScene();
    Scene().DeletePending();
    EXPECT_EQ(Scene().FindObjectByHandle(limitedHandle), nullptr);
    EXPECT_EQ(Scene().FindObjectByHandle(unlimitedHandle), unlimited);
    Scene().DestroyObject(unlimited);
}

TEST_F(qxCharacterTest, AnEmbeddedDetectorNeverEndsItselfAndFollowsItsCharacter)
{
    qxCharacter& character = Make({50.0f, 0.0f, 0.0f});
    qxDetector& detector = character.GetDetector();
    // It is a member of the character and not registered with the scene, which must therefore not
    // delete it.
    EXPECT_EQ(detector.GetManager(), nullptr);
    EXPECT_NEAR(detector.GetSphere().GetRadius(), qxCharacter::kDetectorRadius, 1e-3f);
    EXPECT_EQ(detector.GetSphere().GetCategoryBits(), qxCharacter::kDetectorCategory);
    EXPECT_FALSE(detector.GetSphere().IsEnabled());
    // Even given a lifetime and told to count or reset, a member must not delete itself under its owner.
    detector.lifetime = 0.1f;
    // One second is ten times the lifetime just given, so a detector that counted for itself would
    // end here.
    qxStepPayload step{1.0f};
    detector.Handle(qxUpdate, &step, static_cast<int32_t>(sizeof step), 0);
    qxGameReset reset(0);
    detector.Handle(qxGameReset::kMessageId, &reset, static_cast<int32_t>(sizeof reset), 0);
    Step(character);
    // The detector still follows the character's ground position after both messages, which shows
    // that it is alive and in use.
    EXPECT_NEAR(detector.GetSphere().GetPosition().x, 50.0f, 1e-3f);
}

TEST_F(qxCharacterTest, ADetectorEndedDuringACollisionPassLeavesTheSpaceSafely)
{
    qxPhysicsWorld& physics = World().GetPhysicsWorld();
    // A probe sphere on the detector that ends the detector when they meet, inside the pass.
    qxDetector* const detector = CreateDetector(Scene(), &physics, {0, 50, 0}, 10.0f, 0x10, 0x10, 1.0f);
    ASSERT_NE(detector, nullptr);
    // A second variable for the ender to clear, while the detector's own pointer stays constant.
    qxDetector* target = detector;
    qxDetectorEnder owner(target);
    Scene().AddObject(&owner);
    qxPhysicsSphere probe(10.0f);
    probe.SetProbe(true);
    probe.SetOwner(&owner);
    probe.SetCategoryBits(0x10);
    probe.SetCollideBits(0x10);
    // The centres are 5 apart and the radii add up to 20, so the two spheres are sure to overlap.
    probe.SetPosition({0, 55, 0});
    probe.AddToWorld(physics);
    physics.Collide();
    Scene().DeletePending();
    // A second pass after the deletion would run into the detector's sphere if it had stayed in
    // the space.
    physics.Collide();
    // Null proves that the contact happened; without it the two passes would have tested nothing.
    EXPECT_EQ(target, nullptr);
    probe.RemoveFromWorld(physics);
    Scene().RemoveObject(&owner);
}
