// The game world's input after Esc on the headless engine: Esc leaving after the world's update, the camera
// views' mouse look with its limit and its finer editing mode, the developer keys, the free and map cameras,
// and the world images written through a plain camera.
#include "world/tests/qxGameWorldFixture.h"

#include "core/qxTexture.h"
#include "core/qxVideoDevice.h"
#include "net/qxServerRouter.h"
#include "script/machinery/qxScriptMessages.h"
#include "session/qxGameEditorView.h"
#include "session/qxGameInput.h"
#include "vehicles/qxCamMode.h"
#include "vehicles/qxEntityCamera.h"
#include "world/qxEnvironment.h"

#include <cmath>
#include <filesystem>
#include <fstream>

namespace
{

constexpr int32_t kKeyT = 20;
constexpr int32_t kKeyW = 17;
constexpr int32_t kKeyF1 = 59;
constexpr int32_t kKeyLeftShift = 42;
constexpr int32_t kKeyPad6 = 77;
constexpr int32_t kKeyEquals = 13;

// Angle of a rotation quaternion.
float AngleOf(const qxQuaternion& q)
{
    return 2.0f * std::acos(std::clamp(std::fabs(q.w), 0.0f, 1.0f));
}

std::vector<uint8_t> ReadFile(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A node of the mission editor as the game sees it: notes every pose it is sent.
class qxPoseProbe : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxPoseProbe)
    QX_DECLARE_MESSAGE_MAP(qxPoseProbe, qxMessageReceiver)

  public:
    qxPoseProbe() { QX_REGISTER_MESSAGE(qxTriggerSendOrientation::kMessageId, OnPose); }
    std::vector<qxTriggerSendOrientation> poses;

  private:
    void OnPose(const qxTriggerSendOrientation& pose, const qxMessageContext&) { poses.push_back(pose); }
};

class qxEditorSelectionView : public qxGameEditorView
{
  public:
    qxEntityManager* GetActiveScriptScene() override { return scene; }
    std::vector<int32_t> GetSelectedHandles() override { return scene != nullptr ? selection : std::vector<int32_t>{}; }
    void NotePosesTaken() override { ++notes; }
    qxEntityManager* scene = nullptr;
    std::vector<int32_t> selection;
    int32_t notes = 0; // steps in which some node took a pose
};

bool Near(const qxVector3& a, const qxVector3& b)
{
    return (a - b).LengthSq() < 1.0e-6f;
}

// The same rotation (q and -q are one).
bool SameRotation(const qxQuaternion& a, const qxQuaternion& b)
{
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    return std::fabs(std::fabs(dot) - 1.0f) < 1.0e-4f;
}

qxVector3 Turned(const qxVector3& v, const qxQuaternion& rotation)
{
    return v.TransformPoint(rotation.ToMatrix());
}

class qxGameInputTest : public qxGameWorldTest
{
  protected:
    void SetUp() override
    {
        qxGameWorldTest::SetUp();
        if (HasFatalFailure())
            return;
        MakeTestWorld(true);
    }

    void TearDown() override
    {
        engine.SetMLP(nullptr, false);
        if (world != nullptr)
        {
            world->SetCamera(nullptr);
            world->GetWorld().SetCurrentCamera(nullptr);
            world->GetWorld().SetEnvironment(nullptr);
        }
        camera.reset();
        qxGameWorldTest::TearDown();
    }

    void MakeTestWorld(bool testSwitch)
    {
        if (world != nullptr)
        {
            world->SetCamera(nullptr);
            world->GetWorld().SetCurrentCamera(nullptr);
        }
        camera.reset();
        MakeWorld(testSwitch);
        camera = std::make_unique<qxEntityCamera>();
        camera->SetViewportRect(0, 0, 640, 480);
        world->GetEntityManager().AddObject(camera.get());
        world->SetCamera(camera.get());
        world->GetWorld().SetCurrentCamera(camera.get());
    }

