// The camera views' mouse look, the developer keys, the free and map cameras and the world images.
#include "session/qxGameInput.h"

#include "base/qxFileWriter.h"
#include "base/qxLog.h"
#include "base/qxMatrix.h"
#include "base/qxTgaImage.h"
#include "characters/qxPlayer.h"
#include "core/qxDepthStencil.h"
#include "core/qxEngine.h"
#include "core/qxEntityManager.h"
#include "core/qxInputDevice.h"
#include "core/qxMessages.h"
#include "core/qxTexture.h"
#include "core/qxVideoDevice.h"
#include "effects/qxViewRay.h"
#include "render/qxCamera.h"
#include "script/machinery/qxScriptMessages.h"
#include "session/qxGame.h"
#include "session/qxGameEditorView.h"
#include "session/qxGameWorld.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxCarType.h"
#include "vehicles/qxCarTypeTable.h"
#include "vehicles/qxEntityCamera.h"
#include "world/qxEnvironment.h"
#include "world/qxVisibilityGrid.h"
#include "world/qxWorldRender.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

using namespace qxGameKeys;

namespace
{

// Angles are in radians: one unit of mouse motion turns a view by about one degree, or a tenth of
// that at the fine scale the view editor uses.
constexpr float kLookScale = 0.0175f;
constexpr float kFineLookScale = 0.00175f;
// One sixth of kLookScale; RunMapCamera multiplies it by the map zoom as well, so a closer picture
// turns more slowly.
constexpr float kMapLookScale = -0.0029166667f;
constexpr float kOffsetSpeed = 10.0f;
// Radians per second, about 29 degrees.
constexpr float kFovSpeed = 0.5f;
constexpr float kFreeSpeed = 75.0f;
constexpr float kFastFreeSpeed = 7500.0f;
constexpr float kWheelZoom = 0.0001f;
constexpr float kFastWheelZoom = 0.001f;
// A view 10 or 11 that would look further down than this (the forward axis's height) does not turn.
constexpr float kLowestLook = -0.1f;
constexpr int32_t kImageSize = 2048;
constexpr float kImageHeight = 1000.0f;
constexpr float kImageFar = 10000000.0f;
constexpr int32_t kLightCount = 6;

constexpr qxVector3 kUp{0.0f, 1.0f, 0.0f};
constexpr qxVector3 kNegX{-1.0f, 0.0f, 0.0f};

// Uses only the rotation, so it suits directions as well as points around the origin.
qxVector3 Turned(const qxVector3& v, const qxQuaternion& rotation)
{
    return v.TransformPoint(rotation.ToMatrix());
}

// The world axes of a camera with this orientation: x right, y up, z the viewing direction.
struct CameraAxes
{
    // Unit length, since they are columns of a rotation matrix; Move relies on that to keep its
    // speeds true.
    qxVector3 right;
    qxVector3 up;
    qxVector3 forward;
};

CameraAxes AxesOf(const qxQuaternion& orientation)
{
    // The camera's view rotation is the orientation turned half round y (see qxCamera); its columns are the
    // world directions of the view's axes.
    qxMatrix view = orientation.ToMatrix();
    // Without this half turn the third column would point behind the camera, which looks along -z
    // when not turned. An identity orientation thus gives right (-1, 0, 0), up (0, 1, 0) and
    // forward (0, 0, -1).
    view.RotateAxisPost(kUp, std::numbers::pi_v<float>);
    // Each axis is read down a column; reading along the rows would give the axes of the inverse
    // rotation.
    return {{view.m[0][0], view.m[1][0], view.m[2][0]},
            {view.m[0][1], view.m[1][1], view.m[2][1]},
            {view.m[0][2], view.m[1][2], view.m[2][2]}};
}

// Turns a pair of keys into a direction: 1, -1, or 0 when neither or both are held, so callers can
// multiply by it without testing for keys.
float Held(qxInputDevice& input, int32_t plus, int32_t minus)
{
    return (input.IsDown(plus) ? 1.0f : 0.0f) - (input.IsDown(minus) ? 1.0f : 0.0f);
}

bool ShiftHeld(qxInputDevice& input)
{
    return input.IsDown(kLeftShift) || input.IsDown(kRightShift);
}

// Numpad plus narrows and minus widens the field of view; true when it changed.
bool ChangeFov(qxCamera& camera, qxInputDevice& input, float t)
{
    // The widening key comes first, so a positive change is a larger angle. Both keys held cancel
    // out and count as no change.
    const float change = Held(input, kPadMinus, kPadPlus);
    if (change == 0.0f)
        return false;
    camera.SetFov(camera.GetFov() + change * kFovSpeed * t);
    LogPrint("FOV = %.2f", camera.GetFov() * 180.0f / std::numbers::pi_v<float>);
    return true;
}

// Scales the distance by the step time, so the change is proportional at any range: with t = 0.02,
// a distance of 1000 becomes 1020 or 980. The equals key is also read by SendEditorPoses.
void ChangeFar(qxCamera& camera, qxInputDevice& input, float t)
{
    if (input.IsDown(kEquals))
    {
        camera.SetFar(camera.GetFar() * (1.0f + t));
        LogPrint("FarClipDist = %.2f", camera.GetFar());
    }
    if (input.IsDown(kMinus))
    {
        camera.SetFar(camera.GetFar() - t * camera.GetFar());
        LogPrint("FarClipDist = %.2f", camera.GetFar());
    }
}

// W, S, D, A, numpad 1 and 0 at 75 units/s (7500 with left shift) along the given axes.
void Move(qxVector3& position, const CameraAxes& axes, qxInputDevice& input, float t)
{
    // Speed applies to each axis separately, so moving along two axes at once is faster than along
    // one.
    const float speed = (input.IsDown(kLeftShift) ? kFastFreeSpeed : kFreeSpeed) * t;
    position += axes.forward * (Held(input, kW, kS) * speed);
    position += axes.right * (Held(input, kD, kA) * speed);
    // Vertical movement follows the world's up axis and not the camera's, so these keys change
    // only the height however the camera is tilted.
    position += kUp * (Held(input, kPad1, kPad0) * speed);
}

// Null when there is no game, no local player or the player is on foot; callers must test the
// result.
qxCar* LocalCar(qxGameWorld& world)
{
    qxGame* const game = world.GetGame();
    qxPlayer* const player = game != nullptr ? game->GetLocalPlayer() : nullptr;
    // A car the player has left is not the player's to move.
    return player != nullptr && player->inCar != 0 ? player->GetCar() : nullptr;
}

// Turns the direction by a third of a radian per second, about 19 degrees, around the world's y
// and z axes. The result is stored back, so each step continues from the last one.
void EditSun(qxEnvironment& environment, qxInputDevice& input, float t)
{
    const float aboutY = Held(input, kPad6, kPad4) * t / 3.0f;
    const float aboutZ = Held(input, kPad8, kPad2) * t / 3.0f;
    qxQuaternion turn;
    turn.RotateAxisPost(kUp, aboutY);
    turn.RotateAxisPost({0.0f, 0.0f, 1.0f}, aboutZ);
    environment.sunDirection = Turned(environment.sunDirection, turn);
}

// Works on the light in place with the same numpad keys as EditSun; with both edit modes on, one
// key turns the sun and the selected light together.
void EditLight(qxEnvironment& environment, int32_t selected, qxInputDevice& input, float t)
{
    // Three static lights, then three dynamic ones; a selection outside them edits nothing.
    if (selected < 0 || selected >= kLightCount || environment.GetLight(selected) == nullptr)
        return;
    qxEnvLight& light = *environment.GetLight(selected);
    light.vector.RotateAxisPost(kUp, Held(input, kPad6, kPad4) * t / 3.0f);
    light.vector.RotateAxisPost(kNegX, Held(input, kPad8, kPad2) * t / 3.0f);
}

// Runs before the camera code of the same step, so a changed view or a moved car is already in
// effect there. Toggles and one-off actions use WasPressed, while the edits that go on over time
// use IsDown.
void RunDeveloperKeys(qxGameWorld& world, qxInputDevice& input, float t)
{
    qxWorldGlobals& globals = world.GetGlobals();
    if (input.WasPressed(kI))
        TeleportToFirstCheckpoint(world);
    if (input.WasPressed(kT))
        globals.visDebugView = globals.visDebugView != 0 ? 0 : 1;
    // The letter is held and Enter is the trigger, so one press writes one image however long the
    // keys stay down.
    if (input.IsDown(kM) && input.WasPressed(kEnter))
        GenerateWorldImage(world, false);
    if (input.IsDown(kS) && input.WasPressed(kEnter))
        GenerateWorldImage(world, true);
    if (qxEnvironment* const environment = world.GetWorld().GetEnvironment())
    {
        if (globals.flareEditMode != 0)
            EditSun(*environment, input, t);
        if (globals.lightEditMode != 0)
            EditLight(*environment, globals.selectedLight, input, t);
    }
    // Called in each step, so a held pose key keeps the selected nodes following the free camera.
    SendEditorPoses(world, input);
    qxEntityCamera* const camera = world.GetCamera();
    if (camera != nullptr && camera->view == kCamModeFree && input.WasPressed(kF1))
        camera->view = 0;
}

} // namespace

