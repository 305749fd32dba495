// The pedestrian base in the sample city (flat ground at height 0) with ODE, the recording devices and the
// sample pedestrian types: its body from the type, walking the walk graph, ground following and being pushed
// by a car, the contact planes, limb blows, damage, blood, burning, death and its fright, visibility and the
// far, hidden pedestrian's box.
#include "vehicles/tests/qxCarFixture.h"

#include "base/tests/qxLogCapture.h"
#include "tools/SamplePedestrians.h"

#include "base/qxMatrix3.h"
#include "characters/qxDetector.h"
#include "characters/qxPedType.h"
#include "characters/qxSmartPed.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "effects/qxDamageMessage.h"
#include "effects/qxDecalRenderer.h"
#include "effects/qxFire.h"
#include "effects/qxParticleMakers.h"
#include "physics/qxPhysicsBox.h"
#include "physics/qxPhysicsMessages.h"
#include "physics/qxPhysicsSphere.h"
#include "physics/qxPhysicsWorld.h"
#include "render/qxCamera.h"
#include "render/qxSkeleton.h"
#include "world/qxNavigationGraph.h"
#include "world/qxVisibilityGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{

// The logical position of a pedestrian whose feet are on the sample city's ground: 10 model units below them.
constexpr float kOnGround = -10.0f * qxSmartPed::kModelScale;

// Counts the damage it is sent.
class qxDamageTarget : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxDamageTarget)
    QX_DECLARE_MESSAGE_MAP(qxDamageTarget, qxMessageReceiver)

  public:
    // A message reaches OnExtDamage only through the handler the constructor registers here;
    // without it the hits would stay empty and tests that count blows would see none.
    qxDamageTarget() { QX_ON_MESSAGE(OnExtDamage); }
    std::vector<qxExtDamageMessage> hits;

  private:
    // The message arrives by reference, so it is copied into the list, and a test can still read
    // its fields after the sender's own message has gone out of scope.
    void OnExtDamage(const qxExtDamageMessage& hit, const qxMessageContext&) { hits.push_back(hit); }
};

// The fixture owns its pedestrians and damage targets through unique pointers, while the scene
// gets plain pointers to them. Whatever is added to the scene is therefore also noted in
// registered, so that TearDown can take it out again before the memory is freed. Tests mostly send
// messages straight to one object and do not run the whole world, which keeps other objects from
// disturbing the numbers.
class qxSmartPedTest : public qxCarTest
{
  protected:
    void SetUp() override
    {
        // A fatal assertion in the base SetUp leaves just that function, so the failure has to be
        // asked for before the world and video it prepares are used.
        qxCarTest::SetUp();
        if (HasFatalFailure())
            return;
        // The sample type files are written first because LoadPedTypes reads them in the next
        // step.
        ASSERT_TRUE(WriteSamplePedestrians());
        LoadPedTypes(types, video, &World());
        ASSERT_EQ(types.GetCount(), 3);
        walker = FindPedType(types, u"Walker");
        // A pedestrian counts as visible only with this capability. The bit is added to the
        // device's own ones, and the visibility test clears it again to see the pedestrian vanish.
        video->SetCaps(video->GetCaps() | qxCapsHardwareVertexShaders);
    }

    void TearDown() override
    {
        // The order matters from here on: the scene drops its pointers first, then the objects are
        // freed, then the types the pedestrians were built from are cleared, and the world goes
        // last with the base fixture.
        for (qxMessageReceiver* object : registered)
            Scene().RemoveObject(object);
        registered.clear();
        peds.clear();
        targets.clear();
        // The detectors deaths leave belong to the scene.
        for (qxDetector* detector : Detectors())
            detector->Destroy();
        Scene().DeletePending();
        types.Clear();
        qxCarTest::TearDown();
    }

    qxEntityManager& Scene() { return world->GetEntityManager(); }
    int32_t BloodCount() const { return static_cast<int32_t>(world->GetBloodMaker()->GetLive().size()); }

    qxPedServices Services() { return PedServices(*world, shared); }

