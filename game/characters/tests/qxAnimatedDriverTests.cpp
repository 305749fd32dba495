// The animated driver in a car of the sample city: the steering layers, the ragdoll's hinges and bone
// matrices, the throw-out on a lost driver, the landing on the world mesh, the respawn after rest, the head
// hit and the follow camera.
#include "vehicles/tests/qxCarFixture.h"

#include "tools/SampleDrivers.h"

#include "characters/qxAnimatedDriver.h"
#include "characters/qxDriverDefinition.h"
#include "characters/qxPlayer.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "effects/qxGameMessages.h"
#include "physics/qxHingeJoint.h"
#include "physics/qxPhysicsBox.h"
#include "physics/qxPhysicsMessages.h"
#include "physics/qxPhysicsSphere.h"
#include "physics/qxPhysicsWorld.h"
#include "vehicles/qxEntityCamera.h"

#include <cmath>
#include <functional>
#include <limits>

namespace
{

// Ends the driver from inside a collision pass, as a contact that ends a car (and its driver with it) would.
class qxDriverEnder : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxDriverEnder)
    QX_DECLARE_MESSAGE_MAP(qxDriverEnder, qxMessageReceiver)

  public:
    // The target is held by reference to the test's own pointer, so clearing it in OnContact also
    // clears the caller's variable. That variable must outlive this object.
    explicit qxDriverEnder(qxAnimatedDriver*& target) : m_target(target) { QX_REGISTER_MESSAGE(qxContact, OnContact); }

  private:
    void OnContact()
    {
        // One pass can report several contacts for the same pair. The null test lets the first one
        // end the driver and turns later ones into no-ops, so Destroy is not called again through
        // a stale pointer.
        if (m_target != nullptr)
            m_target->Destroy();
        m_target = nullptr;
    }
    qxAnimatedDriver*& m_target;
};

class qxAnimatedDriverTest : public qxCarTest
{
  protected:
    void SetUp() override
    {
        qxCarTest::SetUp();
        // A fatal failure in the base SetUp returns from that function only, so it has to be asked
        // for here before anything builds on the base fixture.
        if (HasFatalFailure())
            return;
        // Seat loads this sample's definition, so it has to be written before a test body runs.
        ASSERT_TRUE(WriteSampleDriver(u"Sample"));
    }

    void TearDown() override
    {
        // The scene holds plain pointers. Objects are taken out of it before drivers.clear() frees
        // them, and pending deletions are carried out before the base fixture takes its own things
        // down.
        for (qxMessageReceiver* object : registered)
            Scene().RemoveObject(object);
        registered.clear();
        drivers.clear();
        Scene().DeletePending();
        qxCarTest::TearDown();
    }

    qxEntityManager& Scene() { return world->GetEntityManager(); }

    // The sample driver in the car, registered (and so in the scene's update group, after the car).
    qxAnimatedDriver& Seat(qxCar& car, const std::function<void(qxDriverDefinition&)>& edit = {})
    {
        // The edit runs after the load and before the driver is built, so its values reach the
        // ragdoll without passing the load's checks. Ownership of the definition then moves into
        // the driver.
        auto definition = std::make_unique<qxDriverDefinition>();
        definition->Load(u"Sample.QXC");
        if (edit)
            edit(*definition);
        drivers.push_back(
            std::make_unique<qxAnimatedDriver>(std::move(definition), car, AnimatedDriverServices(*world, &network)));
        qxAnimatedDriver& driver = *drivers.back();
        Scene().AddObject(&driver);
        registered.push_back(&driver);
        return driver;
    }

