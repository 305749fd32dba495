// The armed pedestrian in the sample city with the sample types: the behaviour numbers against the distance to
// the target, commands (death, looping animation, health, the path link), the pistol and machine-gun timing,
// the target's visibility, the terrorist behaviour, the queries it answers and its death report. Bullets,
// shells, rockets and the line of sight go through a recorder.
#include "vehicles/tests/qxCarFixture.h"

#include "tools/SamplePedestrians.h"

#include "base/qxMatrix3.h"
#include "base/tests/qxLogCapture.h"
#include "characters/qxDetector.h"
#include "characters/qxPedType.h"
#include "characters/qxScriptPed.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "effects/qxBullet.h"
#include "effects/qxDamageMessage.h"
#include "effects/qxDecalRenderer.h"
#include "effects/qxMissile.h"
#include "effects/qxProjectileServices.h"
#include "effects/qxShell.h"
#include "effects/qxTargetMessage.h"
#include "physics/qxPhysicsBox.h"
#include "physics/qxPhysicsMessages.h"
#include "physics/qxPhysicsSphere.h"
#include "physics/qxPhysicsWorld.h"
#include "render/qxAnimation.h"
#include "render/qxCamera.h"
#include "render/qxSkeleton.h"
#include "session/qxGameWorld.h"
#include "vehicles/qxEntityCamera.h"
#include "vehicles/qxEntityKilled.h"
#include "world/qxVisibilityGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace
{

// The first four fields come from the call; the time is the recorder's own clock, which the firing
// tests use to measure the gaps between shots.
struct qxShot
{
    int32_t attacker = 0;
    qxVector3 start;
    qxVector3 direction;
    float damageScale = 0.0f;
    float time = 0.0f;
};

// Notes every bullet, shell and rocket; the line of sight answers `seen`.
class qxRecordingWeapons : public qxScriptPedWeapons
{
  public:
    void FireBullet(int32_t attacker, const qxVector3& start, const qxVector3& direction, float damageScale) override
    {
        // The fixture moves `now` forward after an update, so a bullet carries the time at which
        // its update began. Differences between two shots are not affected by this.
        bullets.push_back({attacker, start, direction, damageScale, now});
    }
    void EjectShell(const qxVector3&, const qxQuaternion&, const qxVector3& velocity, const qxVector3&) override
    {
        // One entry per shell is enough for the tests, which compare the number of shells with the
        // number of bullets and check the speed.
        shellSpeeds.push_back(velocity.Length());
    }
    void LaunchRocket(const qxPhysicsObject* owner, const qxVector3&, const qxVector3&, int32_t target) override
    {
        rockets.push_back(target);
        rocketOwners.push_back(owner);
    }
    bool CanSee(const qxVector3&, const qxVector3&, qxPhysicsObject* target, const qxPhysicsObject*, bool worldObjects,
                float length) override
    {
        // Noted before answering and whatever the answer is, so the length of `sights` is the
        // number of sight tests made.
        sights.push_back({target, worldObjects, length});
        return seen;
    }

    struct Sight
    {
        qxPhysicsObject* target;
        bool worldObjects;
        float length;
    };
    float now = 0.0f;
    bool seen = true;
    std::vector<qxShot> bullets;
    std::vector<float> shellSpeeds;
    std::vector<int32_t> rockets;
    std::vector<const qxPhysicsObject*> rocketOwners;
    std::vector<Sight> sights;
};

// Answers the target query with what the test sets, and notes the deaths it hears of.
class qxFakeTarget : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxFakeTarget)
    QX_DECLARE_MESSAGE_MAP(qxFakeTarget, qxMessageReceiver)

  public:
    // The box does not enter a physics world; the tests use it as an address to recognise in the
    // answer and in the recorded sight tests.
    qxFakeTarget() : box({1.0f, 1.0f, 1.0f})
    {
        QX_ON_MESSAGE(OnTarget);
        QX_ON_MESSAGE(OnOrientation);
        QX_ON_MESSAGE(OnKilled);
    }

    qxVector3 position;
    float size = 0.5f;
    float health = 0.0f;
    // A maximum of 0 stands for no health information, so a fresh target counts as visible without
    // a sight test even though its health is 0 as well.
    float maxHealth = 0.0f;
    bool withGeometry = false;
    qxPhysicsBox box;
    std::vector<qxEntityKilled> deaths;

  private:
    void OnTarget(qxTargetMessage& answer, const qxMessageContext&)
    {
        answer.position = position;
        answer.size = size;
        answer.health = health;
        answer.maxHealth = maxHealth;
        answer.geometry = withGeometry ? &box : nullptr;
    }
    void OnOrientation(qxOrientation& answer, const qxMessageContext&) { answer.position = position; }
    void OnKilled(const qxEntityKilled& killed, const qxMessageContext&) { deaths.push_back(killed); }
};

// Lets a test give the pedestrian the weapon mounts a case needs.
class qxArmedPed : public qxScriptPed
{
  public:
    using qxScriptPed::qxScriptPed;
    using qxSmartPed::Mounts;
};

class qxScriptPedTest : public qxCarTest
{
  protected:
    void SetUp() override
    {
        qxCarTest::SetUp();
        // An ASSERT that fails in the base SetUp only returns from that function, so without this
        // check the lines below would run on a world that was not set up.
        if (HasFatalFailure())
            return;
        // The sample files have to be on disk before LoadPedTypes reads them. `walker` then points
        // into `types`, so it is valid only until that table is cleared.
        ASSERT_TRUE(WriteSamplePedestrians());
        LoadPedTypes(types, video, &World());
        walker = FindPedType(types, u"Walker");
        ASSERT_NE(walker, nullptr);
    }