    // A registered pedestrian of the sample walker type standing at the point (its logical position).
    qxSmartPed& Make(const qxVector3& at = {0.0f, 0.0f, 0.0f}, const qxPedServices* services = nullptr)
    {
        // Each pedestrian lives in its own allocation, so the reference handed to a test stays
        // good when a later Make grows the vector.
        peds.push_back(std::make_unique<qxSmartPed>(services != nullptr ? *services : Services()));
        qxSmartPed& ped = *peds.back();
        // Type and position are set before the pedestrian joins the scene, so it is complete by
        // the time the scene can send it messages.
        ped.SetType(walker);
        ped.SetPosition(at);
        Scene().AddObject(&ped);
        registered.push_back(&ped);
        return ped;
    }

    // Sends one update to this receiver alone. Time does not pass for the rest of the world, so a
    // change seen afterwards comes from the receiver's own update.
    static void Step(qxMessageReceiver& target, float seconds = kStep)
    {
        qxStepPayload step{seconds};
        target.Handle(qxUpdate, &step, static_cast<int32_t>(sizeof step), 0);
    }
    static void Steps(qxMessageReceiver& target, float seconds)
    {
        // Adding a half rounds to the nearest whole number of steps, so a quotient that falls just
        // under it loses no step: 24.999 becomes 25.499 and is cut to 25. This holds for positive
        // times.
        const auto count = static_cast<int32_t>(seconds / kStep + 0.5f);
        for (int32_t i = 0; i < count; ++i)
            Step(target);
    }

    // Delivers a hit directly, without a shot or a collision. The hit point is the logical
    // position, which lies below the feet, and an attacker of 0 stands for nobody in particular.
    static void Hurt(qxSmartPed& ped, float amount, int32_t kind, const qxVector3& direction = {1, 0, 0},
                     int32_t attacker = 0)
    {
        qxExtDamageMessage hit;
        hit.damage.amount = amount;
        hit.damage.kind = kind;
        hit.damage.attacker = attacker;
        hit.hitPoint = ped.GetPosition();
        hit.hitDirection = direction;
        ped.Handle(qxExtDamageMessage::kMessageId, &hit, static_cast<int32_t>(sizeof hit), 0);
    }

    // Hands the pedestrian a made-up contact, so normal, depth and position can be chosen exactly
    // and no real collision is needed. The pedestrian is always the owner of self; the other
    // side's owner is read from its object, or is null when there is none.
    static void Contact(qxSmartPed& ped, qxPhysicsObject* self, qxPhysicsObject* other, const qxVector3& normal,
                        float depth, const qxVector3& position = {})
    {
        qxContactPayload contact;
        contact.self = self;
        contact.other = other;
        contact.selfOwner = &ped;
        contact.otherOwner = other != nullptr ? other->GetOwner() : nullptr;
        contact.normal = normal;
        contact.depth = depth;
        contact.position = position;
        ped.Handle(qxContact, &contact, static_cast<int32_t>(sizeof contact), 0);
    }

    // The heading is the third row of the rotation matrix. A pedestrian facing along +x gives (1,
    // 0, 0), which the walk test relies on.
    static qxVector3 Forward(const qxSmartPed& ped)
    {
        qxMatrix3 m;
        m.SetQuaternion(ped.GetOrientation());
        return {m.m[2][0], m.m[2][1], m.m[2][2]};
    }

    // Finds detectors by asking the scene for every object that handles updates and keeping those
    // of the right class. The pointers are the scene's, so they must not be kept past its next
    // deletion.
    std::vector<qxDetector*> Detectors()
    {
        std::vector<qxMessageReceiver*> all;
        Scene().CollectHandlers(all, qxUpdate);
        std::vector<qxDetector*> found;
        for (qxMessageReceiver* object : all)
        {
            if (auto* detector = dynamic_cast<qxDetector*>(object))
                found.push_back(detector);
        }
        return found;
    }

    // A registered receiver of damage, kept until the scene lets it go.
    qxDamageTarget& Target()
    {
        // The vector holds pointers, so the reference stays valid as more targets are added.
        qxDamageTarget& target = *targets.emplace_back(std::make_unique<qxDamageTarget>());
        Scene().AddObject(&target);
        registered.push_back(&target);
        return target;
    }