    // Hands the update message to one receiver directly. Neither the physics nor the rest of the
    // scene advances, so a test sees the receiver's own reaction alone.
    static void Update(qxMessageReceiver& target, float seconds = kStep)
    {
        qxStepPayload step{seconds};
        target.Handle(qxUpdate, &step, static_cast<int32_t>(sizeof step), 0);
    }
    static void Updates(qxMessageReceiver& target, float seconds, const std::function<void()>& each = {})
    {
        // Adding 0.5 before the truncation rounds to the nearest step count. A quotient that lands
        // just under a whole number, such as 14.9999, still gives 15 steps and not 14.
        const auto count = static_cast<int32_t>(seconds / kStep + 0.5f);
        for (int32_t i = 0; i < count; ++i)
        {
            if (each)
                each();
            Update(target);
        }
    }
    // Unlike Updates, this runs a step of the world after each call, and the callback is called
    // without a test, so it must not be empty.
    void RunWith(float seconds, const std::function<void()>& each)
    {
        const auto count = static_cast<int32_t>(seconds / kStep + 0.5f);
        for (int32_t i = 0; i < count; ++i)
        {
            each();
            World().RunStep(kStep);
        }
    }

    // An unknown name is recorded as a failure, and the first record is returned so that the
    // reference stays valid and the test can go on to its end. The ragdoll must therefore have at
    // least one record.
    static const qxAnimatedDriver::RagdollRecord& Record(const qxAnimatedDriver& driver, const char16_t* bone)
    {
        for (const qxAnimatedDriver::RagdollRecord& record : driver.GetRagdoll())
        {
            if (record.bone->name == qxString(bone))
                return record;
        }
        ADD_FAILURE() << "no bone " << ToUtf8(bone);
        return driver.GetRagdoll().front();
    }

    // The payload works both ways: the driver writes its decision into it, so callers read keep,
    // myBodyOnly and surface after the call.
    static int32_t Contact(qxAnimatedDriver& driver, qxContactPayload& contact)
    {
        return driver.Handle(qxContact, &contact, static_cast<int32_t>(sizeof contact), 0);
    }

    static void ExpectMatricesNear(const std::vector<qxMatrix>& a, const std::vector<qxMatrix>& b, float tolerance)
    {
        // The sizes are compared fatally, because the loop indexes both lists by the length of the
        // first.
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i)
        {
            for (int32_t r = 0; r < 4; ++r)
            {
                for (int32_t c = 0; c < 4; ++c)
                    EXPECT_NEAR(a[i].m[r][c], b[i].m[r][c], tolerance) << "bone " << i << " [" << r << "][" << c << "]";
            }
        }
    }

    // Holding the drivers through pointers keeps their addresses fixed while the vector grows, so
    // references from Seat and the scene's pointers stay valid.
    std::vector<std::unique_ptr<qxAnimatedDriver>> drivers;
    std::vector<qxMessageReceiver*> registered;
};