    void TearDown() override
    {
        // The order matters. Objects leave the scene while they still exist, then their owners
        // delete them, then the remaining detectors go, and after that the types they may refer
        // to. The base fixture takes the world down last.
        for (qxMessageReceiver* object : registered)
            Scene().RemoveObject(object);
        registered.clear();
        peds.clear();
        targets.clear();
        std::vector<qxMessageReceiver*> all;
        // The handlers are copied into a separate list first, so that Destroy can change the scene
        // without disturbing the loop. The cast picks out the detectors and leaves other objects
        // alone.
        Scene().CollectHandlers(all, qxUpdate);
        for (qxMessageReceiver* object : all)
        {
            if (auto* detector = dynamic_cast<qxDetector*>(object))
                detector->Destroy();
        }
        // Destroy may leave the actual deletion for later; this carries it out while the types and
        // the world are still there.
        Scene().DeletePending();
        types.Clear();
        qxCarTest::TearDown();
    }

    qxEntityManager& Scene() { return world->GetEntityManager(); }

    // A registered pedestrian at the origin facing +z, not a brawler.
    qxArmedPed& Make()
    {
        // The melee flag is cleared before the pedestrian is placed, so a target a few units away
        // does not start an attack in tests that are about something else.
        auto made = std::make_unique<qxArmedPed>(PedServices(*world, shared), walker, &weapons);
        made->brawler = 0;
        // Place takes ownership and returns the base type. The cast down is correct because the
        // object was created as a qxArmedPed two lines above.
        auto& ped = static_cast<qxArmedPed&>(*qxScriptPed::Place(std::move(made), {0.0f, 0.0f, 0.0f}, {}, 0));
        // Taken back at the end: out of the scene first, then deleted.
        peds.emplace_back(&ped);
        registered.push_back(&ped);
        return ped;
    }

    qxFakeTarget& MakeTarget(const qxVector3& at)
    {
        // The vector holds pointers, so a reference returned from here stays valid when further
        // targets make the vector grow.
        qxFakeTarget& target = *targets.emplace_back(std::make_unique<qxFakeTarget>());
        target.position = at;
        Scene().AddObject(&target);
        registered.push_back(&target);
        return target;
    }

    static void Command(qxScriptPed& ped, int32_t behaviour, int32_t target, const qxAnimation* animation = nullptr,
                        uint8_t loop = 0)
    {
        qxPedScript command;
        // Just the behaviour switch is set. The health switches stay as the record starts them,
        // and the target goes along whatever the behaviour is.
        command.setBehaviour = 1;
        command.behaviour = behaviour;
        command.loop = loop;
        command.animation = animation;
        command.target = target;
        ped.Handle(qxPedScript::kMessageId, &command, static_cast<int32_t>(sizeof command), 0);
    }

    void Step(qxMessageReceiver& target)
    {
        qxStepPayload step{kStep};
        // The update goes to one object and not through the scene, so nothing else moves, and the
        // recorder's clock counts the steps of that one object. A test that steps two pedestrians
        // in turn advances the clock twice per round.
        target.Handle(qxUpdate, &step, static_cast<int32_t>(sizeof step), 0);
        weapons.now += kStep;
    }
    void Steps(qxMessageReceiver& target, float seconds)
    {
        // Adding a half rounds to the nearest whole step: a quotient of 29.9999 gives 30 updates,
        // where plain truncation would give 29.
        const auto count = static_cast<int32_t>(seconds / kStep + 0.5f);
        for (int32_t i = 0; i < count; ++i)
            Step(target);
    }

    static void Hurt(qxScriptPed& ped, float amount, int32_t attacker)
    {
        // The damage is delivered by message, the same way the pedestrian receives it in the game,
        // so the death report is tested together with the loss of health.
        qxDamageMessage damage;
        damage.amount = amount;
        damage.kind = 1;
        damage.attacker = attacker;
        ped.Handle(qxDamageMessage::kMessageId, &damage, static_cast<int32_t>(sizeof damage), 0);
    }

    // The pedestrians keep a pointer to this recorder and are built with `shared`. Both are
    // declared before `peds` and so outlive it.
    qxRecordingWeapons weapons;
    qxPedTypeTable types;
    qxPedType* walker = nullptr;
    qxPedShared shared;
    std::vector<std::unique_ptr<qxArmedPed>> peds;
    std::vector<std::unique_ptr<qxFakeTarget>> targets;
    std::vector<qxMessageReceiver*> registered;
};

} // namespace

