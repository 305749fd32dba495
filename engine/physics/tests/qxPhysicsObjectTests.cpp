// Geometries: the pair filter, transform wrapping, bounds, matrices and the refusal of values ODE aborts on.
#include "physics/qxPhysicsBox.h"
#include "physics/qxPhysicsPlane.h"
#include "physics/qxPhysicsRay.h"
#include "physics/qxPhysicsSpace.h"
#include "physics/qxPhysicsSphere.h"
#include "physics/qxPhysicsWorld.h"
#include "physics/qxRigidBody.h"
#include "physics/tests/qxPhysicsTestSupport.h"

#include <gtest/gtest.h>
#include <ode/ode.h>

#include <cmath>
#include <memory>

namespace
{
enum class Kind
{
    Normal,
    OneWay,
    Probe,
    OneWayProbe,
    Space
};
enum class Body
{
    None,
    Disabled,
    Enabled
};

// One side of a pair: a geometry of the kind with the body state.
struct Side
{
    // The body is declared after the geometry and so destroyed before it; its destructor can still
    // detach a living geometry.
    std::unique_ptr<qxPhysicsObject> object;
    std::unique_ptr<qxRigidBody> body;

    Side(qxPhysicsWorld& world, Kind kind, Body bodyState)
    {
        if (kind == Kind::Space)
        {
            object = std::make_unique<qxPhysicsSpace>(qxBox{{}, {10, 10, 10}}, 2);
        }
        else
        {
            object = std::make_unique<qxPhysicsBox>(qxVector3(1, 1, 1));
            object->SetOneWay(kind == Kind::OneWay || kind == Kind::OneWayProbe);
            object->SetProbe(kind == Kind::Probe || kind == Kind::OneWayProbe);
        }
        // A space gets no body whatever state is asked for, so its three body states are the same
        // case in the sweep below.
        if (bodyState != Body::None && kind != Kind::Space)
        {
            // A new body is asleep, which already is the Disabled state; only Enabled needs a
            // further call.
            body = std::make_unique<qxRigidBody>(world);
            body->AttachGeom(object.get());
            if (bodyState == Body::Enabled)
            {
                body->Enable();
            }
        }
    }
};

// The sweep builds 5 kinds x 3 body states for each side, 225 ordered pairs, and asks the filter
// in both orders, since the answer must not depend on which geometry comes first. The table after
// it then fixes the answers themselves.
TEST(PhysicsObject, PairFilterIsSymmetricAndFollowsItsRules)
{
    qxPhysicsWorld world;
    const Kind kinds[] = {Kind::Normal, Kind::OneWay, Kind::Probe, Kind::OneWayProbe, Kind::Space};
    const Body bodies[] = {Body::None, Body::Disabled, Body::Enabled};
    for (Kind ka : kinds)
    {
        for (Body ba : bodies)
        {
            for (Kind kb : kinds)
            {
                for (Body bb : bodies)
                {
                    Side a(world, ka, ba);
                    Side b(world, kb, bb);
                    EXPECT_EQ(ShouldCollide(*a.object, *b.object), ShouldCollide(*b.object, *a.object))
                        << int(ka) << int(ba) << int(kb) << int(bb);
                }
            }
        }
    }

    struct Case
    {
        Kind a;
        Body ba;
        Kind b;
        Body bb;
        bool collide;
    };
    // Because the sweep has shown symmetry, one order per row is enough. The one-way rule beats
    // the probe rule: a one-way probe without a body meets a static normal geometry but not a
    // static one-way one.
    const Case cases[] = {
        {Kind::Probe, Body::None, Kind::Normal, Body::None, true},           // a ray against a static building
        {Kind::Normal, Body::None, Kind::Normal, Body::None, false},         // two static buildings
        {Kind::Normal, Body::Disabled, Kind::Normal, Body::Disabled, false}, // both asleep
        {Kind::Normal, Body::Enabled, Kind::Normal, Body::None, true},
        {Kind::OneWay, Body::Enabled, Kind::OneWay, Body::Enabled, false}, // one-way pairs never collide
        {Kind::OneWay, Body::None, Kind::Probe, Body::None, false},        // rule 5 decides
        {Kind::OneWay, Body::Enabled, Kind::Probe, Body::None, true},
        {Kind::OneWay, Body::Enabled, Kind::Normal, Body::None, true},
        {Kind::Probe, Body::None, Kind::Probe, Body::None, true},
        {Kind::OneWayProbe, Body::None, Kind::Normal, Body::None, true},
        {Kind::OneWayProbe, Body::None, Kind::OneWay, Body::None, false},
        {Kind::Space, Body::None, Kind::Normal, Body::None, true},
    };
    for (const Case& c : cases)
    {
        Side a(world, c.a, c.ba);
        Side b(world, c.b, c.bb);
        EXPECT_EQ(ShouldCollide(*a.object, *b.object), c.collide) << int(c.a) << int(c.ba) << int(c.b) << int(c.bb);
    }
}

TEST(PhysicsObject, OffsetWrapsOnceAndKeepsBodyFilterAndState)
{
    qxPhysicsWorld world;
    world.CreateSpace({{}, {100, 100, 100}}, 3);
    qxPhysicsSphere sphere(0.5f);
    qxRigidBody body(world);
    body.SetPosition({1, 2, 3});
    body.AttachGeom(&sphere);
    // Bits and the disabled state are set before the offset, so that they have to be carried over
    // to the wrapper when it takes the shape's place.
    sphere.SetCategoryBits(0x12);
    sphere.SetCollideBits(0x34);
    sphere.Disable();
    sphere.AddToWorld(world);
    ASSERT_EQ(dSpaceGetNumGeoms(world.GetSpace()), 1);

    sphere.SetOffsetPosition({0, 1, 0});
    // Taken between the two offsets: the second call must change the offset inside this same
    // wrapper and not wrap it again.
    dGeomID wrapped = sphere.GetGeom();
    sphere.SetOffsetPosition({0, 2, 0});

    EXPECT_TRUE(sphere.IsWrapped());
    EXPECT_EQ(sphere.GetGeom(), wrapped);
    EXPECT_EQ(dGeomGetClass(wrapped), dGeomTransformClass);
    EXPECT_EQ(sphere.GetBody(), &body);
    EXPECT_EQ(sphere.GetCategoryBits(), 0x12u);
    EXPECT_EQ(sphere.GetCollideBits(), 0x34u);
    EXPECT_FALSE(sphere.IsEnabled());
    // Still one: the wrapper replaced the bare shape in the space instead of joining it.
    EXPECT_EQ(dSpaceGetNumGeoms(world.GetSpace()), 1);
    EXPECT_EQ(dGeomGetSpace(wrapped), world.GetSpace());
    // The object still reports the body's position; the shape sits at the offset from it.
    EXPECT_FLOAT_EQ(sphere.GetPosition().y, 2.0f);
    sphere.Enable();
    const qxBox bounds = sphere.GetBounds();
    // Body at y 2 plus offset 2 gives 4. The second offset replaces the first; adding them up
    // would give 5.
    EXPECT_NEAR(bounds.centre.y, 4.0f, 1e-5f);
    EXPECT_NEAR(bounds.halfExtents.x, 0.5f, 1e-5f);
    // The radius belongs to the sphere inside the wrapper, so both the setter and the getter must
    // reach through it.
    sphere.SetRadius(2.0f);
    EXPECT_FLOAT_EQ(sphere.GetRadius(), 2.0f);
}

// A quarter turn about y swaps the x and z extents of the bounds, (1, 2, 3) to (3, 2, 1), while
// the box's own half extents stay as they were made.
TEST(PhysicsObject, BoundsOfARotatedBoxAreCentreAndHalfExtents)
{
    qxPhysicsBox box({1, 2, 3});
    box.SetPosition({10, 20, 30});
    qxQuaternion quarterTurnY;
    quarterTurnY.RotateAxisPost({0, 1, 0}, 1.5707963f);
    box.SetOrientation(quarterTurnY);
    const qxBox bounds = box.GetBounds();
    EXPECT_NEAR(bounds.centre.x, 10.0f, 1e-4f);
    EXPECT_NEAR(bounds.centre.y, 20.0f, 1e-4f);
    EXPECT_NEAR(bounds.centre.z, 30.0f, 1e-4f);
    EXPECT_NEAR(bounds.halfExtents.x, 3.0f, 1e-4f);
    EXPECT_NEAR(bounds.halfExtents.y, 2.0f, 1e-4f);
    EXPECT_NEAR(bounds.halfExtents.z, 1.0f, 1e-4f);
    EXPECT_NEAR(box.GetHalfExtents().z, 3.0f, 1e-6f);
}

TEST(PhysicsObject, MatricesAndQuaternionsAgreeWithTheEngine)
{
    qxPhysicsBox box({1, 1, 1});
    qxQuaternion q;
    q.RotateAxisPost({0.3f, 0.8f, -0.52f}, 0.9f);
    // The axis has the squared length 0.09 + 0.64 + 0.2704 = 1.0004, not quite 1, so the
    // quaternion is normalized before it serves as the reference.
    q.Normalize();
    box.SetOrientation(q);
    const qxMatrix expected = q.ToMatrix();
    const qxMatrix rotation = box.GetRotationMatrix();
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            EXPECT_NEAR(rotation.m[row][column], expected.m[row][column], 1e-5f) << row << column;
        }
    }
    // A pure rotation matrix has 0 in the corner, while the full transform read back below has 1
    // there.
    EXPECT_EQ(rotation.m[3][3], 0.0f);

    qxMatrix transform = expected;
    transform.m[3][0] = 5;
    transform.m[3][1] = 6;
    transform.m[3][2] = 7;
    qxPhysicsBox other({1, 1, 1});
    other.SetTransform(transform);
    const qxQuaternion back = other.GetOrientation();
    // A quaternion and its negative are the same rotation, so the absolute dot product is compared
    // with 1.
    EXPECT_NEAR(std::fabs(back.x * q.x + back.y * q.y + back.z * q.z + back.w * q.w), 1.0f, 1e-5f);
    const qxMatrix read = other.GetTransform();
    EXPECT_FLOAT_EQ(read.m[3][1], 6.0f);
    EXPECT_FLOAT_EQ(read.m[3][3], 1.0f);
}