    std::vector<std::unique_ptr<qxDamageTarget>> targets;
    // Members are destroyed in reverse order, so standing before peds lets the table outlive the
    // pedestrians built from it even if TearDown did not empty them.
    qxPedTypeTable types;
    qxPedType* walker = nullptr;
    qxPedShared shared;
    std::vector<std::unique_ptr<qxSmartPed>> peds;
    // Plain pointers to objects owned by peds and targets; it must be emptied before or together
    // with them.
    std::vector<qxMessageReceiver*> registered;
};

} // namespace

TEST_F(qxSmartPedTest, TakesItsBodyLimbsMountsAndBoxFromItsType)
{
    qxSmartPed& ped = Make();
    EXPECT_EQ(ped.GetState(), qxSmartPed::kIdle);
    EXPECT_EQ(ped.health, 25.0f);
    EXPECT_EQ(ped.hitZone, 1);
    const qxVector3 half = ped.GetBox().GetHalfExtents();
    // The half extents are model units times the scale: 2.5 x 1.08 = 2.7 across and 9 x 1.08 =
    // 9.72 in height.
    EXPECT_NEAR(half.x, 2.5f * 1.08f, 1e-3f);
    EXPECT_NEAR(half.y, 9.0f * 1.08f, 1e-3f);
    // The body's collide bits lack 0x10, the category of the limbs, while the limbs' collide bits
    // 0x1604 contain both bits of the body's category 0x1004. Limb and body meet because the limb
    // asks for it.
    EXPECT_EQ(ped.GetBox().GetCategoryBits(), 0x1004u);
    EXPECT_EQ(ped.GetBox().GetCollideBits(), 0x1202u);
    // The box centre stands (9 + 10) x 1.08 above the logical position, the feet 9 x 1.08 below the centre.
    EXPECT_NEAR(ped.GetBox().GetPosition().y, 19.0f * 1.08f, 1e-3f);
    // In numbers, the centre is at 20.52 and the feet at 20.52 - 9.72 = 10.8, so a pedestrian made
    // at height 0 hangs above the ground.
    EXPECT_NEAR(ped.GetFeetPosition().y, 10.0f * 1.08f, 1e-3f);

    ASSERT_EQ(ped.GetLimbs().size(), 2u);
    for (const qxSmartPed::Limb& limb : ped.GetLimbs())
    {
        EXPECT_EQ(limb.sphere->GetCategoryBits(), 0x10u);
        EXPECT_EQ(limb.sphere->GetCollideBits(), 0x1604u);
        // Limb spheres start switched off, so a newly made pedestrian hurts nobody by standing
        // close.
        EXPECT_FALSE(limb.sphere->IsEnabled());
    }
    ASSERT_EQ(ped.GetWeaponMounts().size(), 1u);
    const qxSmartPed::WeaponMount& gun = ped.GetWeaponMounts()[0];
    EXPECT_EQ(gun.kind, 0);
    ASSERT_NE(gun.bone, nullptr);
    EXPECT_EQ(NarrowString(gun.bone->name), "Arm2_Hand");
    EXPECT_NEAR(gun.direction.z, 1.0f, 1e-5f);
}

TEST_F(qxSmartPedTest, ABarePrefixHelperNamesNoBone)
{
    // This type is declared before the pedestrian that uses it, so it is destroyed after it.
    qxPedType bare(u"Walker");
    ASSERT_TRUE(bare.Load(video, nullptr));
    // The helpers are replaced after Load and before SetType, which builds the mounts from them.
    // The three cases are a prefix with no underscore, a prefix with nothing after the underscore,
    // and a full name whose ending, Chest, is a bone. A mount is made for all three, with its kind
    // taken from the prefix, but the first two get a null bone.
    bare.helpers = {{u"GUNPOS", {0, 1, 0}, {0, 1, 1}},
                    {u"PISTOLPOS_", {0, 1, 0}, {0, 1, 1}},
                    {u"BAZOOKAPOS_Chest", {0, 1, 0}, {0, 2, 0}}};
    qxSmartPed ped(Services());
    ped.SetType(&bare);
    ASSERT_EQ(ped.GetWeaponMounts().size(), 3u);
    EXPECT_EQ(ped.GetWeaponMounts()[0].bone, nullptr);
    EXPECT_EQ(ped.GetWeaponMounts()[1].bone, nullptr);
    EXPECT_EQ(ped.GetWeaponMounts()[1].kind, 1);
    ASSERT_NE(ped.GetWeaponMounts()[2].bone, nullptr);
    EXPECT_EQ(ped.GetWeaponMounts()[2].kind, 2);
}