TEST_F(qxScriptPedTest, BehaviourNumbersTakeTheirStatesNearAndFar)
{
    struct Case
    {
        int32_t behaviour;
        float distance;
        int32_t state;
        bool shoots;
    };
    // Walking stops somewhere between 3 and 6 units from the target. Near the target, praying and
    // idling both give kStandShoot without firing, so that state alone does not mean that shots
    // are being fired; this is why IsFiring is checked separately.
    const Case cases[] = {
        {qxScriptPed::kBehaviourWalk, 3.0f, qxSmartPed::kIdle, false},
        {qxScriptPed::kBehaviourWalk, 6.0f, qxSmartPed::kWalk, false},
        {qxScriptPed::kBehaviourRun, 3.0f, qxSmartPed::kIdle, false},
        {qxScriptPed::kBehaviourRun, 60.0f, qxSmartPed::kRun, false},
        {qxScriptPed::kBehaviourStandFire, 60.0f, qxSmartPed::kStandShoot, true},
        {qxScriptPed::kBehaviourWalkFire, 60.0f, qxSmartPed::kWalkShoot, true},
        {qxScriptPed::kBehaviourRunFire, 60.0f, qxSmartPed::kRunShoot, true},
        {qxScriptPed::kBehaviourLaunch, 60.0f, qxSmartPed::kStandShoot, true},
        {qxScriptPed::kBehaviourPray, 60.0f, qxScriptPed::kPray, false},
        {qxScriptPed::kBehaviourPray, 3.0f, qxSmartPed::kStandShoot, false},
        {qxScriptPed::kBehaviourFire, 60.0f, qxSmartPed::kIdle, false},
        {qxScriptPed::kBehaviourIdle, 3.0f, qxSmartPed::kStandShoot, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "behaviour " << c.behaviour << " at " << c.distance);
        // Targets and pedestrians from earlier rows stay in the scene until TearDown. They do not
        // disturb the row, because each pedestrian is commanded at its own target and only the new
        // one is stepped.
        qxFakeTarget& target = MakeTarget({0.0f, 0.0f, c.distance});
        qxArmedPed& ped = Make();
        Command(ped, c.behaviour, target.GetHandle());
        Step(ped);
        EXPECT_EQ(ped.GetState(), c.state);
        EXPECT_EQ(ped.IsFiring(), c.shoots);
    }
}

TEST_F(qxScriptPedTest, ACommandedDeathIsSilentAndADeathFromDamageIsReportedOnce)
{
    qxFakeTarget& listener = MakeTarget({100.0f, 0.0f, 0.0f});
    qxArmedPed& commanded = Make();
    qxAddEntityListener join{listener.GetHandle()};
    commanded.Handle(qxAddEntityListener::kMessageId, &join, static_cast<int32_t>(sizeof join), 0);
    // The listener has already joined, so its empty list shows that a commanded death sends no
    // report, not that nobody was there to hear it.
    Command(commanded, qxScriptPed::kBehaviourDead, 0);
    EXPECT_EQ(commanded.GetState(), qxSmartPed::kDead);
    EXPECT_EQ(commanded.health, 0.0f);
    EXPECT_EQ(commanded.groundFollowing, 0);
    EXPECT_TRUE(listener.deaths.empty());

    // Joining twice is remembered once, unlike the player's list.
    qxArmedPed& shot = Make();
    for (int32_t i = 0; i < 2; ++i)
        shot.Handle(qxAddEntityListener::kMessageId, &join, static_cast<int32_t>(sizeof join), 0);
    EXPECT_EQ(shot.GetListeners().size(), 1u);
    // Ten points leave the pedestrian alive, so damage by itself sends no report; the thousand
    // that follow are fatal and send exactly one.
    Hurt(shot, 10.0f, 77);
    EXPECT_TRUE(listener.deaths.empty());
    Hurt(shot, 1000.0f, 77);
    ASSERT_EQ(listener.deaths.size(), 1u);
    EXPECT_EQ(listener.deaths[0].killer, 77);
    EXPECT_EQ(listener.deaths[0].victim, shot.GetHandle());
    // Dead already: further hits report nothing.
    Hurt(shot, 1000.0f, 77);
    EXPECT_EQ(listener.deaths.size(), 1u);

    // Without an attacker the pedestrian names itself; a listener that left hears nothing.
    qxArmedPed& anonymous = Make();
    anonymous.Handle(qxAddEntityListener::kMessageId, &join, static_cast<int32_t>(sizeof join), 0);
    // With attacker 0 there is nobody to blame, and the report carries the victim's own handle as
    // the killer, so killer and victim are equal here.
    Hurt(anonymous, 1000.0f, 0);
    ASSERT_EQ(listener.deaths.size(), 2u);
    EXPECT_EQ(listener.deaths[1].killer, anonymous.GetHandle());
    qxArmedPed& left = Make();
    left.Handle(qxAddEntityListener::kMessageId, &join, static_cast<int32_t>(sizeof join), 0);
    qxDelEntityListener leave{listener.GetHandle()};
    left.Handle(qxDelEntityListener::kMessageId, &leave, static_cast<int32_t>(sizeof leave), 0);
    Hurt(left, 1000.0f, 5);
    // The count stays at the two deaths already heard, those of shot and anonymous.
    EXPECT_EQ(listener.deaths.size(), 2u);
}

TEST_F(qxScriptPedTest, IdleWithALoopedAnimationPlaysItEndlesslyAndNeverMovesOrShoots)
{
    qxArmedPed& ped = Make();
    const qxAnimation* wave = walker->GetAnimation(qxPedType::kWave);
    ASSERT_NE(wave, nullptr);
    // The skeleton has to know the animation before a command can ask it to play.
    ped.GetSkeleton()->AddAnimation(wave);
    Command(ped, qxScriptPed::kBehaviourIdle, 0, wave, 1);
    const qxVector3 start = ped.GetPosition();
    // Three lengths and half a second more reach well beyond the point where an animation played
    // once would have ended and given way to another.
    Steps(ped, wave->GetLength(false) * 3.0f + 0.5f);
    EXPECT_EQ(ped.GetSkeleton()->GetCurrentAnimation(), wave);
    EXPECT_NEAR((ped.GetPosition() - start).Length(), 0.0f, 1e-3f);
    EXPECT_TRUE(weapons.bullets.empty());

    // Run and shoot with no target: nothing happens either.
    Command(ped, qxScriptPed::kBehaviourRunFire, 0);
    Steps(ped, 1.0f);
    EXPECT_NEAR((ped.GetPosition() - start).Length(), 0.0f, 1e-3f);
    EXPECT_TRUE(weapons.bullets.empty());
    EXPECT_FALSE(ped.IsFiring());
}