TEST_F(qxAnimatedDriverTest, TheWheelAngleChoosesTheFrameAndTheThrottleBlendsToSteerInHalfASecond)
{
    qxCar& car = Spawn();
    qxAnimatedDriver& driver = Seat(car);
    // The car needs time to settle on its wheels. A car still in the air would bring in the jump
    // layer and spoil the count of one layer below.
    Run(0.5f);
    ASSERT_TRUE(car.IsOnGround());
    const float lock = car.GetType().settings.steeringAngle;
    car.SetThrottle(0.0f);
    // Both blends are put back to 0 by hand, so nothing left over from settling adds a second
    // layer.
    driver.speedBlend = 0.0f;
    driver.jumpBlend = 0.0f;
    // Full lock one way shows the first frame, straight the middle, full lock the other way the last.
    for (const auto& [wheel, fraction] : {std::pair{-lock, 0.0f}, std::pair{0.0f, 0.5f}, std::pair{lock, 1.0f}})
    {
        // The expected fraction is (wheel / lock + 1) / 2: -lock gives 0, 0 gives 0.5 and +lock
        // gives 1.
        car.SetWheelAngle(wheel);
        Update(driver);
        ASSERT_EQ(driver.GetLayers().size(), 1u);
        const qxAnimSetEntry& layer = driver.GetLayers()[0];
        EXPECT_NEAR(layer.time, layer.animation->GetLength(true) * fraction, 1e-4f) << wheel;
        EXPECT_NEAR(layer.weight, 1.0f, 1e-4f);
    }
    // Remembered so that the check after the throttle can tell a change to another animation from
    // a mere change of weight.
    const qxAnimation* const slow = driver.GetLayers()[0].animation;

    // Held throttle: a quarter second is half way along the half cosine, half a second all the way to Steer.
    car.SetThrottle(1.0f);
    car.SetWheelAngle(0.0f);
    // Half way, a straight ramp and its half cosine agree: (1 - cos(pi / 2)) / 2 = 0.5. The blend
    // and the layer weight can thus be held to the same number, with some room for whole steps.
    Updates(driver, 0.25f);
    EXPECT_NEAR(driver.speedBlend, 0.5f, 0.02f);
    ASSERT_EQ(driver.GetLayers().size(), 2u);
    EXPECT_NEAR(driver.GetLayers()[1].weight, 0.5f, 0.03f);
    // Together with the first quarter this makes 0.52 seconds, a little past the half second, so
    // step rounding cannot leave the blend short. The exact comparison with 1 also shows that it
    // stops there and does not run over.
    Updates(driver, 0.27f);
    EXPECT_EQ(driver.speedBlend, 1.0f);
    // The number of layers is left open at this point, since the slow one may linger with a tiny
    // weight. The throttle's layer is therefore looked for at the back of the list.
    const std::vector<qxAnimSetEntry>& layers = driver.GetLayers();
    ASSERT_FALSE(layers.empty());
    EXPECT_NE(layers.back().animation, slow);
    EXPECT_NEAR(layers.back().weight, 1.0f, 1e-4f);
    // The slow layer's weight at h = 0 is not exactly 0 in floating point; it must be negligible.
    for (size_t i = 0; i + 1 < layers.size(); ++i)
        EXPECT_LT(layers[i].weight, 1e-3f);
}

TEST_F(qxAnimatedDriverTest, InTheAirJumpSteerFadesInWithinAQuarterSecondAndOutAgainOnTheGround)
{
    qxCar& car = Spawn();
    qxAnimatedDriver& driver = Seat(car);
    Run(0.5f);
    // Gives all wheels a ground time of 10 for in the air or 0 for touching. It is written again
    // before each update, so the state holds for the whole stretch.
    const auto airborne = [&car](bool on) {
        for (size_t i = 0; i < car.GetWheels().size(); ++i)
            car.SetWheelGroundTime(i, on ? 10.0f : 0.0f);
    };
    airborne(true);
    Updates(driver, 0.25f, [&] { airborne(true); });
    EXPECT_GT(driver.jumpBlend, 0.6f);
    ASSERT_EQ(driver.GetLayers().size(), 2u);
    // The jump layer comes last and takes the blend itself as its weight, which is why the two are
    // compared exactly.
    EXPECT_EQ(driver.GetLayers().back().weight, driver.jumpBlend);
    Updates(driver, 2.0f, [&] { airborne(true); });
    // Fully in the air the jump layer replaces the steering.
    ASSERT_EQ(driver.GetLayers().size(), 1u);
    EXPECT_GT(driver.GetLayers()[0].weight, 0.999f);
    Updates(driver, 0.25f, [&] { airborne(false); });
    EXPECT_LT(driver.jumpBlend, 0.4f);
    Updates(driver, 2.0f, [&] { airborne(false); });
    // One layer again, this time the steering. The blend may keep a remainder below 0.001, but
    // that must not show up as a second layer.
    EXPECT_EQ(driver.GetLayers().size(), 1u);
    EXPECT_LT(driver.jumpBlend, 0.001f);
}

