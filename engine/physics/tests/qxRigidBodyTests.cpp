// Rigid bodies and joints: mass and inertia, the offset reference point, hinges and their stops, what
// counts as jointed, and destruction in either order.
#include "physics/qxHingeJoint.h"
#include "physics/qxOffsetRigidBody.h"
#include "physics/qxPhysicsBox.h"
#include "physics/qxPhysicsWorld.h"
#include "physics/tests/qxPhysicsTestSupport.h"

#include <gtest/gtest.h>
#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
// Exercises qxRigidBody, qxOffsetRigidBody and qxHingeJoint against real ODE worlds and compares
// the results with hand-computed numbers or tolerances. Each test builds its own world, and the
// helpers read state back from ODE itself, so a wrapper that only remembered its settings would
// not pass. Refused calls are checked by counting log lines, which is why ClearLog runs just
// before them. The last two tests destroy worlds, bodies and geometry in different orders and then
// check that no stale pointer is left behind.
qxVector3 InertiaDiagonal(const qxRigidBody& body)
{
    dMass mass;
    dBodyGetMass(body.GetOdeBody(), &mass);
    // ODE stores the inertia tensor as rows of four values, so the diagonal lies at 0, 5 and 10.
    return {static_cast<float>(mass.I[0]), static_cast<float>(mass.I[5]), static_cast<float>(mass.I[10])};
}

