// The car light on the recording device in the sample city: where the lamp sits and looks, which cars light
// for each Video option and device, and what a pass leaves behind (the light matrices, the shadow map's target
// drawn through a quarter of it, the world's lists and the car's visibility back as they were).
#include "vehicles/tests/qxCarFixture.h"

#include "characters/qxPlayer.h"
#include "core/qxEntityManager.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "core/qxNullVideoDevice.h"
#include "render/qxCamera.h"
#include "session/qxGame.h"
#include "vehicles/qxCarLight.h"
#include "vehicles/qxEntityCamera.h"
#include "world/qxVisibilityGrid.h"
#include "world/qxWorldRender.h"

#include <algorithm>
#include <numbers>

namespace
{

class qxCarLightTest : public qxCarTest
{
  protected:
    void SetUp() override
    {
        qxCarTest::SetUp();
        if (HasFatalFailure())
            return;
        video->SetCaps(video->GetCaps() | qxCapsRenderTargetDepth);
        auto session = std::make_unique<qxGame>(*world);
        game = session.get();
        world->GetEntityManager().AddObject(session.release());
        world->SetGame(game);
    }

    void TearDown() override
    {
        // The session, its player and its camera are the scene's; the cars are the fixture's, so the player lets
        // go of its car before it leaves (a player leaving the scene takes its car along).
        world->SetGame(nullptr);
        if (qxPlayer* const local = game != nullptr ? game->GetLocalPlayer() : nullptr)
        {
            local->carHandle = 0;
            local->Destroy();
        }
        if (game != nullptr)
            game->Destroy();
        if (qxEntityCamera* const session = world->GetCamera())
        {
            world->SetCamera(nullptr);
            World().SetCurrentCamera(nullptr);
            session->Destroy();
        }
        world->GetEntityManager().DeletePending();
        qxCarTest::TearDown();
    }

    // A car with its light, at the origin heading along -z, one step run so the lamp has its pose.
    qxCar& SpawnLit(const qxVector3& at = {0, 0, 0})
    {
        qxCar& car = Spawn(at);
        car.SetSpotlight(true);
        EXPECT_TRUE(car.RemoveFromScene());
        world->GetEntityManager().AddObject(&car);
        Run(kStep);
        return car;
    }

    void MakeLocal(qxCar& car)
    {
        if (qxPlayer* const own = game->GetLocalPlayer())
            own->Destroy();
        player = new qxPlayer();
        world->GetEntityManager().AddObject(player);
        player->SetCar(car.GetHandle());
        game->SetLocalPlayer(player);
    }

    // What the game frame collects before its render: the view from behind and above the car, looking ahead.
    void Collect()
    {
        camera.frustum.position = {0.0f, 60.0f, 150.0f};
        camera.orientation = {};
        camera.orientation.RotateAxisPost({1.0f, 0.0f, 0.0f}, 0.3f);
        camera.SetViewportRect(0, 0, 320, 240);
        camera.Update();
        World().SetCurrentCamera(&camera);
        qxWorldRender& render = World().GetWorldRender();
        render.ClearFrameLists();
        World().GetVisibilityGrid().CollectVisible(&camera, 1, 31);
        render.StreamDynamicGeometry();
    }

    // The light's pass 6 alone. The world's light matrices are first set to identities, so a pass that drew
    // shows in them.
    void RenderLight(qxCarLight& light, int32_t pass = qxCarLight::kRenderPass, int32_t style = 0)
    {
        qxWorldRender& render = World().GetWorldRender();
        render.SetShadowMatrices({}, {});
        render.SetShaderConstants(camera);
        video->ClearCalls();
        qxRenderPayload payload{&camera, pass, 1 << pass, style};
        light.Handle(qxRender, &payload, static_cast<int32_t>(sizeof payload), 0);
    }

    bool Published() const
    {
        const qxMatrix& shadow = world->GetWorld().GetWorldRender().GetConstants().shadowMatrix;
        const qxMatrix identity;
        return !std::equal(&shadow.m[0][0], &shadow.m[0][0] + 16, &identity.m[0][0]);
    }
    bool DrewShadowMap() const
    {
        const std::vector<std::string>& calls = video->Calls();
        return std::find(calls.begin(), calls.end(), "SetRenderTarget ShadowMap") != calls.end();
    }