TEST_F(qxSmartPedTest, WalksTheWalkGraphUntilADeadEnd)
{
    qxWalkGraph graph;
    graph.Reset(3);
    graph[0].position = {0, 0, 0};
    graph[1].position = {100, 0, 0};
    graph[2].position = {100, 0, 100};
    ASSERT_TRUE(graph.Link(0, 1));
    // Links run one way: node 2 is reached from node 1 but has no link out, which makes it the
    // dead end.
    ASSERT_TRUE(graph.Link(1, 2));
    peds.push_back(std::make_unique<qxSmartPed>(Services()));
    qxSmartPed& ped = *peds.back();
    ped.SetType(walker);
    // Make is not used here because the nodes have to be set before the pedestrian joins the
    // scene; its place and heading are checked before any step has run.
    ped.fromNode = &graph[0];
    ped.toNode = &graph[1];
    Scene().AddObject(&ped);
    registered.push_back(&ped);
    // Placed on its from-node, facing the to-node.
    EXPECT_NEAR(ped.GetPosition().x, 0.0f, 1e-3f);
    EXPECT_NEAR(Forward(ped).x, 1.0f, 1e-3f);

    ped.SetState(qxSmartPed::kWalk);
    Steps(ped, 2.0f);
    // Picking up speed at the walk's 20 units per second.
    EXPECT_GT(ped.GetPosition().x, 15.0f);
    // Two seconds at the full 20 units per second would be 40 units, so starting from rest it has
    // to be short of that.
    EXPECT_LT(ped.GetPosition().x, 40.0f);
    EXPECT_NEAR(ped.velocity.Length(), 20.0f, 5.0f);
    // Eight seconds have now passed, at most 160 units of walking. The corner lies at 100, so it
    // should be well along the second leg, with its nodes moved on by one.
    Steps(ped, 6.0f);
    EXPECT_EQ(ped.fromNode, &graph[1]);
    EXPECT_EQ(ped.toNode, &graph[2]);
    EXPECT_GT(ped.GetPosition().z, 10.0f);
    EXPECT_GT(Forward(ped).z, 0.5f);
    // The whole path is 200 units and 14 seconds allow up to 280, which leaves time to arrive and
    // stop.
    Steps(ped, 6.0f);
    // At the node without links it stops.
    EXPECT_EQ(ped.GetState(), qxSmartPed::kIdle);
    EXPECT_NEAR(ped.GetPosition().x, 100.0f, 3.0f);
    EXPECT_NEAR(ped.GetPosition().z, 100.0f, 3.0f);
}

TEST_F(qxSmartPedTest, FollowsTheGroundAndLandsOnIt)
{
    qxSmartPed& ped = Make({0.0f, 60.0f, 0.0f});
    ped.StartGroundFollowing();
    Step(ped);
    // One step of falling adds 275 units per second squared times the step; the speed counts
    // downwards as positive.
    EXPECT_NEAR(ped.verticalSpeed, 275.0f * kStep, 1e-3f);
    // The feet start at 60 + 10.8 = 70.8. Falling freely at 275 takes about 0.72 seconds, so two
    // seconds cover the landing and the settling.
    Steps(ped, 2.0f);
    // On the ground the speed rests at 10, not at 0.
    EXPECT_EQ(ped.verticalSpeed, 10.0f);
    // The feet on the ground, give or take a step's settling.
    EXPECT_NEAR(ped.GetBox().GetBounds().centre.y - ped.GetBox().GetHalfExtents().y, 0.0f, 0.5f);
}

