// The world renderer and the named objects on the recording video device with real physics, in the sample
// city: the streamed pool (ranges, rebased indices, untransformed models, frames over the limit), the world
// constants, far collisions, falling leaves, and barrels knocked loose that rest and go back.
#include "base/tests/qxLogCapture.h"
#include "world/tests/qxWorldLoadFixture.h"

#include "base/qxFormat.h"
#include "core/qxIndexBuffer.h"
#include "core/qxVertexBuffer.h"
#include "core/qxVideoDevice.h"
#include "physics/qxPhysicsBox.h"
#include "physics/qxPhysicsMessages.h"
#include "physics/qxPhysicsSpace.h"
#include "physics/qxPhysicsWorld.h"
#include "physics/qxRigidBody.h"
#include "render/qxShader.h"
#include "vehicles/qxEntityCamera.h"
#include "world/qxDynamicObject.h"
#include "world/qxEnvironment.h"
#include "world/qxVisibilityGrid.h"
#include "world/qxWorldRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{

// A shader that draws in pass 0 and notes the styles chosen on it.
class qxNotingShader : public qxShader
{
  public:
    int32_t FindStyleIndexById(uint32_t) override { return -2; }
    bool BeginPass(int32_t, int32_t) override { return true; }
    int32_t GetFragmentCount(int32_t, int32_t) override { return 1; }
    bool ApplyFragment(int32_t, int32_t, int32_t) override { return true; }
    bool SetStyleIndex(int32_t index) override
    {
        styles.push_back(index);
        return true;
    }
    // Bit 0 alone, to match the leaf test's render payload, which carries pass 0 and its bit 1.
    uint32_t GetPassMask(uint32_t) const override { return 1; }
    std::vector<int32_t> styles;
};

// Notes the respawn requests it is sent.
class qxRespawnProbe : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxRespawnProbe)
    QX_DECLARE_MESSAGE_MAP(qxRespawnProbe, qxMessageReceiver)

  public:
    // Binds the message id to OnRespawn, so a probe handed to Touch as the geom's owner counts the
    // requests that reach it.
    qxRespawnProbe() { QX_REGISTER_MESSAGE(qxRespawnMessage::kMessageId, OnRespawn); }
    int32_t respawns = 0;

  private:
    void OnRespawn() { ++respawns; }
};

// Loads the sample city from written files and looks at it through one camera. The city is written
// in SetUp, so a derived fixture that wants other objects has to add them in its constructor;
// later changes to the member do not reach the loaded world.
class qxCityTest : public qxWorldLoadTest
{
  protected:
    void SetUp() override
    {
        qxWorldLoadTest::SetUp();
        WriteWorld(city);
        LoadAll();
        // A fatal failure here makes gtest skip the test body, so no test runs on a half-loaded
        // world; TearDown still runs.
        ASSERT_FALSE(World().HasLoadFailed());
        camera.SetViewportRect(0, 0, 640, 480);
        camera.Update();
        world->SetCamera(&camera);
        World().SetCurrentCamera(&camera);
    }
    void TearDown() override
    {
        // The camera is a member of this fixture, so its address is taken back before the base
        // class tears down.
        world->SetCamera(nullptr);
        qxWorldLoadTest::TearDown();
    }

    qxDynamicObject& Named(const char16_t* name)
    {
        for (const std::unique_ptr<qxDynamicObject>& object : World().GetNamedObjects())
        {
            if (object->name == qxString(name))
                return *object;
        }
        // ADD_FAILURE records the failure without stopping the test. The first object is then
        // returned because a reference must refer to something, so the list must not be empty.
        ADD_FAILURE() << "no named object " << NarrowString(qxString(name));
        return *World().GetNamedObjects().front();
    }

    qxWorldRender& Render() { return World().GetWorldRender(); }

