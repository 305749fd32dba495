// Traffic lights, ambient sounds and decorative objects: the light cycle and its stop flags, the fading of
// lamps and glows, the sounds' choice between a loop and timed one-shots near the camera, and the deco
// objects' travel along their paths.
#include "world/tests/qxForwardingAudioDevice.h"
#include "world/tests/qxGameWorldFixture.h"

#include "audio/qxSoundInstance.h"
#include "base/qxRandom.h"
#include "effects/qxParticle.h"
#include "render/qxSpatial.h"
#include "tools/SampleBuilder.h"
#include "vehicles/qxEntityCamera.h"
#include "world/qxAmbientSound.h"
#include "world/qxDecoObject.h"
#include "world/qxDynamicObject.h"
#include "world/qxNavigationGraph.h"
#include "world/qxTrafficLight.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

namespace
{

constexpr float kStep = 1.0f / 75.0f;

bool Same(const qxVector3& a, const qxVector3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// A crossing: one light per state, each on its own road node, with lamps from a halo group and glows in
// two batches.
class qxTrafficLightTest : public ::testing::Test
{
  protected:
    void Build(int32_t stateCount)
    {
        group.states.resize(static_cast<size_t>(stateCount));
        for (int32_t i = 0; i < stateCount; ++i)
        {
            auto light = std::make_unique<qxTrafficLightExtension>(owner, nodes[static_cast<size_t>(i)], links);
            light->PlaceDecals({0.0f, 0.0f, 0.0f}, qxMatrix());
            group.AddLight(i, light.get());
            lights.push_back(std::move(light));
        }
    }

    // Steps of h until the light's state changes; the simulated seconds that took.
    float RunUntilChange(const qxTrafficLightExtension& light, float h = kStep)
    {
        const int32_t before = light.GetState();
        float seconds = 0.0f;
        while (light.GetState() == before && seconds < 200.0f)
        {
            group.Step(h);
            seconds += h;
        }
        return seconds;
    }

    qxParticleGroupImpl halos{nullptr, qxParticleAdditive, nullptr};
    qxDecalBatch red;
    qxDecalBatch green;
    qxTrafficLightLinks links{&halos, &red, &green};
    qxDynamicObject owner;
    std::array<qxRoadNode, 3> nodes;
    qxTLGroup group;
    std::vector<std::unique_ptr<qxTrafficLightExtension>> lights;
};

TEST_F(qxTrafficLightTest, AOneStateGroupGoesAmberAfterFiveSecondsThenRedAndAtOnceGreenAgain)
{
    Build(1);
    const qxTrafficLightExtension& light = *lights[0];
    EXPECT_EQ(light.GetState(), qxTrafficLightExtension::kRed);
    EXPECT_EQ(nodes[0].stop, 1);

    EXPECT_NEAR(RunUntilChange(light), 5.0f, 2 * kStep);
    EXPECT_EQ(light.GetState(), qxTrafficLightExtension::kAmber);
    EXPECT_EQ(nodes[0].stop, 1);
    // Red and green in the same update: the next state is this one.
    EXPECT_NEAR(RunUntilChange(light), 1.0f, 2 * kStep);
    EXPECT_EQ(light.GetState(), qxTrafficLightExtension::kGreen);
    EXPECT_EQ(nodes[0].stop, 0);
    EXPECT_EQ(group.phaseTime, 0.0f);
}

TEST_F(qxTrafficLightTest, AfterAResetStateOneIsTheFirstGreenAndTheStatesTakeTurns)
{
    Build(3);
    group.Step(3.0f);
    group.Reset();
    for (const qxRoadNode& node : nodes)
        EXPECT_EQ(node.stop, 1);

    // State 0 goes red to amber to red; state 1 turns green, then state 2, then state 0.
    for (const int32_t expected : {1, 2, 0, 1})
    {
        RunUntilChange(*lights[static_cast<size_t>(expected)]);
        EXPECT_EQ(lights[static_cast<size_t>(expected)]->GetState(), qxTrafficLightExtension::kGreen);
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(nodes[static_cast<size_t>(i)].stop, i == expected ? 0 : 1) << "green " << expected;
        EXPECT_EQ(group.currentState, expected);
    }
}

TEST_F(qxTrafficLightTest, DataDuringGreenMakesTheLightsAmberAtTheNextUpdate)
{
    Build(2);
    RunUntilChange(*lights[1]);
    ASSERT_EQ(lights[1]->GetState(), qxTrafficLightExtension::kGreen);
    group.Step(kStep);
    qxTLData data;
    group.Handle(qxTLData::kMessageId, &data, sizeof data, 0);
    group.Step(kStep);
    EXPECT_EQ(lights[1]->GetState(), qxTrafficLightExtension::kAmber);
}

TEST_F(qxTrafficLightTest, TheStopFlagFollowsTheLampsAndADisabledLightOnlyLetsCarsGo)
{
    struct Case
    {
        bool disabled;
        int32_t bits;
        int32_t stopBefore;
        int32_t stopAfter;
    };
    const Case cases[] = {
        {false, qxTrafficLightExtension::kAmber, 0, 1}, {false, qxTrafficLightExtension::kRed, 0, 1},
        {false, qxTrafficLightExtension::kGreen, 1, 0}, {true, qxTrafficLightExtension::kAmber, 0, 0},
        {true, qxTrafficLightExtension::kRed, 0, 0},    {true, qxTrafficLightExtension::kGreen, 1, 0},
    };
    Build(1);
    qxTrafficLightExtension& light = *lights[0];
    for (const Case& c : cases)
    {
        light.SetRed();
        if (c.disabled)
            light.Disable();
        nodes[0].stop = c.stopBefore;
        light.SetState(c.bits);
        EXPECT_EQ(nodes[0].stop, c.stopAfter) << c.disabled << " " << c.bits;
        EXPECT_EQ((light.GetState() & qxTrafficLightExtension::kDisabled) != 0, c.disabled);
    }
    // A reset brings a knocked-down light back.
    group.Reset();
    EXPECT_EQ(light.GetState(), qxTrafficLightExtension::kRed);
}

TEST_F(qxTrafficLightTest, LampsFadeBySimulatedTimeWhateverTheStepAndGlowsStayWithinOne)
{
    Build(1);
    qxTrafficLightExtension& light = *lights[0];
    // Red starts at 1, amber at 0.502, green at 0.251: red stays, the others fade by t.
    light.Animate(0.1f);
    EXPECT_FLOAT_EQ(light.GetLampAlpha(0), 1.0f);
    EXPECT_NEAR(light.GetLampAlpha(1), 0.40196f, 1e-5f);
    EXPECT_NEAR(light.GetLampAlpha(2), 0.15098f, 1e-5f);
    EXPECT_FLOAT_EQ(light.GetRedGlow().colour.a, 1.0f);
    EXPECT_NEAR(light.GetGreenGlow().colour.a, 0.15098f + 0.40196f, 1e-5f);
    EXPECT_FLOAT_EQ(light.GetLampParticle(1)->colour.a, light.GetLampAlpha(1));

    // Every lamp lit: each glow would be 2 without the clamp.
    light.SetState(qxTrafficLightExtension::kRed | qxTrafficLightExtension::kAmber | qxTrafficLightExtension::kGreen);
    light.Animate(0.05f);
    EXPECT_NEAR(light.GetLampAlpha(2), 0.15098f + 0.2f, 1e-5f);
    light.Animate(1.0f);
    for (int32_t lamp = 0; lamp < qxTrafficLightExtension::kLamps; ++lamp)
        EXPECT_FLOAT_EQ(light.GetLampAlpha(lamp), 1.0f);
    EXPECT_FLOAT_EQ(light.GetRedGlow().colour.a, 1.0f);
    EXPECT_FLOAT_EQ(light.GetGreenGlow().colour.a, 1.0f);

    // Half a second of the cycle fades the same at 75 and at 300 steps per second.
    std::array<float, 2> faded{};
    for (int32_t run = 0; run < 2; ++run)
    {
        light.SetState(qxTrafficLightExtension::kRed | qxTrafficLightExtension::kAmber);
        light.Animate(1.0f);
        group.Reset();
        const int32_t steps = run == 0 ? 75 : 300;
        for (int32_t i = 0; i < steps / 2; ++i)
            group.Step(1.0f / static_cast<float>(steps));
        faded[static_cast<size_t>(run)] = light.GetLampAlpha(1);
    }
    EXPECT_NEAR(faded[0], 0.5f, 0.02f);
    EXPECT_NEAR(faded[0], faded[1], 0.02f);
}

TEST_F(qxTrafficLightTest, RenderShowsLampsAndLitGlowsUnlessDisabled)
{
    Build(1);
    qxTrafficLightExtension& light = *lights[0];
    for (int32_t lamp = 0; lamp < qxTrafficLightExtension::kLamps; ++lamp)
    {
        ASSERT_NE(light.GetLampParticle(lamp), nullptr);
        EXPECT_EQ(light.GetLampParticle(lamp)->texture, halos.GetTexture());
        EXPECT_EQ(light.GetLampParticle(lamp)->flags & qxParticle::kVisible, 0);
    }
    // Green out entirely, red lit.
    light.Animate(10.0f);
    light.Render();
    EXPECT_NE(light.GetLampParticle(0)->flags & qxParticle::kVisible, 0);
    EXPECT_EQ(red.quads.size(), 1u);
    EXPECT_EQ(green.quads.size(), 0u);

    red.quads.clear();
    light.GetLampParticle(0)->flags &= ~qxParticle::kVisible;
    light.Disable();
    light.Render();
    EXPECT_EQ(light.GetLampParticle(0)->flags & qxParticle::kVisible, 0);
    EXPECT_TRUE(red.quads.empty());
}

TEST_F(qxTrafficLightTest, LampsStandAboveTheObjectTurnedWithIt)
{
    owner.position = {100.0f, 0.0f, 50.0f};
    // A half turn about y: the lamps' offset of -8 along z lands at +8.
    owner.orientation = qxQuaternion(0.0f, 1.0f, 0.0f, 0.0f);
    Build(1);
    const std::array<qxVector3, 3>& lamps = lights[0]->GetLampPositions();
    const qxVector3 expected[3] = {{100.0f, 6.8f, 58.0f}, {100.0f, 1.3f, 58.0f}, {100.0f, -4.2f, 58.0f}};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(lamps[i].x, expected[i].x, 1e-4f);
        EXPECT_NEAR(lamps[i].y, expected[i].y, 1e-4f);
        EXPECT_NEAR(lamps[i].z, expected[i].z, 1e-4f);
        EXPECT_NEAR(lights[0]->GetLampParticle(static_cast<int32_t>(i))->position.y, expected[i].y, 1e-4f);
    }
}

// A device that notes what the ambient sounds ask of it and plays silently.
class qxNotingAudioDevice : public qxForwardingAudioDevice
{
  public:
    qxSoundInstance* CreateSound(const qxString& name, bool is3D, bool streamed, bool flag) override
    {
        calls.push_back("create " + NarrowString(name) + (is3D ? " 3-D" : ""));
        return qxForwardingAudioDevice::CreateSound(name, is3D, streamed, flag);
    }
    void PlaySound3D(const qxString& name, const qxVector3& position, float minDistance, float maxDistance,
                     float volume, qxSoundHandle* handle) override
    {
        calls.push_back("play " + NarrowString(name) + " " + std::to_string(static_cast<int>(minDistance)) + " " +
                        std::to_string(static_cast<int>(maxDistance)));
        qxForwardingAudioDevice::PlaySound3D(name, position, minDistance, maxDistance, volume, handle);
    }

