// The view ray on real ODE geometry: a city mesh (ground and a roof), a wall among the named objects and a
// target sphere.
#include "effects/qxTargetMessage.h"
#include "effects/qxViewRay.h"

#include "physics/qxPhysicsBox.h"
#include "physics/qxPhysicsRay.h"
#include "physics/qxPhysicsSpace.h"
#include "physics/qxPhysicsSphere.h"
#include "physics/qxPhysicsTriMesh.h"
#include "physics/qxPhysicsWorld.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

class qxViewRayTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        physics.CreateSpace({{0, 0, 0}, {2000, 2000, 2000}}, 4);
        // Ground at y = 0 over +-1000; a roof at y = 50 over x, z in [-20, 20].
        std::vector<qxVector3>& v = city.GetVertices();
        v = {{-1000, 0, -1000}, {1000, 0, -1000}, {1000, 0, 1000}, {-1000, 0, 1000},
             {-20, 50, -20},    {20, 50, -20},    {20, 50, 20},    {-20, 50, 20}};
        std::vector<qxTriMeshTriangle>& t = city.GetTriangles();
        for (int32_t base : {0, 4})
        {
            t.push_back({{base, base + 2, base + 1}});
            t.push_back({{base, base + 3, base + 2}});
        }
        ASSERT_TRUE(city.Build());
        city.AddToWorld(physics);
        named.AddToWorld(physics);
        wall.SetPosition({200, 10, 0});
        named.AddMember(wall);
        target.SetPosition({300, 10, 0});
        ray.SetScene(&physics, &city, &named);
    }

    qxPhysicsWorld physics;
    qxPhysicsTriMesh city;
    qxPhysicsSpace named{{{0, 0, 0}, {2000, 2000, 2000}}, 2};
    qxPhysicsBox wall{{5, 20, 50}};
    qxPhysicsSphere target{5.0f};
    qxViewRay ray;
};

} // namespace

TEST_F(qxViewRayTest, CastsFindTheNearestSolidPointAndTargetsOnlyWhenNothingIsNearer)
{
    const qxVector3 down(0, -1, 0);
    const qxVector3 east(1, 0, 0);
    const qxVector3 untouched(7, 7, 7);
    struct Case
    {
        const char* what;
        qxVector3 origin;
        qxVector3 direction;
        bool withTarget;
        bool worldObjects;
        float length;
        bool cast;  // CastWorld
        float y;    // of the point it found
        bool sight; // TestLineOfSight
    };
    const Case cases[] = {
        {"down onto the roof: the roof, not the ground", {0, 100, 0}, down, false, false, 1000, true, 50, true},
        {"down beside the roof: the ground", {100, 100, 0}, down, false, false, 1000, true, 0, true},
        {"a miss: point untouched, both false", {0, 10, 1500}, east, false, false, 1000, false, 0, false},
        {"a miss with a target", {0, 10, 1500}, east, true, false, 1000, false, 0, false},
        {"the target in the open", {100, 10, 0}, east, true, false, 1000, false, 0, true},
        {"the wall is not asked without the flag", {100, 10, 0}, east, true, false, 1000, false, 0, true},
        {"a wall in front of the target", {100, 10, 0}, east, true, true, 1000, false, 0, false},
        {"the target beyond the length", {100, 10, 0}, east, true, false, 150, false, 0, false},
        {"short of the ground", {100, 100, 0}, down, false, false, 50, false, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ray.Set(c.origin, c.direction);
        ray.target = nullptr;
        qxVector3 point = untouched;
        EXPECT_EQ(ray.CastWorld(c.length, point), c.cast);
        if (c.cast)
            EXPECT_NEAR(point.y, c.y, 1e-3f);
        else
            EXPECT_EQ(point.x, untouched.x);
        ray.target = c.withTarget ? &target : nullptr;
        EXPECT_EQ(ray.TestLineOfSight(c.worldObjects, c.length), c.sight);
    }
    // The nearest hit stays readable, with its depth along the ray.
    ray.target = nullptr;
    ray.Set({0, 100, 0}, down);
    ASSERT_TRUE(ray.TestLineOfSight(false, 1000));
    EXPECT_EQ(ray.GetNearestGeometry(), &city);
    EXPECT_NEAR(ray.GetNearestDepth(), 50.0f, 1e-3f);
    EXPECT_NEAR(ray.GetNearestNormal().y, 1.0f, 1e-3f);
}

TEST_F(qxViewRayTest, ATieKeepsTheFirstContactSoATargetLevelWithTheGroundIsNotSeen)
{
    // The target's top touches the roof's plane: cast down, both are hit at depth 50 and the roof, collided
    // first, stays nearest.
    target.SetPosition({0, 45, 10});
    ray.Set({0, 100, 10}, {0, -1, 0});
    ray.target = &target;
    EXPECT_FALSE(ray.TestLineOfSight(false, 1000));
    EXPECT_EQ(ray.GetNearestGeometry(), &city);
    EXPECT_NEAR(ray.GetNearestDepth(), 50.0f, 1e-3f);
    // Raised above the roof, the target is nearest.
    target.SetPosition({0, 60, 10});
    EXPECT_TRUE(ray.TestLineOfSight(false, 1000));
}

TEST_F(qxViewRayTest, TheTargetSeekerIsAnInertSensorThatNeverTouchesAnything)
{
    auto seeker = std::make_unique<qxTargetSeeker>(&physics);
    qxPhysicsSphere& sphere = seeker->GetSphere();
    EXPECT_EQ(sphere.GetCategoryBits(), qxTargetSeeker::kCategory);
    EXPECT_TRUE(sphere.IsOneWay());
    EXPECT_FALSE(sphere.IsEnabled());
    EXPECT_EQ(sphere.GetOwner(), seeker.get());
    EXPECT_EQ(sphere.GetRadius(), 1.0f);
    physics.FlushPending();
    EXPECT_TRUE(sphere.IsInWorld());
    // Sitting on the ground, it still hears of nothing.
    sphere.SetPosition({0, 0.5f, 300});
    physics.Collide();
    EXPECT_TRUE(seeker->GetCandidates().empty());
    seeker.reset();
    physics.FlushPending();
    physics.Collide();
}
