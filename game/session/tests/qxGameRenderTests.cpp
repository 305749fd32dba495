// The game world's render pass on the recording devices: which passes each path draws and in which target,
// the motion blur switching on at exactly 0.99 and seeding its history once, a missing target acting as no
// blur, the pause overlay, the clears, the sky reflection's six faces and the faces' view directions.
#include "world/tests/qxGameWorldFixture.h"

#include "core/qxConsoleCommand.h"
#include "core/qxTexture.h"
#include "net/qxServerRouter.h"
#include "render/qxCamera.h"
#include "session/qxGameEditorView.h"
#include "vehicles/qxEntityCamera.h"
#include "world/qxEnvironment.h"
#include "world/qxSkyCube.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{

// The lines of a render that tell what went where: targets, scenes, clears, 2-D draws and the passes the
// probe received.
bool IsRenderLine(const std::string& line)
{
    for (const char* prefix : {"SetRenderTarget", "BeginScene", "EndScene", "Clear", "sprite ", "probe qxRender"})
    {
        if (line.rfind(prefix, 0) == 0)
            return true;
    }
    return false;
}

std::vector<std::string> Passes(int32_t first, int32_t count)
{
    std::vector<std::string> lines;
    for (int32_t pass = first; pass < first + count; ++pass)
        lines.push_back("probe qxRender " + std::to_string(static_cast<int32_t>(1u << pass)));
    return lines;
}

std::string Text(const qxRect& r)
{
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
           std::to_string(r.bottom);
}

std::string Text(const qxPoint& p)
{
    return std::to_string(p.x) + " " + std::to_string(p.y);
}

std::string Text(const qxVector3& v)
{
    return std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z);
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const std::vector<std::string>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Receives the mission editor's drawing message and notes its pass.
class qxTriggerProbe : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxTriggerProbe)
    QX_DECLARE_MESSAGE_MAP(qxTriggerProbe, qxMessageReceiver)

  public:
    explicit qxTriggerProbe(std::vector<int32_t>& passes) : m_passes(passes)
    {
        QX_REGISTER_MESSAGE(qxTriggerRender::kMessageId, OnTriggerRender);
    }

  private:
    void OnTriggerRender(const qxTriggerRender& render, const qxMessageContext&) { m_passes.push_back(render.pass); }
    std::vector<int32_t>& m_passes;
};

class qxEditorSceneView : public qxGameEditorView
{
  public:
    qxEntityManager* GetActiveScriptScene() override { return scene; }
    std::vector<int32_t> GetSelectedHandles() override { return {}; }
    void NotePosesTaken() override {}
    qxEntityManager* scene = nullptr;
};

class qxGameRenderTest : public qxGameWorldTest
{
  protected:
    void SetUp() override
    {
        qxGameWorldTest::SetUp();
        if (HasFatalFailure())
            return;
        UseBlurOption(1);
    }

    void TearDown() override
    {
        if (world != nullptr)
        {
            world->SetCamera(nullptr);
            world->GetWorld().SetCurrentCamera(nullptr);
        }
        qxGameWorldTest::TearDown();
    }

    // A new root with the motion-blur option as given (its targets are made with the root), looking through
    // the test's camera; the blur targets are named so the recorded target changes tell them apart.
    void UseBlurOption(int32_t option)
    {
        frontEnd.motionBlur = option;
        probes.clear();
        MakeWorld();
        probes.push_back(std::make_unique<qxProbeEntity>(journal, "probe"));
        world->GetEntityManager().AddObject(probes.back().get());
        camera.SetViewportRect(0, 0, 640, 480);
        world->SetCamera(&camera);
        world->GetWorld().SetCurrentCamera(&camera);
        if (world->GetBlurTarget() != nullptr)
        {
            world->GetBlurTarget()->SetName(u"frame");
            world->GetBlurHistory()->SetName(u"history");
        }
        world->GetWorld().GetCubeTarget()->SetName(u"cube");
    }

    template <typename Action> std::vector<std::string> Recorded(Action action)
    {
        journal.clear();
        action();
        std::vector<std::string> lines;
        for (const std::string& entry : journal)
        {
            const std::string line = entry.rfind("video ", 0) == 0 ? entry.substr(6) : entry;
            if (IsRenderLine(line))
                lines.push_back(line);
        }
        return lines;
    }

    qxEntityCamera camera;
};