TEST_F(qxSmartPedTest, IsPushedOutOfACar)
{
    qxCar& car = Spawn({0.0f, 0.0f, 0.0f});
    // Lets the car come to rest on the ground first, so its position is steady when the pedestrian
    // is placed by it.
    Run(0.5f);
    qxSmartPed& ped = Make({car.GetPosition().x + 3.0f, kOnGround, car.GetPosition().z});
    ped.StartGroundFollowing();
    const auto apart = [&] {
        qxVector3 d = ped.GetPosition() - car.GetPosition();
        // Height is left out because the logical position lies 10 model units below the feet and
        // would add a distance that has nothing to do with the push.
        d.y = 0.0f;
        return d.Length();
    };
    const float before = apart();
    // The updates go to the pedestrian alone, so the gap widens by its own answer to the contact.
    Steps(ped, 0.5f);
    EXPECT_GT(apart(), before + 2.0f);
}

TEST_F(qxSmartPedTest, ContactsWithOnePlaneMergeIntoTheDeepest)
{
    qxSmartPed& ped = Make({0.0f, 0.0f, 0.0f});
    qxPhysicsBox ground({10, 10, 10});
    ground.SetCategoryBits(1);
    qxPhysicsBox rock({10, 10, 10});
    rock.SetCategoryBits(2);
    qxPhysicsBox plate({10, 10, 10});
    plate.SetCategoryBits(0x10);
    ped.StartGroundFollowing();
    // This step gives it a falling speed, so the 10 expected further down must come from the
    // ground contact. The feet are 10.8 above the ground, so no real contact adds a plane.
    Step(ped);
    ASSERT_TRUE(ped.GetContactPlanes().empty());
    Contact(ped, &ped.GetBox(), &ground, {0, 1, 0}, 0.5f, {0, 0, 0});
    // Same normal, and a point just 0.5 further along it, so it counts as the same plane; the
    // larger depth, 1.5, replaces 0.5.
    Contact(ped, &ped.GetBox(), &ground, {0, 1, 0}, 1.5f, {3, 0.5f, 0});
    EXPECT_EQ(ped.verticalSpeed, 10.0f);
    // Another plane: a wall of a rock; a plate's contacts are dropped; no depth, no plane.
    Contact(ped, &ped.GetBox(), &rock, {1, 0, 0}, 0.25f, {5, 0, 0});
    // The deepest contact of all, so if it were not dropped for its category it would show up in
    // the list.
    Contact(ped, &ped.GetBox(), &plate, {0, 0, 1}, 2.0f);
    Contact(ped, &ped.GetBox(), &ground, {0, 0, -1}, 0.0f);
    ASSERT_EQ(ped.GetContactPlanes().size(), 2u);
    // Planes keep the order in which they were first met: ground, then rock.
    EXPECT_EQ(ped.GetContactPlanes()[0].depth, 1.5f);
    EXPECT_EQ(ped.GetContactPlanes()[1].depth, 0.25f);
}

TEST_F(qxSmartPedTest, ALimbHurtsEachVictimOnceAndNeverItself)
{
    qxSmartPed& ped = Make();
    qxDamageTarget& victim = Target();
    qxPhysicsBox victimBox({1, 1, 1});
    // Damage goes to the owner of the touched object, so without an owner the box would have no
    // victim behind it.
    victimBox.SetOwner(&victim);
    qxPhysicsSphere* const leg = ped.GetLimbs()[0].sphere.get();
    qxPhysicsSphere* const arm = ped.GetLimbs()[1].sphere.get();
    // Differs from the zone 1 a pedestrian starts with, so the 2 found in the hit must have been
    // taken from this field.
    ped.hitZone = 2;
    Contact(ped, leg, &victimBox, {0, 1, 0}, 0.1f, {5, 0, 0});
    // Another limb, the same victim: the list of those already hit belongs to the pedestrian and
    // is shared by its limbs.
    Contact(ped, arm, &victimBox, {0, 1, 0}, 0.1f, {5, 0, 0});
    // Its own body is tried from both sides, once with the limb as self and once with the body as
    // self.
    Contact(ped, leg, &ped.GetBox(), {0, 1, 0}, 0.1f);
    Contact(ped, &ped.GetBox(), arm, {0, 1, 0}, 0.1f);
    ASSERT_EQ(victim.hits.size(), 1u);
    EXPECT_EQ(victim.hits[0].damage.amount, 100.0f);
    EXPECT_EQ(victim.hits[0].damage.kind, qxDamageBlow);
    EXPECT_EQ(victim.hits[0].damage.hitZone, 2);
    EXPECT_EQ(victim.hits[0].damage.attacker, ped.GetHandle());
    // The contact's normal points up, yet the blow runs along -x: the contact is at x = 5 and the
    // pedestrian stands at x = 0.
    EXPECT_NEAR(victim.hits[0].hitDirection.x, -1.0f, 0.1f);
    EXPECT_EQ(ped.health, 25.0f);
    // Limb contacts deal damage but do not push the pedestrian, so they leave no plane.
    EXPECT_TRUE(ped.GetContactPlanes().empty());
    // The next attack may hurt it again.
    ped.ClearHitList();
    Contact(ped, arm, &victimBox, {0, 1, 0}, 0.1f, {5, 0, 0});
    EXPECT_EQ(victim.hits.size(), 2u);
}