TEST_F(qxScriptPedTest, HealthCommandsKeepTheLastMaximumAndRepeatedTargetsLinkThePathOnce)
{
    qxFakeTarget& target = MakeTarget({0.0f, 0.0f, 100.0f});
    qxArmedPed& ped = Make();
    EXPECT_EQ(ped.health, qxScriptPed::kStartMaxHealth);
    // The second maximum replaces the first, so 120 remains. Current health keeps its starting
    // value through both commands, because `setHealth` is not switched on.
    for (const float maximum : {80.0f, 120.0f})
    {
        qxPedScript command;
        command.setMaxHealth = 1;
        command.maxHealth = maximum;
        command.target = target.GetHandle();
        ped.Handle(qxPedScript::kMessageId, &command, static_cast<int32_t>(sizeof command), 0);
    }
    EXPECT_EQ(ped.maxHealth, 120.0f);
    EXPECT_EQ(ped.health, qxScriptPed::kStartMaxHealth);
    qxPedScript heal;
    heal.setHealth = 1;
    heal.health = 7.0f;
    ped.Handle(qxPedScript::kMessageId, &heal, static_cast<int32_t>(sizeof heal), 0);
    EXPECT_EQ(ped.health, 7.0f);

    // Repeating a command must not add a second link from A to B. A script may send the same order
    // again and again, and the path would otherwise grow each time.
    for (int32_t i = 0; i < 10; ++i)
        Command(ped, qxScriptPed::kBehaviourWalk, target.GetHandle());
    ASSERT_EQ(ped.GetNodeA().links.size(), 1u);
    EXPECT_EQ(ped.GetNodeA().links[0], &ped.GetNodeB());
    EXPECT_EQ(ped.fromNode, &ped.GetNodeA());
    EXPECT_EQ(ped.toNode, &ped.GetNodeB());
    // Node B follows the target.
    target.position = {30.0f, 0.0f, 40.0f};
    // Node B takes the target's new position during an update, not at the moment the target moves,
    // so a step is needed before the comparison.
    Step(ped);
    EXPECT_NEAR(ped.GetNodeB().position.x, 30.0f, 1e-4f);
    EXPECT_NEAR(ped.GetNodeB().position.z, 40.0f, 1e-4f);
}

TEST_F(qxScriptPedTest, APistolFiresAfterAFractionOfTheAnimationThenOncePerLength)
{
    qxFakeTarget& target = MakeTarget({0.0f, 0.0f, 200.0f});
    qxArmedPed& ped = Make();
    // The mounts of the type are thrown away and replaced by a single pistol, so all the bullets
    // and shells recorded come from one weapon with a known timing.
    ped.Mounts().assign(1, {});
    ped.Mounts()[0].kind = 1;
    ped.Mounts()[0].direction = {0.0f, 0.0f, 1.0f};
    Command(ped, qxScriptPed::kBehaviourStandFire, target.GetHandle());
    Step(ped);
    ASSERT_TRUE(ped.IsFiring());
    // The clock is read after the first update, in which firing began, and the first shot is
    // measured from here.
    const float started = weapons.now;
    const float length = ped.GetSkeleton()->GetCurrentAnimation()->GetLength(true);
    // The comparisons below allow about one step of error. With an animation of only a few steps
    // that tolerance would hide a wrong timing.
    ASSERT_GT(length, 4.0f * kStep);
    // Shots are due at 0.1725, 1.1725 and 2.1725 lengths. The run ends at 2.6725, half a length
    // after the third and half a length before a fourth.
    Steps(ped, 0.1725f * length + 2.5f * length);
    ASSERT_GE(weapons.bullets.size(), 3u);
    // A shot can only happen in an update, so it may come up to one step away from the exact time;
    // the extra hundredth absorbs float rounding.
    EXPECT_NEAR(weapons.bullets[0].time - started, 0.1725f * length, kStep * 1.01f);
    for (size_t i = 1; i < 3; ++i)
        EXPECT_NEAR(weapons.bullets[i].time - weapons.bullets[i - 1].time, length, kStep * 1.01f);
    for (const qxShot& shot : weapons.bullets)
    {
        EXPECT_EQ(shot.damageScale, 1.0f);
        EXPECT_EQ(shot.attacker, ped.GetHandle());
        EXPECT_GT(shot.direction.z, 0.99f);
    }
    EXPECT_EQ(weapons.shellSpeeds.size(), weapons.bullets.size());
    EXPECT_TRUE(weapons.rockets.empty());
}