TEST_F(qxGameRenderTest, WithoutBlurTheWholeSceneIsDrawnAfterAClear)
{
    EXPECT_EQ(Recorded([this] { world->Render(); }), Join({{"Clear 7 ff000000 1 0"}, Passes(1, 31)}));
}

TEST_F(qxGameRenderTest, BlurShowsTheHistoryAndDrawsOnlyTheLaterPassesOverIt)
{
    world->SetMotionBlurAmount(0.5f);
    EXPECT_EQ(Recorded([this] { world->Render(); }), Join({{"sprite DrawSprite"}, Passes(17, 15)}));
    const qxRecordedDraw& history = batch->Draws().front();
    EXPECT_EQ(history.texture, world->GetBlurHistory());
    EXPECT_EQ(Text(history.source), Text(qxRect(0.0f, 0.0f, 640.0f, 480.0f)));
    EXPECT_EQ(Text(history.position), Text(qxPoint(0.0f, 0.0f)));
    EXPECT_EQ(PackColor(history.color), 0xFFFFFFFFu);

    // The frame draws passes 1..16 into the frame target, then blends it into the history with the amount.
    batch->ClearDraws();
    EXPECT_EQ(Recorded([this] { world->AccumulateMotionBlur(); }),
              Join({{"SetRenderTarget frame", "BeginScene", "Clear 7 ff000000 1 0"},
                    Passes(1, 16),
                    {"EndScene", "SetRenderTarget history", "BeginScene", "sprite DrawSprite", "EndScene",
                     "SetRenderTarget back buffer"}}));
    EXPECT_EQ(batch->Draws().front().texture, world->GetBlurTarget());
    EXPECT_FLOAT_EQ(batch->Draws().front().color.a, 0.5f);
}

TEST_F(qxGameRenderTest, SwitchingBlurOnSeedsTheHistoryOnceAndExactly099CountsAsOn)
{
    const struct
    {
        float from;
        float to;
        bool seeds;
    } cases[] = {{1.0f, 0.99f, true},  {1.0f, 0.5f, true},   {0.995f, 0.99f, true}, {1.0f, 0.991f, false},
                 {0.99f, 0.5f, false}, {0.5f, 0.99f, false}, {1.0f, 1.0f, false},   {0.5f, 1.0f, false}};
    const std::vector<std::string> seed = Join({{"SetRenderTarget history", "BeginScene", "Clear 7 ff000000 1 0"},
                                                Passes(1, 16),
                                                {"EndScene", "SetRenderTarget back buffer"}});
    for (const auto& c : cases)
    {
        world->SetMotionBlurAmount(c.from);
        const std::vector<std::string> lines = Recorded([&] { world->SetMotionBlur(c.to); });
        EXPECT_EQ(lines, c.seeds ? seed : std::vector<std::string>{}) << c.from << " -> " << c.to;
        EXPECT_EQ(world->GetMotionBlurAmount(), c.to);
    }

    // At exactly 0.99 the frame accumulates and the render pass takes the blur path (activation turns blur
    // off, so the game world is made current first).
    engine.SetMLP(world.get(), true);
    world->SetMotionBlur(0.99f);
    EXPECT_TRUE(world->IsMotionBlurOn());
    const std::vector<std::string> frame = Frame();
    EXPECT_NE(std::find(frame.begin(), frame.end(), "video SetRenderTarget frame"), frame.end());
    EXPECT_EQ(Recorded([this] { world->Render(); }).front(), "sprite DrawSprite");
}

TEST_F(qxGameRenderTest, WithATargetMissingEverythingBehavesAsWithoutBlur)
{
    // The option off: no targets, and the boost's amount is not even stored.
    UseBlurOption(0);
    world->SetMotionBlur(0.5f);
    EXPECT_EQ(world->GetMotionBlurAmount(), 1.0f);

    // Targets lost with the device while blur is on: the amount stays, the paths are those of 1.0.
    UseBlurOption(1);
    world->SetMotionBlur(0.5f);
    world->OnDeviceLost(video);
    EXPECT_EQ(world->GetBlurTarget(), nullptr);
    EXPECT_EQ(world->GetBlurHistory(), nullptr);
    EXPECT_FALSE(world->IsMotionBlurOn());
    EXPECT_EQ(Recorded([this] { world->AccumulateMotionBlur(); }), std::vector<std::string>{});
    EXPECT_EQ(Recorded([this] { world->Render(); }), Join({{"Clear 7 ff000000 1 0"}, Passes(1, 31)}));
    EXPECT_EQ(Recorded([this] { world->SetMotionBlur(0.2f); }), std::vector<std::string>{});
    EXPECT_EQ(world->GetMotionBlurAmount(), 0.5f);
}