    // One input step of t seconds with what was queued.
    void Step(float t = 0.1f)
    {
        input.Update(t);
        RunViewInput(*world, input, t);
    }

    std::unique_ptr<qxEntityCamera> camera;
};

} // namespace

TEST_F(qxGameInputTest, EscLeavesForTheMenuOnlyOnceTheWorldsUpdateIsOver)
{
    qxTestLayer menu("menu", journal, 0.5f);
    frontEnd.mainMenu = &menu;
    engine.SetMLP(world.get(), true);
    qxProbeEntity& probe = AddProbe("probe");
    std::vector<qxMLP*> layerDuringSteps;
    probe.onMessage = [&](const std::string& message) {
        if (message == "qxUpdate")
            layerDuringSteps.push_back(engine.GetCurrentMLP());
    };
    frontEnd.calls.clear();
    input.QueueTap(qxKeyEscape);
    Frame(40);
    // The press is read in the first of the frame's steps; the others still run under the game world.
    ASSERT_EQ(layerDuringSteps.size(), 3u);
    for (qxMLP* layer : layerDuringSteps)
        EXPECT_EQ(layer, world.get());
    EXPECT_EQ(engine.GetCurrentMLP(), &menu);
    EXPECT_EQ(frontEnd.calls, (std::vector<std::string>{"continue 1", "menu video mode"}));
    engine.SetMLP(nullptr, false);
}

TEST_F(qxGameInputTest, TheOwnViewsStopTurningBeforeLookingDownTooFar)
{
    camera->view = kCamModeOwnView1;
    struct Case
    {
        float y;
        bool turns;
    };
    for (const Case& c : {Case{5.0f, true}, Case{-5.0f, true}, Case{100.0f, false}, Case{-100.0f, false}})
    {
        camera->ownView.rotation = {0, 0, 0, 1};
        input.QueueMotion({0.0f, c.y, 0.0f});
        Step();
        EXPECT_EQ(AngleOf(camera->ownView.rotation) > 0.01f, c.turns) << c.y;
    }
    // Ten counts (0.175 rad) one way look up, the other way below -0.1: exactly one of the two turns.
    int32_t turned = 0;
    for (const float y : {10.0f, -10.0f})
    {
        camera->ownView.rotation = {0, 0, 0, 1};
        input.QueueMotion({0.0f, y, 0.0f});
        Step();
        turned += AngleOf(camera->ownView.rotation) > 0.01f ? 1 : 0;
    }
    EXPECT_EQ(turned, 1);
    // Sideways the view turns freely.
    camera->ownView.rotation = {0, 0, 0, 1};
    input.QueueMotion({100.0f, 0.0f, 0.0f});
    Step();
    EXPECT_NEAR(AngleOf(camera->ownView.rotation), 1.75f, 1e-3f);
}

TEST_F(qxGameInputTest, TheViewEditorMakesMouseLookTenTimesFiner)
{
    camera->view = kCamModeOwnView2;
    input.QueueMotion({10.0f, 0.0f, 0.0f});
    Step();
    const float coarse = AngleOf(camera->ownView.rotation);
    camera->ownView.rotation = {0, 0, 0, 1};
    world->GetGlobals().camEditMode = 1;
    input.QueueMotion({10.0f, 0.0f, 0.0f});
    Step();
    EXPECT_NEAR(coarse, 0.175f, 1e-4f);
    EXPECT_NEAR(AngleOf(camera->ownView.rotation), coarse / 10.0f, 1e-4f);

    // A car view without a player's car has no record: nothing is edited, nothing is read out of bounds.
    for (const int32_t view : {0, 3, 9})
    {
        camera->view = view;
        EXPECT_EQ(FindEditedView(*world), nullptr) << view;
        input.QueueMotion({10.0f, 10.0f, 0.0f});
        Step();
    }
    // Outside the editor the car views are not looked around in.
    world->GetGlobals().camEditMode = 0;
    camera->view = kCamModeOwnView1;
    camera->ownView.rotation = {0, 0, 0, 1};
    camera->view = 2;
    input.QueueMotion({10.0f, 0.0f, 0.0f});
    Step();
    EXPECT_EQ(AngleOf(camera->ownView.rotation), 0.0f);
}