    // A moving geom of the category touching the named objects' space where it stands.
    void Touch(uint32_t category, const qxVector3& at, qxMessageReceiver* owner = nullptr)
    {
        qxPhysicsBox toucher({6.0f, 6.0f, 6.0f});
        toucher.SetCategoryBits(category);
        // The toucher accepts every category, which leaves the outcome to the category it carries
        // itself.
        toucher.SetCollideBits(0xFFFFFFFF);
        toucher.SetOwner(owner);
        qxRigidBody body(World().GetPhysicsWorld());
        body.AttachGeom(&toucher);
        body.SetPosition(at);
        body.Enable();
        // Collides the pair directly instead of running a step: the toucher stays exactly where it
        // was put, and the objects have already reacted when Touch returns.
        qxPhysicsWorld::CollidePair(&World().GetPhysicsWorld(), toucher, *World().GetObjectSpace());
        // Box and body are locals, so they are parted before either is destroyed.
        body.AttachGeom(nullptr);
    }

    // Calls RunStep directly, past Simulate's time accumulator, so exactly count steps run: 75 of
    // them make one second.
    void Steps(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            World().RunStep(1.0f / 75.0f);
    }

    // Copies the first count vertices of the latest stream, counted from its base vertex. Call it
    // after StreamDynamicGeometry, since the base belongs to that stream.
    std::vector<qxPoolVertex> StreamedVertices(int32_t count)
    {
        qxVertexBuffer& buffer = *Render().GetStreamVertices()->vertices;
        const auto* first = static_cast<const qxPoolVertex*>(buffer.Lock({Render().GetStreamBaseVertex(), count}, 0));
        // Copied before Unlock, because the pointer is good only while the range is locked.
        std::vector<qxPoolVertex> out(first, first + count);
        buffer.Unlock();
        return out;
    }

    std::vector<uint32_t> StreamedIndices(int32_t count)
    {
        qxIndexBuffer& buffer = *Render().GetStreamIndices()->indices;
        buffer.Lock({Render().GetStreamBaseIndex(), count}, qxLockRead);
        std::vector<uint32_t> out;
        // Elements are counted from the start of the locked range, so i begins at 0 and not at the
        // base index.
        for (int32_t i = 0; i < count; ++i)
            out.push_back(*buffer.GetElement(i));
        buffer.Unlock();
        return out;
    }

    SampleWorld city = SampleCity(4);
    qxEntityCamera camera;
};

// Five barrels in a row, each overlapping the next a little.
class qxBarrelRowTest : public qxCityTest
{
  protected:
    // Done in the constructor because SetUp writes the city to disk; barrels added after that
    // would not be loaded.
    qxBarrelRowTest()
    {
        // A copy, not a reference: emplace_back below may move the vector's elements and leave a
        // reference dangling.
        const SampleWorldObject barrel = city.namedObjects.front();
        for (int32_t i = 0; i < 5; ++i)
        {
            SampleWorldObject& next = city.namedObjects.emplace_back(barrel);
            next.name = FormatString("DYNAMIC_BARREL_ROW%d", i);
            // The centres stand 7.5 apart along x: 300, 307.5, 315, 322.5 and 330.
            next.position = {300.0f + 7.5f * static_cast<float>(i), 0.0f, 250.0f};
        }
    }
};

// The draw list that both the barrel and the cone go into, which is why their geometry ends up in
// one range.
constexpr int32_t kPropMaterial = 3;

} // namespace