    std::vector<std::string> calls;
};

class qxAmbientSoundTest : public qxGameWorldTest
{
  protected:
    void SetUp() override
    {
        qxGameWorldTest::SetUp();
        const std::vector<uint8_t> wav = SampleWav(22050, {std::vector<float>(2205, 0.25f)});
        for (const char* file : {"Crickets1.WAV", "Wind1.WAV", "Wind2.WAV"})
            folder.Write(std::string("Audio/Ambient/") + file, wav);
        world->SetCamera(&camera);
    }

    void TearDown() override
    {
        sound.reset();
        world->SetCamera(nullptr);
        qxGameWorldTest::TearDown();
    }

    qxAmbientSound& Make(const char16_t* name, const qxVector3& cameraAt)
    {
        camera.frustum.position = cameraAt;
        sound = std::make_unique<qxAmbientSound>(&audio, world.get());
        sound->position = {0.0f, 0.0f, 0.0f};
        sound->nearDistance = 100.0f;
        sound->farDistance = 200.0f;
        sound->SetSound(name);
        return *sound;
    }

    qxNotingAudioDevice audio;
    qxEntityCamera camera;
    std::unique_ptr<qxAmbientSound> sound;
};

TEST_F(qxAmbientSoundTest, OneFileLoopsNoFileIsSilentAndAFarCameraHearsNoOneShot)
{
    qxAmbientSound& crickets = Make(u"Crickets", {0.0f, 0.0f, 0.0f});
    ASSERT_NE(crickets.GetLoop(), nullptr);
    EXPECT_TRUE(crickets.GetLoop()->IsPlaying());
    EXPECT_EQ(audio.calls, (std::vector<std::string>{"create Audio\\Ambient\\Crickets1.WAV 3-D"}));
    crickets.Step(20.0f);
    EXPECT_EQ(audio.calls.size(), 1u);

    audio.calls.clear();
    qxAmbientSound& nothing = Make(u"Rain", {0.0f, 0.0f, 0.0f});
    for (int32_t i = 0; i < 1000; ++i)
        nothing.Step(kStep);
    EXPECT_TRUE(audio.calls.empty());
    EXPECT_EQ(nothing.GetLoop(), nullptr);

    // Two files, but the camera is at 2r exactly: not nearer than the far distance.
    qxAmbientSound& wind = Make(u"Wind", {200.0f, 0.0f, 0.0f});
    for (int32_t i = 0; i < 100; ++i)
        wind.Step(kStep);
    EXPECT_TRUE(audio.calls.empty());
    EXPECT_LT(wind.GetCountdown(), 0.0f);
}

TEST_F(qxAmbientSoundTest, SeveralFilesPlayAOneShotAtOnceAndTheNextFiveToTenSecondsAfterItEnded)
{
    qxAmbientSound& wind = Make(u"Wind", {150.0f, 0.0f, 0.0f});
    EXPECT_EQ(wind.GetFiles().size(), 2u);
    EXPECT_EQ(wind.GetLoop(), nullptr);
    wind.Step(kStep);
    ASSERT_EQ(audio.calls.size(), 1u);
    EXPECT_EQ(audio.calls[0].rfind("play Audio\\Ambient\\Wind", 0), 0u);
    EXPECT_NE(audio.calls[0].find(" 100 200"), std::string::npos);

    // While it plays nothing else starts, however long that takes.
    for (int32_t i = 0; i < 75 * 60; ++i)
        wind.Step(kStep);
    EXPECT_EQ(audio.calls.size(), 1u);

    wind.OnFinished();
    float waited = 0.0f;
    while (audio.calls.size() == 1 && waited < 20.0f)
    {
        wind.Step(kStep);
        waited += kStep;
    }
    EXPECT_GE(waited, qxAmbientSound::kMinPause);
    EXPECT_LE(waited, qxAmbientSound::kMaxPause + kStep);
    EXPECT_EQ(audio.calls.size(), 2u);
}

// A square deco ring of side 200 at y 60, target speed 20, with one dead end off corner 2.
class qxDecoObjectTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        const qxVector3 corners[4] = {{0, 60, 0}, {200, 60, 0}, {200, 60, 200}, {0, 60, 200}};
        graph.Reset(5);
        for (int32_t i = 0; i < 4; ++i)
        {
            graph[i].position = corners[i];
            graph[i].targetSpeed = 20.0f;
            graph.Link(i, (i + 1) % 4);
        }
        graph[4].position = {400, 60, 200};
        graph[4].targetSpeed = 20.0f;
    }

    // Steps until the object's target changes or it has gone back to its start; the seconds that took.
    static float RunUntilTargetChanges(qxDecoObject& deco)
    {
        const qxDecoNode* const before = deco.GetTarget();
        float seconds = 0.0f;
        while (deco.GetTarget() == before && seconds < 600.0f)
        {
            deco.Step(kStep);
            seconds += kStep;
        }
        return seconds;
    }

    qxDecoGraph graph;
};