qxQuaternion StandingOn(const qxVector3& normal, const qxVector3& viewDirection, const qxVector3& viewUp)
{
    // Removes the part of the view direction that points along the normal, leaving the part along
    // the ground. For normal (0, 1, 0) and view (0.6, -0.8, 0) the dot product is -0.8 and the
    // heading (0.6, 0, 0), which normalizes to (1, 0, 0).
    qxVector3 heading = viewDirection - normal * viewDirection.Dot(normal);
    // Looking straight down the view has no heading along the ground: the picture's up gives it.
    if (heading.LengthSq() < 1.0e-6f)
        heading = viewUp - normal * viewUp.Dot(normal);
    heading.Normalize();
    const qxVector3 back = heading * -1.0f;
    // The order of the cross product matters: side, normal and back must form a right-handed set,
    // or the matrix would be a mirror image that no quaternion can hold. In the example above back
    // is (-1, 0, 0) and side (0, 0, 1).
    qxVector3 side = normal.Cross(back);
    side.Normalize();
    // The rows are the object's x, y and z axes in the world; z is the back because forward is -z.
    const qxMatrix3 rows(side.x, side.y, side.z, normal.x, normal.y, normal.z, back.x, back.y, back.z);
    qxQuaternion pose;
    pose.SetMatrix3(rows);
    pose.Normalize();
    return pose;
}