TEST_F(qxAnimatedDriverTest, EveryBoneHasABodyAndEveryHingeHoldsItsTwoBodiesAtOnePoint)
{
    // The car stands away from the origin and is turned. A body placed without the car's transform
    // would then pull its hinge anchors apart, which might go unnoticed at the origin.
    qxCar& car = Spawn({100.0f, 0.0f, 50.0f}, 0.7f);
    qxAnimatedDriver& driver = Seat(car);
    const std::vector<qxAnimatedDriver::RagdollRecord>& ragdoll = driver.GetRagdoll();
    // Root, pelvis, spine, head, arm, leg: a box for each bone but the root.
    ASSERT_EQ(ragdoll.size(), 6u);
    EXPECT_EQ(ragdoll[0].bone->name, qxString(u"Root"));
    EXPECT_EQ(ragdoll[0].box, nullptr);
    EXPECT_EQ(ragdoll[0].hinge, nullptr);
    int32_t hinges = 0;
    for (const qxAnimatedDriver::RagdollRecord& record : ragdoll)
    {
        ASSERT_NE(record.body, nullptr);
        if (record.bone != ragdoll[0].bone)
        {
            EXPECT_NE(record.box, nullptr) << ToUtf8(record.bone->name);
        }
        if (record.hinge == nullptr)
            continue;
        ++hinges;
        dVector3 first;
        dVector3 second;
        // ODE works out the first anchor from one body and the second from the other. They
        // coincide only when both bodies are placed so that the joint is satisfied.
        dJointGetHingeAnchor(record.hinge->GetOdeJoint(), first);
        dJointGetHingeAnchor2(record.hinge->GetOdeJoint(), second);
        for (int32_t k = 0; k < 3; ++k)
            EXPECT_NEAR(first[k], second[k], 1e-4) << ToUtf8(record.bone->name);
    }
    // Six bones in one tree have five links to a parent; the root has none.
    EXPECT_EQ(hinges, 5);
    // The definition's values reach the bodies: the spine's mass from the file, the head's the default.
    EXPECT_FLOAT_EQ(Record(driver, u"Spine").body->GetMass(), 20.0f);
    EXPECT_FLOAT_EQ(Record(driver, u"Head").body->GetMass(), qxDriverJoint::kDefaultMass);
    // The driver owns its definition, which gained no joints: every pair had one.
    EXPECT_EQ(driver.GetDefinition().joints.size(), 6u);
}

TEST_F(qxAnimatedDriverTest, ThrownWithoutMotionEveryBoneMatrixStaysWhatTheSeatGaveIt)
{
    qxCar& car = Spawn({0.0f, 0.0f, 0.0f}, 0.4f);
    qxAnimatedDriver& driver = Seat(car);
    Run(0.5f);
    // A posed, turned driver: the spine is twisted by the wheel.
    car.SetWheelAngle(car.GetType().settings.steeringAngle * 0.7f);
    Update(driver);
    const std::vector<qxMatrix> seated = driver.GetSkeleton().GetBoneMatrices();
    // At least one matrix must differ clearly from the identity. Otherwise the comparison at the
    // end would also pass for a ragdoll that had lost the pose.
    bool posed = false;
    for (const qxMatrix& m : seated)
        posed = posed || std::fabs(m.m[0][0] - 1.0f) > 0.01f;
    ASSERT_TRUE(posed);

    car.SetUnderControl(false);
    // A step of zero seconds lets the driver notice the lost control and change over to its bodies
    // while nothing has time to move. Any difference in the matrices then comes from the
    // conversion itself.
    Update(driver, 0.0f);
    ASSERT_TRUE(driver.IsThrownOut());
    ExpectMatricesNear(driver.GetSkeleton().GetBoneMatrices(), seated, 2e-4f);
}

