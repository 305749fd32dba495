// What the car shows, on the recording device: the visibility test (distance, inside view, the shadow quad
// under it), the body model's doors and flaps and wheel nodes, the name tag over other players' cars, the
// wheel nodes that stay level while the body tilts, and the light halos with the brake glow.
#include "vehicles/tests/qxCarFixture.h"

#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "core/qxRecordingSpriteBatch.h"
#include "effects/qxCarShadow.h"
#include "effects/qxParticle.h"
#include "physics/qxPhysicsBox.h"
#include "render/qxMeshInstance.h"
#include "vehicles/qxCarDamage.h"
#include "vehicles/qxEntityCamera.h"
#include "world/qxVisibilityGrid.h"

#include <cmath>

namespace
{

class qxCarRenderTest : public qxCarTest
{
  protected:
    void SetUp() override
    {
        qxCarTest::SetUp();
        follow.SetFar(20000.0f);
        follow.SetViewportRect(0, 0, 640, 480);
    }

    void TearDown() override
    {
        if (world != nullptr && world->GetCamera() == &follow)
            world->SetCamera(nullptr);
        qxCarTest::TearDown();
    }

    // The camera distance units behind the point (on +z), looking at it along -z.
    static void Behind(qxCamera& camera, const qxVector3& point, float distance)
    {
        camera.frustum.position = point + qxVector3{0.0f, 0.0f, distance};
        camera.orientation = {};
        camera.Update();
    }

    static bool Test(qxCar& car, qxCamera& camera)
    {
        qxVisTestPayload test;
        test.camera = &camera;
        car.Handle(qxVisTestPayload::kMessageId, &test, static_cast<int32_t>(sizeof test), 0);
        return test.visible != 0;
    }

    static void Render(qxCar& car, qxCamera& camera, int32_t pass)
    {
        qxRenderPayload render;
        render.camera = &camera;
        render.pass = pass;
        render.passMask = -1;
        car.Handle(qxRender, &render, static_cast<int32_t>(sizeof render), 0);
    }

    int64_t ShadowQuads() const
    {
        const qxCarShadow& shadow = *world->GetCarShadow();
        return shadow.GetQuadCount() + shadow.GetDroppedQuads();
    }