TEST_F(qxGameRenderTest, TheMotionBlurCommandStoresTheAmountWithoutSeeding)
{
    qxGameWorldServices services;
    services.engine = &engine;
    services.video = video;
    services.frontEnd = &frontEnd;
    services.testSwitch = true;
    world->SetCamera(nullptr);
    world->GetWorld().SetCurrentCamera(nullptr);
    probes.clear();
    world.reset();
    world = std::make_unique<qxGameWorld>(services);
    world->SetCamera(&camera);
    world->GetWorld().SetCurrentCamera(&camera);
    EXPECT_EQ(Recorded([this] { EXPECT_TRUE(world->ExecuteCommand(u"MOTIONBLUR", u" 0.5")); }),
              std::vector<std::string>{});
    EXPECT_EQ(world->GetMotionBlurAmount(), 0.5f);
    EXPECT_TRUE(world->IsMotionBlurOn());
}

TEST_F(qxGameRenderTest, PauseDarkensToHalfAndShowsTheTextOpaqueAboveTheMiddle)
{
    engine.SetMLP(world.get(), true);
    world->SetPaused(true);
    for (int32_t i = 0; i < 60; ++i)
        Frame(20);
    ASSERT_EQ(world->GetPauseAmount(), 1.0f);
    batch->ClearDraws();
    world->Render();
    ASSERT_EQ(batch->Draws().size(), 2u);
    const qxRecordedDraw& fill = batch->Draws()[0];
    EXPECT_EQ(fill.call, "FillRect");
    EXPECT_EQ(Text(fill.destination), Text(qxRect(0.0f, 0.0f, 640.0f, 480.0f)));
    EXPECT_EQ(PackColor(fill.color), 0x7F000000u);
    EXPECT_EQ(fill.shader, batch->GetAlphaShader());

    const qxRecordedDraw& text = batch->Draws()[1];
    EXPECT_EQ(text.call, "DrawTextAligned");
    qxFont* const font = world->GetFont(qxGameFont::Large45);
    EXPECT_EQ(text.font, font);
    EXPECT_EQ(text.text, engine.GetLanguages().GetText(9900606));
    EXPECT_EQ(Text(text.position), Text(qxPoint(-font->GetTextWidth(text.text) / 2.0f, -64.0f)));
    EXPECT_EQ(text.screenAnchor, 0x12u);
    EXPECT_EQ(PackColor(text.color), 0xFFFFFFFFu);
    EXPECT_TRUE(text.shadow);

    // Half-way out of the pause, both fade together.
    world->SetPaused(false);
    for (int32_t i = 0; i < 25; ++i)
        Frame(20);
    batch->ClearDraws();
    world->Render();
    ASSERT_EQ(batch->Draws().size(), 2u);
    EXPECT_NEAR(batch->Draws()[0].color.a, 0.25f, 1e-4f);
    EXPECT_NEAR(batch->Draws()[1].color.a, 0.5f, 1e-4f);
}

TEST_F(qxGameRenderTest, TheColourIsClearedBlueInWireframeAndWheneverNoSkyModelCoversIt)
{
    // The default environment has no sky model: its fog colour is cleared under the scene.
    qxEnvironment environment;
    environment.fog.colour = qxColor(1.0f, 0.0f, 0.0f, 1.0f);
    world->GetWorld().SetEnvironment(&environment);
    EXPECT_EQ(Recorded([this] { world->PrepareScene(); }), std::vector<std::string>{"Clear 7 ffff0000 1 0"});
    video->SetCaps(video->GetCaps() | qxCapsWireframe);
    EXPECT_EQ(Recorded([this] { world->PrepareScene(); }), std::vector<std::string>{"Clear 7 ff0000ff 1 0"});
    world->GetWorld().SetEnvironment(nullptr);
}