void ExpectVector(const qxVector3& actual, const qxVector3& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(RigidBody, InertiaKeepsMassAndMassKeepsInertia)
{
    qxPhysicsWorld world;
    qxRigidBody body(world);
    // A new body starts disabled, so a test that wants it to move has to call Enable first.
    EXPECT_FALSE(body.IsEnabled());
    body.SetMass(12.0f);
    // The arguments act as half extents. With mass 12 the factor mass/12 is 1, so the returned
    // terms are the squared full sides: 2*2, 4*4 and 6*6. Each diagonal entry is the sum of the
    // other two axes' terms, such as 16 + 36 = 52 for x.
    ExpectVector(body.SetBoxInertia({1, 2, 3}), {4, 16, 36});
    ExpectVector(InertiaDiagonal(body), {52, 40, 20});
    body.SetMass(6.0f);
    EXPECT_FLOAT_EQ(body.GetMass(), 6.0f);
    // Halving the mass must not rescale the inertia that was set earlier.
    ExpectVector(InertiaDiagonal(body), {52, 40, 20});
    body.SetSphereInertia(2.0f);
    // A solid sphere has 2/5 of mass times radius squared: 0.4 * 6 * 4 = 9.6.
    ExpectVector(InertiaDiagonal(body), {9.6f, 9.6f, 9.6f});
    body.SetInertiaDiagonal({12, 24, 36});
    // At mass 6 the body ends up with half of each value passed in.
    ExpectVector(InertiaDiagonal(body), {6, 12, 18});

    // ODE simulates about the origin only; the centre is kept for the owner and logged.
    ClearLog();
    body.SetCenterOfMass({0, -0.5f, 0});
    EXPECT_EQ(LoggedLines().size(), 1u);
    ExpectVector(body.GetCenterOfMass(), {0, -0.5f, 0});
    body.Enable();
    world.Step(1.0f / 75.0f);
    EXPECT_FLOAT_EQ(body.GetMass(), 6.0f);
}

TEST(RigidBody, OffsetBodyIsPlacedAndReportedByItsReferencePoint)
{
    qxPhysicsWorld world;
    qxOffsetRigidBody body(world);
    qxQuaternion quarterTurnY;
    quarterTurnY.RotateAxisPost({0, 1, 0}, 1.5707963f);
    // The rotation is set before the offset and the position, so the placing below already has to
    // turn the offset.
    body.SetOrientation(quarterTurnY);
    body.SetOffset({1, 0, 0});
    body.SetPosition({10, 0, 0});
    ExpectVector(body.GetPosition(), {10, 0, 0});
    ExpectVector(body.GetLastReferencePoint(), {10, 0, 0});
    // The centre of mass sits at the offset turned by the body's rotation.
    const qxVector3 centre = body.qxRigidBody::GetPosition();
    // A quarter turn about y carries the x offset onto the z axis: the centre is 1 away from the
    // reference point while x stays 10. The sign of z is left open.
    EXPECT_NEAR((centre - qxVector3(10, 0, 0)).Length(), 1.0f, 1e-5f);
    EXPECT_NEAR(centre.x, 10.0f, 1e-5f);
    const qxMatrix transform = body.GetTransform();
    ExpectVector({transform.m[3][0], transform.m[3][1], transform.m[3][2]}, {10, 0, 0});
    EXPECT_EQ(transform.m[3][3], 1.0f);

    // The transform setter remembers its fourth row and puts the centre of mass there.
    qxMatrix placed;
    placed.m[3][0] = 4;
    placed.m[3][1] = 5;
    placed.m[3][2] = 6;
    body.SetTransform(placed);
    ExpectVector(body.GetLastReferencePoint(), {4, 5, 6});
    // The centre lands exactly on the fourth row although an offset of {1, 0, 0} was set earlier,
    // unlike after SetPosition.
    ExpectVector(body.qxRigidBody::GetPosition(), {4, 5, 6});
}

TEST(RigidBody, HingedDoorSwingsBetweenItsStopsAndFreelyWithout)
{
    qxPhysicsWorld world;
    qxRigidBody door(world);
    door.SetMass(20.0f);
    door.SetBoxInertia({0.5f, 1.0f, 0.05f});
    door.SetPosition({0.5f, 0, 0});
    door.Enable();
    qxHingeJoint hinge(world);
    // With no second body the door hangs on the static world.
    hinge.SetBodies(&door, nullptr);
    hinge.Attach();
    // Attaching twice in a row must leave one working joint.
    hinge.Attach();
    EXPECT_TRUE(hinge.IsAttached());
    hinge.SetAnchor({0, 0, 0});
    hinge.SetAxis({0, 1, 0});
    // The first value switches the stops on, and the other two are the lowest and highest angle in
    // radians.
    hinge.SetLimits({1, -0.5f, 0.5f});

    // Returns the extreme angles reached during the swing. Both start at 0, so the range includes
    // 0 even when the door never crosses it.
    const auto swing = [&](float torque, int steps) {
        float lowest = 0.0f;
        float highest = 0.0f;
        for (int step = 0; step < steps; ++step)
        {
            // ODE clears a body's accumulated torque after every step, so it is added again each
            // time.
            door.AddTorque({0, torque, 0});
            world.Step(1.0f / 75.0f);
            const float angle = static_cast<float>(dJointGetHingeAngle(hinge.GetOdeJoint()));
            lowest = std::min(lowest, angle);
            highest = std::max(highest, angle);
        }
        return std::make_pair(lowest, highest);
    };
    const auto opened = swing(40.0f, 150);
    const auto closed = swing(-40.0f, 150);
    // Either direction counts, so the test does not depend on the sign ODE gives the hinge angle.
    EXPECT_GT(std::max(opened.second, -opened.first), 0.4f);
    EXPECT_GT(std::max(closed.second, -closed.first), 0.4f);
    for (const auto& range : {opened, closed})
    {
        // A stop gives a little under load, hence 0.05 radians of slack beyond the limit of 0.5.
        EXPECT_GE(range.first, -0.55f);
        EXPECT_LE(range.second, 0.55f);
    }
    // The door's centre started 0.5 from the anchor, and a sound hinge keeps that distance.
    EXPECT_NEAR(door.GetPosition().Length(), 0.5f, 0.02f);

    // Freed while resting on a stop (which ODE 0.16 mishandles on the same joint).
    hinge.SetLimits({0, -0.5f, 0.5f});
    const auto free = swing(40.0f, 150);
    EXPECT_GT(std::max(free.second, -free.first), 1.0f);
    hinge.SetLimits({1, -0.5f, 0.5f});
    swing(40.0f, 150);
    // ODE reports hinge angles within plus or minus pi, so stops at 4 radians are out of reach and
    // the door must swing as if free.
    hinge.SetLimits({1, -4.0f, 4.0f});
    const auto wide = swing(-40.0f, 150);
    EXPECT_GT(std::max(wide.second, -wide.first), 1.0f);
    EXPECT_NEAR(door.GetPosition().Length(), 0.5f, 0.02f);

    // Limits that are not finite, a zero axis and a joint to itself are refused, not handed to ODE.
    ClearLog();
    hinge.SetAxis({0, 0, 0});
    hinge.SetLimits({1, -INFINITY, 0.5f});
    hinge.SetLimits({1, 0.5f, -0.5f});
    hinge.SetBodies(&door, &door);
    qxPhysicsWorld elsewhere;
    qxRigidBody stranger(elsewhere);
    hinge.SetBodies(&door, &stranger);
    // One line for each refused call: the zero axis, the infinite limit, the reversed limits, the
    // door joined to itself and the body from another world.
    EXPECT_EQ(LoggedLines().size(), 5u);
}

TEST(RigidBody, OnlyNonContactJointsCountAsJointed)
{
    // Held by pointer so that the world can be destroyed before its bodies and its hinge.
    auto world = std::make_unique<qxPhysicsWorld>();
    world->CreateSpace({{}, {50, 50, 50}}, 3);
    qxRigidBody a(*world);
    qxRigidBody b(*world);
    qxPhysicsBox boxA({1, 1, 1});
    qxPhysicsBox boxB({1, 1, 1});
    a.AttachGeom(&boxA);
    b.AttachGeom(&boxB);
    // The boxes reach 1 from their centres, so at a distance of 1.5 they overlap by 0.5 and
    // Collide makes contacts.
    b.SetPosition({0, 1.5f, 0});
    boxA.AddToWorld(*world);
    boxB.AddToWorld(*world);
    a.Enable();
    world->Collide();
    // Without a contact joint the next check would pass while proving nothing.
    ASSERT_GT(world->GetUsedJointCount(), 0);
    EXPECT_FALSE(a.IsJointedTo(b));

    auto hinge = std::make_unique<qxHingeJoint>(*world);
    hinge->SetBodies(&a, &b);
    hinge->Attach();
    EXPECT_TRUE(a.IsJointedTo(b));
    EXPECT_TRUE(b.IsJointedTo(a));
    world->Step(1.0f / 75.0f);

    // The world may go first: its joints and bodies then stay harmless to use and destroy.
    world.reset();
    EXPECT_FALSE(a.IsJointedTo(b));
    hinge->Attach();
    hinge->SetLimits({1, -1, 1});
    hinge.reset();
}

TEST(RigidBody, BodyAndGeometryMayBeDestroyedInEitherOrder)
{
    qxPhysicsWorld world;
    for (const bool bodyFirst : {true, false})
    {
        auto body = std::make_unique<qxRigidBody>(world);
        auto box = std::make_unique<qxPhysicsBox>(qxVector3(1, 1, 1));
        auto spare = std::make_unique<qxPhysicsBox>(qxVector3(1, 1, 1));
        body->AttachGeom(spare.get());
        body->AttachGeom(box.get());
        // A body holds one geometry: attaching the second releases the first, which no longer
        // names the body.
        EXPECT_EQ(spare->GetBody(), nullptr);
        EXPECT_EQ(box->GetBody(), body.get());
        box->AddToWorld(world);
        if (bodyFirst)
        {
            body.reset();
            // Whichever side is destroyed first must clear the other's pointer to it.
            EXPECT_EQ(box->GetBody(), nullptr);
        }
        else
        {
            box.reset();
            EXPECT_EQ(body->GetGeom(), nullptr);
        }
    }
}
} // namespace