TEST_F(qxScriptPedTest, AMachineGunFiresTwentyBulletsASecondInABurstAndFrightensTheCrowd)
{
    qxFakeTarget& target = MakeTarget({0.0f, 0.0f, 200.0f});
    qxArmedPed& ped = Make();
    ped.Mounts().assign(1, {});
    // Kind 0 is the machine gun, which fires in bursts at a fixed rate and not once per animation
    // length as the pistol does.
    ped.Mounts()[0].kind = 0;
    ped.Mounts()[0].direction = {0.0f, 0.0f, 1.0f};
    Command(ped, qxScriptPed::kBehaviourStandFire, target.GetHandle());
    // The command alone does not alarm anybody; the alert sphere is switched on by the update that
    // starts the burst.
    EXPECT_FALSE(ped.GetAlertSphere().GetSphere().IsEnabled());
    Step(ped);
    ASSERT_TRUE(ped.IsBurstOn());
    EXPECT_TRUE(ped.GetAlertSphere().GetSphere().IsEnabled());
    EXPECT_EQ(ped.GetAlertSphere().GetSphere().GetRadius(), qxScriptPed::kAlertRadius);
    EXPECT_EQ(ped.GetAlertSphere().GetSphere().GetCategoryBits(), qxScriptPed::kAlertCategory);
    // Every burst lasts at least half a second: 0.4 s of it owes 0.4 s, of which 0.1 s stays owed.
    Steps(ped, 0.4f);
    // With 0.1 s still owed, 0.3 s has been paid out, and at twenty bullets a second that is 6.
    // One bullet more or less is allowed for where the steps fall.
    EXPECT_NEAR(static_cast<float>(weapons.bullets.size()), 6.0f, 1.0f);
    for (const qxShot& shot : weapons.bullets)
        EXPECT_EQ(shot.damageScale, qxScriptPed::kGunDamageScale);
    EXPECT_EQ(weapons.shellSpeeds.size(), weapons.bullets.size());
    for (const float speed : weapons.shellSpeeds)
        EXPECT_NEAR(speed, 100.0f, 1e-2f);

    // A target that dies ends the shooting and the alert.
    target.maxHealth = 10.0f;
    target.health = 0.0f;
    target.withGeometry = true;
    // Two updates give the pedestrian time both to notice the death and to drop out of the firing
    // state before the checks.
    Step(ped);
    Step(ped);
    EXPECT_FALSE(ped.IsFiring());
    EXPECT_FALSE(ped.GetAlertSphere().GetSphere().IsEnabled());
    EXPECT_EQ(ped.GetState(), qxSmartPed::kIdle);
}

TEST_F(qxScriptPedTest, ABazookaLaunchesAHomingRocketAtTheTarget)
{
    qxFakeTarget& target = MakeTarget({0.0f, 0.0f, 200.0f});
    qxArmedPed& ped = Make();
    ped.Mounts().assign(1, {});
    ped.Mounts()[0].kind = 2;
    Command(ped, qxScriptPed::kBehaviourLaunch, target.GetHandle());
    Step(ped);
    const float length = ped.GetSkeleton()->GetCurrentAnimation()->GetLength(true);
    // Half an animation is enough for the launch and too short for a second one, so exactly one
    // rocket is expected.
    Steps(ped, 0.5f * length + 2.0f * kStep);
    ASSERT_EQ(weapons.rockets.size(), 1u);
    EXPECT_EQ(weapons.rockets[0], target.GetHandle());
    // The rocket is given the box of the pedestrian that launched it, so the owner can be told
    // apart from whatever the rocket meets.
    EXPECT_EQ(weapons.rocketOwners[0], &ped.GetBox());
    EXPECT_TRUE(weapons.bullets.empty());
}

TEST_F(qxScriptPedTest, TargetVisibilityFollowsHealthInformationAndTheSightTestsEveryQuarterSecond)
{
    // No health information: always visible, never tested.
    qxFakeTarget& plain = MakeTarget({0.0f, 0.0f, 60.0f});
    qxArmedPed& ped = Make();
    // The recorder would answer unseen. The pedestrian still walks, which shows that for a target
    // without health information the answer is not asked for.
    weapons.seen = false;
    Command(ped, qxScriptPed::kBehaviourWalk, plain.GetHandle());
    Steps(ped, 1.0f);
    EXPECT_EQ(ped.targetVisible, 1);
    EXPECT_TRUE(weapons.sights.empty());
    EXPECT_EQ(ped.GetState(), qxSmartPed::kWalk);

    // Alive with health and geometry: tested four times a second, and unseen means idle.
    qxFakeTarget& living = MakeTarget({0.0f, 0.0f, 600.0f});
    living.maxHealth = 10.0f;
    living.health = 10.0f;
    living.withGeometry = true;
    Command(ped, qxScriptPed::kBehaviourWalk, living.GetHandle());
    // One second at one test per quarter second gives 4; one more or less depends on where in the
    // interval the command arrived.
    Steps(ped, 1.0f);
    EXPECT_NEAR(static_cast<float>(weapons.sights.size()), 4.0f, 1.0f);
    for (const auto& sight : weapons.sights)
    {
        EXPECT_EQ(sight.target, &living.box);
        EXPECT_FALSE(sight.worldObjects);
        EXPECT_EQ(sight.length, 10000.0f);
    }
    EXPECT_EQ(ped.targetVisible, 0);
    EXPECT_EQ(ped.GetState(), qxSmartPed::kIdle);
    weapons.seen = true;
    // 0.3 s is a little more than one interval, so at least one new test falls within it and picks
    // up the changed answer.
    Steps(ped, 0.3f);
    EXPECT_EQ(ped.targetVisible, 1);
    EXPECT_EQ(ped.GetState(), qxSmartPed::kWalk);

    // Dead: invisible without a test.
    living.health = 0.0f;
    const size_t tests = weapons.sights.size();
    // Half a second would have brought about two more tests for a living target. The unchanged
    // count shows that health is checked before any ray is cast.
    Steps(ped, 0.5f);
    EXPECT_EQ(ped.targetVisible, 0);
    EXPECT_EQ(weapons.sights.size(), tests);
}