TEST(PhysicsObject, RayParamsAreBackfaceCullThenFirstContact)
{
    qxPhysicsRay ray(10.0f);
    ray.SetParams(true, false);
    // Starts at -1, a value SetParams cannot produce, so a result that was not written would show.
    int firstContact = -1;
    int backfaceCull = -1;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    dGeomRayGetParams(ray.GetGeom(), &firstContact, &backfaceCull);
#pragma GCC diagnostic pop
    // ODE returns first contact before backface cull, the reverse of SetParams: (true, false) must
    // read back as cull 1 and first contact 0.
    EXPECT_EQ(firstContact, 0);
    EXPECT_EQ(backfaceCull, 1);
    ray.SetRadius(25.0f);
    EXPECT_FLOAT_EQ(ray.GetRadius(), 25.0f);
}

// Each case runs one bad call and expects exactly one log line, so both a silent refusal and a
// doubled warning fail. The objects are shared by the cases, which works because a refused value
// changes nothing.
TEST(PhysicsObject, ValuesOdeWouldAbortOnAreRefusedWithALogLine)
{
    qxPhysicsWorld world;
    const float nan = std::nanf("");
    struct Case
    {
        const char* name;
        std::function<void()> act;
    };
    qxPhysicsBox box({1, 1, 1});
    qxPhysicsRay ray(5.0f);
    qxPhysicsPlane plane(0, 1, 0, 0);
    qxPhysicsSpace space({{}, {10, 10, 10}}, 2);
    qxRigidBody body(world);
    const Case cases[] = {
        {"negative sphere", [] { qxPhysicsSphere s(-1.0f); }},
        {"negative box",
         [] {
             qxPhysicsBox b({-1, 1, 1});
         }},
        {"zero plane normal", [] { qxPhysicsPlane p(0, 0, 0, 1); }},
        {"zero ray direction",
         [&] {
             ray.Set({0, 0, 0}, {0, 0, 0});
         }},
        {"zero quaternion",
         [&] {
             box.SetOrientation({0, 0, 0, 0});
         }},
        {"NaN position",
         [&] {
             box.SetPosition({nan, 0, 0});
         }},
        {"NaN radius", [&] { ray.SetRadius(nan); }},
        {"NaN half extents",
         [&] {
             box.SetHalfExtents({nan, 1, 1});
         }},
        {"offset of a plane",
         [&] {
             plane.SetOffsetPosition({1, 0, 0});
         }},
        {"space too deep",
         [] {
             qxPhysicsSpace s({{}, {1, 1, 1}}, 40);
         }},
        {"zero body quaternion",
         [&] {
             body.SetOrientation({0, 0, 0, 0});
         }},
        {"zero mass", [&] { body.SetMass(0.0f); }},
        {"flat inertia",
         [&] {
             // The sides are (2, 0, 0), so the moment about x is 0 and SetInertia refuses the
             // tensor.
             body.SetBoxInertia({1, 0, 0});
         }},
        {"NaN force",
         [&] {
             body.AddForce({nan, 0, 0});
         }},
    };
    for (const Case& c : cases)
    {
        ClearLog();
        c.act();
        EXPECT_EQ(LoggedLines().size(), 1u) << c.name;
    }
    EXPECT_FLOAT_EQ(box.GetPosition().x, 0.0f);
    // The mass a new body starts with, untouched by the refused zero.
    EXPECT_FLOAT_EQ(body.GetMass(), 1.0f);

    // Planes and spaces cannot be placed or carried: these are no-ops, not aborts.
    plane.SetPosition({1, 2, 3});
    // The plane must not take the body: GetBody is expected to stay null below.
    plane.SetBody(&body);
    space.SetOrientation({0, 0, 0, 1});
    EXPECT_FLOAT_EQ(plane.GetPosition().y, 0.0f);
    EXPECT_EQ(plane.GetBody(), nullptr);

    // The same bad ray asked for in every step of an hour says so at first, then rarely: the log stays small.
    ClearLog();
    for (int32_t i = 0; i < 75 * 3600; ++i)
        ray.Set({10, 10, 10}, {0, 0, 0});
    // 75 x 3600 = 270000 refusals here, plus the one from the zero direction case, which used the
    // same ray.
    EXPECT_EQ(ray.GetRefusedCount(), 75 * 3600 + 1);
    // The bound is the number of refusals logged at first plus one line for each kLogEvery after
    // that.
    EXPECT_LE(LoggedLines().size(),
              static_cast<size_t>(qxPhysicsRay::kLoggedRefusals + 75 * 3600 / qxPhysicsRay::kLogEvery));
}
} // namespace