TEST_F(qxGameInputTest, DeveloperKeysNeedTheTestSwitch)
{
    input.QueueTap(kKeyT);
    Step();
    EXPECT_EQ(world->GetGlobals().visDebugView, 1);
    input.QueueTap(kKeyT);
    Step();
    EXPECT_EQ(world->GetGlobals().visDebugView, 0);
    camera->view = kCamModeFree;
    input.QueueTap(kKeyF1);
    Step();
    EXPECT_EQ(camera->view, 0);

    MakeTestWorld(false);
    input.QueueTap(kKeyT);
    camera->view = kCamModeFree;
    input.QueueTap(kKeyF1);
    Step();
    EXPECT_EQ(world->GetGlobals().visDebugView, 0);
    EXPECT_EQ(camera->view, kCamModeFree);
}

TEST_F(qxGameInputTest, TheLightEditorTurnsOnlyALightThatExists)
{
    qxEnvironment environment;
    world->GetWorld().SetEnvironment(&environment);
    world->GetGlobals().lightEditMode = 1;
    struct Case
    {
        int32_t selected;
        bool turns;
    };
    for (const Case& c : {Case{0, true}, Case{5, true}, Case{6, false}, Case{-1, false}, Case{1000000, false}})
    {
        std::vector<qxQuaternion> before;
        for (int32_t i = 0; i < 6; ++i)
            before.push_back(environment.GetLight(i)->vector);
        world->GetGlobals().selectedLight = c.selected;
        input.QueuePress(kKeyPad6);
        Step(0.3f);
        input.QueueRelease(kKeyPad6);
        Step(0.0f);
        int32_t changed = 0;
        for (int32_t i = 0; i < 6; ++i)
            changed += environment.GetLight(i)->vector.w != before[static_cast<size_t>(i)].w ? 1 : 0;
        EXPECT_EQ(changed, c.turns ? 1 : 0) << c.selected;
    }
    world->GetWorld().SetEnvironment(nullptr);
}

TEST_F(qxGameInputTest, TheFreeCameraFliesWhereItLooks)
{
    camera->view = kCamModeFree;
    input.QueuePress(kKeyW);
    Step(0.5f);
    camera->Update();
    // Forward is the direction the camera draws at the centre of the picture.
    const qxVector3 moved = camera->freePosition;
    EXPECT_NEAR(moved.Length(), 37.5f, 1e-3f);
    camera->freePosition = {0, 0, 0};
    camera->Update();
    const qxPoint seen = camera->ProjectPoint(moved * 10.0f);
    EXPECT_NEAR(seen.x, 320.0f, 0.5f);
    EXPECT_NEAR(seen.y, 240.0f, 0.5f);

    input.QueuePress(kKeyLeftShift);
    camera->freePosition = {0, 0, 0};
    Step(0.5f);
    EXPECT_NEAR(camera->freePosition.Length(), 3750.0f, 0.5f);
    input.QueueRelease(kKeyW);
    input.QueueRelease(kKeyLeftShift);

    const float far = camera->GetFar();
    input.QueuePress(kKeyEquals);
    Step(0.5f);
    EXPECT_NEAR(camera->GetFar(), far * 1.5f, 1e-2f);
}