TEST_F(qxCityTest, ThePoolIsStreamedLastEntryFirstWithRebasedIndices)
{
    qxWorldRender& render = Render();
    render.ClearFrameLists();
    render.StreamDynamicGeometry();
    // One sum checks four fields: with no negative counts or offsets, it is 0 only when all of
    // them are.
    for (const qxDrawList& list : render.GetDrawLists())
        EXPECT_EQ(list.indexCount + list.vertexCount + list.firstIndex + list.firstVertex, 0);

    qxDynamicObject& barrel = Named(u"DYNAMIC_BARREL_WOOD01");
    qxDynamicObject& cone = Named(u"PION01");
    render.AddToLists(barrel, 0);
    render.AddToLists(cone, 0);
    render.StreamDynamicGeometry();
    // A reference to the live list, so the checks further down see what later streams leave in it.
    const qxDrawList& props = render.GetDrawLists()[kPropMaterial];
    EXPECT_EQ(props.firstIndex, 0);
    // Two objects of 36 indices and 24 vertices each: 2 x 36 = 72 and 2 x 24 = 48.
    EXPECT_EQ(props.indexCount, 72);
    EXPECT_EQ(props.vertexCount, 48);
    EXPECT_EQ(render.GetTransformedCount(), 2);
    const std::vector<qxPoolVertex> vertices = StreamedVertices(48);
    const std::vector<qxPoolVertex>& pool = render.poolVertices;
    // The cone (added last) comes first, placed at (100, 0, 100); then the barrel at (30, 0, 120).
    EXPECT_FLOAT_EQ(vertices[0].position.x, pool[0].position.x + 100.0f);
    // Vertex 24 is the first of the second object. Both objects are compared with pool[0], as
    // their models start at the same pool vertex and differ here by placement alone.
    EXPECT_FLOAT_EQ(vertices[24].position.z, pool[0].position.z + 120.0f);
    EXPECT_FLOAT_EQ(vertices[24].uv[0], pool[0].uv[0]);
    const std::vector<uint32_t> indices = StreamedIndices(72);
    for (int32_t k = 0; k < 36; ++k)
    {
        EXPECT_EQ(indices[static_cast<size_t>(k)], render.poolIndices[static_cast<size_t>(k)]);
        // The second object's indices are shifted by the 24 vertices streamed before it: pool
        // index 5 becomes 29.
        EXPECT_EQ(indices[static_cast<size_t>(36 + k)], render.poolIndices[static_cast<size_t>(k)] + 24u);
    }

    // A model whose pool vertices are already in place is copied as it is.
    barrel.model->flags = 1;
    render.ClearFrameLists();
    render.AddToLists(barrel, 0);
    render.StreamDynamicGeometry();
    // The barrel's z of 120 is not added this time, unlike in the first stream.
    EXPECT_FLOAT_EQ(StreamedVertices(1)[0].position.z, pool[0].position.z);
    barrel.model->flags = 0;

    // More than the buffers hold: nothing is streamed and the last ranges stay.
    render.ClearFrameLists();
    // 2731 cones need 2731 x 24 = 65544 vertices, just over 65536; one cone fewer would need
    // 65520.
    for (int32_t i = 0; i < 2731; ++i)
        render.AddToLists(cone, 0);
    render.StreamDynamicGeometry();
    // These are the ranges of the single barrel streamed before: 36 indices and 24 vertices.
    EXPECT_EQ(props.indexCount, 36);
    EXPECT_EQ(props.vertexCount, 24);
}