TEST_F(qxDecoObjectTest, GlidesFromNodeToNodeEasingItsSpeedTowardsTheTargetSpeed)
{
    qxDecoObject deco(&graph);
    deco.path = {0, 1, 2, 3};
    deco.Reset();
    EXPECT_TRUE(Same(deco.position, graph[0].position));
    EXPECT_EQ(deco.GetTarget(), &graph[1]);
    EXPECT_EQ(deco.speed, 0.0f);
    // It faces its first target: forward (the third row) along +x.
    qxMatrix3 rotation;
    rotation.SetQuaternion(deco.orientation);
    EXPECT_NEAR(rotation.m[2][0], 1.0f, 1e-5f);

    deco.Step(kStep);
    EXPECT_NEAR(deco.speed, 20.0f * 2.5f * kStep, 1e-5f);
    RunUntilTargetChanges(deco);
    EXPECT_EQ(deco.GetTarget(), &graph[2]);
    EXPECT_NEAR(deco.speed, 20.0f, 0.1f);
    EXPECT_NEAR(deco.position.x, 200.0f, 7.0f);
    // Turning towards the next corner, it keeps moving and gets there.
    RunUntilTargetChanges(deco);
    EXPECT_EQ(deco.GetTarget(), &graph[3]);
    EXPECT_NEAR(deco.position.z, 200.0f, 15.0f);

    // The model is drawn turned half round: its +z looks back along the path.
    const qxMatrix transform = deco.GetTransform();
    EXPECT_EQ(transform.m[3][0], deco.position.x);
    qxMatrix3 turned;
    turned.SetQuaternion(deco.orientation);
    EXPECT_NEAR(transform.m[2][0], -turned.m[2][0], 1e-5f);
    EXPECT_NEAR(transform.m[2][2], -turned.m[2][2], 1e-5f);
}

