// The follow camera against a target that answers the three camera questions as told, in a physics world
// whose only geometry is a wall across the line from the look point to the eye.
#include "world/tests/qxForwardingAudioDevice.h"

#include "base/qxMatrix.h"
#include "base/qxMatrix3.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "core/qxScriptedInputDevice.h"
#include "net/qxServerRouter.h"
#include "physics/qxPhysicsTriMesh.h"
#include "physics/qxPhysicsWorld.h"
#include "vehicles/qxEntityCamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace
{
constexpr float kStep = 1.0f / 75.0f;

// Stands in for a car. Each question arrives as a payload that is filled in place, and the tests
// steer the answers by setting the public fields between steps.
class qxCameraTarget : public qxMessageReceiver
{
  public:
    void GetClassName(qxString& name) const override { name = qxString("qxCameraTarget"); }
    int32_t GetTypeId() const override { return HashName("qxCameraTarget"); }
    bool CanHandle(int32_t id) const override
    {
        return id == qxCamOrientation::kMessageId || id == qxCamModeOverride::kMessageId || id == qxCamMode::kMessageId;
    }
    int32_t Handle(int32_t id, void* payload, int32_t, int32_t) override
    {
        if (id == qxCamOrientation::kMessageId)
        {
            // Returns before anything is written, so the payload stays as the camera prepared it
            // and the 0 says that there was no answer. The other two questions are not affected by
            // this switch.
            if (!answers)
                return 0;
            auto& where = *static_cast<qxCamOrientation*>(payload);
            where.targetPosition = position;
            where.velocity = velocity;
            where.heading = heading;
            where.targetOrientation = heading;
        }
        else if (id == qxCamModeOverride::kMessageId && wantedMode >= 0)
            static_cast<qxCamModeOverride*>(payload)->mode = wantedMode;
        else if (id == qxCamMode::kMessageId)
        {
            auto& asked = *static_cast<qxCamMode*>(payload);
            // The mode is noted first, because the copy of the view below overwrites the whole
            // payload, its mode included.
            askedModes.push_back(asked.mode);
            // The camera pointer belongs to the asker. It is saved across the copy and put back,
            // or the asker would receive the view's own pointer in its place.
            qxEntityCamera* const camera = asked.camera;
            asked = view;
            asked.camera = camera;
        }
        // Also reached by a mode question while wantedMode is negative: the question counts as
        // handled, and the mode in the payload is left alone.
        return 1;
    }

    bool answers = true;
    // Negative means no wish, so the mode the camera already has stands.
    int32_t wantedMode = -1;
    qxVector3 position{0.0f, 0.0f, 0.0f};
    qxVector3 velocity{0.0f, 0.0f, 0.0f};
    qxQuaternion heading;
    qxCamMode view;
    // One entry for each view question, in order of asking, so tests can check which modes were
    // asked for and which were not.
    std::vector<int32_t> askedModes;
};

class qxListenerAudio : public qxForwardingAudioDevice
{
  public:
    // Records the position and then still forwards it, so the device behaves as its base does.
    void SetListenerPosition(const qxVector3& position) override
    {
        ++moves;
        listener = position;
        qxForwardingAudioDevice::SetListenerPosition(position);
    }
    int32_t moves = 0;
    qxVector3 listener;
};

class qxEntityCameraTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        physics.CreateSpace({{}, {500, 500, 500}}, 3);
        // The eye sits 20 units behind the target on +z and looks at the target's own position.
        // Most expected numbers below follow from this 20.
        target.view.eyeOffset = {0.0f, 0.0f, 20.0f};
        target.view.lookOffset = {0.0f, 0.0f, 0.0f};
        target.view.fieldOfView = 1.2f;
        target.view.viewCar = 1;
        target.view.attached = 0;
        target.view.collide = 1;
        // Added before the camera is pointed at it, since the camera follows by handle and reads
        // that handle a few lines below.
        scene.AddObject(&target);
        qxEntityCameraServices services;
        services.audio = &audio;
        camera = std::make_unique<qxEntityCamera>(services);
        camera->mainCamera = 1;
        scene.AddObject(camera.get());
        camera->target = target.GetHandle();
        // No wall at first; BuildWall passes one in for the tests that need it.
        camera->SetCollisionScene(&physics, nullptr);
    }
    void TearDown() override
    {
        // The scene holds plain pointers to both objects, and as members both are destroyed before
        // it, so they are taken out here first.
        scene.RemoveObject(camera.get());
        scene.RemoveObject(&target);
    }

    // A square wall 100 across at that z, its face toward the look point at the origin (as the city's walls
    // face the streets).
    void BuildWall(float z)
    {
        // Replaces the wall of an earlier call, so the camera has to be given the new pointer at
        // the end of this function before it moves again.
        wallMesh = std::make_unique<qxPhysicsTriMesh>();
        qxPhysicsTriMesh& wall = *wallMesh;
        wall.GetVertices() = {{-50, -50, z}, {50, -50, z}, {50, 50, z}, {-50, 50, z}};
        // The order 0, 2, 1 makes the face point along -z: (100, 100, 0) x (100, 0, 0) = (0, 0,
        // -10000). The second triangle, 0, 3, 2, gives the same direction. Swapping two indices
        // would turn the face away from the look point.
        qxTriMeshTriangle first;
        first.index[0] = 0;
        first.index[1] = 2;
        first.index[2] = 1;
        qxTriMeshTriangle second;
        second.index[0] = 0;
        second.index[1] = 3;
        second.index[2] = 2;
        wall.GetTriangles() = {first, second};
        ASSERT_TRUE(wall.Build());
        camera->SetCollisionScene(&physics, &wall);
    }

    // Sends whole update messages, so a step includes the move, the wall check and the listener,
    // as it would in the game.
    void Follow(int32_t steps = 1)
    {
        for (int32_t i = 0; i < steps; ++i)
        {
            qxStepPayload step{kStep};
            camera->Handle(qxFinalUpdate, &step, static_cast<int32_t>(sizeof step), 0);
        }
    }

    // Where the camera looks, in the world.
    qxVector3 ViewDirection() const
    {
        // The third row of the conjugate's matrix points from the picture back toward the viewer,
        // hence the negation. An eye at z = 20 that looks at the origin gives (0, 0, -1).
        qxMatrix3 m;
        m.SetQuaternion(camera->orientation.Conjugate());
        return qxVector3{m.m[2][0], m.m[2][1], m.m[2][2]}.Negated();
    }

    // The order of these members matters. They are destroyed from the last to the first, so the
    // camera goes before the audio, the scene, the wall and the physics world it has pointers to.
    qxPhysicsWorld physics;
    std::unique_ptr<qxPhysicsTriMesh> wallMesh;
    qxServerRouter scene;
    qxCameraTarget target;
    qxListenerAudio audio;
    std::unique_ptr<qxEntityCamera> camera;
};

