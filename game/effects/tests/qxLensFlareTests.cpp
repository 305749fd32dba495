// The lens flare on the headless device and the recording sprite batch: where the five sprites go, how
// strong they are, when the sun's proxy box is queried, and the fade.
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "core/qxNullVideoDevice.h"
#include "core/qxRecordingSpriteBatch.h"
#include "effects/qxLensFlare.h"
#include "render/qxCamera.h"
#include "render/qxMeshInstance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{

// A card without occlusion queries.
class qxNoQueryDevice : public qxNullVideoDevice
{
  public:
    // Leaves the caller's query as it was, so the flare ends up with none that it can use.
    void AcquireOcclusionQuery(qxOcclusionQuery*) override {}
};

// The flare is driven by hand: Render and direct calls to Handle stand in for the scene, the
// device records the queries and the batch records the sprites. The flare is declared last and so
// is destroyed first, while the device, sprites and box it was given pointers to still exist.
class qxLensFlareTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The follow camera's far distance: the sun's proxy 10000 out lies inside it.
        camera.SetFar(12000.0f);
        // A viewport of 800 by 600 puts a sun straight ahead at (400, 300), the centre that the
        // drawing test expects. Update comes after both settings, so that the frustum is built
        // from them.
        camera.SetViewportRect(0, 0, 800, 600);
        camera.Update();
        flare = Make(device);
    }

    std::unique_ptr<qxLensFlare> Make(qxVideoDevice& video)
    {
        qxLensFlareServices services;
        services.video = &video;
        services.sprites = &sprites;
        services.unitBox = &box;
        // The callback reads the fixture's field at the time of the call, so a test can move the
        // sun without making a new flare.
        services.sunDirection = [this](qxVector3& direction) {
            direction = sun;
            return true;
        };
        return std::make_unique<qxLensFlare>(std::move(services));
    }

    // Sends one render message for a single pass, with the mask holding just that pass's bit: pass
    // 28 gives 1 << 28.
    void Render(int32_t pass = qxLensFlare::kRenderPass)
    {
        qxRenderPayload payload;
        payload.camera = &camera;
        payload.pass = pass;
        payload.passMask = 1 << pass;
        flare->Handle(qxRender, &payload, sizeof(payload), 0);
    }

    int32_t Queries() const
    {
        // Counts in the fixture's own device since its last ClearCalls. A flare made on another
        // device has to be counted there.
        return static_cast<int32_t>(std::count(device.Calls().begin(), device.Calls().end(), "BeginOcclusionQuery"));
    }

    // The direction to the middle of the frustum's left edge, turned outwards so that the sun lies that far
    // outside the left plane.
    qxVector3 OutsideLeft(float distance) const
    {
        const qxFrustumPlane& left = camera.frustum.planes[qxFrustum::kLeft];
        // Along the view axis, then out to the plane and beyond it.
        qxVector3 ahead(0.0f, 0.0f, -1.0f);
        // The plane's signed distance is normal · point - d, positive inside. Moving the point
        // back along the normal by inside + distance leaves inside - (inside + distance) =
        // -distance, which is that far outside.
        const float inside = left.normal.Dot(ahead * qxLensFlare::kSunDistance) - left.d;
        qxVector3 direction = ahead * qxLensFlare::kSunDistance - left.normal * (inside + distance);
        // The flare takes a direction, so the length is dropped here. Put back at the sun's
        // distance, the point lies somewhat nearer to or further from the plane than was asked, so
        // this helper does not suit checks right at the margin.
        direction.Normalize();
        return direction;
    }

    qxNullVideoDevice device;
    qxRecordingSpriteBatch sprites;
    qxMeshInstance box{&device, u"Models\\UnitBox.QXM", u""};
    qxCamera camera;
    qxVector3 sun{0.0f, 0.0f, -1.0f};
    std::unique_ptr<qxLensFlare> flare;
};

} // namespace