    qxEntityCamera follow;
};

TEST_F(qxCarRenderTest, ACarIsSeenWithinThreeThousandBeyondItsBoxAndNotFromItsOwnInsideView)
{
    qxCar& car = Spawn();
    Run(0.3f);
    const qxBox box = car.GetBounds();
    const float reach = box.halfExtents.Length() + 3000.0f;
    qxCamera camera;
    camera.SetFar(20000.0f);
    Behind(camera, box.centre, reach - 1.0f);
    EXPECT_TRUE(Test(car, camera));
    Behind(camera, box.centre, reach + 1.0f);
    EXPECT_FALSE(Test(car, camera));
    // Looking away.
    Behind(camera, box.centre, 200.0f);
    camera.orientation.RotateAxisPost({0.0f, 1.0f, 0.0f}, 3.14159f);
    camera.Update();
    EXPECT_FALSE(Test(car, camera));

    // The follow camera: its answer is the car's visible flag, and a visible car lays its shadow.
    world->SetCamera(&follow);
    Behind(follow, box.centre, 200.0f);
    const int64_t quads = ShadowQuads();
    EXPECT_TRUE(Test(car, follow));
    EXPECT_TRUE(car.IsVisible());
    EXPECT_EQ(ShadowQuads(), quads + 1);

    // From inside the car (the view that hides it): not drawn, no shadow, and the flag clear.
    follow.viewCar = 0;
    follow.target = car.GetHandle();
    EXPECT_FALSE(Test(car, follow));
    EXPECT_FALSE(car.IsVisible());
    EXPECT_EQ(ShadowQuads(), quads + 1);
    // The same view of another car hides nothing.
    follow.target = car.GetHandle() + 1;
    EXPECT_TRUE(Test(car, follow));

    // While its own light draws, the car is hidden from every camera.
    car.SetHiddenFromOwnLight(true);
    EXPECT_FALSE(Test(car, camera));
    EXPECT_FALSE(Test(car, follow));
}

TEST_F(qxCarRenderTest, AWheelInTheAirOverNothingTakesTheShadowAwayForTheFrame)
{
    qxCar& car = Spawn();
    Run(0.3f);
    world->SetCamera(&follow);
    Behind(follow, car.GetBounds().centre, 200.0f);
    // Lifted 30 over the street with its wheels in the air: the rays find the road below them.
    car.SetPlacement({0.0f, 30.0f, 0.0f}, {}, {});
    Run(kStep);
    for (size_t i = 0; i < car.GetWheels().size(); ++i)
        car.SetWheelGroundTime(i, 1.0f);
    Behind(follow, car.GetBounds().centre, 200.0f);
    int64_t quads = ShadowQuads();
    ASSERT_TRUE(Test(car, follow));
    EXPECT_EQ(ShadowQuads(), quads + 1);

    // High over the city, nothing within 1000 below the wheels.
    car.SetPlacement({0.0f, 5000.0f, 0.0f}, {}, {});
    Run(kStep);
    for (size_t i = 0; i < car.GetWheels().size(); ++i)
        car.SetWheelGroundTime(i, 1.0f);
    Behind(follow, car.GetBounds().centre, 200.0f);
    quads = ShadowQuads();
    EXPECT_TRUE(Test(car, follow));
    EXPECT_EQ(ShadowQuads(), quads);
}

TEST_F(qxCarRenderTest, ANetworkCarWearsItsPlayersNameThatFadesOutToTwoThousand)
{
    network.client = true;
    qxCar& car = Spawn();
    car.SetPlayerName(u"Rival");
    qxCamera camera;
    camera.SetFar(20000.0f);
    camera.SetViewportRect(0, 0, 640, 480);
    struct Case
    {
        float distance;
        float alpha; // below 0: no tag
    };
    for (const Case c : {Case{1000.0f, 1.0f}, Case{1750.0f, 0.5f}, Case{2000.0f, -1.0f}, Case{2500.0f, -1.0f}})
    {
        batch->ClearDraws();
        Behind(camera, car.GetPosition(), c.distance);
        Render(car, camera, 13);
        std::vector<qxRecordedDraw> tags;
        for (const qxRecordedDraw& draw : batch->Draws())
        {
            if (draw.text == u"Rival")
                tags.push_back(draw);
        }
        if (c.alpha < 0.0f)
        {
            EXPECT_TRUE(tags.empty()) << c.distance;
            continue;
        }
        ASSERT_EQ(tags.size(), 1u) << c.distance;
        EXPECT_NEAR(tags[0].color.a, c.alpha, 1e-3f) << c.distance;
        // Centred over the car, in the middle of the screen.
        const float width = tags[0].font->GetTextWidth(u"Rival");
        EXPECT_NEAR(tags[0].position.x + width / 2.0f, 320.0f, 1.0f);
    }
    // Only in pass 13, and never in a game played alone.
    batch->ClearDraws();
    Behind(camera, car.GetPosition(), 1000.0f);
    Render(car, camera, 12);
    network.client = false;
    Render(car, camera, 13);
    EXPECT_TRUE(batch->Draws().empty());
}

TEST_F(qxCarRenderTest, WheelNodesStayLevelWhileTheBodyPitchesAndRolls)
{
    qxCar& car = Spawn();
    car.SetBodyPose(0.05f, -0.03f, 0.0f, 0.0f);
    car.SetWheelAngle(0.0f);
    for (size_t i = 0; i < car.GetWheels().size(); ++i)
        car.SetWheelSpin(i, 0.0f);
    const qxMatrix tilted = car.GetBodyMatrix(false, true, false);
    const qxMatrix level = car.GetBodyMatrix(false, false, false);
    for (int32_t i = 0; i < 4; ++i)
    {
        const qxMatrix wheel = car.GetWheelMatrix(i, true, qxMatrix()) * tilted;
        for (int32_t r = 0; r < 3; ++r)
        {
            for (int32_t c = 0; c < 3; ++c)
                EXPECT_NEAR(wheel.m[r][c], level.m[r][c], 1e-5f) << i;
        }
        // Without the node flag: the wheel's place in the world under the given matrix.
        const qxMatrix placed = car.GetWheelMatrix(i, false, level);
        const qxCar::Wheel& w = car.GetWheel(static_cast<size_t>(i));
        const qxVector3 expected = (w.localPosition + qxVector3{0.0f, w.offset, 0.0f}).TransformPoint(level);
        EXPECT_NEAR(placed.m[3][0], expected.x, 1e-3f);
        EXPECT_NEAR(placed.m[3][1], expected.y, 1e-3f);
        EXPECT_NEAR(placed.m[3][2], expected.z, 1e-3f);
    }
}

TEST_F(qxCarRenderTest, BrakeLightsGlowWithTheHeadlightsAndRearLightsOnlyInReverse)
{
    qxCar& car = Spawn();
    world->SetCamera(&follow);
    Behind(follow, car.GetPosition(), 150.0f);
    ASSERT_EQ(car.GetBrakeLightHalos().size(), 2u);
    ASSERT_EQ(car.GetRearLightHalos().size(), 2u);
    ASSERT_EQ(car.GetHeadlightHalos().size(), 2u);
    car.SetHeadlights(true);
    car.SetGear(1);
    Run(2.0f);
    ASSERT_TRUE(Test(car, follow));
    for (const qxParticle* halo : car.GetBrakeLightHalos())
        EXPECT_EQ(halo->colour.a, 1.0f);
    for (const qxParticle* halo : car.GetRearLightHalos())
        EXPECT_EQ(halo->colour.a, 0.0f);
    // Seen from behind: the brake lights show (their size carries the glow, 0.75 without braking), the
    // headlights face away and have no size.
    const qxParticle& brakeHalo = *car.GetBrakeLightHalos()[0];
    EXPECT_GT(brakeHalo.sprites.front().width, 0.0f);
    EXPECT_NEAR(car.GetVisuals().GetBrakeGlow(), 0.75f, 0.03f);
    EXPECT_EQ(car.GetHeadlightHalos()[0]->sprites.front().width, 0.0f);
    // Placed at their mounts on the body.
    EXPECT_GT(brakeHalo.position.z, car.GetPosition().z);

    car.SetHeadlights(false);
    Run(0.3f);
    for (const qxParticle* halo : car.GetBrakeLightHalos())
        EXPECT_EQ(halo->colour.a, 0.0f);
    car.SetGear(-1);
    Run(0.3f);
    for (const qxParticle* halo : car.GetRearLightHalos())
        EXPECT_EQ(halo->colour.a, 1.0f);
    // Braking lights them whatever the headlights.
    car.SetBrake(1.0f);
    Run(0.3f);
    for (const qxParticle* halo : car.GetBrakeLightHalos())
        EXPECT_EQ(halo->colour.a, 1.0f);
}

} // namespace