TEST_F(qxScriptPedTest, TwoPedestriansMadeAtOnePointSeeEachOtherWithoutARay)
{
    // The game's own sight line through the city's view ray, which refuses a ray without a direction.
    qxWorldPedWeapons real(world->GetBullets(), world->GetShells(), nullptr, [this] { return world->GetViewRay(); });
    for (const int32_t behaviour : {qxScriptPed::kBehaviourWalk, qxScriptPed::kBehaviourRun})
    {
        std::array<qxArmedPed*, 2> pair{};
        // Both pedestrians are created before either is commanded, since each command needs the
        // handle of the other.
        for (qxArmedPed*& ped : pair)
        {
            auto made = std::make_unique<qxArmedPed>(PedServices(*world, shared), walker, &real);
            made->brawler = 0;
            ped = &static_cast<qxArmedPed&>(*qxScriptPed::Place(std::move(made), {10.0f, 0.0f, 10.0f}, {}, 0));
            peds.emplace_back(ped);
            registered.push_back(ped);
        }
        // Each is the other's target, whose aim point is the other's eye.
        Command(*pair[0], behaviour, pair[1]->GetHandle());
        Command(*pair[1], behaviour, pair[0]->GetHandle());
        // The capture starts after the pair is in place, so only messages logged during the
        // updates are counted.
        qxLogCapture log;
        // The run is long on purpose. A complaint logged at each sight test would add up to a
        // large number here, while the limit below accepts two.
        for (int32_t step = 0; step < 75 * 60; ++step)
        {
            Step(*pair[0]);
            Step(*pair[1]);
        }
        EXPECT_LE(log.Count("qxPhysicsRay"), 2) << behaviour;
        EXPECT_EQ(pair[0]->targetVisible, 1) << behaviour;
        EXPECT_EQ(pair[1]->targetVisible, 1) << behaviour;
    }
    // A sight line without a direction, which the terrorist's flat one is for a target straight above: seen.
    qxLogCapture log;
    // The zero direction must be answered before a ray is built, hence no log entry at all. The
    // boxes belong to the first pair, which `peds` still owns.
    EXPECT_TRUE(real.CanSee({10.0f, 10.0f, 10.0f}, {}, &peds[0]->GetBox(), &peds[1]->GetBox(), true, 50000.0f));
    EXPECT_EQ(log.Count("qxPhysicsRay"), 0);
}

TEST_F(qxScriptPedTest, TheTerroristEngagesWhatItSeesWithinReach)
{
    qxFakeTarget& target = MakeTarget({0.0f, 0.0f, 300.0f});
    qxArmedPed& ped = Make();
    // Without mounts there is nothing to shoot with, so IsFiring here reports the behaviour and
    // not bullets leaving a gun.
    ped.Mounts().clear();
    Command(ped, qxScriptPed::kBehaviourTerrorist, target.GetHandle());
    Step(ped);
    // Straight ahead on the first engagement: run and shoot; the engagement is over.
    EXPECT_EQ(ped.GetState(), qxSmartPed::kRunShoot);
    EXPECT_EQ(ped.firstEngagement, 0);
    EXPECT_TRUE(ped.IsFiring());
    // One update, one sight test, and the next update makes it two: the terrorist looks on every
    // step here, not four times a second like the walking pedestrian.
    ASSERT_EQ(weapons.sights.size(), 1u);
    EXPECT_EQ(weapons.sights.back().length, 50000.0f);
    // Standing idle it looked past the named objects; engaged, they hide the target too.
    EXPECT_FALSE(weapons.sights.back().worldObjects);
    Step(ped);
    ASSERT_EQ(weapons.sights.size(), 2u);
    EXPECT_TRUE(weapons.sights.back().worldObjects);
    EXPECT_EQ(ped.GetState(), qxSmartPed::kRunShoot);

    // Out of sight: it stands.
    weapons.seen = false;
    Step(ped);
    EXPECT_EQ(ped.GetState(), qxSmartPed::kIdle);
    EXPECT_FALSE(ped.IsFiring());

    // Beyond 1000 units nothing is tested.
    target.position = {0.0f, 0.0f, 1500.0f};
    // The target is now 1500 units away and the recorder would answer seen, so both the idle state
    // and the unchanged count come from the distance check.
    const size_t tests = weapons.sights.size();
    weapons.seen = true;
    Step(ped);
    EXPECT_EQ(ped.GetState(), qxSmartPed::kIdle);
    EXPECT_EQ(weapons.sights.size(), tests);

    // A fresh terrorist with its target off to the side strafes first.
    qxFakeTarget& aside = MakeTarget({300.0f, 0.0f, 0.0f});
    qxArmedPed& other = Make();
    Command(other, qxScriptPed::kBehaviourTerrorist, aside.GetHandle());
    // The identity rotation faces +z while the target lies along +x, so it is at a right angle to
    // the line of fire whatever the command did to the orientation.
    other.SetOrientation({});
    Step(other);
    // Both states are accepted: the pedestrian may still be strafing, or may already have gone
    // over to running and shooting within this step.
    EXPECT_TRUE(other.GetState() == qxSmartPed::kStrafe || other.GetState() == qxSmartPed::kRunShoot);
}