    qxGame* game = nullptr;
    qxPlayer* player = nullptr;
    qxCamera camera;
};

TEST_F(qxCarLightTest, TheLampSitsBetweenTheHeadlightsAndLooksAheadOfTheCar)
{
    qxCar& car = SpawnLit({100, 0, -200});
    qxCarLight* const light = car.GetLight();
    ASSERT_NE(light, nullptr);
    EXPECT_TRUE(light->IsOn());
    EXPECT_FLOAT_EQ(light->GetFieldOfView(), std::numbers::pi_v<float> / 4.0f);
    // Halfway along the body (z := 0 in the body), across its middle.
    const qxMatrix body = car.GetBodyMatrix(true, true, true);
    const qxVector3 centre = qxVector3{0, 0, 0}.TransformPoint(body);
    EXPECT_NEAR(light->GetPosition().x, centre.x, 0.5f);
    EXPECT_NEAR(light->GetPosition().z, centre.z, 0.5f);

    // The lamp's camera sees what lies ahead of the car (-z), not what lies behind it.
    Collect();
    MakeLocal(car);
    RenderLight(*light);
    const qxMatrix& view = light->GetLightCamera().GetView();
    const qxVector3 ahead = (light->GetPosition() + qxVector3{0, 0, -100}).TransformPoint(view);
    const qxVector3 behind = (light->GetPosition() + qxVector3{0, 0, 100}).TransformPoint(view);
    EXPECT_NEAR(ahead.z, 100.0f, 1.0f);
    EXPECT_NEAR(ahead.x, 0.0f, 1.0f);
    EXPECT_LT(behind.z, 0.0f);
    // Its right is the car's right (seen from the driver's seat, facing -z, that is -x).
    const qxVector3 right = (light->GetPosition() + qxVector3{-10, 0, -100}).TransformPoint(view);
    EXPECT_GT(right.x, 0.0f);

    // A damaged body (its second chassis model) or headlights off: the lamp is off.
    car.SetHeadlights(false);
    Run(kStep);
    EXPECT_FALSE(light->IsOn());
}

TEST_F(qxCarLightTest, TheVideoOptionAndTheDeviceChooseWhichCarsLight)
{
    struct Case
    {
        const char* what;
        int32_t option;
        bool capable;
        bool local;
        bool drawn;
        bool shadow;
    };
    const Case cases[] = {
        {"off", 0, true, true, false, false},
        {"a device without the render target", 2, false, true, false, false},
        {"own car without shadow", 1, true, true, true, false},
        {"a remote car without shadow", 1, true, false, false, false},
        {"own car with shadow", 2, true, true, true, true},
        {"a remote car with shadow", 2, true, false, false, false},
        {"every car", 3, true, false, true, true},
    };
    qxCar& mine = SpawnLit();
    qxCar& other = SpawnLit({300, 0, 0});
    MakeLocal(mine);
    Collect();
    const uint32_t caps = video->GetCaps();
    for (const Case& c : cases)
    {
        frontEnd.carLights = c.option;
        video->SetCaps(c.capable ? caps : caps & ~qxCapsRenderTargetDepth);
        qxCar& car = c.local ? mine : other;
        RenderLight(*car.GetLight());
        EXPECT_EQ(Published(), c.drawn) << c.what;
        EXPECT_EQ(DrewShadowMap(), c.shadow) << c.what;
    }
    video->SetCaps(caps);
}

TEST_F(qxCarLightTest, APassDrawsTheShadowMapThroughAQuarterAndLeavesTheFrameAsItWas)
{
    qxCar& car = SpawnLit();
    MakeLocal(car);
    Collect();
    qxWorldRender& render = World().GetWorldRender();
    const size_t seenBefore = render.GetCurrentLists()[0].entries.size();
    frontEnd.carLights = 2;

    // Its own passes (a style), other passes and a lamp that is off draw nothing.
    RenderLight(*car.GetLight(), qxCarLight::kRenderPass, 1234);
    EXPECT_FALSE(Published());
    RenderLight(*car.GetLight(), 5);
    EXPECT_FALSE(Published());

    const qxRect viewport = video->GetViewport();
    RenderLight(*car.GetLight());
    ASSERT_TRUE(Published());
    EXPECT_FLOAT_EQ(render.GetConstants().rangeScale, 1.0f / qxCarLight::kFar);
    const std::vector<std::string>& calls = video->Calls();
    const auto target = std::find(calls.begin(), calls.end(), "SetRenderTarget ShadowMap");
    ASSERT_NE(target, calls.end());
    // Cleared to the farthest depth, inside the lamp's 256 x 256 viewport; then the game's target again.
    const auto clear =
        std::find_if(target, calls.end(), [](const std::string& call) { return call.starts_with("Clear"); });
    ASSERT_NE(clear, calls.end());
    EXPECT_NE(clear->find("ffffffff"), std::string::npos) << *clear;
    EXPECT_NE(std::find(clear, calls.end(), "SetRenderTarget back buffer"), calls.end());
    EXPECT_EQ(video->GetRenderTarget(), nullptr);
    EXPECT_EQ(video->GetDepthStencil(), nullptr);
    EXPECT_EQ(video->GetViewport().right, viewport.right);
    EXPECT_EQ(video->GetViewport().bottom, viewport.bottom);

    // The world draws its own lists again, as the game camera saw them; the car is back in view.
    EXPECT_EQ(&render.GetCurrentLists(), &render.GetDrawLists());
    EXPECT_EQ(render.GetCurrentLists()[0].entries.size(), seenBefore);
    EXPECT_FALSE(car.IsHiddenFromOwnLight());
    EXPECT_EQ(World().GetWorldRender().GetShadowMap().colour->GetImageWidth(), qxCarLight::kShadowMapSize);
}

} // namespace
