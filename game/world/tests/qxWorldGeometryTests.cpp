// The city's collision surface: the safety plane, the fire chance of hits near the camera, the decal culling,
// the contact forces and "SHOWCOLLISION".
#include "base/tests/qxLogCapture.h"
#include "world/tests/qxWorldLoadFixture.h"

#include "core/qxMessages.h"
#include "effects/qxDamageMessage.h"
#include "effects/qxDecalRenderer.h"
#include "effects/qxFire.h"
#include "physics/qxPhysicsBox.h"
#include "physics/qxPhysicsSphere.h"
#include "physics/qxPhysicsWorld.h"
#include "physics/qxRigidBody.h"
#include "render/qxCamera.h"
#include "vehicles/qxEntityCamera.h"
#include "world/qxWorldGeometry.h"

#include <functional>
#include <map>

namespace
{

// A receiver that answers the messages a test gives it.
class Owner : public qxMessageReceiver
{
  public:
    void GetClassName(qxString& name) const override { name = u"Owner"; }
    int32_t GetTypeId() const override { return HashName("Owner"); }
    // Accepts just the ids that have an entry in the map, so a test decides by filling it which
    // messages reach the owner.
    bool CanHandle(int32_t id) const override { return handlers.count(id) != 0; }
    int32_t Handle(int32_t id, void* payload, int32_t, int32_t) override
    {
        const auto found = handlers.find(id);
        if (found == handlers.end())
            return 0;
        found->second(payload);
        return 1;
    }

    // The key is the message id. A handler gets the raw payload and casts it to the type that
    // belongs to that id; it may capture a test's locals, so it must not run after they are gone.
    std::map<int32_t, std::function<void(void*)>> handlers;
};

class qxWorldGeometryTest : public qxWorldLoadTest
{
  protected:
    void SetUp() override
    {
        qxWorldLoadTest::SetUp();
        WriteWorld(SampleMinimalWorld());
        LoadAll();
        geometry = World().GetWorldGeometry();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // pointer without a check of their own.
        ASSERT_NE(geometry, nullptr);
        camera.SetFar(3000.0f);
        camera.Update();
        world->SetCamera(&camera);
    }