TEST_F(qxScriptPedTest, ABrawlerNearItsTargetStartsAnAttack)
{
    qxFakeTarget& target = MakeTarget({0.0f, 0.0f, 3.0f});
    qxArmedPed& ped = Make();
    // Make clears this flag, so it is set again here; with the flag at 0 the same command at 3
    // units stands without attacking.
    ped.brawler = 1;
    Command(ped, qxScriptPed::kBehaviourIdle, target.GetHandle());
    Step(ped);
    EXPECT_EQ(ped.GetState(), qxSmartPed::kStandShoot);
    ASSERT_EQ(ped.meleeActive, 1);
    EXPECT_TRUE(ped.hitZone == 1 || ped.hitZone == 2);
    const qxAnimation* const attack = ped.GetSkeleton()->GetCurrentAnimation();
    // The animation that is playing must be one of the type's own attacks. The pointers are
    // compared, as the skeleton plays the type's animation object itself.
    EXPECT_NE(std::find_if(walker->attacks.begin(), walker->attacks.end(),
                           [attack](const auto& a) { return a.get() == attack; }),
              walker->attacks.end());
    // Two steps beyond the end of the animation let the attack finish. Both possible outcomes, a
    // new attack or standing near the target, share the state kStandShoot.
    Steps(ped, attack->GetLength(false) + 2.0f * kStep);
    // The attack ended and, still near, another began or it stands.
    EXPECT_EQ(ped.GetState(), qxSmartPed::kStandShoot);
}

TEST_F(qxScriptPedTest, AnswersTheQueriesOthersAimWith)
{
    qxArmedPed& ped = Make();
    ped.priority = 0.35f;
    qxTargetMessage target;
    // Sent through the scene by handle, as another object would ask, so the lookup and the answer
    // are tested together; 1 means that it was handled.
    ASSERT_EQ(SendTargetMessage(&Scene(), ped.GetHandle(), target, 0), 1);
    EXPECT_EQ(target.geometry, &ped.GetBox());
    // The aim point lies 10 units above the pedestrian's position, so those who aim at it do not
    // shoot at its feet.
    EXPECT_NEAR(target.position.y, ped.GetPosition().y + 10.0f, 1e-4f);
    EXPECT_EQ(target.size, 0.5f);
    EXPECT_EQ(target.priority, 0.35f);
    EXPECT_EQ(target.maxHealth, qxScriptPed::kStartMaxHealth);
    EXPECT_EQ(target.health, qxScriptPed::kStartMaxHealth);

    qxGetGeometry geometry;
    ped.Handle(qxGetGeometry::kMessageId, &geometry, static_cast<int32_t>(sizeof geometry), 0);
    EXPECT_EQ(geometry.object, &ped.GetBox());

    qxCollisionPayload collision;
    ped.Handle(qxCollision, &collision, static_cast<int32_t>(sizeof collision), 0);
    EXPECT_EQ(collision.keep, 0);
}

TEST_F(qxScriptPedTest, IsAlwaysTestedFartherThanTheCrowdAndLightsTheGroundWhileItsMuzzleFlashes)
{
    qxFakeTarget& target = MakeTarget({0.0f, 0.0f, 200.0f});
    qxArmedPed& ped = Make();
    // Neither the skinning capability nor the pedestrian option hide an armed pedestrian.
    video->SetCaps(video->GetCaps() & ~qxCapsHardwareVertexShaders);
    frontEnd.pedestrians = 0;
    qxCamera camera;
    // Places the camera at the given distance along +z from the pedestrian and asks for
    // visibility. The call is not a pure question: during a burst it also adds the light to the
    // decal batch, which the end of the test relies on.
    const auto seenFrom = [&](float distance) {
        camera.frustum.position = ped.GetBox().GetPosition() + qxVector3(0, 0, distance);
        camera.Update();
        qxVisTestPayload test;
        test.camera = &camera;
        ped.Handle(qxVisTestPayload::kMessageId, &test, static_cast<int32_t>(sizeof test), 0);
        return test.visible != 0;
    };
    EXPECT_TRUE(seenFrom(100.0f));
    EXPECT_TRUE(seenFrom(3000.0f));
    // Visible at 3000 and hidden at 4100, so the limit lies between the two.
    EXPECT_FALSE(seenFrom(4100.0f));

    ped.Mounts().assign(1, {});
    ped.Mounts()[0].kind = 0;
    ped.Mounts()[0].direction = {0.0f, 0.0f, 1.0f};
    Command(ped, qxScriptPed::kBehaviourStandFire, target.GetHandle());
    ASSERT_NE(shared.shadowBatch, nullptr);
    // Counted before the burst, so that the comparison at the end covers the updates as well as
    // the visibility test.
    const size_t shadows = shared.shadowBatch->quads.size();
    // The muzzle flickers on within the first few updates of the burst.
    for (int32_t i = 0; i < 20 && ped.Mounts()[0].ready == 0; ++i)
        Step(ped);
    ASSERT_EQ(ped.Mounts()[0].ready, 1);
    qxDecalBatch* const fire = world->GetDecalRenderer()->SharedBatch(u"PedFire.QXT", u"qxDecal_Add.QXS");
    // The light is added by the visibility test and not by the updates, so the count is taken just
    // before that call and must grow by exactly one.
    const size_t lights = fire->quads.size();
    EXPECT_TRUE(seenFrom(100.0f));
    EXPECT_EQ(fire->quads.size(), lights + 1);
    EXPECT_EQ(shared.shadowBatch->quads.size(), shadows);
}