TEST_F(qxGameInputTest, TheMapCameraLooksStraightDownAndZoomsWithTheWheel)
{
    world->GetWorld().SetBounds({{100, 0, 50}, {400, 10, 200}});
    camera->view = kCamModeDebug;
    Step();
    EXPECT_TRUE(camera->IsOrthographic());
    EXPECT_EQ(camera->frustum.position.x, 100.0f);
    EXPECT_EQ(camera->frustum.position.z, 50.0f);
    EXPECT_EQ(world->GetGlobals().mapZoom, 2.0f);
    EXPECT_EQ(world->GetGlobals().mapExtent, 400.0f);

    // +x shows to the right of the centre and +z above it, as on the mini-map.
    camera->frustum.position.y = 1000.0f;
    camera->Update();
    const qxPoint east = camera->ProjectPoint({200, 0, 50});
    const qxPoint north = camera->ProjectPoint({100, 0, 150});
    EXPECT_GT(east.x, 320.5f);
    EXPECT_NEAR(east.y, 240.0f, 0.5f);
    EXPECT_LT(north.y, 239.5f);
    EXPECT_NEAR(north.x, 320.0f, 0.5f);

    // One notch up (-120) zooms in by 1.2 %.
    input.QueueMotion({0.0f, 0.0f, -120.0f});
    Step();
    EXPECT_NEAR(world->GetGlobals().mapZoom, 2.0f * (1.0f - 0.012f), 1e-5f);
    // Nine notches in one step with left shift would make the factor negative: the zoom stays.
    const float zoom = world->GetGlobals().mapZoom;
    input.QueuePress(kKeyLeftShift);
    input.QueueMotion({0.0f, 0.0f, -1080.0f});
    Step();
    EXPECT_EQ(world->GetGlobals().mapZoom, zoom);
}

TEST(qxWorldImage, TheMapIs2048AlongTheLongerAxis)
{
    struct Case
    {
        qxVector3 half;
        int32_t width;
        int32_t height;
    };
    for (const Case& c : {Case{{1000, 5, 500}, 2048, 1024}, Case{{250, 5, 1000}, 512, 2048},
                          Case{{300, 5, 300}, 2048, 2048}, Case{{0, 5, 0}, 0, 0}})
    {
        const qxIntPoint size = WorldMapImageSize({{0, 0, 0}, c.half});
        EXPECT_EQ(size.x, c.width) << c.half.x << " " << c.half.z;
        EXPECT_EQ(size.y, c.height) << c.half.x << " " << c.half.z;
    }
}

TEST_F(qxGameInputTest, TheMapImageIsWrittenThroughAPlainCameraAndTheTargetsAreUnbound)
{
    world->GetWorld().SetBounds({{0, 0, 0}, {1000, 10, 500}});
    camera->frustum.position = {5, 6, 7};
    const int32_t handle = camera->GetHandle();
    ASSERT_TRUE(GenerateWorldImage(*world, false));
    const std::vector<uint8_t> file = ReadFile("GeneratedMap.TGA");
    ASSERT_EQ(file.size(), 18u + 2048u * 1024u * 4u);
    const std::vector<uint8_t> header(file.begin(), file.begin() + 18);
    EXPECT_EQ(header, (std::vector<uint8_t>{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x08, 0x00, 0x04, 32, 0}));
    // The camera entity is untouched and still in the scene under its handle.
    EXPECT_EQ(world->GetEntityManager().FindObjectByHandle(handle), camera.get());
    EXPECT_FALSE(camera->IsOrthographic());
    EXPECT_EQ(camera->frustum.position.x, 5.0f);
    EXPECT_EQ(video->GetRenderTarget(), nullptr);
    EXPECT_EQ(video->GetDepthStencil(), nullptr);

    ASSERT_TRUE(GenerateWorldImage(*world, true));
    EXPECT_EQ(ReadFile("GeneratedShadow.TGA").size(), 18u + 2048u * 2048u * 4u);
}