TEST(qxLensFlareSprites, PositionsRunFromTheSunThroughTheScreenCentre)
{
    // The third row can be checked by hand. The sun's x in whole pixels is 123, and 400 - 123 =
    // 277 halves to 138; this gives 123.75 + 138 = 261.75, then the centre 400, then 400 + 138 =
    // 538, and last 800 - 123 = 677. The last row has the sun off screen, where the positions run
    // on past the opposite corner without being clamped.
    const struct
    {
        qxPoint sun;
        int32_t width, height;
        qxPoint expected[5];
    } cases[] = {
        {{400, 300}, 800, 600, {{400, 300}, {400, 300}, {400, 300}, {400, 300}, {400, 300}}},
        {{0, 0}, 800, 600, {{0, 0}, {200, 150}, {400, 300}, {600, 450}, {800, 600}}},
        {{123.75f, 45.25f}, 800, 600, {{123.75f, 45.25f}, {261.75f, 172.25f}, {400, 300}, {538, 427}, {677, 555}}},
        // Odd sizes halve toward zero.
        {{0, 0}, 801, 601, {{0, 0}, {200, 150}, {400, 300}, {600, 450}, {801, 601}}},
        {{900, 650}, 800, 600, {{900, 650}, {650, 475}, {400, 300}, {150, 125}, {-100, -50}}},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(std::to_string(test.sun.x) + "," + std::to_string(test.sun.y));
        const auto positions = qxLensFlare::SpritePositions(test.sun, test.width, test.height);
        for (size_t i = 0; i < positions.size(); ++i)
        {
            // Exact comparison holds because the expected values are whole numbers or quarters,
            // which floats represent exactly.
            EXPECT_EQ(positions[i].x, test.expected[i].x) << i;
            EXPECT_EQ(positions[i].y, test.expected[i].y) << i;
        }
    }
}

TEST_F(qxLensFlareTest, TheSunInViewDrawsFiveAdditiveSpritesAsStrongAsTheFade)
{
    // The faded-out row still expects a query: without it a hidden flare could never learn that
    // the sun is in view again. Just off screen, a single sprite remains, the sun's own. The two
    // empty directions are filled in by the loop.
    const struct
    {
        const char* name;
        qxVector3 direction;
        float alpha;
        int32_t sprites;
        int32_t queries;
    } cases[] = {
        {"ahead", {0.0f, 0.0f, -1.0f}, 1.0f, 5, 1},       {"faded out", {0.0f, 0.0f, -1.0f}, 0.0f, 0, 1},
        {"off screen within the margin", {}, 1.0f, 1, 1}, {"outside by more than the margin", {}, 1.0f, 0, 0},
        {"behind", {0.0f, 0.0f, 1.0f}, 1.0f, 0, 0},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        sun = test.direction;
        if (std::string(test.name) == "off screen within the margin")
            sun = OutsideLeft(5.0f);
        else if (std::string(test.name) == "outside by more than the margin")
            sun = OutsideLeft(15.0f);
        // A new flare has no query pending and no wait running from the row before. The calls are
        // cleared after it is made, so what its construction did on the device is not counted.
        flare = Make(device);
        device.ClearCalls();
        sprites.ClearDraws();
        flare->SetAlpha(test.alpha);
        Render(qxLensFlare::kRenderPass - 1);
        EXPECT_TRUE(sprites.Draws().empty()) << "pass 28 only";
        Render();
        EXPECT_EQ(Queries(), test.queries);
        ASSERT_EQ(static_cast<int32_t>(sprites.Draws().size()), test.sprites);
        for (int32_t i = 0; i < test.sprites; ++i)
        {
            const qxRecordedDraw& draw = sprites.Draws()[static_cast<size_t>(i)];
            EXPECT_EQ(draw.call, "DrawSpriteAligned");
            EXPECT_EQ(draw.texture, flare->GetTexture(i));
            EXPECT_EQ(draw.shader, sprites.GetAddShader());
            EXPECT_EQ(draw.spriteAnchor, 0x12u);
            EXPECT_EQ(draw.screenAnchor, 9u);
            // The square root of 0.2 is about 0.447. It is reached at a fade of 1, the one fade in
            // the table at which sprites are drawn.
            EXPECT_NEAR(draw.color.a, std::sqrt(0.2f), 1e-6f);
            EXPECT_EQ(draw.color.r, 1.0f);
        }
        if (test.sprites == 5)
        {
            EXPECT_NEAR(sprites.Draws()[0].position.x, 400.0f, 0.5f);
            EXPECT_NEAR(sprites.Draws()[0].position.y, 300.0f, 0.5f);
        }
        if (test.sprites == 1)
        {
            // A negative x shows that the sprite left over is the one at the sun, beyond the left
            // edge.
            EXPECT_LT(sprites.Draws()[0].position.x, 0.0f);
        }
    }
}