TEST_F(qxAnimatedDriverTest, AThrownDriverLandsOnTheWorldMeshAndTheCarRespawnsAfterThreeSecondsAtRest)
{
    qxCar& car = Spawn({0.0f, 0.0f, 0.0f});
    qxAnimatedDriver& driver = Seat(car);
    Run(0.5f);
    ASSERT_FALSE(driver.IsThrownOut());
    car.SetUnderControl(false);
    Run(kStep);
    ASSERT_TRUE(driver.IsThrownOut());
    // The step that throws the driver must leave the countdown at its full length.
    EXPECT_FLOAT_EQ(driver.respawnTimer, qxAnimatedDriver::kRestTime);
    // The car drives off from under its driver, who drops onto the street.
    car.SetPlacement({0.0f, 0.0f, -200.0f}, Heading(0.0f), {});

    // Two seconds: it lies on the street (the world mesh at height 0), not under it and not still falling.
    Run(2.0f);
    ASSERT_TRUE(driver.IsThrownOut());
    for (const qxAnimatedDriver::RagdollRecord& record : driver.GetRagdoll())
    {
        // The root has a body but no box that could meet the street, so the limits are asked of
        // the boxed parts only.
        if (record.box == nullptr)
            continue;
        const qxVector3 at = record.body->GetPosition();
        EXPECT_GT(at.y, -0.5f) << ToUtf8(record.bone->name);
        EXPECT_LT(at.y, 8.0f) << ToUtf8(record.bone->name);
        EXPECT_LT(record.body->GetLinearVelocity().Length(), 10.0f) << ToUtf8(record.bone->name);
    }
    // The view has followed the body down.
    EXPECT_LT((driver.GetViewPosition() - driver.GetRootBody()->GetPosition()).Length(), 5.0f);

    // Three seconds of rest after the throw, then the car respawns and the driver is seated again.
    Run(1.5f);
    // The two runs add up to 3.5 seconds, which leaves half a second beyond the rest time for the
    // fall, as movement above the rest speed restarts the countdown.
    EXPECT_TRUE(car.IsUnderControl());
    EXPECT_FALSE(driver.IsThrownOut());
    Run(kStep);
    EXPECT_LT((driver.GetViewPosition() - driver.GetSeatPosition()).Length(), 1e-3f);
    // A seated driver's bodies are switched off, so the simulation does not carry them away from
    // the seat.
    for (const qxAnimatedDriver::RagdollRecord& record : driver.GetRagdoll())
        EXPECT_FALSE(record.body->IsEnabled()) << ToUtf8(record.bone->name);
}

TEST_F(qxAnimatedDriverTest, ABodyStillRollingFasterThanTheRestSpeedRestartsTheCountdown)
{
    qxCar& car = Spawn();
    qxAnimatedDriver& driver = Seat(car);
    Run(0.5f);
    car.SetUnderControl(false);
    Run(1.0f);
    // The whole body slides along as if it were still rolling.
    RunWith(4.0f, [&] {
        // The speed is set again on each body before each step, because contacts and joints would
        // otherwise brake the slide and let the countdown run.
        for (const qxAnimatedDriver::RagdollRecord& record : driver.GetRagdoll())
            record.body->SetLinearVelocity({200.0f, 0.0f, 0.0f});
    });
    EXPECT_TRUE(driver.IsThrownOut());
    EXPECT_FALSE(car.IsUnderControl());
    // Four seconds is longer than the rest time, and the timer is still full. It is thus reset
    // while the body moves, not merely paused part way down.
    EXPECT_FLOAT_EQ(driver.respawnTimer, qxAnimatedDriver::kRestTime);
}

TEST_F(qxAnimatedDriverTest, AWreckedCarKeepsItsDriverOnTheGround)
{
    qxCar& car = Spawn();
    qxAnimatedDriver& driver = Seat(car);
    Run(0.5f);
    car.SetUnderControl(false);
    car.SetHealth(0.0f);
    // Six seconds is twice the rest time, so a respawn that was only late would still show up
    // here.
    Run(6.0f);
    EXPECT_TRUE(driver.IsThrownOut());
    EXPECT_FALSE(car.IsUnderControl());
}

