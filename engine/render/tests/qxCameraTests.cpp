// Camera settings, matrices, frustum planes and the box test, projection, and the 3-D helpers.
#include "render/qxCamera.h"
#include "render/qxPlane.h"
#include "render/qxSpatial.h"
#include "render/qxSphere.h"
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace
{
constexpr float kDegree = std::numbers::pi_v<float> / 180.0f;

void ExpectNear(const qxVector3& a, const qxVector3& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

void ExpectNear(const qxQuaternion& a, const qxQuaternion& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
    EXPECT_NEAR(a.w, b.w, 1e-5f);
}
} // namespace

TEST(qxCamera, DefaultsAndSetters)
{
    qxCamera camera;
    EXPECT_EQ(camera.GetNear(), 1.0f);
    EXPECT_EQ(camera.GetFar(), 8192.0f);
    const float derived[5] = {3072.0f, 2730.6667f, 2048.0f, 1365.3334f, 1024.0f};
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(camera.GetDerivedDistance(i), derived[i]);
    EXPECT_FLOAT_EQ(camera.GetFov(), 75.0f * kDegree);
    EXPECT_FALSE(camera.IsOrthographic());

    const struct
    {
        float in;
        float out;
    } fovs[] = {{0.5f * kDegree, kDegree},
                {170.0f * kDegree, 150.0f * kDegree},
                {150.0f * kDegree, 150.0f * kDegree},
                {60.0f * kDegree, 60.0f * kDegree}};
    for (const auto& c : fovs)
    {
        camera.SetFov(c.in);
        EXPECT_EQ(camera.GetFov(), c.out);
    }
    camera.SetViewportRect(0, 0, 800, 600);
    EXPECT_EQ(camera.GetAspect(), 1.3333334f);
    camera.SetViewportRect(0, 0, 800, 0);
    EXPECT_EQ(camera.GetAspect(), 1.3333334f); // no height: the old aspect stays
}

TEST(qxCamera, ProjectionMatrices)
{
    qxCamera camera;
    camera.SetNear(2.0f);
    camera.SetFar(102.0f);
    camera.SetAspect(2.0f);
    camera.SetFov(90.0f * kDegree);
    camera.Update();
    const qxMatrix& p = camera.GetProjection();
    EXPECT_NEAR(p.m[0][0], 0.5f, 1e-6f);
    EXPECT_NEAR(p.m[1][1], 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(p.m[2][2], 1.02f);
    EXPECT_EQ(p.m[2][3], 1.0f);
    EXPECT_FLOAT_EQ(p.m[3][2], -2.04f);
    EXPECT_EQ(p.m[3][3], 0.0f);

    // The orthographic projection does not depend on near.
    camera.SetOrthographic(true, 40.0f, 20.0f);
    camera.Update();
    const qxMatrix ortho = camera.GetProjection();
    camera.SetNear(50.0f);
    camera.Update();
    for (int32_t i = 0; i < 4; ++i)
        for (int32_t j = 0; j < 4; ++j)
            EXPECT_EQ(camera.GetProjection().m[i][j], ortho.m[i][j]);
    EXPECT_EQ(ortho.m[0][0], 0.05f);
    EXPECT_EQ(ortho.m[1][1], 0.1f);
    EXPECT_FLOAT_EQ(ortho.m[2][2], 1.0f / 102.0f);
    EXPECT_EQ(ortho.m[3][3], 1.0f);
}

TEST(qxCamera, ViewFrustumAndProjection)
{
    // The default orientation looks down -z (the view turns the world half a turn about y).
    qxCamera camera;
    camera.SetViewportRect(0, 0, 800, 600);
    camera.frustum.position = {10.0f, 0.0f, 0.0f};
    camera.Update();
    const qxVector3 forward{0.0f, 0.0f, -1.0f};

    const qxFrustumPlane& nearPlane = camera.frustum.planes[qxFrustum::kNear];
    ExpectNear(nearPlane.normal, forward);
    EXPECT_NEAR(nearPlane.d, 1.0f, 1e-4f);
    ExpectNear(nearPlane.absNormal, {0.0f, 0.0f, 1.0f});
    const qxFrustumPlane& farPlane = camera.frustum.planes[qxFrustum::kFar];
    ExpectNear(farPlane.normal, forward.Negated());
    // n / (far - near) is tiny next to 1: extracting the far plane loses about a unit at 8192.
    EXPECT_NEAR(farPlane.d, -8192.0f, 2.0f);

    const qxPoint centre = camera.ProjectPoint(camera.frustum.position + forward * 10.0f);
    EXPECT_NEAR(centre.x, 400.0f, 1e-3f);
    EXPECT_NEAR(centre.y, 300.0f, 1e-3f);

    // The corners lie on the edges of the view: near corner 2 (right, up) lands on the top-right pixel and
    // its far corner too.
    for (const int32_t corner : {2, 6})
    {
        const qxPoint p = camera.ProjectPoint(camera.GetCorners()[corner]);
        EXPECT_NEAR(p.x, 800.0f, 0.05f) << corner;
        EXPECT_NEAR(p.y, 0.0f, 0.05f) << corner;
    }
    const qxPoint bottomLeft = camera.ProjectPoint(camera.GetCorners()[0]);
    EXPECT_NEAR(bottomLeft.x, 0.0f, 0.05f);
    EXPECT_NEAR(bottomLeft.y, 600.0f, 0.05f);

    const qxRect box = camera.ProjectBox({camera.frustum.position + forward * 10.0f, {1.0f, 1.0f, 0.0f}});
    EXPECT_LT(box.left, 400.0f);
    EXPECT_GT(box.right, 400.0f);
    EXPECT_NEAR(box.left + box.right, 800.0f, 1e-3f);
}

TEST(qxFrustum, BoxTest)
{
    // An orthographic view without the half turn has planes that float arithmetic gives exactly (the near
    // plane z = 0, the sides at x = +-64), so that boxes can touch them exactly.
    qxCamera camera;
    camera.SetOrthographic(true, 128.0f, 128.0f);
    camera.Update();
    camera.frustum.Build(qxMatrix(), camera.GetProjection());
    const struct
    {
        qxBox box;
        bool inside;
    } cases[] = {
        {{{0, 0, -0.5f}, {0.5f, 0.5f, 0.5f}}, false}, // far face exactly on the near plane, from outside
        {{{0, 0, 0.0f}, {0.5f, 0.5f, 0.5f}}, true},   // straddles the near plane
        {{{65, 0, 10.0f}, {1, 1, 1}}, false},         // touches the side plane from outside
        {{{64.5f, 0, 10.0f}, {1, 1, 1}}, true},       // straddles it
        {{{0, 0, 50.0f}, {1, 1, 1}}, true},           {{{0, 0, 9000.0f}, {1, 1, 1}}, false}, // beyond far
        {{{500, 0, 10.0f}, {1, 1, 1}}, false},                                               // off to a side
    };
    for (const auto& c : cases)
        EXPECT_EQ(camera.frustum.IntersectsBox(c.box), c.inside) << c.box.centre.x << " " << c.box.centre.z;
}

TEST(qxSpatial, PlanesAndSpheres)
{
    const qxPlane plane({0, 2, 0}, {0, 1, 0});
    EXPECT_EQ(plane.d, 2.0f);
    const qxSphere sphere{{1, 1, 1}, 2.0f};
    EXPECT_TRUE(sphere.ContainsPoint({3, 1, 1}));
    EXPECT_FALSE(sphere.ContainsPoint({3.01f, 1, 1}));
    EXPECT_TRUE(sphere.IntersectsSphere({{4, 1, 1}, 1.0f}));
    EXPECT_FALSE(sphere.IntersectsSphere({{4.01f, 1, 1}, 1.0f}));
}

TEST(qxSpatial, SlerpClamped)
{
    const qxQuaternion a{0.0f, 0.0f, 0.0f, 2.0f};
    const qxQuaternion b{0.0f, 3.0f, 0.0f, 0.0f};
    ExpectNear(SlerpQuaternionClamped(a, b, 1.5f), {0, 1, 0, 0});
    ExpectNear(SlerpQuaternionClamped(a, b, -1.0f), {0, 0, 0, 1});
    ExpectNear(SlerpQuaternionClamped(a, b, std::nanf("")), {0, 0, 0, 1});
    // q and -q are the same rotation: the blend stays on it instead of passing through the opposite side.
    const qxQuaternion q{0.0f, 0.38268343f, 0.0f, 0.9238795f};
    const qxQuaternion minusQ{-q.x, -q.y, -q.z, -q.w};
    const qxQuaternion half = SlerpQuaternionClamped(q, minusQ, 0.5f);
    EXPECT_NEAR(std::fabs(half.x * q.x + half.y * q.y + half.z * q.z + half.w * q.w), 1.0f, 1e-5f);
    // A quarter turn halfway is an eighth of a turn.
    qxQuaternion quarter;
    quarter.RotateAxisPost({0, 1, 0}, std::numbers::pi_v<float> / 2.0f);
    ExpectNear(SlerpQuaternionClamped({}, quarter, 0.5f), q);
}

TEST(qxSpatial, Bases)
{
    const qxVector3 directions[] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0.6f, 0.0f, 0.8f}, {0.48f, 0.6f, -0.64f}};
    for (const qxVector3& n : directions)
    {
        qxVector3 first;
        qxVector3 second;
        MakePerpendicularAxes(n, second, first);
        EXPECT_NEAR(first.Dot(n), 0.0f, 1e-6f);
        EXPECT_NEAR(second.Dot(n), 0.0f, 1e-6f);
        EXPECT_NEAR(first.Dot(second), 0.0f, 1e-6f);
        EXPECT_NEAR(first.Length(), 1.0f, 1e-6f);
        EXPECT_NEAR(second.Length(), 1.0f, 1e-6f);
    }
    const qxMatrix3 r = BuildRotationFromForwardWorldUp({0.6f, 0.0f, 0.8f});
    ExpectNear({r.m[0][0], r.m[0][1], r.m[0][2]}, {0.8f, 0.0f, -0.6f});
    ExpectNear({r.m[1][0], r.m[1][1], r.m[1][2]}, {0.0f, 1.0f, 0.0f});
    EXPECT_EQ(r.m[2][0], 0.6f);
    EXPECT_EQ(r.m[2][2], 0.8f);
    const qxMatrix3 u = BuildRotationFromUp({0.0f, 0.5f, 1.0f}, {0.0f, 1.0f, 0.0f});
    ExpectNear({u.m[0][0], u.m[0][1], u.m[0][2]}, {1.0f, 0.0f, 0.0f});
    ExpectNear({u.m[2][0], u.m[2][1], u.m[2][2]}, {0.0f, 0.0f, 1.0f});
}

TEST(qxSpatial, BoxCornersAndEdges)
{
    qxVector3 corners[8];
    int32_t edges[24];
    GetBoxCornersAndEdges({{1, 2, 3}, {1, 2, 3}}, corners, edges);
    ExpectNear(corners[0], {0, 0, 0});
    ExpectNear(corners[2], {2, 4, 0});
    ExpectNear(corners[6], {2, 4, 6});
    ExpectNear(corners[7], {0, 4, 6});
    // Every edge joins corners that differ along exactly one axis.
    for (int32_t e = 0; e < 12; ++e)
    {
        const qxVector3 d = corners[edges[2 * e]] - corners[edges[2 * e + 1]];
        EXPECT_EQ((d.x != 0) + (d.y != 0) + (d.z != 0), 1) << e;
    }
}