TEST_F(qxLensFlareTest, TheProxyIsQueriedAgainOnlyTenFramesAfterAnAnswer)
{
    Render();
    EXPECT_EQ(Queries(), 1);
    Render();
    EXPECT_EQ(Queries(), 1) << "pending";
    // The answer arrives with the next poll; the sun is hidden.
    device.SetVisibleSamples(0);
    // Rendering only starts a query; the poll delivers its answer. The sample count has to be set
    // before the poll, and zero samples mean hidden.
    device.PollOcclusionQueries(false);
    EXPECT_TRUE(flare->IsOccluded());
    for (int32_t frame = 0; frame < 10; ++frame)
    {
        Render();
        EXPECT_EQ(Queries(), 1) << frame;
        // Nothing is pending here, so these polls must neither deliver a new answer nor start the
        // wait again.
        device.PollOcclusionQueries(false);
    }
    // The eleventh frame after the answer is the first that may ask again.
    Render();
    EXPECT_EQ(Queries(), 2);
    device.SetVisibleSamples(12);
    device.PollOcclusionQueries(false);
    EXPECT_FALSE(flare->IsOccluded());

    // The proxy covers a few pixels at the sun's distance, not the fraction of one that ten units would.
    const float scale = qxLensFlare::ProxyScale(camera);
    const qxVector3 at(0.0f, 0.0f, -qxLensFlare::kSunDistance);
    // Two points one scale apart at the sun's distance are projected, and the gap between them in
    // x is the proxy's size in pixels.
    const float across = std::fabs(camera.ProjectPoint(at + qxVector3(scale, 0, 0)).x - camera.ProjectPoint(at).x);
    EXPECT_GE(across, qxLensFlare::kProxyMinPixels - 0.01f);
    EXPECT_LT(across, qxLensFlare::kProxyMinPixels + 0.01f);
}

TEST_F(qxLensFlareTest, TheFlareFadesInInATenthOfASecondAndOutInAFifth)
{
    // Fading in runs at 10 a second and out at 5: 0.05 s in gives 0.5, and 0.1 s out takes 1.0 to
    // 0.5. The rows lasting a whole second check the clamps: 0.9 + 10 would pass 1, and 0.1 - 5
    // would fall below 0.
    const struct
    {
        bool hidden;
        float from, seconds, to;
    } cases[] = {
        {false, 0.0f, 0.1f, 1.0f}, {false, 0.0f, 0.05f, 0.5f}, {false, 0.9f, 1.0f, 1.0f},
        {true, 1.0f, 0.2f, 0.0f},  {true, 1.0f, 0.1f, 0.5f},   {true, 0.1f, 1.0f, 0.0f},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.seconds);
        // The answer is handed over directly, with no render or poll, and the fade is set before
        // the update so that the rows do not depend on one another.
        flare->OnQueryResult(test.hidden);
        flare->SetAlpha(test.from);
        qxStepPayload step{test.seconds};
        flare->Handle(qxUpdate, &step, sizeof(step), 0);
        EXPECT_NEAR(flare->GetAlpha(), test.to, 1e-6f);
    }
}

TEST_F(qxLensFlareTest, ADeviceWithoutQueriesShowsNoFlare)
{
    qxNoQueryDevice bare;
    flare = Make(bare);
    // At full strength, an empty draw list can't be put down to the fade.
    flare->SetAlpha(1.0f);
    Render();
    EXPECT_TRUE(sprites.Draws().empty());
    EXPECT_EQ(std::count(bare.Calls().begin(), bare.Calls().end(), "BeginOcclusionQuery"), 0);
    // The fixture's flare would outlive this local device, so it is destroyed here while the
    // device still exists.
    flare.reset();
}