TEST_F(qxGameRenderTest, TheSkyReflectionDrawsSixDarkenedFacesThenReturnsToTheBackBuffer)
{
    std::vector<std::string> expected;
    for (int32_t face = 0; face < kCubeFaces; ++face)
    {
        expected.insert(expected.end(), {"SetRenderTarget cube face " + std::to_string(face), "BeginScene",
                                         "Clear 7 ff000000 1 0", "sprite FillRect", "EndScene"});
    }
    expected.push_back("SetRenderTarget back buffer");
    EXPECT_EQ(Recorded([this] { world->RenderSkyCubeMap(camera); }), expected);
    for (const qxRecordedDraw& draw : batch->Draws())
    {
        EXPECT_EQ(Text(draw.destination), Text(qxRect(0.0f, 0.0f, 512.0f, 512.0f)));
        EXPECT_EQ(PackColor(draw.color), 0x7F000000u);
    }

    // The frame refreshes it every frame with the option at 1, otherwise once per request.
    engine.SetMLP(world.get(), true);
    const auto faces = [this] {
        const std::vector<std::string> frame = Frame();
        return std::count(frame.begin(), frame.end(), "video SetRenderTarget cube face 2");
    };
    EXPECT_EQ(faces(), 0);
    world->RequestSkyRefresh();
    EXPECT_EQ(faces(), 1);
    EXPECT_FALSE(world->IsSkyRefreshRequested());
    EXPECT_EQ(faces(), 0);
    frontEnd.skyReflection = 1;
    EXPECT_EQ(faces(), 1);
    EXPECT_EQ(faces(), 1);
}

TEST_F(qxGameRenderTest, TheEditorsSymbolsAreDrawnInEveryPassWhileItHasAScene)
{
    std::vector<int32_t> passes;
    qxServerRouter scene;
    qxTriggerProbe probe(passes);
    scene.AddObject(&probe);
    qxEditorSceneView editor;
    world->SetEditorView(&editor);
    world->Render();
    EXPECT_TRUE(passes.empty());
    editor.scene = &scene;
    world->Render();
    ASSERT_EQ(passes.size(), 32u);
    for (int32_t i = 0; i < 32; ++i)
        EXPECT_EQ(passes[static_cast<size_t>(i)], i);
    scene.RemoveObject(&probe);
    world->SetEditorView(nullptr);
}

// Where a face camera looks and which way is up on it, through the camera's own projection: the direction
// lands in the middle of the face and the up direction above it.
void ExpectFaceView(const qxQuaternion& game, int32_t face, const qxVector3& forward, const qxVector3& up)
{
    qxCamera view;
    view.SetFov(std::numbers::pi_v<float> / 2.0f);
    view.SetViewportRect(0, 0, 512, 512);
    view.orientation = CubeFaceOrientation(game, face);
    view.Update();
    const qxVector3 ahead = forward * 100.0f;
    const qxPoint centre = view.ProjectPoint(ahead);
    EXPECT_NEAR(centre.x, 256.0f, 0.5f) << "face " << face;
    EXPECT_NEAR(centre.y, 256.0f, 0.5f) << "face " << face;
    const qxPoint above = view.ProjectPoint(ahead + up * 50.0f);
    EXPECT_NEAR(above.x, 256.0f, 0.5f) << "face " << face;
    EXPECT_LT(above.y, 200.0f) << "face " << face;
}

TEST(qxSkyCube, FacesLookAlongTheCubeAxesInTheGameCamerasFrame)
{
    const qxCubeFaceBasis top = CubeFaceBasis(2);
    EXPECT_EQ(Text(top.forward), Text(qxVector3(0.0f, 1.0f, 0.0f)));
    EXPECT_EQ(Text(top.up), Text(qxVector3(0.0f, 0.0f, -1.0f)));

    // With the game camera unturned the faces are the cube's axes in the usual order.
    const struct
    {
        qxVector3 forward;
        qxVector3 up;
    } axes[kCubeFaces] = {{{1, 0, 0}, {0, 1, 0}},  {{-1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, -1}},
                          {{0, -1, 0}, {0, 0, 1}}, {{0, 0, 1}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}}};
    for (int32_t face = 0; face < kCubeFaces; ++face)
        ExpectFaceView({}, face, axes[face].forward, axes[face].up);

    // A game camera turned about y and tipped about x turns the whole cube with it: face 5 looks where the
    // camera looks, with the camera's up.
    qxQuaternion turned;
    turned.RotateAxisPost({0.0f, 1.0f, 0.0f}, 1.1f);
    turned.RotateAxisPost({1.0f, 0.0f, 0.0f}, 0.4f);
    qxCamera game;
    game.orientation = turned;
    game.Update();
    const qxMatrix& v = game.GetView();
    ExpectFaceView(turned, 5, {v.m[0][2], v.m[1][2], v.m[2][2]}, {v.m[0][1], v.m[1][1], v.m[2][1]});
}

} // namespace