namespace
{

// Changes the view record, not the camera's pose. Views 10 and 11 accept mouse look at any time,
// views 0 to 9 only while the view editor is on.
void AdjustView(qxGameWorld& world, qxEntityCamera& camera, qxInputDevice& input, float t)
{
    const bool ownView = camera.view == kCamModeOwnView1 || camera.view == kCamModeOwnView2;
    const bool editing = world.GetGlobals().camEditMode != 0;
    if (!ownView && !(editing && camera.view >= 0 && camera.view <= 9))
        return;
    qxCamMode* const record = FindEditedView(world);
    if (record == nullptr)
        return;

    const qxVector3& motion = input.GetMouseMotion();
    const float k = editing ? kFineLookScale : kLookScale;
    // Kept so that a turn past the limits can be undone as a whole, sideways part included.
    const qxQuaternion before = record->rotation;
    record->rotation.RotateAxisPost(kUp, motion.x * k);
    record->rotation.RotateAxisPre(kNegX, motion.y * k);
    // Only views 10 and 11 are limited: their up axis may not tip below the horizon, nor their
    // forward axis point more than about 5.7 degrees below it (sine 0.1).
    if (ownView &&
        (Turned(kUp, record->rotation).y < 0.0f || Turned({0.0f, 0.0f, 1.0f}, record->rotation).y < kLowestLook))
        record->rotation = before;

    // Players get the mouse look only; moving the eye and changing the field of view need the test
    // switch.
    if (!world.HasTestSwitch())
        return;
    // Shift selects the point looked at, otherwise the keys move the eye.
    qxVector3& offset = ShiftHeld(input) ? record->lookOffset : record->eyeOffset;
    const float step = kOffsetSpeed * t;
    offset.x += Held(input, kPad6, kPad4) * step;
    offset.y += Held(input, kPageUp, kPageDown) * step;
    offset.z += Held(input, kPad8, kPad2) * step;
    // ChangeFov works on the camera, so a new angle has to be copied into the record to stay with
    // the view.
    if (ChangeFov(camera, input, t))
        record->fieldOfView = camera.GetFov();
}

// Applies the exact inverse of AdjustView's turn, with Pre and Post swapped and the signs
// reversed, because freeOrientation is the inverse of an object's rotation (SendEditorPoses
// conjugates it). Keep order and signs together when changing either.
void RunFreeCamera(qxEntityCamera& camera, qxInputDevice& input, float t)
{
    const qxVector3& motion = input.GetMouseMotion();
    camera.freeOrientation.RotateAxisPre(kUp, motion.x * -kLookScale);
    camera.freeOrientation.RotateAxisPost(kNegX, motion.y * -kLookScale);
    // The axes are taken after the mouse turn, so movement follows the new direction in the same
    // step.
    Move(camera.freePosition, AxesOf(camera.freeOrientation), input, t);
    ChangeFov(camera, input, t);
    ChangeFar(camera, input, t);
}

void RunMapCamera(qxGameWorld& world, qxEntityCamera& camera, qxInputDevice& input, float t)
{
    qxWorldGlobals& globals = world.GetGlobals();
    // The pose is set up from the world bounds once; it lives in the globals, so later steps
    // continue from where the map camera was left.
    if (globals.mapCameraReady == 0)
    {
        const qxBox& bounds = world.GetWorld().GetBounds();
        globals.mapOrientation = LookingDown();
        globals.mapExtent = std::max(bounds.halfExtents.x, bounds.halfExtents.z);
        globals.mapPosition = bounds.centre;
        globals.mapCameraReady = 1;
    }
    const qxVector3& motion = input.GetMouseMotion();
    globals.mapOrientation.RotateAxisPre(kUp, motion.x * globals.mapZoom * kMapLookScale);
    globals.mapOrientation.RotateAxisPost(kNegX, motion.y * globals.mapZoom * kMapLookScale);
    // A fast spin in one step could take the factor through zero and turn the picture inside out.
    const float zoom = 1.0f + motion.z * (input.IsDown(kLeftShift) ? kFastWheelZoom : kWheelZoom);
    // A wheel motion of 120 gives a factor of 1.012, or 1.12 with left shift; a motion of -1200
    // with left shift gives -0.2 and is ignored.
    if (zoom > 0.0f)
        globals.mapZoom *= zoom;
    // Fixed world axes keep W, S, D and A moving along z and x even after the mouse has turned the
    // map.
    Move(globals.mapPosition, {{1.0f, 0.0f, 0.0f}, kUp, {0.0f, 0.0f, 1.0f}}, input, t);
    ChangeFar(camera, input, t);
    // The extent is half the longer axis, so a zoom of 2 shows that axis in full: a half extent of
    // 3000 gives a picture 6000 units wide.
    const float size = globals.mapZoom * globals.mapExtent;
    camera.SetOrthographic(true, size, size);
    camera.frustum.position = globals.mapPosition;
    camera.orientation = globals.mapOrientation;
}

} // namespace