TEST_F(qxAnimatedDriverTest, OnlyAHeadHitOutsideRespawnProtectionOnTheHostThrowsTheDriver)
{
    qxCar& car = Spawn();
    qxAnimatedDriver& driver = Seat(car);
    Run(0.5f);
    struct Case
    {
        const char* what;
        const char16_t* bone;
        float protection;
        bool client;
        bool thrown;
    };
    // The first row is the one that throws; each of the others changes a single condition of it,
    // so a failure points at that condition.
    const Case cases[] = {
        {"a head hit", u"Head", 0.0f, false, true},
        {"a head hit during respawn protection", u"Head", 1.0f, false, false},
        {"a head hit on a client", u"Head", 0.0f, true, false},
        {"a hit on the spine", u"Spine", 0.0f, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // An earlier row may have taken the control away. It is given back here, and no update
        // runs between the rows that could turn that loss into a throw.
        car.SetUnderControl(true);
        car.SetCrashCheckDelay(c.protection);
        network.client = c.client;
        qxContactPayload contact;
        contact.self = Record(driver, c.bone).box.get();
        contact.selfBody = Record(driver, c.bone).body.get();
        contact.selfOwner = &driver;
        contact.position = car.GetPosition();
        Contact(driver, contact);
        // The throw is read from the car: a head hit that counts takes the control from it, and
        // the driver would follow at its next update.
        EXPECT_EQ(car.IsUnderControl(), !c.thrown);
        // Seated, the boxes only feel: no contact joint holds the seated body.
        EXPECT_EQ(contact.keep, 0);
    }
    network.client = false;
}

TEST_F(qxAnimatedDriverTest, ThrownItsJointedPartsPassThroughEachOtherAndTheWorldIsNotPushed)
{
    qxCar& car = Spawn();
    qxAnimatedDriver& driver = Seat(car);
    Run(0.5f);
    car.SetUnderControl(false);
    Update(driver);
    ASSERT_TRUE(driver.IsThrownOut());
    const auto& spine = Record(driver, u"Spine");
    const auto& head = Record(driver, u"Head");
    const auto& leg = Record(driver, u"Leg2_Down");

    qxContactPayload jointed;
    jointed.self = spine.box.get();
    jointed.other = head.box.get();
    jointed.selfBody = spine.body.get();
    jointed.otherBody = head.body.get();
    jointed.selfOwner = jointed.otherOwner = &driver;
    Contact(driver, jointed);
    EXPECT_EQ(jointed.keep, 0);

    qxContactPayload apart = jointed;
    apart.other = leg.box.get();
    apart.otherBody = leg.body.get();
    // The copy carries the 0 that the driver wrote for the jointed pair. It must be 1 again, or
    // the check could not tell a kept contact from a stale refusal.
    apart.keep = 1;
    Contact(driver, apart);
    EXPECT_EQ(apart.keep, 1);
    EXPECT_EQ(apart.myBodyOnly, 0);
    EXPECT_EQ(apart.surface.mu, qxAnimatedDriver::kThrownFriction);

    qxContactPayload world = jointed;
    world.other = nullptr;
    world.otherBody = nullptr;
    world.otherOwner = &car;
    world.keep = 1;
    Contact(driver, world);
    EXPECT_EQ(world.keep, 1);
    // Only the driver's own body takes the push here, while in the contact between two of its
    // parts above both sides do.
    EXPECT_EQ(world.myBodyOnly, 1);
    EXPECT_EQ(world.ignoreMyBody, 0);
    EXPECT_EQ(world.surface.mu, qxAnimatedDriver::kThrownFriction);
}

TEST_F(qxAnimatedDriverTest, TheFollowCameraWatchesTheThrownDriverAndGoesBackToThePlayerWhenSeated)
{
    qxEntityCamera camera;
    // The world keeps a plain pointer to this local camera, so it is cleared again before the test
    // returns.
    world->SetCamera(&camera);
    qxPlayer player;
    Scene().AddObject(&player);
    qxCar& car = Spawn();
    car.SetOwnerHandle(player.GetHandle());
    qxAnimatedDriver& driver = Seat(car);
    camera.target = player.GetHandle();
    Run(0.5f);
    EXPECT_EQ(camera.target, player.GetHandle());

    car.SetUnderControl(false);
    Run(2.0f * kStep);
    EXPECT_EQ(camera.target, driver.GetHandle());
    qxCamOrientation asked(0);
    driver.Handle(qxCamOrientation::kMessageId, &asked, static_cast<int32_t>(sizeof asked), 0);
    EXPECT_EQ(asked.targetPosition.x, driver.GetViewPosition().x);
    // Yaw only.
    const qxMatrix heading(asked.heading, {});
    EXPECT_NEAR(heading.m[1][1], 1.0f, 1e-4f);

    qxRespawnMessage respawn;
    driver.Handle(qxRespawnMessage::kMessageId, &respawn, static_cast<int32_t>(sizeof respawn), 0);
    Run(kStep);
    EXPECT_FALSE(driver.IsThrownOut());
    EXPECT_EQ(camera.target, player.GetHandle());

    // A car without an owner player takes nobody's camera.
    car.SetOwnerHandle(0);
    car.SetUnderControl(false);
    Run(2.0f * kStep);
    EXPECT_TRUE(driver.IsThrownOut());
    EXPECT_EQ(camera.target, player.GetHandle());
    world->SetCamera(nullptr);
    car.SetOwnerHandle(0);
    Scene().RemoveObject(&player);
}

TEST_F(qxAnimatedDriverTest, JointRecordsOdeWouldAbortOnStillGiveAWorkingRagdoll)
{
    qxCar& car = Spawn();
    qxAnimatedDriver& driver = Seat(car, [](qxDriverDefinition& definition) {
        // Set after the load, as code (or an editor) might: the load's own checks never saw them.
        definition.joints[1].mass = 0.0f;
        // Low 50 and high -50 describe an empty range, and the zero mass of the same joint gives
        // no usable inertia. The joints after it add a mass that is not a number and limits far
        // beyond a full turn.
        definition.joints[1].firstEnabled = 1;
        definition.joints[1].firstLow = 50.0f;
        definition.joints[1].firstHigh = -50.0f;
        definition.joints[2].mass = std::numeric_limits<float>::quiet_NaN();
        definition.joints[3].firstEnabled = 1;
        definition.joints[3].firstLow = -1000.0f;
        definition.joints[3].firstHigh = 1000.0f;
    });
    Run(0.5f);
    car.SetUnderControl(false);
    Run(2.0f);
    for (const qxAnimatedDriver::RagdollRecord& record : driver.GetRagdoll())
    {
        const qxVector3 at = record.body->GetPosition();
        // A value that is not finite would spread through the hinges to the neighbouring bodies,
        // so each position is looked at, not just those of the edited joints.
        EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z)) << ToUtf8(record.bone->name);
        EXPECT_GT(record.body->GetMass(), 0.0f);
    }
}