    qxWorldGeometry* geometry = nullptr;
    qxEntityCamera camera;
};

TEST_F(qxWorldGeometryTest, WhatFallsBelowTheSafetyPlaneTakesTheKillDamage)
{
    Owner victim;
    std::vector<qxDamageMessage> damage;
    victim.handlers[qxDamageMessage::kMessageId] = [&](void* p) {
        damage.push_back(*static_cast<qxDamageMessage*>(p));
    };
    qxPhysicsSphere body(1.0f);
    body.SetOwner(&victim);
    // The safety plane collides with 0x1600 = 0x1000 + 0x400 + 0x200, so this category makes the
    // pair count. The collide bits 0x10 leave out the city mesh's category 1.
    body.SetCategoryBits(0x200);
    body.SetCollideBits(0x10);
    body.SetPosition({0, -300, 0});
    body.AddToWorld(World().GetPhysicsWorld());

    World().GetPhysicsWorld().Collide();
    EXPECT_TRUE(damage.empty());
    // With radius 1 the sphere reaches down to -301 in the first pass and to -401 in this one, and
    // the position is all that changed.
    body.SetPosition({0, -400, 0});
    World().GetPhysicsWorld().Collide();
    ASSERT_EQ(damage.size(), 1u);
    EXPECT_EQ(damage[0].amount, 5000000.0f);
    EXPECT_EQ(damage[0].kind, 4);
    EXPECT_EQ(damage[0].forced, 1);
    EXPECT_EQ(damage[0].attacker, 0);
    // Damage comes again at the next collision pass while the body stays below the plane, so this
    // pass adds a second message.
    World().GetPhysicsWorld().Collide();
    EXPECT_EQ(damage.size(), 2u);
    body.RemoveFromWorld(World().GetPhysicsWorld());
}

TEST_F(qxWorldGeometryTest, BurningHitsStartAFireOneTimeInThirtyTwoOnlyNearTheCamera)
{
    const qxEntityPool<qxFire>& fires = world->GetFires().GetPool();
    const auto hits = [&](float distance, int32_t kind) {
        const int32_t before = fires.GetLiveCount();
        for (int32_t i = 0; i < 3200; ++i)
        {
            qxExtDamageMessage hit;
            hit.damage.kind = kind;
            hit.hitPoint = {distance, 0, 0};
            hit.hitDirection = {0, 1, 0};
            geometry->Handle(qxExtDamageMessage::kMessageId, &hit, static_cast<int32_t>(sizeof hit), 0);
        }
        return fires.GetLiveCount() - before;
    };
    EXPECT_EQ(hits(1000.0f, 0), 0);
    EXPECT_EQ(hits(999.0f, 2), 0);
    const int32_t near = hits(999.0f, 0);
    // 3200 hits at one in 32 give 100 fires on average with a deviation of about 10, since the
    // root of 3200 / 32 * 31 / 32 is 9.8. The limits lie four deviations away, so chance rarely
    // crosses them.
    EXPECT_GT(near, 60);
    EXPECT_LT(near, 140);
    ASSERT_FALSE(fires.GetAll().empty());
    const qxFire& fire = *fires.GetAll()[0];
    EXPECT_EQ(fire.position.x, 999.0f);
    // The hit was at height 0, so 15 is added. The hit direction is (0, 1, 0) here, so the test
    // does not tell a lift along y from one along that direction.
    EXPECT_EQ(fire.position.y, 15.0f);
    EXPECT_EQ(fire.life, 3.0f);
    EXPECT_EQ(fire.damageRate, 0.0f);
    EXPECT_EQ(fire.attacker, 0);
    EXPECT_EQ(fire.entity, 0);
    EXPECT_NE(fire.GetHandle(), 0);
}

TEST_F(qxWorldGeometryTest, DecalsWithin10OfEveryPlaneAreSubmittedAndStaleIdsLeaveInPlace)
{
    qxDecalRenderer& decals = *world->GetDecalRenderer();
    qxDecalBatch batch;
    // The camera at the origin looks along -z; its near plane is z = -1, so a point at z = 8.9 lies 9.9
    // outside it and one at z = 9 exactly 10 (both well inside the side planes).
    ASSERT_EQ(camera.frustum.planes[qxFrustum::kNear].normal.z, -1.0f);
    // The signed distance is normal dot p minus d, positive inside: z = 8.9 gives -8.9 - 1 = -9.9,
    // and z = 9 gives -10, which is already too far.
    ASSERT_EQ(camera.frustum.planes[qxFrustum::kNear].d, 1.0f);
    const qxVector3 inside(0, 0, -200);
    std::vector<int32_t>& ids = geometry->GetDecalIds();
    const auto place = [&](const qxVector3& corner) {
        // The counter is read before the allocation because it is the id the next decal gets; read
        // afterwards it would not name this one.
        const int32_t id = decals.GetCounter();
        decals.AllocDecal(&batch)->corners[0] = corner;
        ids.push_back(id);
    };

    place({0, 0, 8.9f});
    place({0, 0, 9.0f});
    place({0, 0, -1009});
    place({0, 0, -1011});
    geometry->CullDecals(camera);
    // The first, and the near one: a third of the far distance plus 10 reaches 1010 from the camera.
    EXPECT_EQ(batch.quads.size(), 2u);
    // Decals out of view are not submitted but their ids stay in the list, so a later call can
    // still submit them.
    EXPECT_EQ(ids.size(), 4u);

    // Ids issued before the ring was invalidated are stale: they leave, the others keep their order.
    const std::vector<int32_t> old = ids;
    decals.InvalidateDecals();
    ids.clear();
    place(inside);
    ids.insert(ids.begin(), old[0]);
    place(inside);
    ids.push_back(old[1]);
    // The list is old[0], live, live, old[1] here. Stale ids at both ends show that the removal
    // neither stops at the first one nor changes the order of the live ones.
    const std::vector<int32_t> live = {ids[1], ids[2]};
    batch.quads.clear();
    geometry->CullDecals(camera);
    EXPECT_EQ(ids, live);
    EXPECT_EQ(batch.quads.size(), 2u);
}

TEST_F(qxWorldGeometryTest, ContactForcesGatherPerBodyUntilEveryTenthFrame)
{
    qxPhysicsWorld& physics = World().GetPhysicsWorld();
    physics.SetGravity({0, -9.81f, 0});
    Owner owner;
    world->GetEntityManager().AddObject(&owner);
    qxPhysicsBox box({0.5f, 0.5f, 0.5f});
    qxRigidBody body(physics);
    body.SetMass(10.0f);
    body.SetBoxInertia({0.5f, 0.5f, 0.5f});
    body.AttachGeom(&box);
    // With half a unit of box below 0.49 the lower face is at -0.01, so the first collision pass
    // already finds the box in the ground.
    body.SetPosition({0, 0.49f, 0});
    box.SetOwner(&owner);
    box.AddToWorld(physics);
    body.Enable();

    Frame();
    ASSERT_NE(engine.GetFrameCounter() % 10, 0);
    // Collide has to come first: it makes the contacts that Step then solves, and the forces are
    // known once they are solved.
    physics.Collide();
    physics.Step(1.0f / 75.0f);
    ASSERT_EQ(geometry->GetContactForces().size(), 1u);
    const qxWorldGeometry::ContactForce& force = geometry->GetContactForces()[0];
    EXPECT_EQ(force.body, &body);
    EXPECT_EQ(force.owner, owner.GetHandle());
    EXPECT_GT(force.impulse.y, 0.0f);
    geometry->FlushForces();
    EXPECT_EQ(geometry->GetContactForces().size(), 1u);
    while (engine.GetFrameCounter() % 10 != 0)
        Frame();
    geometry->FlushForces();
    EXPECT_TRUE(geometry->GetContactForces().empty());
    box.RemoveFromWorld(physics);
}

TEST_F(qxWorldGeometryTest, ShowCollisionTogglesAndDrawsTheTrianglesInViewInPass16)
{
    qxLogCapture log(0);
    ASSERT_TRUE(world->ExecuteCommand(u"SHOWCOLLISION", u""));
    EXPECT_EQ(world->GetGlobals().showCollision, 1);
    EXPECT_EQ(log.Count("VertexCount = 4"), 1);
    EXPECT_EQ(log.Count("TriangleCount = 2"), 1);

    // Looking at the ground from beyond its edge: both triangles in view, three white edges each; looking
    // away from it, none.
    camera.frustum.position = {0, 500, 2500};
    camera.Update();
    qxRenderPayload render{&camera, 16, 1 << 16, 0};
    video->ClearCalls();
    geometry->Handle(qxRender, &render, static_cast<int32_t>(sizeof render), 0);
    ASSERT_EQ(video->Calls().size(), 6u);
    EXPECT_NE(video->Calls()[0].find("ffffffff"), std::string::npos);
    camera.orientation.RotateAxisPost({0, 1, 0}, 3.1415927f);
    camera.Update();
    video->ClearCalls();
    geometry->Handle(qxRender, &render, static_cast<int32_t>(sizeof render), 0);
    EXPECT_TRUE(video->Calls().empty());
    camera.orientation = {};
    camera.Update();
    // The mask still holds bit 16, so the empty result comes from the pass number.
    render.pass = 15;
    video->ClearCalls();
    geometry->Handle(qxRender, &render, static_cast<int32_t>(sizeof render), 0);
    EXPECT_TRUE(video->Calls().empty());

    world->ExecuteCommand(u"SHOWCOLLISION", u"");
    EXPECT_EQ(world->GetGlobals().showCollision, 0);
    // The counts are written on each toggle, on and off, so the second command makes it two.
    EXPECT_EQ(log.Count("TriangleCount = 2"), 2);
    render.pass = 16;
    geometry->Handle(qxRender, &render, static_cast<int32_t>(sizeof render), 0);
    EXPECT_TRUE(video->Calls().empty());
}

} // namespace