void TeleportToFirstCheckpoint(qxGameWorld& world)
{
    // The list must be tested for being empty before its front is read below.
    qxCar* const car = LocalCar(world);
    if (car == nullptr || car->GetCheckpoints().GetGates().empty())
        return;
    qxOrientation where;
    // A checkpoint that is gone would put the car at the origin: it stays where it is.
    if (world.GetEntityManager().SendOrientation(car->GetCheckpoints().GetGates().front(), &where, 0) == 0)
        return;
    car->SetPlacement(where.position, where.rotation, {0.0f, 0.0f, 0.0f});
}

qxCamMode* FindEditedView(qxGameWorld& world)
{
    qxEntityCamera* const camera = world.GetCamera();
    if (camera == nullptr)
        return nullptr;
    // Answered before the car is looked up, so views 10 and 11 can be edited on foot too.
    if (camera->view == kCamModeOwnView1 || camera->view == kCamModeOwnView2)
        return &camera->ownView;
    // On foot the character's record is edited; the characters are not here yet.
    qxCar* const car = LocalCar(world);
    qxCarTypeTable* const types = world.GetCarTypes();
    if (car == nullptr || types == nullptr)
        return nullptr;
    // The type is matched by address, and a car whose type is not in the table yields null. The
    // record belongs to the type, so an edit reaches every car that shares it.
    for (int32_t i = 0; i < types->GetCount(); ++i)
    {
        // A type has four views: a wreck's "look from here" view and the rest have no record to edit.
        if (qxCarType* const type = types->GetType(i); type == &car->GetType())
            return type->GetCameraView(camera->view);
    }
    return nullptr;
}