TEST_F(qxSmartPedTest, ABlowThatKillsLaysTheBodyAcrossItAndABulletKeepsTheHeading)
{
    qxSmartPed& felled = Make({0, 0, 0});
    Hurt(felled, 1000.0f, qxDamageBlow, {1, 0, 0});
    ASSERT_EQ(felled.GetState(), qxSmartPed::kDead);
    // Across the blow means along z here, and either way round will do, hence the absolute value.
    EXPECT_NEAR(std::fabs(Forward(felled).z), 1.0f, 1e-3f);
    EXPECT_NEAR(Forward(felled).x, 0.0f, 1e-3f);

    qxSmartPed& shot = Make({50, 0, 0});
    qxQuaternion heading;
    // A turn of 0.7 radians, about 40 degrees, lies neither along nor across the blow, so any
    // realignment would show.
    heading.RotateAxisPost({0, 1, 0}, 0.7f);
    shot.SetOrientation(heading);
    const qxVector3 before = Forward(shot);
    Hurt(shot, 1000.0f, qxDamageBullet, {1, 0, 0});
    ASSERT_EQ(shot.GetState(), qxSmartPed::kDead);
    EXPECT_NEAR((Forward(shot) - before).Length(), 0.0f, 1e-4f);
}

TEST_F(qxSmartPedTest, DyingFrightensTheNeighboursAndAHitWhileDeadChangesNothing)
{
    qxSmartPed& ped = Make({0, 0, 0});
    EXPECT_TRUE(Detectors().empty());
    Hurt(ped, 1.0f, qxDamageBullet);
    EXPECT_NEAR(ped.health, 24.0f, 1e-4f);
    Hurt(ped, 1000.0f, qxDamageBullet);
    // Health stops at 0 and does not go down to 24 - 1000 = -976.
    EXPECT_EQ(ped.health, 0.0f);
    EXPECT_EQ(ped.GetState(), qxSmartPed::kDead);
    EXPECT_FALSE(ped.GetBox().IsEnabled());
    // The test never started ground following itself, and it is on after death, so the body can
    // fall to the ground.
    EXPECT_EQ(ped.groundFollowing, 1);
    const std::vector<qxDetector*> detectors = Detectors();
    ASSERT_EQ(detectors.size(), 1u);
    EXPECT_EQ(detectors[0]->GetSphere().GetRadius(), 50.0f);
    EXPECT_EQ(detectors[0]->GetSphere().GetCategoryBits(), 0x2010u);
    // The detector looks for 0x1000, a bit in the category 0x1004 of a pedestrian's body; that is
    // how it finds the neighbours.
    EXPECT_EQ(detectors[0]->GetSphere().GetCollideBits(), 0x1000u);
    EXPECT_EQ(detectors[0]->lifetime, 10.0f);

    const int32_t particles = BloodCount();
    const float carry = ped.bloodCarry;
    // Burning damage would set a living pedestrian on fire, so the missing fire handle shows that
    // the dead are passed over early.
    Hurt(ped, 50.0f, qxDamageBurning);
    EXPECT_EQ(BloodCount(), particles);
    EXPECT_EQ(ped.bloodCarry, carry);
    EXPECT_EQ(ped.GetFireHandle(), 0);
    // Dead, it still lands.
    ped.SetPosition({0, 40, 0});
    // The feet fall from 50.8, which takes about 0.61 seconds. The box is disabled but still moves
    // with the body, so it can be measured.
    Steps(ped, 2.0f);
    EXPECT_NEAR(ped.GetBox().GetBounds().centre.y - ped.GetBox().GetHalfExtents().y, 0.0f, 0.5f);
}