TEST_F(qxScriptPedTest, ADeadPedestrianFarFromTheMainCameraDestroysItself)
{
    qxEntityCamera main;
    world->SetCamera(&main);
    qxEntityCamera* const camera = &main;
    camera->frustum.position = {0.0f, 0.0f, 0.0f};
    // This pedestrian goes into neither `peds` nor `registered`: the scene is to delete it, and a
    // second owner would delete it again.
    qxScriptPed* const ped = qxScriptPed::Place(
        std::make_unique<qxArmedPed>(PedServices(*world, shared), walker, &weapons), {0.0f, 0.0f, 0.0f}, {}, 0);
    ASSERT_NE(ped, nullptr);
    const int32_t handle = ped->GetHandle();
    Command(*ped, qxScriptPed::kBehaviourDead, 0);
    // Dead but right beside the camera, it has to remain; the second step differs only in the
    // camera's distance of 4100 units.
    Step(*ped);
    EXPECT_NE(Scene().FindObjectByHandle(handle), nullptr);
    camera->frustum.position = {0.0f, 0.0f, 4100.0f};
    Step(*ped);
    // The pedestrian asks for its destruction during its own update, so the deletion is carried
    // out here, after the update has returned. `ped` must not be used from this point on.
    Scene().DeletePending();
    EXPECT_EQ(Scene().FindObjectByHandle(handle), nullptr);
    // The camera is a local of this test, so the world has to let go of it before it is destroyed.
    world->SetCamera(nullptr);
}

TEST_F(qxScriptPedTest, TheGameWorldsPoolsCarryItsBulletsShellsAndRockets)
{
    qxProjectileServices services;
    services.physics = &world->GetWorld().GetPhysicsWorld();
    qxGuidedProjectilePool rockets(Scene(), services, qxGuidedProjectilePool::Kind::Rocket);
    qxWorldPedWeapons real(world->GetBullets(), world->GetShells(), &rockets, [this] { return world->GetViewRay(); });
    qxFakeTarget& target = MakeTarget({0.0f, 0.0f, 200.0f});
    auto made = std::make_unique<qxArmedPed>(PedServices(*world, shared), walker, &real);
    made->brawler = 0;
    auto& ped = static_cast<qxArmedPed&>(*qxScriptPed::Place(std::move(made), {0.0f, 0.0f, 0.0f}, {}, 0));
    peds.emplace_back(&ped);
    registered.push_back(&ped);
    // One pistol and one launcher under a single command, so that one run feeds the bullet, shell
    // and rocket pools together.
    ped.Mounts().assign(2, {});
    ped.Mounts()[0].kind = 1;
    ped.Mounts()[1].kind = 2;
    for (qxSmartPed::WeaponMount& mount : ped.Mounts())
        mount.direction = {0.0f, 0.0f, 1.0f};
    // The world's pools are shared and may already hold something, so the test compares with the
    // counts from before. The rocket pool is new and can be checked against 1.
    const int32_t bullets = world->GetBullets().GetPool().GetLiveCount();
    const int32_t shells = world->GetShells().GetPool().GetLiveCount();
    Command(ped, qxScriptPed::kBehaviourStandFire, target.GetHandle());
    Step(ped);
    const float length = ped.GetSkeleton()->GetCurrentAnimation()->GetLength(true);
    // Half a length and two steps cover the pistol's first shot at 0.1725 of the animation as well
    // as the one launch.
    Steps(ped, 0.5f * length + 2.0f * kStep);
    EXPECT_GT(world->GetBullets().GetPool().GetLiveCount(), bullets);
    EXPECT_GT(world->GetShells().GetPool().GetLiveCount(), shells);
    EXPECT_EQ(rockets.GetPool().GetLiveCount(), 1);

    // The view ray over the open, flat city sees a box standing in the street, and not one under the ground.
    qxPhysicsBox box({5.0f, 5.0f, 5.0f});
    box.SetPosition({0.0f, 20.0f, 100.0f});
    box.AddToWorld(world->GetWorld().GetPhysicsWorld());
    EXPECT_TRUE(real.CanSee({0.0f, 20.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, &box, &ped.GetBox(), false, 10000.0f));
    box.SetPosition({0.0f, -200.0f, 100.0f});
    // This is the offset from the eye at (0, 20, 0) to the box at (0, -200, 100), so the ray
    // points exactly at the box and the ground in between is what hides it.
    qxVector3 down{0.0f, -220.0f, 100.0f};
    down.Normalize();
    EXPECT_FALSE(real.CanSee({0.0f, 20.0f, 0.0f}, down, &box, &ped.GetBox(), false, 10000.0f));
    // The box is a local, so the physics world must drop it before it goes out of scope.
    box.RemoveFromWorld(world->GetWorld().GetPhysicsWorld());
    // The pedestrian goes before the pool its rocket came from.
    Scene().RemoveObject(&ped);
    // Taken off the list so that TearDown does not remove it from the scene a second time. `peds`
    // still owns it and deletes it there.
    std::erase(registered, static_cast<qxMessageReceiver*>(&ped));
}