int32_t SendEditorPoses(qxGameWorld& world, qxInputDevice& input)
{
    qxGameEditorView* const editor = world.GetEditorView();
    qxEntityManager* const scene = editor != nullptr ? editor->GetActiveScriptScene() : nullptr;
    const qxEntityCamera* const camera = world.GetCamera();
    // Backspace wins when both pose keys are held.
    const bool drop = input.IsDown(kBackspace);
    if (scene == nullptr || camera == nullptr || (!drop && !input.IsDown(kEquals)))
        return 0;
    const bool second = input.IsDown(kInsert);
    qxTriggerSendOrientation pose;
    pose.position = camera->freePosition;
    // The camera's orientation has the world axes in its columns, while a node's rotation has them
    // in its rows as StandingOn builds it; the conjugate converts one into the other.
    pose.rotation = camera->freeOrientation.Conjugate();
    pose.second = second ? 1 : 0;
    if (drop)
    {
        qxViewRay* const ray = world.GetViewRay();
        ray->Set(camera->freePosition, {0.0f, -1.0f, 0.0f});
        // When the ray finds no ground, the pose keeps the free camera's own position and rotation
        // set above.
        if (ray->TestLineOfSight(second, qxViewRay::kDefaultLength))
        {
            const CameraAxes axes = AxesOf(camera->freeOrientation);
            pose.position = ray->GetNearestPoint();
            pose.rotation = StandingOn(ray->GetNearestNormal(), axes.forward, axes.up);
        }
    }
    int32_t sent = 0;
    for (const int32_t handle : editor->GetSelectedHandles())
    {
        // A selected node may no longer exist in the scene; it is skipped and not counted.
        qxMessageReceiver* const node = scene->FindObjectByHandle(handle);
        if (node == nullptr)
            continue;
        // Each node gets its own copy: a receiver may change what it is handed.
        qxTriggerSendOrientation copy = pose;
        scene->SendToEach({node}, qxTriggerSendOrientation::kMessageId, &copy, static_cast<int32_t>(sizeof copy), 0);
        ++sent;
    }
    if (sent > 0)
        editor->NotePosesTaken();
    return sent;
}

// The order matters: developer keys first, then the view record, then the free or map camera.
// Without the test switch only AdjustView runs.
void RunViewInput(qxGameWorld& world, qxInputDevice& input, float t)
{
    if (world.HasTestSwitch())
        RunDeveloperKeys(world, input, t);
    qxEntityCamera* const camera = world.GetCamera();
    if (camera == nullptr)
        return;
    AdjustView(world, *camera, input, t);
    if (!world.HasTestSwitch())
        return;
    if (camera->view == kCamModeFree)
        RunFreeCamera(*camera, input, t);
    else if (camera->view == kCamModeDebug)
        RunMapCamera(world, *camera, input, t);
}

qxIntPoint WorldMapImageSize(const qxBox& bounds)
{
    const float extent = std::max(bounds.halfExtents.x, bounds.halfExtents.z);
    // Written as a negation so that a NaN extent is rejected along with zero and negative ones.
    if (!(extent > 0.0f))
        return {0, 0};
    // Half extents of 3000 by 2000 give 2048 by 1365 (1365.33 truncated). A world over 2048 times
    // longer than wide truncates to a zero side, which GenerateWorldImage refuses.
    return {TruncateToInt(kImageSize * (bounds.halfExtents.x / extent)),
            TruncateToInt(kImageSize * (bounds.halfExtents.z / extent))};
}

qxQuaternion LookingDown()
{
    // The camera looks along -z when not turned: half round y faces it to +z, then a quarter round x tilts it
    // down, leaving +z up and +x right in the picture, as on the mini-map.
    qxQuaternion down;
    down.RotateAxisPost(kUp, std::numbers::pi_v<float>);
    down.RotateAxisPost({1.0f, 0.0f, 0.0f}, std::numbers::pi_v<float> / 2.0f);
    return down;
}