TEST_F(qxCityTest, WorldConstantsComeFromTheCameraTheBoundsAndTheSkysLights)
{
    qxEnvironment environment;
    environment.dynamicLights[0].intensity = 2.0f;
    environment.dynamicLights[0].ambient = {0.25f, 0.5f, 0.0f, 0.0f};
    environment.dynamicLights[0].diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
    // A quarter turn about y: the light direction is (0, 0, 1) turned back by it.
    environment.dynamicLights[0].vector.RotateAxisPost({0.0f, 1.0f, 0.0f}, 1.5707964f);
    environment.dynamicLights[1].intensity = 0.5f;
    environment.dynamicLights[1].ambient = {0.5f, 0.5f, 0.5f, 1.0f};
    environment.fog.range = 0.5f;
    World().SetEnvironment(&environment);
    camera.SetFar(8192.0f);
    camera.frustum.position = {1, 2, 3};
    Render().SetShaderConstants(camera);
    const qxWorldConstants& c = Render().GetConstants();
    // The fog distances are squared: 6144 x 6144 here and 8192 x 8192, the camera's far distance,
    // below. The range is 1 / (8192 x 0.5).
    EXPECT_FLOAT_EQ(c.fogNear, 37748736.0f);
    EXPECT_FLOAT_EQ(c.fogFar, 67108864.0f);
    EXPECT_FLOAT_EQ(c.fogRange, 1.0f / 4096.0f);
    EXPECT_FLOAT_EQ(c.minX, -1000.0f);
    EXPECT_FLOAT_EQ(c.invExtentsZ, -1.0f / 2000.0f);
    // The quarter turn carries (0, 0, 1) onto the x axis. The absolute value leaves the sign open,
    // and the tolerance allows for the rounded angle.
    EXPECT_NEAR(std::fabs(c.lightDir[0][0]), 1.0f, 1e-5f);
    EXPECT_NEAR(c.lightDir[0][2], 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(c.lightDiffuse[0][0], 0.5f); // intensity capped at 1
    // Each ambient is weighted by its light's capped intensity: 0.25 x 1 from light 0 and 0.5 x
    // 0.5 from light 1.
    EXPECT_FLOAT_EQ(c.lightAmbient[0], 0.25f + 0.25f);
    // The lights' own fourth components would give 0 x 1 + 1 x 0.5 = 0.5; the result is 1 higher.
    EXPECT_FLOAT_EQ(c.lightAmbient[3], 1.0f + 0.5f);
    EXPECT_FLOAT_EQ(c.camPos[2], 3.0f);
    EXPECT_FLOAT_EQ(c.rangeScale, 1.0f / 1000.0f);
    // This is 0.5 + 1/1024, which a float holds exactly.
    EXPECT_FLOAT_EQ(c.shadowAdjustment.m[0][3], 0.5009765625f);
    // The shaders find them through the world's block.
    const qxShaderParam* fogFar = World().FindParamInChain(RegisterShaderParamName(u"FogFar"));
    ASSERT_NE(fogFar, nullptr);
    EXPECT_FLOAT_EQ(fogFar->value.number, 67108864.0f);
    // The environment is a local of this test, so the world must let go of it before it is
    // destroyed.
    World().SetEnvironment(nullptr);
}

TEST_F(qxCityTest, NamedObjectsIgnoreWhatTouchesThemFartherThan2000FromTheCamera)
{
    // The limit itself still counts as near: at exactly 2000 the pair collides, at 2001 it does
    // not.
    for (const auto& [distance, collide] : {std::pair{2000.0f, 1}, {2001.0f, 0}})
    {
        qxPhysicsBox other({1, 1, 1});
        other.SetPosition({distance, 0, 0});
        // The collide field starts at 1, so a 0 afterwards was written by the handler.
        qxCollisionCullPayload cull{nullptr, &other, 1};
        Render().Handle(qxCollisionCull, &cull, static_cast<int32_t>(sizeof cull), 0);
        EXPECT_EQ(cull.collide, collide) << distance;
    }
}

TEST_F(qxCityTest, FallingLeavesDrawUntilTwentySecondsAndUntouchedOnesFromTheirSet)
{
    qxDynamicObject& leaves = Named(u"DYNAMIC_LEAF01");
    ASSERT_NE(leaves.model->subMeshes[0].leafBuffer, nullptr);
    qxNotingShader shader;
    qxWorldRender& render = Render();
    for (qxDrawList& list : render.GetDrawLists())
        list.shader = &shader;
    qxRenderPayload payload{&camera, 0, 1, 0};
    // Draws one frame with the leaves at the given fall time and returns its draw calls. Styles,
    // lists and journal are cleared each time, so nothing from an earlier call is counted.
    const auto draws = [&](float fallTime) {
        leaves.fallTime = fallTime;
        shader.styles.clear();
        render.ClearFrameLists();
        render.AddToLists(leaves, 0);
        journal.clear();
        render.RenderLists(payload);
        return Journal("video Draw");
    };
    // Past twenty seconds the leaves are dropped before a style is even chosen.
    EXPECT_TRUE(draws(25.0f).empty());
    EXPECT_TRUE(shader.styles.empty());
    const std::vector<std::string> falling = draws(3.0f);
    ASSERT_EQ(falling.size(), 1u);
    // rfind with position 0 tests for a prefix. Falling leaves use a plain draw with style 1,
    // untouched ones an indexed draw with style 0.
    EXPECT_EQ(falling[0].rfind("video Draw 0 ", 0), 0u);
    EXPECT_EQ(shader.styles, std::vector<int32_t>{1});
    const std::vector<std::string> still = draws(0.0f);
    ASSERT_EQ(still.size(), 1u);
    EXPECT_EQ(still[0].rfind("video DrawIndexed ", 0), 0u);
    EXPECT_EQ(shader.styles, std::vector<int32_t>{0});
    // Touched twice, a leaf keeps the time of its first touch, and nothing bounces off it.
    leaves.fallTime = 0.0f;
    for (int32_t i = 0; i < 2; ++i)
    {
        qxPhysicsBox toucher({1, 1, 1});
        qxCollisionPayload touch{&leaves.box, &toucher, 1};
        leaves.Handle(qxCollision, &touch, static_cast<int32_t>(sizeof touch), 0);
        EXPECT_EQ(touch.keep, 0);
        Steps(1);
    }
    // One step follows each touch, so the time is 2/75; had the second touch restarted it, it
    // would be 1/75.
    EXPECT_NEAR(leaves.fallTime, 2.0f / 75.0f, 1e-4f);
    EXPECT_EQ(std::count(render.GetActiveObjects().begin(), render.GetActiveObjects().end(), &leaves), 1);
    // The shader lives on this test's stack, so no list may keep its address.
    for (qxDrawList& list : render.GetDrawLists())
        list.shader = nullptr;
}

TEST_F(qxCityTest, ACarKnocksABarrelLooseItRestsAndGoesBackWhenFarAway)
{
    qxDynamicObject& barrel = Named(u"DYNAMIC_BARREL_WOOD01");
    qxDynamicObject& cone = Named(u"PION01");
    qxDynamicObject& crate = Named(u"BONUS_A1");
    // Nothing of a car, a bullet, a blast or a loose object: the cone stays.
    Touch(0x10, cone.position + qxVector3{0, 6, 0});
    EXPECT_EQ(cone.body, nullptr);
    // A fixed object never comes loose.
    qxPhysicsBox car({1, 1, 1});
    car.SetCategoryBits(qxDynamicObject::kCarCategory);
    qxCollisionPayload hit{&crate.box, &car, 1};
    crate.Handle(qxCollision, &hit, static_cast<int32_t>(sizeof hit), 0);
    EXPECT_EQ(crate.body, nullptr);

    Touch(qxDynamicObject::kCarCategory, barrel.position + qxVector3{0, 6, 8});
    ASSERT_NE(barrel.body, nullptr);
    EXPECT_FLOAT_EQ(barrel.body->GetMass(), 100.0f);
    EXPECT_EQ(Render().GetActiveObjects(), std::vector<qxDynamicObject*>{&barrel});
    // A reference to the grid's own list, read again after the barrel has gone back.
    const std::vector<qxMessageReceiver*>& tested = World().GetVisibilityGrid().GetVisTested();
    EXPECT_EQ(std::count(tested.begin(), tested.end(), &barrel), 1);
    // Its body takes a car's contacts alone, without friction.
    qxContactPayload contact;
    contact.other = &car;
    barrel.Handle(qxContact, &contact, static_cast<int32_t>(sizeof contact), 0);
    EXPECT_EQ(contact.myBodyOnly, 1);
    EXPECT_EQ(contact.surface.mu, 0.0f);

    barrel.body->SetLinearVelocity({30, 0, 0});
    Steps(5);
    EXPECT_TRUE(barrel.body->IsEnabled());
    // Standing on the ground it slows below the rest speed and goes to sleep, still active.
    Steps(300);
    ASSERT_NE(barrel.body, nullptr);
    EXPECT_FALSE(barrel.body->IsEnabled());
    EXPECT_EQ(Render().GetActiveObjects(), std::vector<qxDynamicObject*>{&barrel});
    // The barrel has not sunk through the ground while it came to rest.
    EXPECT_GT(barrel.body->GetPosition().y, -1.0f);

    // The camera goes away: the barrel goes back to its place and its body to the pool.
    camera.frustum.position = {100000, 0, 100000};
    Steps(1);
    EXPECT_EQ(barrel.body, nullptr);
    EXPECT_TRUE(Render().GetActiveObjects().empty());
    EXPECT_EQ(Render().GetIdleBodies().size(), 1u);
    EXPECT_EQ(std::count(tested.begin(), tested.end(), &barrel), 0);
    EXPECT_EQ(barrel.far, 0);
    EXPECT_FLOAT_EQ(barrel.transform.m[0][3], 30.0f);

    // Knocked again, it takes the pooled body.
    camera.frustum.position = {};
    // The position field still names the barrel's home place, so the same offset hits it again.
    Touch(qxDynamicObject::kCarCategory, barrel.position + qxVector3{0, 6, 8});
    EXPECT_NE(barrel.body, nullptr);
    EXPECT_TRUE(Render().GetIdleBodies().empty());
}

TEST_F(qxCityTest, WaterRespawnsWhatTouchesItAndTakesNoCarLight)
{
    qxDynamicObject& water = Named(u"WATER01");
    qxRespawnProbe diver;
    // Water takes only what collides with the named objects (bit 8).
    Touch(qxDynamicObject::kCarCategory | 8, water.position, &diver);
    EXPECT_EQ(diver.respawns, 1);
    // The toucher also carried the car category, yet the water got no body.
    EXPECT_EQ(water.body, nullptr);

    camera.frustum.position = {200, 300, 300};
    camera.Update();
    // Both tests use the same view, so the style id alone decides the outcome.
    for (const auto& [style, visible] : {std::pair{0, 1}, {77, 0}})
    {
        qxVisTestPayload test;
        test.camera = &camera;
        test.styleId = style;
        water.Handle(qxVisTestPayload::kMessageId, &test, static_cast<int32_t>(sizeof test), 0);
        EXPECT_EQ(test.visible, visible) << style;
    }
}

TEST_F(qxCityTest, AGroundGlowWidensTheCullingBoxAndHiddenObjectsStillOccludeAsBoxes)
{
    qxDynamicObject& lamp = Named(u"BULB02");
    // A narrow view just beside the lamp: the lamp is outside, its glow's box inside.
    camera.frustum.position = lamp.position + qxVector3{150, 20, 0};
    camera.SetFov(0.2f);
    camera.Update();
    // The decal flag doubles as the expected visibility: 0 leaves the lamp culled, 1 lets the
    // wider box reach the view.
    for (const uint8_t decal : {uint8_t{0}, uint8_t{1}})
    {
        lamp.hasGroundDecal = decal;
        qxVisTestPayload test;
        test.camera = &camera;
        lamp.Handle(qxVisTestPayload::kMessageId, &test, static_cast<int32_t>(sizeof test), 0);
        EXPECT_EQ(test.visible, decal) << int(decal);
    }

    qxDynamicObject& wall = Named(u"NOVIS_WALL");
    ASSERT_EQ(wall.hidden, 1);
    journal.clear();
    qxOcclusionRenderPayload occlusion{&camera, 0, 1};
    wall.Handle(qxOcclusionRenderPayload::kMessageId, &occlusion, static_cast<int32_t>(sizeof occlusion), 0);
    qxVisTestPayload test;
    test.camera = &camera;
    wall.Handle(qxVisTestPayload::kMessageId, &test, static_cast<int32_t>(sizeof test), 0);
    EXPECT_EQ(test.visible, 0);
    qxCollisionCullPayload cull{&wall.box, nullptr, 1};
    wall.Handle(qxCollisionCull, &cull, static_cast<int32_t>(sizeof cull), 0);
    EXPECT_EQ(cull.collide, 0);
}

TEST_F(qxBarrelRowTest, NeighboursFallInAChainAtMostThreeDeep)
{
    // The touch comes from the row's outer end, on the side away from the second barrel, and no
    // step is run: the whole chain happens inside this one call.
    Touch(qxDynamicObject::kCarCategory, Named(u"DYNAMIC_BARREL_ROW0").position + qxVector3{-8, 6, 0});
    std::vector<int32_t> loose;
    for (int32_t i = 0; i < 5; ++i)
        loose.push_back(Named(FormatString("DYNAMIC_BARREL_ROW%d", i).c_str()).body != nullptr ? 1 : 0);
    // The first barrel is knocked by the car, the next three at depths 1, 2 and 3; the fifth would
    // be depth 4 and stays.
    EXPECT_EQ(loose, (std::vector<int32_t>{1, 1, 1, 1, 0}));
    // The depth is back at 0 once the chain has unwound, so a later knock starts with the full
    // three levels.
    EXPECT_EQ(Render().GetRecollisionDepth(), 0);
    EXPECT_EQ(Render().GetActiveObjects().size(), 4u);
}