TEST_F(qxSmartPedTest, BleedsParticlesAndSplatsWhereTheBloodRayMeetsTheGround)
{
    qxPedServices services = Services();
    // This fixture's language turns blood off; without the game, blood is on.
    services.game = nullptr;
    qxSmartPed& ped = Make({0, 0, 0}, &services);
    const int32_t particles = BloodCount();
    // The counter read before the hit serves below as the handle of the first decal the hit adds.
    const int32_t decals = world->GetDecalRenderer()->GetCounter();
    Hurt(ped, 2.0f, qxDamageBullet);
    EXPECT_EQ(BloodCount(), particles + 4);
    EXPECT_EQ(world->GetDecalRenderer()->GetCounter(), decals + 100);
    const qxDecal* const splat = world->GetDecalRenderer()->GetDecal(decals);
    ASSERT_NE(splat, nullptr);
    EXPECT_EQ(splat->batch, world->GetBloodMaker()->GetSplatBatch());
    // On the ground ahead of the pedestrian, lifted along the normal.
    EXPECT_NEAR(splat->corners[0].y, 1.0f, 0.1f);

    // With the world's blood flag off: particles, but no splats.
    qxSmartPed& quiet = Make({50, 0, 0});
    ASSERT_FALSE(world->IsBloodEnabled());
    Hurt(quiet, 2.0f, qxDamageBullet);
    EXPECT_EQ(world->GetDecalRenderer()->GetCounter(), decals + 100);
}

TEST_F(qxSmartPedTest, BurnsAndNeverPutsOutAFireItNoLongerHolds)
{
    qxSmartPed& ped = Make({0, 0, 0});
    // With the sample's 25 points the fire could kill it, and a dead pedestrian no longer catches
    // fire.
    ped.maxHealth = ped.health = 1000.0f;
    Hurt(ped, 1.0f, qxDamageBurning, {1, 0, 0}, 0);
    qxFirePool& fires = world->GetFires();
    qxFire* const fire = fires.Find(ped.GetFireHandle());
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->entity, ped.GetHandle());
    EXPECT_EQ(fire->life, 5.0f);
    // The fire burns out and goes back to the pool; the same fire is lit on someone else.
    Steps(*fire, 5.5f);
    EXPECT_TRUE(fire->IsInPool());
    EXPECT_LT(ped.health, 1000.0f);
    qxDamageTarget& other = Target();
    const int32_t othersFire = fires.Spawn(0, other.GetHandle(), {100, 0, 0}, 5.0f, 1.0f);
    // The rest of the test depends on the pool giving out the same object again; the handle, not
    // the address, tells the two fires apart.
    ASSERT_EQ(fires.Find(othersFire), fire);

    // The old handle must find nothing now. Going by the object instead would put out the fire of
    // the other receiver.
    Hurt(ped, 1.0f, qxDamageBurning);
    EXPECT_EQ(fires.Find(othersFire), fire);
    EXPECT_EQ(fire->entity, other.GetHandle());
    EXPECT_NE(ped.GetFireHandle(), othersFire);
    ASSERT_NE(fires.Find(ped.GetFireHandle()), nullptr);
    // A fire still burning on it is replaced.
    const int32_t first = ped.GetFireHandle();
    Hurt(ped, 1.0f, qxDamageBurning);
    EXPECT_EQ(fires.Find(first), nullptr);
    EXPECT_NE(fires.Find(ped.GetFireHandle()), nullptr);
}