bool GenerateWorldImage(qxGameWorld& world, bool shadow)
{
    const char* const name = shadow ? "GeneratedShadow.TGA" : "GeneratedMap.TGA";
    qxVideoDevice* const video = &world.GetWorld().GetDevice();
    const qxBox bounds = world.GetWorld().GetBounds();
    // The shadow image is square whatever the world's shape, so a world that is not square is
    // stretched to fill it; the map keeps the proportions.
    const qxIntPoint size = shadow ? qxIntPoint(kImageSize, kImageSize) : WorldMapImageSize(bounds);
    if (size.x <= 0 || size.y <= 0)
    {
        LogPrint("qxGameWorld: %s not written: the world has no bounds", name);
        return false;
    }
    qxTextureDesc desc;
    desc.format = qxFormatX8R8G8B8;
    desc.kind = qxTexture2D;
    desc.imageWidth = desc.surfaceWidth = size.x;
    desc.imageHeight = desc.surfaceHeight = size.y;
    desc.levels = 1;
    desc.renderTarget = true;
    // Both surfaces are owned here and must outlive all drawing and the readback below.
    std::unique_ptr<qxTexture> target(video->CreateTexture(desc));
    std::unique_ptr<qxDepthStencil> depth(video->CreateDepthStencil(size, qxFormatD32, true, target.get()));
    video->SetRenderTarget(target.get());
    video->SetDepthStencil(depth.get());

    // A plain camera: a copy of the camera entity would carry its handle, and destroying it would take the
    // entity's place in the scene with it.
    qxCamera camera;
    if (const qxEntityCamera* const entity = world.GetCamera())
        camera = static_cast<const qxCamera&>(*entity);
    // The full width and depth of the world, twice the half extents, so the picture's edges are
    // the world's edges.
    camera.SetOrthographic(true, 2.0f * bounds.halfExtents.x, 2.0f * bounds.halfExtents.z);
    camera.SetFar(kImageFar);
    camera.SetViewportRect(0, 0, size.x, size.y);
    // The height does not affect the scale of an orthographic picture, but anything more than 1000
    // units above the centre of the bounds lies behind the camera.
    camera.frustum.position = bounds.centre + qxVector3(0.0f, kImageHeight, 0.0f);
    camera.orientation = LookingDown();
    // Must follow all the settings above, since the visibility pass and the view projection use
    // this camera.
    camera.Update();

    // The map leaves out index 0 and draws 1 to 31; the shadow draws 0 to 31. Collecting and
    // rendering must be given the same range.
    const int32_t first = shadow ? 0 : 1;
    const int32_t count = shadow ? 32 : 31;
    qxWorld& city = world.GetWorld();
    // Empties the lists before collecting, so that the image holds only what this camera sees.
    city.GetWorldRender().ClearFrameLists();
    city.GetVisibilityGrid().CollectVisible(&camera, first, count);
    city.GetWorldRender().StreamDynamicGeometry();
    city.SetViewProjection(camera);
    video->BeginScene();
    const qxColor background = shadow ? qxColor(1.0f, 1.0f, 1.0f, 1.0f) : qxColor(0.0f, 0.0f, 1.0f, 1.0f);
    video->Clear(qxClearTarget | qxClearDepth | qxClearStencil, background, 1.0f, 0);
    city.Render(&camera, first, count);
    video->EndScene();

    std::vector<uint32_t> pixels;
    bool written = false;
    if (target != nullptr && video->ReadRenderTarget(target.get(), pixels))
    {
        // The file is opened only once the pixels have been read, so a failed readback leaves an
        // earlier image untouched.
        qxFileWriter writer(name);
        written = writer.IsOpen() && WriteTgaImage(writer, size.x, size.y, pixels);
    }
    // Unbinds both surfaces on success and failure alike, before their owners destroy them on
    // return.
    video->SetRenderTarget(nullptr);
    video->SetDepthStencil(nullptr);
    if (!written)
        LogPrint("qxGameWorld: %s could not be written", name);
    return written;
}