TEST_F(qxGameInputTest, ThePoseKeysGiveTheNodesSelectedInTheEditorTheCamerasPoseOrTheGroundBelowIt)
{
    constexpr int32_t kBackspace = 14;
    constexpr int32_t kInsert = 210;
    qxServerRouter scene;
    qxPoseProbe picked;
    qxPoseProbe other;
    scene.AddObject(&picked);
    scene.AddObject(&other);
    qxEditorSelectionView editor;
    world->SetEditorView(&editor);
    camera->freePosition = {10.0f, 200.0f, -30.0f};
    camera->freeOrientation = {0.0f, 0.0f, 0.0f, 1.0f};
    camera->freeOrientation.RotateAxisPost({0.0f, 1.0f, 0.0f}, 0.7f);
    camera->freeOrientation.RotateAxisPost({1.0f, 0.0f, 0.0f}, 0.3f);
    const qxQuaternion cameraPose = camera->freeOrientation.Conjugate();

    // No mission shown, or nothing selected: the keys send nothing.
    editor.selection = {picked.GetHandle()};
    input.QueuePress(kKeyEquals);
    Step();
    EXPECT_TRUE(picked.poses.empty());
    editor.scene = &scene;
    editor.selection = {};
    Step();
    EXPECT_TRUE(picked.poses.empty());
    EXPECT_EQ(editor.notes, 0);

    // Equals held: the free camera's position and the inverse of its orientation, every step it is held; a
    // handle the scene does not know is passed over.
    editor.selection = {picked.GetHandle(), 9999};
    Step();
    Step();
    input.QueueRelease(kKeyEquals);
    Step();
    ASSERT_EQ(picked.poses.size(), 2u);
    EXPECT_EQ(editor.notes, 2);
    EXPECT_TRUE(other.poses.empty());
    EXPECT_TRUE(Near(picked.poses[0].position, camera->freePosition));
    EXPECT_TRUE(SameRotation(picked.poses[0].rotation, cameraPose));
    EXPECT_EQ(picked.poses[0].second, 0);

    // Backspace over nothing: the camera's own pose again. With Insert held the pose is the second one.
    picked.poses.clear();
    input.QueuePress(kInsert);
    input.QueuePress(kBackspace);
    Step();
    ASSERT_EQ(picked.poses.size(), 1u);
    EXPECT_TRUE(Near(picked.poses[0].position, camera->freePosition));
    EXPECT_TRUE(SameRotation(picked.poses[0].rotation, cameraPose));
    EXPECT_EQ(picked.poses[0].second, 1);

    input.QueueRelease(kInsert);
    picked.poses.clear();
    Step();
    ASSERT_EQ(picked.poses.size(), 1u);
    EXPECT_TRUE(Near(picked.poses[0].position, camera->freePosition));
    EXPECT_EQ(picked.poses[0].second, 0);
    input.QueueRelease(kBackspace);
    world->SetEditorView(nullptr);
    scene.RemoveObject(&picked);
    scene.RemoveObject(&other);
}

TEST(qxEditorPose, AThingSetDownStandsOnTheGroundAndLooksTheCamerasWayAlongIt)
{
    const float slope = std::sqrt(0.5f);
    const struct
    {
        qxVector3 normal;
        qxVector3 view;
        qxVector3 pictureUp;
        qxVector3 heading; // expected forward (-z), unit
    } cases[] = {
        {{0, 1, 0}, {0.6f, -0.8f, 0}, {0.8f, 0.6f, 0}, {1, 0, 0}},      // looking down ahead: the heading is level
        {{0, 1, 0}, {0, -1, 0}, {0, 0, -1}, {0, 0, -1}},                // straight down: the picture's up leads
        {{slope, slope, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0, 1}},           // a slope across the view keeps the heading
        {{0, slope, slope}, {0, 0, -1}, {0, 1, 0}, {0, slope, -slope}}, // up a slope: the heading follows it
    };
    for (const auto& c : cases)
    {
        const qxQuaternion pose = StandingOn(c.normal, c.view, c.pictureUp);
        EXPECT_TRUE(Near(Turned({0, 1, 0}, pose), c.normal));
        EXPECT_TRUE(Near(Turned({0, 0, -1}, pose), c.heading))
            << Turned({0, 0, -1}, pose).x << " " << Turned({0, 0, -1}, pose).y << " " << Turned({0, 0, -1}, pose).z;
    }
}