TEST_F(qxEntityCameraTest, SnapPutsTheEyeAtTheViewAndAimsItAtTheLookPoint)
{
    target.position = {100.0f, 0.0f, 0.0f};
    camera->SnapToTarget();
    EXPECT_NEAR(camera->frustum.position.x, 100.0f, 1e-3f);
    EXPECT_NEAR(camera->frustum.position.z, 20.0f, 1e-3f);
    EXPECT_NEAR(camera->GetFov(), 1.2f, 1e-5f);
    const qxVector3 looking = ViewDirection();
    EXPECT_NEAR(looking.z, -1.0f, 1e-4f) << "the eye behind the target looks toward it";
    EXPECT_EQ(camera->freePosition.z, 0.0f) << "the snap leaves the saved pose alone";
    // The engine's view matrix agrees: the target is in front of the eye, in the middle of the picture.
    camera->SetViewportRect(0, 0, 800, 600);
    camera->Update();
    // The target in the camera's own axes: z is the distance straight ahead, here the 20 of the
    // eye offset, and x is the sideways offset, here none.
    const qxVector3 seen = target.position.TransformPoint(camera->GetView());
    EXPECT_NEAR(seen.z, 20.0f, 1e-3f);
    EXPECT_NEAR(seen.x, 0.0f, 1e-3f);
    const qxVector3 right = (target.position + qxVector3{1.0f, 0.0f, 0.0f}).TransformPoint(camera->GetView());
    // The world is left-handed: looking along -z, +x is on the left (a car's left side).
    EXPECT_LT(right.x, seen.x);

    // Looking back, both offsets are taken with their z turned round.
    camera->lookBack = 1;
    // The eye offset of 20 becomes -20 and the look offset of -4 becomes 4, so the camera looks
    // from -20 to 4, along +z.
    target.view.lookOffset = {0.0f, 0.0f, -4.0f};
    camera->SnapToTarget();
    EXPECT_NEAR(camera->frustum.position.z, -20.0f, 1e-3f);
    EXPECT_NEAR(ViewDirection().z, 1.0f, 1e-4f);
}