TEST_F(qxSmartPedTest, FarMeansBeyond250AndAFarHiddenPedestrianIsABox)
{
    qxSmartPed& ped = Make({0, 0, 0});
    qxCamera camera;
    // Exactly 250 is still near, since far means strictly more. The pass is already the one for
    // queries, so the distance alone holds the query back.
    camera.frustum.position = ped.GetBox().GetPosition() + qxVector3(0, 0, 250.0f);
    camera.Update();
    qxRenderPayload render;
    render.camera = &camera;
    render.pass = qxSmartPed::kOcclusionPass;
    ped.Handle(qxRender, &render, static_cast<int32_t>(sizeof render), 0);
    EXPECT_FALSE(ped.WasFar());
    EXPECT_FALSE(ped.issued);

    camera.frustum.position = ped.GetBox().GetPosition() + qxVector3(0, 0, 250.01f);
    render.pass = 1;
    ped.Handle(qxRender, &render, static_cast<int32_t>(sizeof render), 0);
    EXPECT_TRUE(ped.WasFar());
    EXPECT_FALSE(ped.issued) << "queries run in pass 2 only";
    render.pass = qxSmartPed::kOcclusionPass;
    journal.clear();
    ped.Handle(qxRender, &render, static_cast<int32_t>(sizeof render), 0);
    EXPECT_TRUE(ped.issued);
    // The answer: hidden. The next draws show the box in its place, and ask again only once answered.
    ped.OnQueryResult(true);
    ped.issued = false;
    EXPECT_EQ(ped.occluded, 1);
    ped.Handle(qxRender, &render, static_cast<int32_t>(sizeof render), 0);
    EXPECT_TRUE(ped.issued);
    ped.Handle(qxRender, &render, static_cast<int32_t>(sizeof render), 0);
}

TEST_F(qxSmartPedTest, IsSeenOnlyWithSkinningAndThePedestrianOptionAndCastsAShadow)
{
    qxSmartPed& ped = Make({0, 0, 0});
    qxCamera camera;
    camera.frustum.position = ped.GetBox().GetPosition() + qxVector3(0, 0, 100.0f);
    camera.Update();
    qxVisTestPayload test;
    test.camera = &camera;
    ped.Handle(qxVisTestPayload::kMessageId, &test, static_cast<int32_t>(sizeof test), 0);
    EXPECT_EQ(test.visible, 1);
    EXPECT_EQ(ped.visible, 1);
    ASSERT_NE(ped.GetShadow().batch, nullptr);
    // The feet are at 10.8 and the shadow lies 9 x 1.08 = 9.72 lower, at 1.08.
    EXPECT_NEAR(ped.GetShadow().corners[0].y, (10.0f - 9.0f) * 1.08f, 1e-3f);
    EXPECT_EQ(ped.GetShadow().batch->quads.size(), 1u);

    // Behind the camera (which looks along -z): not in view.
    camera.frustum.position = ped.GetBox().GetPosition() + qxVector3(0, 0, -100.0f);
    camera.Update();
    // Out of view the answer is expected to stay at 0, so it is reset from the 1 of the previous
    // test.
    test.visible = 0;
    ped.Handle(qxVisTestPayload::kMessageId, &test, static_cast<int32_t>(sizeof test), 0);
    EXPECT_EQ(test.visible, 0);

    // Back in view, so the option alone can hide the pedestrian. The answer is preset to 1 below,
    // so a 0 has to be written by the pedestrian.
    camera.frustum.position = ped.GetBox().GetPosition() + qxVector3(0, 0, 100.0f);
    camera.Update();
    frontEnd.pedestrians = 0;
    test.visible = 1;
    ped.Handle(qxVisTestPayload::kMessageId, &test, static_cast<int32_t>(sizeof test), 0);
    EXPECT_EQ(test.visible, 0);
    // The option is restored before the capability is removed, so that the two causes are tried
    // one at a time.
    frontEnd.pedestrians = 2;
    video->SetCaps(video->GetCaps() & ~qxCapsHardwareVertexShaders);
    test.visible = 1;
    ped.Handle(qxVisTestPayload::kMessageId, &test, static_cast<int32_t>(sizeof test), 0);
    EXPECT_EQ(test.visible, 0);
}