TEST_F(qxDecoObjectTest, ADeadEndSendsItBackToThePathStart)
{
    graph[2].links = {&graph[4]};
    qxDecoObject deco(&graph);
    deco.path = {1, 2};
    deco.Reset();
    RunUntilTargetChanges(deco);
    ASSERT_EQ(deco.GetTarget(), &graph[4]);
    RunUntilTargetChanges(deco);
    EXPECT_EQ(deco.GetTarget(), &graph[2]);
    EXPECT_TRUE(Same(deco.position, graph[1].position));
    EXPECT_EQ(deco.speed, 0.0f);
}

TEST_F(qxDecoObjectTest, ALargeModelReachesNodesFromFartherAway)
{
    std::array<float, 2> reachedAt{};
    for (int32_t run = 0; run < 2; ++run)
    {
        qxDecoObject deco(&graph);
        deco.path = {0, 1};
        deco.mesh = std::make_unique<qxMeshInstance>(nullptr, u"", u"");
        deco.mesh->box.halfExtents = run == 0 ? qxVector3(1.0f, 1.0f, 1.0f) : qxVector3(30.0f, 30.0f, 30.0f);
        deco.Reset();
        RunUntilTargetChanges(deco);
        reachedAt[static_cast<size_t>(run)] = 200.0f - deco.position.x;
    }
    // Reached when the squared distance drops below max(2 x speed, |half extents|^2): 40 and 2700.
    EXPECT_NEAR(reachedAt[0], std::sqrt(40.0f), 0.5f);
    EXPECT_NEAR(reachedAt[1], std::sqrt(2700.0f), 0.5f);
}

TEST_F(qxDecoObjectTest, APathOffTheGraphNeverMoves)
{
    for (const std::vector<int32_t>& path : {std::vector<int32_t>{0}, {0, 5}, {-1, 1}, {}})
    {
        qxDecoObject deco(&graph);
        deco.path = path;
        EXPECT_FALSE(deco.HasValidPath());
        deco.Reset();
        deco.Step(1.0f);
        EXPECT_EQ(deco.GetTarget(), nullptr);
    }
}

} // namespace