TEST_F(qxEntityCameraTest, AFarEyeClosesInSmoothlyAndNeverOvershoots)
{
    target.position = {0.0f, 0.0f, 1000.0f};
    qxVector3 before = camera->frustum.position;
    for (int32_t i = 0; i < 600; ++i)
    {
        // The way still to go from the old eye to its goal at z = 1020, taken before the step
        // because both limits below refer to it.
        const qxVector3 remaining = target.position + target.view.eyeOffset - before;
        Follow();
        const float moved = (camera->frustum.position - before).Length();
        // A step may cover at most 10 / 75 of the remaining way: with 1020 units left, no more
        // than 136. The steps therefore shrink as the eye comes nearer.
        ASSERT_LE(moved, 10.0f * kStep * remaining.Length() + 1e-3f) << "step " << i;
        ASSERT_LE(camera->smoothedDisplacement.Length(), remaining.Length() + 1e-3f) << "step " << i;
        before = camera->frustum.position;
    }
    // 600 steps at 75 a second.
    EXPECT_NEAR(camera->frustum.position.z, 1020.0f, 1.0f) << "after eight seconds the eye has arrived";
    EXPECT_NEAR(camera->GetFov(), 1.2f, 1e-3f);
}

TEST_F(qxEntityCameraTest, AMovingTargetIsLedAndAnAttachedViewIsRigid)
{
    target.velocity = {0.0f, 0.0f, -100.0f};
    camera->SnapToTarget();
    // Long enough for the smoothing to settle. The target's position stays at the origin and only
    // its reported velocity is set, so the offset that is left is the lead alone.
    Follow(200);
    // The eye settles ahead of where a still target would have it: seven steps of motion.
    EXPECT_NEAR(camera->frustum.position.z, 20.0f - 100.0f * kStep * 7.0f, 0.5f);

    // The velocity is still -100 in z, yet the eye must sit exactly on the offset after one step.
    // An attached view therefore takes neither the lead nor the smoothing.
    target.view.attached = 1;
    target.view.eyeOffset = {0.0f, 2.0f, 0.0f};
    target.position = {5.0f, 0.0f, 5.0f};
    Follow();
    EXPECT_NEAR((camera->frustum.position - qxVector3{5.0f, 2.0f, 5.0f}).Length(), 0.0f, 1e-4f);
    EXPECT_NEAR(camera->previousEye.y, 2.0f, 1e-4f);
}

TEST_F(qxEntityCameraTest, AWallBetweenTheEyeAndTheTargetPullsTheEyeInFrontOfIt)
{
    // The first two rows have the wall at 10, between the look point and the eye at 20, and the
    // eye is pulled to 5. In the other two the wall stands behind the eye, at 22 and 60, and must
    // change nothing.
    struct Case
    {
        const char* name;
        float wallZ;
        bool snap;
        float expectedZ;
    };
    for (const Case& c :
         {Case{"wall nearer than the eye, snap", 10.0f, true, 5.0f},
          Case{"wall nearer than the eye, follow", 10.0f, false, 5.0f},
          Case{"wall just beyond the eye", 22.0f, false, 20.0f}, Case{"wall far beyond the eye", 60.0f, true, 20.0f}})
    {
        BuildWall(c.wallZ);
        camera->SnapToTarget();
        if (!c.snap)
        {
            // Puts the eye where the view wants it, with no displacement left over, so the
            // following step has no way to go and any change comes from the wall.
            camera->previousEye = {0.0f, 0.0f, 20.0f};
            camera->smoothedDisplacement = {0.0f, 0.0f, 0.0f};
            Follow();
        }
        EXPECT_NEAR(camera->frustum.position.z, c.expectedZ, 1e-2f) << c.name;
        // The smoothing has to start from the place without the pull. If 5 were kept here, the
        // next step would set out from there.
        EXPECT_NEAR(camera->previousEye.z, 20.0f, 1e-2f) << c.name << ": the eye before the pull is kept";
    }
}

TEST_F(qxEntityCameraTest, LookFromHereTurnsWithoutMovingAndKeepsTheFieldOfView)
{
    camera->SnapToTarget();
    const qxVector3 eye = camera->frustum.position;
    const float fov = camera->GetFov();
    target.wantedMode = kCamModeLookFromHere;
    // Straight along +x from the eye, which stands at (0, 0, 20), so the direction to expect is
    // exactly (1, 0, 0).
    target.position = {20.0f, 0.0f, 20.0f};
    // Differs from the 1.2 taken over by the snap, so a camera that still read the target's view
    // would show it.
    target.view.fieldOfView = 0.3f;
    Follow(10);
    EXPECT_EQ(camera->frustum.position.x, eye.x);
    EXPECT_EQ(camera->frustum.position.z, eye.z);
    EXPECT_EQ(camera->GetFov(), fov);
    const qxVector3 looking = ViewDirection();
    EXPECT_NEAR(looking.x, 1.0f, 1e-4f) << "it turns to the target";
    // The empty check comes first, as back() may not be called on an empty list.
    EXPECT_TRUE(target.askedModes.empty() || target.askedModes.back() != kCamModeLookFromHere)
        << "no view is asked for a mode that has none";
}