TEST_F(qxAnimatedDriverTest, ADriverEndedDuringACollisionPassLeavesTheSpaceSafely)
{
    qxCar& car = Spawn();
    // Built with new and not through Seat, because ending the driver deletes it; an owning pointer
    // in the fixture would delete it a second time.
    auto* driver = new qxAnimatedDriver(
        [] {
            auto definition = std::make_unique<qxDriverDefinition>();
            definition->Load(u"Sample.QXC");
            return definition;
        }(),
        car, AnimatedDriverServices(*world, &network));
    Scene().AddObject(driver);
    Run(0.5f);
    qxPhysicsWorld& physics = World().GetPhysicsWorld();
    // The ender refers to the local variable itself, so a null pointer after the pass proves that
    // the contact took place.
    qxDriverEnder owner(driver);
    Scene().AddObject(&owner);
    // A probe round the driver's head, which only the seated boxes meet.
    qxPhysicsSphere probe(3.0f);
    probe.SetProbe(true);
    probe.SetOwner(&owner);
    probe.SetCategoryBits(1);
    probe.SetCollideBits(qxAnimatedDriver::kBoxCategory);
    probe.SetPosition(Record(*driver, u"Head").body->GetPosition());
    probe.AddToWorld(physics);
    // A bare collision pass, with no step around it: the contact handler ends the driver while the
    // space is still being walked.
    physics.Collide();
    EXPECT_EQ(driver, nullptr);
    Scene().DeletePending();
    // Running on would reach any box or body of the ended driver that had stayed behind in the
    // physics world.
    Run(0.5f);
    probe.RemoveFromWorld(physics);
    Scene().RemoveObject(&owner);
}

} // namespace
