// The world: collision messages and their decisions, contact joints, the step's guard and sleep, forces,
// and edits made from handlers while a pass runs.
#include "qxContactJoint.h"
#include "qxFormat.h"
#include "qxPhysicsBox.h"
#include "qxPhysicsPass.h"
#include "qxPhysicsPlane.h"
#include "qxPhysicsSpace.h"
#include "qxPhysicsTestSupport.h"
#include "qxPhysicsTriMesh.h"
#include "qxPhysicsWorld.h"
#include "qxRigidBody.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace
{
constexpr float kStep = 1.0f / 75.0f;

// A world with a space, and a dynamic box: geometry, body and owner.
struct Crate
{
    qxPhysicsBox box;
    qxRigidBody body;
    TestOwner owner;

    Crate(qxPhysicsWorld& world, const qxVector3& position, float mass = 10.0f)
        : box({0.5f, 0.5f, 0.5f}), body(world)
    {
        body.SetMass(mass);
        body.SetBoxInertia({0.5f, 0.5f, 0.5f});
        body.AttachGeom(&box);
        body.SetPosition(position);
        box.SetOwner(owner.Receiver());
        box.AddToWorld(world);
    }
};

std::unique_ptr<qxPhysicsWorld> MakeWorld(float gravity = 0.0f)
{
    auto world = std::make_unique<qxPhysicsWorld>();
    world->CreateSpace({{}, {200, 200, 200}}, 4);
    world->SetGravity({0, gravity, 0});
    return world;
}

TEST(PhysicsWorld, CrateFallsOnAPlaneAndSleepsAfterASecondAtRest)
{
    auto world = MakeWorld(-9.81f);
    qxPhysicsPlane ground(0, 1, 0, 0);
    ground.AddToWorld(*world);
    Crate crate(*world, {0, 2, 0});
    crate.body.SetGuarded(true);
    crate.body.Enable();

    int lastMoving = 0;
    int step = 0;
    while (crate.body.IsEnabled() && step < 75 * 10)
    {
        ++step;
        world->Collide();
        world->Step(kStep);
        const qxVector3 linear = crate.body.GetLinearVelocity();
        const qxVector3 angular = crate.body.GetAngularVelocity();
        if (linear.LengthSq() >= 1.0f || angular.LengthSq() >= 1.0f)
        {
            lastMoving = step;
        }
    }
    EXPECT_FALSE(crate.body.IsEnabled());
    EXPECT_NEAR(crate.body.GetPosition().y, 0.5f, 0.05f);
    EXPECT_GE(step - lastMoving, 75);
    EXPECT_LE(step - lastMoving, 77);
}

TEST(PhysicsWorld, RestOfExactlyOneSecondKeepsTheBodyAwake)
{
    auto world = MakeWorld();
    qxRigidBody resting(*world);
    qxRigidBody moving(*world);
    for (qxRigidBody* body : {&resting, &moving})
    {
        body->SetGuarded(true);
        body->Enable();
    }
    moving.SetLinearVelocity({1, 0, 0}); // a squared speed of 1.0 is not rest
    for (int step = 1; step <= 4; ++step)
    {
        world->Step(0.25f);
        EXPECT_TRUE(resting.IsEnabled()) << step;
    }
    world->Step(0.25f);
    EXPECT_FALSE(resting.IsEnabled());
    EXPECT_TRUE(moving.IsEnabled());
    EXPECT_EQ(world->FindBody(resting)->restTime, 0.0f);
}

TEST(PhysicsWorld, GuardRestoresTheMostRecentSavedState)
{
    struct Case
    {
        int goodSteps;
        size_t ringSize;
        int32_t ringIndex;
    };
    const Case cases[] = {{60, 50, 10}, {10, 10, 0}, {50, 50, 0}};
    for (const Case& c : cases)
    {
        auto world = MakeWorld();
        qxRigidBody body(*world);
        body.SetGuarded(true);
        body.Enable();
        body.SetLinearVelocity({2, 0, 0});
        for (int step = 0; step < c.goodSteps; ++step)
        {
            world->Step(0.5f); // x is the step number
        }
        const qxPhysicsWorld::BodyRecord* record = world->FindBody(body);
        ASSERT_EQ(record->ring.size(), c.ringSize);
        ASSERT_EQ(record->ringIndex, c.ringIndex);

        // Going bad, and staying bad for two more steps, puts it back to the same state each time.
        for (int bad = 0; bad < 3; ++bad)
        {
            ClearLog();
            body.SetLinearVelocity({1e9f, 0, 0});
            world->Step(0.5f);
            EXPECT_FLOAT_EQ(body.GetPosition().x, static_cast<float>(c.goodSteps)) << c.goodSteps;
            EXPECT_FLOAT_EQ(body.GetLinearVelocity().x, 0.0f);
            ASSERT_EQ(LoggedLines().size(), 3u);
            EXPECT_EQ(LoggedLines()[0], "Fixing body. Resetting to:");
            EXPECT_EQ(LoggedLines()[1], ToUtf8(FormatString("Pos = %.2f, 0.00, 0.00", float(c.goodSteps))));
            EXPECT_EQ(LoggedLines()[2], "Rot = 0.00, 0.00, 0.00");
            EXPECT_EQ(record->ringIndex, c.ringIndex);
        }
    }
}

TEST(PhysicsWorld, NonFiniteValuesAreRestoredWithoutAbort)
{
    struct Case
    {
        const char* name;
        void (*inject)(dBodyID);
    };
    static const float s_nan = std::nanf("");
    const Case cases[] = {
        {"angular velocity", [](dBodyID b) { dBodySetAngularVel(b, s_nan, 0, 0); }},
        {"torque", [](dBodyID b) { dBodyAddTorque(b, 0, s_nan, 0); }},
        {"linear velocity", [](dBodyID b) { dBodySetLinearVel(b, 0, 0, INFINITY); }},
        {"force", [](dBodyID b) { dBodyAddForce(b, s_nan, 0, 0); }},
        {"position", [](dBodyID b) { dBodySetPosition(b, s_nan, 0, 0); }},
    };
    for (const Case& c : cases)
    {
        auto world = MakeWorld(-9.81f);
        qxPhysicsPlane ground(0, 1, 0, 0);
        ground.AddToWorld(*world);
        Crate guarded(*world, {0, 3, 0});
        Crate fresh(*world, {5, 3, 0});   // guarded, nothing saved yet
        Crate unguarded(*world, {-5, 3, 0});
        guarded.body.SetGuarded(true);
        for (Crate* crate : {&guarded, &fresh, &unguarded})
        {
            crate->body.Enable();
        }
        world->Collide();
        world->Step(kStep);
        const qxVector3 saved = guarded.body.GetPosition();
        fresh.body.SetGuarded(true);

        ClearLog();
        for (Crate* crate : {&guarded, &fresh, &unguarded})
        {
            c.inject(crate->body.GetOdeBody());
        }
        world->Collide();
        world->Step(kStep);
        // A position gone bad before the pass also gives contacts that are dropped with a line each.
        EXPECT_EQ(std::count(LoggedLines().begin(), LoggedLines().end(), "Fixing body. Resetting to:"), 3) << c.name;
        for (Crate* crate : {&guarded, &fresh, &unguarded})
        {
            const qxVector3 p = crate->body.GetPosition();
            const qxQuaternion q = crate->body.GetOrientation();
            EXPECT_TRUE(std::isfinite(p.x + p.y + p.z + q.x + q.y + q.z + q.w)) << c.name;
        }
        EXPECT_NEAR(guarded.body.GetPosition().y, saved.y, 0.5f) << c.name;
        EXPECT_TRUE(world->FindBody(fresh.body)->ring.empty()) << c.name;
    }
}
} // namespace