TEST_F(qxEntityCameraTest, TheFreeCameraHoldsTheSavedPoseAndFollowingResumesFromIt)
{
    camera->SnapToTarget();
    Follow();
    camera->view = kCamModeFree;
    camera->freePosition = {0.0f, 50.0f, 300.0f};
    // Moved far away from the saved pose, so a free camera that still followed would be noticed.
    target.position = {0.0f, 0.0f, -400.0f};
    Follow(20);
    EXPECT_EQ(camera->frustum.position.z, 300.0f);
    // The saved pose also becomes the start of the smoothing, which the second half of the test
    // relies on.
    EXPECT_EQ(camera->previousEye.z, 300.0f);

    camera->view = 0;
    Follow();
    EXPECT_LT(camera->frustum.position.z, 300.0f) << "it leaves from where the free camera was";
    // The goal is now at -400 + 20 = -380. A jump would land there, while one smoothed step from
    // 300 stays well above zero.
    EXPECT_GT(camera->frustum.position.z, 0.0f);
}

TEST_F(qxEntityCameraTest, WithoutATargetThePoseStaysAndTheListenerStillFollowsIt)
{
    camera->frustum.position = {1.0f, 2.0f, 3.0f};
    // No handle at all, and one that was not given to any object here. Each gets one step.
    for (const int32_t handle : {0, 999})
    {
        camera->target = handle;
        Follow();
        EXPECT_EQ(camera->frustum.position.z, 3.0f);
    }
    camera->target = target.GetHandle();
    target.answers = false;
    Follow();
    EXPECT_EQ(camera->frustum.position.z, 3.0f) << "a target that does not answer is not followed";
    // One move for each of the three steps above, although the camera had nothing to follow in
    // them.
    EXPECT_EQ(audio.moves, 3);
    EXPECT_EQ(audio.listener.y, 2.0f);
}

TEST_F(qxEntityCameraTest, OwnViewsReplaceTheTargetsAndOtherModesAreStillAsked)
{
    camera->ownView.eyeOffset = {0.0f, 0.0f, 7.0f};
    camera->ownView.attached = 0;
    camera->ownView.fieldOfView = 0.5f;
    camera->view = kCamModeOwnView1;
    camera->SnapToTarget();
    EXPECT_NEAR(camera->frustum.position.z, 7.0f, 1e-4f);
    EXPECT_NEAR(camera->GetFov(), 0.5f, 1e-5f);
    camera->view = kCamModeScripted;
    camera->SnapToTarget();
    EXPECT_NEAR(camera->frustum.position.z, 20.0f, 1e-4f);
    // The target is asked even while an own view is in use: its answer of 20 is replaced by the 7
    // above. With the scripted mode the answer counts again.
    EXPECT_EQ(target.askedModes, (std::vector<int32_t>{kCamModeOwnView1, kCamModeScripted}));
}

} // namespace

namespace
{
TEST(qxEntityCameraKeys, TheDebugKeysWorkOnlyForTheGamesCameraInATestRun)
{
    struct Case
    {
        const char* name;
        std::vector<int32_t> keys;
        bool testMode;
        uint8_t main;
        int32_t mode;
    };
    // The second and third rows show that the debug mode needs both keys together. The last two
    // press the right key, but one lacks the test switch and the other is not the main camera, so
    // the mode stays 0.
    for (const Case& c : {Case{"X", {45}, true, 1, kCamModeFree}, Case{"O and R", {24, 19}, true, 1, kCamModeDebug},
                          Case{"O alone", {24}, true, 1, 0}, Case{"X without the test switch", {45}, false, 1, 0},
                          Case{"X on another camera", {45}, true, 0, 0}})
    {
        // Made anew for each row, so no key carries over, and declared before the camera because
        // the camera receives its address.
        qxScriptedInputDevice input;
        qxEntityCameraServices services;
        services.input = &input;
        services.testMode = c.testMode;
        qxEntityCamera camera(services);
        camera.mainCamera = c.main;
        for (const int32_t key : c.keys)
            input.QueuePress(key);
        // Has to come after the presses are queued and before the message is sent, so that the
        // camera finds the keys down when it reads them.
        input.Update(kStep);
        // No scene or target is needed here: the keys change the camera's mode, and that is all
        // this test reads.
        qxUserInputPayload step{kStep};
        camera.Handle(qxUserInput, &step, static_cast<int32_t>(sizeof step), 0);
        EXPECT_EQ(camera.view, c.mode) << c.name;
    }
}
} // namespace
