// qxCharacter: loading a character folder, the step (idle, upright, root motion, fall, collision), the contact
// planes, the shadow, the body's draw, damage and death, and the answers to the player-body questions.
#include "characters/qxCharacter.h"

#include "audio/qxSoundInstance.h"
#include "audio/qxVolumeGroup.h"
#include "base/qxFileSystem.h"
#include "base/qxLog.h"
#include "base/qxMath.h"
#include "base/qxMatrix.h"
#include "base/qxMatrix3.h"
#include "base/qxRandom.h"
#include "characters/qxDriver.h"
#include "characters/qxPlayer.h"
#include "characters/qxSkinnedBody.h"
#include "core/qxAudioDevice.h"
#include "core/qxEngine.h"
#include "core/qxEntityManager.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "core/qxVideoDevice.h"
#include "effects/qxDamageMessage.h"
#include "effects/qxDecalRenderer.h"
#include "effects/qxGameMessages.h"
#include "effects/qxParticle.h"
#include "effects/qxParticleMakers.h"
#include "effects/qxTargetMessage.h"
#include "effects/qxViewRay.h"
#include "physics/qxPhysicsBox.h"
#include "physics/qxPhysicsMessages.h"
#include "physics/qxPhysicsSphere.h"
#include "physics/qxPhysicsWorld.h"
#include "render/qxAnimation.h"
#include "render/qxMeshInstance.h"
#include "render/qxSkeleton.h"
#include "render/qxSpatial.h"
#include "vehicles/qxCameraFile.h"
#include "vehicles/qxEntityCamera.h"
#include "vehicles/qxEntityKilled.h"
#include "world/qxVisibilityGrid.h"
#include "world/qxWorldGlobals.h"

#include <algorithm>
#include <cmath>

namespace
{

// The order is an index order: LoadAnimations fills m_animations from this table first and
// GetAnimation uses the enum value as the index, so moving a name here changes which clip plays
// for every value after it.
constexpr const char* kAnimationNames[qxCharacter::kAnimationCount] = {
    "Idle_Idle", "Idle",  "Idle_Fire", "RunF",  "RunF_Fire", "RunB", "RunB_Fire", "RunL", "RunR",
    "JumpF",     "JumpB", "JumpL",     "JumpR", "HitH",      "HitL", "DieF",      "DieB"};

constexpr float kIdleFade = 0.1f;    // seconds
constexpr float kFidgetFade = 0.25f; // seconds
constexpr float kDeathFade = 0.25f;  // seconds
constexpr float kDeathSpeed = 1.5f;
constexpr float kHitFade = 0.1f;          // seconds
// The share of the remaining gap closed per second. With a step of 0.02 s the fraction is 0.2, so
// a move input of 1 is smoothed as 0.2, 0.36, 0.488 and so on.
constexpr float kSmoothRate = 10.0f;      // per second
constexpr float kAnchorRate = 5.0f;       // per second
// Two contacts whose normals and plane distances differ by less than these limits count as one
// surface in OnContact.
constexpr float kPlaneNormalMatch = 0.1f; // per component
constexpr float kPlaneDistanceMatch = 1.0f;
// A hit of 10 with a maximum health of 100 gives a flash of 1.
constexpr float kFlashPerDamage = 10.0f; // of the maximum health
constexpr float kTargetSize = 10.0f;
constexpr float kTargetPriority = 0.5f;
// The test takes the absolute value of the timer, so the flame shows for 0.15 s in total, half
// before the launch and half after.
constexpr float kFlameWindow = 0.075f; // seconds around a launch
constexpr float kLimbRadius = 0.55f;
constexpr uint32_t kLimbCategory = 0x10;
constexpr uint32_t kLimbCollide = 0x1204;
constexpr float kHalfTurn = 3.14159265f;
constexpr float kQuarterTurn = 1.57079633f;

// Keeps a blend fraction within the gap it closes. In a long step rate times time passes 1, for
// example 10 * 0.2 = 2, and an unclamped blend would shoot past its target.
float Clamp01(float t)
{
    return std::clamp(t, 0.0f, 1.0f);
}

// Null without an audio device or when the voice can't be made, so users of the stored voices test
// them first. A near distance of 0 leaves the voice's 3D distances as they were created. Voices
// made here are given back through ReleaseSounds.
qxSoundInstance* MakeSound(qxAudioDevice* audio, const qxString& name, float near, float far)
{
    if (audio == nullptr)
        return nullptr;
    qxSoundInstance* const voice = audio->CreateSound(name, true, false, false);
    if (voice != nullptr)
    {
        if (near > 0.0f)
            voice->Set3DDistances(near, far);
        audio->Volumes().effects.AddChild(voice);
    }
    return voice;
}

} // namespace

qxCharacter::qxCharacter(const qxCharacterServices& services, const qxString& folder)
    : m_services(services), m_folder(folder), m_box(std::make_unique<qxPhysicsBox>(qxVector3(1.0f, 1.0f, 1.0f))),
      m_detector(services.physics)
{
    QX_REGISTER_MESSAGE(qxSceneAdd, OnSceneAdd);
    QX_REGISTER_MESSAGE(qxSceneDel, OnSceneDel);
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
    QX_ON_MESSAGE(OnVisTest);
    QX_REGISTER_MESSAGE(qxRender, OnRender);
    QX_REGISTER_MESSAGE(qxContact, OnContact);
    QX_REGISTER_MESSAGE(qxGameReset::kMessageId, OnGameReset);
    QX_ON_MESSAGE(OnCamOrientation);
    QX_ON_MESSAGE(OnOrientation);
    QX_ON_MESSAGE(OnGetGeometry);
    QX_ON_MESSAGE(OnTarget);
    QX_ON_MESSAGE(OnDamage);
    QX_ON_MESSAGE(OnExtDamage);
    QX_ON_MESSAGE(OnCamModeOverride);
    QX_ON_MESSAGE(OnCamMode);
    QX_ON_MESSAGE(OnAddListener);
    QX_ON_MESSAGE(OnDelListener);

    // A sensor: its contacts reach this character and push nothing.
    m_box->SetProbe(true);
    m_box->SetOwner(this);
    m_box->SetCategoryBits(kRestCategory);
    m_box->SetCollideBits(kRestCollide);

    // The detector stays off until OnUpdate sees the character firing.
    qxPhysicsSphere& sphere = m_detector.GetSphere();
    sphere.SetRadius(kDetectorRadius);
    sphere.SetCategoryBits(kDetectorCategory);
    sphere.SetCollideBits(kDetectorCollide);
    sphere.Disable();

    LoadShadow();
    // A bare character still gets a skeleton, because the other methods use m_skeleton without
    // testing it. Its animation list stays empty, which GetAnimation answers with null.
    if (m_folder.IsEmpty())
    {
        m_skeleton = std::make_unique<qxSkeleton>();
        m_view = DefaultCameraView();
        return;
    }
    m_view = LoadCameraFile(m_folder + u"\\1.CAM", true);
    // The order matters: LoadBody makes the skeleton that takes the animations and finds the
    // bones, and it also fills the helper points and the box that the last two calls read.
    LoadBody();
    LoadAnimations();
    LoadSounds();
    FindGunsAndLimbs();
    m_box->SetHalfExtents(GetHalfExtents());
}

// The limb spheres join the world when they are built and OnSceneDel doesn't take them out, so
// this is where they leave it, before their memory goes.
qxCharacter::~qxCharacter()
{
    ReleaseSounds();
    if (m_services.physics != nullptr)
    {
        m_box->RemoveFromWorld(*m_services.physics);
        for (LimbSphere& limb : m_limbs)
            limb.sphere->RemoveFromWorld(*m_services.physics);
    }
}

// Without a video device there is no body, flame or helper points, and the skeleton is built on a
// null instance. GetHalfExtents then falls back to a unit box.
void qxCharacter::LoadBody()
{
    qxVideoDevice* const video = m_services.video;
    if (video != nullptr)
    {
        qxSkinnedBody body = CreateSkinnedBody(*video, m_folder + u"\\Body.QXM", m_services.params);
        m_bodyBox = body.box;
        m_helpers = std::move(body.helpers);
        m_body = std::move(body.instance);
        m_flame = std::make_unique<qxMeshInstance>(video, u"Models\\PlayerFlame.QXM", qxString());
        m_flame->SetParent(m_services.params);
        m_alphaFaderId = m_flame->AddParam(u"AlphaFader", 0, false);
        m_flame->SetFloat(m_alphaFaderId, 0.0f);
    }
    // Comes after m_body has been filled, since the skeleton is handed that instance.
    m_skeleton = std::make_unique<qxSkeleton>(m_folder + u"\\Body.QXSK", m_body.get());
}

void qxCharacter::LoadAnimations()
{
    m_animations.reserve(kAnimationCount);
    // One entry is added per name without looking whether the file exists, which keeps the later
    // indices in line with the enum.
    for (const char* name : kAnimationNames)
        m_animations.push_back(std::make_unique<qxAnimation>(FormatString("%s\\%s.QXA", m_folder, name), true));
    std::vector<qxString> attacks;
    // Attack moves go behind the fixed ones, so their indices start at kAnimationCount and depend
    // on which files the folder holds.
    ListFiles(attacks, m_folder + u"\\Attack*.QXA", true, true);
    for (const qxString& file : attacks)
    {
        m_animations.push_back(std::make_unique<qxAnimation>(file, true));
        // Each attack move has its sound of the same base name.
        const qxString sound = file.Substring({0, file.Length() - 4}) + u".WAV";
        if (qxSoundInstance* const voice = MakeSound(m_services.audio, sound, 0.0f, 0.0f))
            m_attackSounds.push_back(voice);
    }
    // The skeleton gets plain pointers; m_animations keeps the ownership, so a clip must stay in
    // it as long as the skeleton may play it.
    for (const std::unique_ptr<qxAnimation>& animation : m_animations)
        m_skeleton->AddAnimation(animation.get());
}

void qxCharacter::LoadSounds()
{
    qxAudioDevice* const audio = m_services.audio;
    const auto path = [this](const char* name) { return FormatString("%s\\%s", m_folder, name); };
    m_runF = MakeSound(audio, path("RunF.WAV"), 250.0f, 1000.0f);
    m_runB = MakeSound(audio, path("RunB.WAV"), 250.0f, 1000.0f);
    m_runLR = MakeSound(audio, path("RunLR.WAV"), 250.0f, 1000.0f);
    m_jump = MakeSound(audio, path("Jump.WAV"), 250.0f, 1000.0f);
    m_getOut = MakeSound(audio, path("get_out.WAV"), 0.0f, 0.0f);
    m_gunLoop = MakeSound(audio, path("gun_fire_loop.WAV"), 500.0f, 2000.0f);
    m_gunEnd = MakeSound(audio, path("gun_fire_end.WAV"), 500.0f, 2000.0f);
    // Only the file names are kept: Damage picks one at random and plays it as a one-shot sound,
    // so there is no voice to release.
    ListFiles(m_hitSounds, m_folder + u"\\Hit*.WAV", true, true);
}

// Goes through the addresses of the members so that each pointer can be cleared after its release,
// which makes a second call do nothing. Without an audio device no voice was ever made, so the
// early return leaves none behind.
void qxCharacter::ReleaseSounds()
{
    if (m_services.audio == nullptr)
        return;
    for (qxSoundInstance** voice : {&m_runF, &m_runB, &m_runLR, &m_jump, &m_getOut, &m_gunLoop, &m_gunEnd})
    {
        if (*voice != nullptr)
            m_services.audio->ReleaseVoice(*voice);
        *voice = nullptr;
    }
    for (qxSoundInstance* voice : m_attackSounds)
        m_services.audio->ReleaseVoice(voice);
    m_attackSounds.clear();
}

void qxCharacter::LoadShadow()
{
    if (m_services.decals != nullptr)
        m_shadow.batch = m_services.decals->SharedBatch(u"PedShadow.QXT", u"qxDecal_Mod.QXS");
    // The corner order must match the one in PlaceShadow: u grows with x and v grows with z.
    static constexpr float kUv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int32_t k = 0; k < 4; ++k)
    {
        m_shadow.uv[k][0] = kUv[k][0];
        m_shadow.uv[k][1] = kUv[k][1];
    }
    m_shadow.colour = {1.0f, 1.0f, 1.0f, 1.0f};
}

// Turns helper points into gun records and gives the lower leg a probe sphere. It needs the
// skeleton for the bones and the helper points from LoadBody; a skeleton without that leg bone
// gets no limb.
void qxCharacter::FindGunsAndLimbs()
{
    for (const qxHelperPoint& helper : m_helpers)
    {
        // The upper-case copy serves the prefix test. The bone is looked up with the name as
        // written: "GunPos1Hand" looks for "Hand".
        qxString upper = helper.name;
        if (!upper.ToUpper().StartsWith(u"GUNPOS"))
            continue;
        qxVector3 direction = helper.second - helper.position;
        direction.Normalize();
        // The bone's name follows "GUNPOS" and one more character.
        m_guns.push_back({m_skeleton->FindBone(helper.name.SubstringFrom(7)), helper.position, direction});
    }
    if (const qxBone* const leg = m_skeleton->FindBone(u"Leg2_Down"))
    {
        const qxVector3 sum = leg->head + leg->tail;
        LimbSphere limb{leg, std::make_unique<qxPhysicsSphere>(kLimbRadius * sum.Length()), sum * 0.5f};
        limb.sphere->SetOneWay(true);
        limb.sphere->SetProbe(true);
        limb.sphere->SetCategoryBits(kLimbCategory);
        limb.sphere->SetCollideBits(kLimbCollide);
        limb.sphere->SetOwner(this);
        limb.sphere->Disable();
        if (m_services.physics != nullptr)
            limb.sphere->AddToWorld(*m_services.physics);
        m_limbs.push_back(std::move(limb));
    }
}

namespace
{
// Handle 0 means no entity. Callers keep handles and look the entity up at each use, so a null
// result has to be handled every time.
template <typename T> T* FindEntity(const qxEntityManager* manager, int32_t handle)
{
    return manager != nullptr && handle != 0 ? manager->Find<T>(handle) : nullptr;
}
} // namespace

qxPlayer* qxCharacter::GetPlayer() const
{
    return FindEntity<qxPlayer>(GetManager(), playerHandle);
}

qxDriver* qxCharacter::GetDriver() const
{
    return FindEntity<qxDriver>(GetManager(), driverHandle);
}

qxEntityCamera* qxCharacter::GetCamera() const
{
    return FindEntity<qxEntityCamera>(GetManager(), cameraHandle);
}

// Half the body's box in world units: the model's box times kScale. Teleport relies on its y to
// stand the character on the ground.
qxVector3 qxCharacter::GetHalfExtents() const
{
    // No body, or an empty one (its box is negative, which ODE would abort on).
    if (m_body == nullptr || !HasVolume(m_bodyBox))
        return {1.0f, 1.0f, 1.0f};
    return m_bodyBox.halfExtents * kScale;
}

// The bounds test also covers a negative value, which becomes a huge index in the cast. Callers
// must expect null.
const qxAnimation* qxCharacter::GetAnimation(Animation which) const
{
    // A bare character has none.
    return static_cast<size_t>(which) < m_animations.size() ? m_animations[static_cast<size_t>(which)].get() : nullptr;
}

// Keeps the collision box on the character's position. Change m_position through here, or the next
// collision test runs at the old place.
void qxCharacter::MoveTo(const qxVector3& position)
{
    m_position = position;
    m_box->SetPosition(position);
}

// Takes the point under the feet and lifts the character by half its height: ground at y 100 and a
// half height of 40 put the centre at 140. Setting present is what lets the update, visibility and
// render handlers run.
void qxCharacter::Teleport(const qxVector3& ground, const qxQuaternion& orientation, int32_t)
{
    present = 1;
    m_orientation = orientation;
    m_box->SetOrientation(orientation);
    MoveTo(ground + qxVector3(0.0f, GetHalfExtents().y, 0.0f));
    // Set outright, so the camera doesn't glide over from the old place.
    m_cameraAnchor = m_position;
    moveForward = moveSide = smoothForward = smoothSide = 0.0f;
    aimYaw = aimPitch = 0.0f;
    m_fallSpeed = 0.0f;
    firing = 0;
}

// True for the plain idle and the fidget, not for the firing idle. The null test is needed because
// a bare character has null for both clips, and null would equal null.
bool qxCharacter::IsIdling() const
{
    const qxAnimation* const current = m_skeleton->GetCurrentAnimation();
    return current != nullptr && (current == GetAnimation(kIdle) || current == GetAnimation(kIdleIdle));
}

// Starts the clip only if another one is current, so repeated calls don't throw it back to its
// first frame.
void qxCharacter::PlayIdle(float fade)
{
    const qxAnimation* const idle = GetAnimation(firing != 0 ? kIdleFire : kIdle);
    if (m_skeleton->GetCurrentAnimation() != idle)
        m_skeleton->PlayAnimation(idle, 0.0f, -1, fade, 1.0f);
}

void qxCharacter::StopRunSounds()
{
    for (qxSoundInstance* voice : {m_runF, m_runB, m_runLR})
    {
        if (voice != nullptr)
            voice->Stop();
    }
}

// Ignored while dead, jumping, in a melee move or reacting to a hit; the earlier input then stays
// in force. Non-zero input is just stored here, while zero input also returns the figure to idle
// and stops the run sounds.
void qxCharacter::SetMoveInput(int32_t forward, int32_t sideways, int32_t, int32_t)
{
    if (health == 0.0f || jumping != 0 || melee != 0 || m_hitReaction != 0)
        return;
    moveForward = static_cast<float>(forward);
    moveSide = static_cast<float>(sideways);
    if (forward != 0 || sideways != 0)
        return;
    // A fidget is idling too: restarting the plain idle over it every input step would never let it play.
    if (firing != 0 || !IsIdling())
        PlayIdle(kIdleFade);
    StopRunSounds();
}

void qxCharacter::SetZeroMovement()
{
    SetMoveInput(0, 0, 0, 0);
}

void qxCharacter::OnSceneAdd()
{
    if (m_services.physics != nullptr)
        m_box->AddToWorld(*m_services.physics);
    m_skeleton->PlayAnimation(GetAnimation(kIdle), 0.0f, -1, 0.0f, 1.0f);
}

void qxCharacter::OnSceneDel()
{
    if (m_services.physics != nullptr)
        m_box->RemoveFromWorld(*m_services.physics);
}

// Folds the aim angles into the orientation, then keeps just the heading: the forward axis is
// flattened onto the ground plane and the rotation rebuilt around world up, which drops pitch and
// roll. The aim yaw isn't cleared here, so a value left set turns the figure again in the next
// step.
void qxCharacter::TurnUpright()
{
    qxQuaternion turned = m_orientation;
    if (aimPitch != 0.0f)
        turned.RotateAxisPre({1.0f, 0.0f, 0.0f}, aimPitch);
    if (aimYaw != 0.0f)
        turned.RotateAxisPost({0.0f, 1.0f, 0.0f}, aimYaw);
    qxMatrix3 rotation;
    rotation.SetQuaternion(turned);
    // Row 2 is the forward axis. A forward of (0.6, 0.8, 0) flattens to (0.6, 0, 0) and normalizes
    // to (1, 0, 0).
    qxVector3 forward{rotation.m[2][0], 0.0f, rotation.m[2][2]};
    // Facing straight up or down has no heading left: keep the one before the turn.
    if (forward.LengthSq() < 1e-8f)
    {
        rotation.SetQuaternion(m_orientation);
        forward = {rotation.m[2][0], 0.0f, rotation.m[2][2]};
        if (forward.LengthSq() < 1e-8f)
            forward = {0.0f, 0.0f, 1.0f};
    }
    forward.Normalize();
    m_orientation.SetMatrix3(BuildRotationFromUp(forward, {0.0f, 1.0f, 0.0f}));
    m_orientation.Normalize();
}

// The order carries the step: the heading is settled first, because root motion is turned by it;
// the box is then moved to the new place, tested there, and pushed out of what it touches.
void qxCharacter::OnUpdate(const qxStepPayload& update, const qxMessageContext&)
{
    if (present == 0)
        return;
    const float dt = update.seconds;

    for (qxSoundInstance* voice : {m_runF, m_runB, m_runLR, m_jump, m_gunLoop, m_gunEnd})
    {
        if (voice != nullptr)
            voice->Set3DPosition(m_position);
    }
    // Runs on below zero; Damage plays a hit sound once it is negative.
    m_hitSoundDelay -= dt;
    m_detector.GetSphere().SetPosition(m_position);

    // Standing still long enough, the figure fidgets; the fidget is not restarted while it plays.
    if (IsIdling())
        m_idleTime += dt;
    else
        m_idleTime = 0.0f;
    // The fidget counts as idling, so m_idleTime keeps growing while it plays. The clip must hold
    // keys, and it starts at a random point of its length.
    const qxAnimation* const fidget = GetAnimation(kIdleIdle);
    if (m_idleTime > kIdleFidgetTime && fidget != nullptr && m_skeleton->GetCurrentAnimation() != fidget &&
        fidget->GetKeyCount() > 0)
        m_skeleton->PlayAnimation(fidget, RandomFloat(0.0f, fidget->GetLength(true)), -1, kFidgetFade, 1.0f);

    // The field of view is written only if the camera follows this character's player in the first
    // view mode, and neither camera editing nor aiming is on.
    const bool overridden = m_services.globals != nullptr && m_services.globals->camEditMode != 0;
    qxEntityCamera* const camera = overridden || aiming != 0 ? nullptr : GetCamera();
    if (camera != nullptr && GetPlayer() != nullptr && camera->target == playerHandle && camera->view == kCamModeView1)
        camera->SetFov(m_view.fieldOfView);

    if (firing != 0)
        m_detector.GetSphere().Enable();
    else
        m_detector.GetSphere().Disable();

    TurnUpright();
    m_box->SetOrientation(m_orientation);

    smoothForward = Lerp(smoothForward, moveForward, Clamp01(kSmoothRate * dt));
    smoothSide = Lerp(smoothSide, moveSide, Clamp01(kSmoothRate * dt));

    m_skeleton->Update(dt);
    qxMatrix3 rotation;
    rotation.SetQuaternion(m_orientation);
    // TakeRootMotion gives the movement of the update just made, in model units and the figure's
    // own axes, so it is scaled and turned before it is added.
    qxVector3 moved = m_position + (m_skeleton->TakeRootMotion() * kScale).Rotate(rotation);

    if (m_hitReaction != 0)
    {
        m_hitTime -= dt;
        if (m_hitTime <= 0.0f)
        {
            m_hitTime = 0.0f;
            m_hitReaction = 0;
        }
    }

    // Gravity acts in every other step, even on the ground, where the contact planes push the
    // figure back up. During a jump or a melee move the clip's root motion alone decides the
    // height.
    if (jumping == 0 && melee == 0)
    {
        m_fallSpeed += kFallAcceleration * dt;
        moved.y -= m_fallSpeed * dt;
    }
    MoveTo(moved);

    // Follows the position from before the contacts push it out. In a step of 0.02 s it closes a
    // tenth of the gap.
    m_cameraAnchor = LerpVector3(m_cameraAnchor, m_position, Clamp01(kAnchorRate * dt));

    CollideWithWorld();
    // The pushes add up: a floor 2 deep and a wall 3 deep move the character 2 up and 3 sideways.
    // This is why OnContact merges contacts of one surface, as two floor contacts of depth 2 would
    // lift it by 4.
    qxVector3 resolved = m_position;
    for (const ContactPlane& plane : m_contacts)
        resolved += plane.normal * plane.depth;
    MoveTo(resolved);
}

// Fills m_contacts for the current position through OnContact. The list is cleared before the
// early return, so a step without physics can't reuse old planes. The filter words are widened to
// the test's for this one call and put back afterwards.
void qxCharacter::CollideWithWorld()
{
    m_contacts.clear();
    if (m_services.physics == nullptr || !m_box->IsInWorld())
        return;
    m_box->SetCategoryBits(kTestCategory);
    m_box->SetCollideBits(kTestCollide);
    // A dead character collides as a lying box.
    if (health == 0.0f)
    {
        qxQuaternion lying = m_orientation;
        lying.RotateAxisPre({1.0f, 0.0f, 0.0f}, kQuarterTurn);
        m_box->SetOrientation(lying);
    }
    m_services.physics->CollideObject(*m_box);
    // Only the test sees the lying box; the stored orientation is untouched.
    if (health == 0.0f)
        m_box->SetOrientation(m_orientation);
    m_box->SetCategoryBits(kRestCategory);
    m_box->SetCollideBits(kRestCollide);
}

void qxCharacter::OnContact(qxContactPayload& contact, const qxMessageContext&)
{
    // Cleared before any test, so it holds for ignored contacts too. The limb spheres share this
    // owner, hence the check that the box itself was hit; the negated comparison also rejects a
    // depth that is not a number.
    contact.keep = 0;
    if (contact.self != m_box.get() || !(contact.depth > 0.0f))
        return;
    const qxVector3 normal = contact.normal;
    // Together with the normal this identifies the plane. Floor contacts at y 50 and 50.5 differ
    // by 0.5 and merge, keeping the greater depth; one at y 52 becomes a plane of its own.
    const float distance = normal.Dot(contact.position);
    for (ContactPlane& plane : m_contacts)
    {
        if (std::fabs(plane.normal.x - normal.x) <= kPlaneNormalMatch &&
            std::fabs(plane.normal.y - normal.y) <= kPlaneNormalMatch &&
            std::fabs(plane.normal.z - normal.z) <= kPlaneNormalMatch &&
            std::fabs(plane.distance - distance) < kPlaneDistanceMatch)
        {
            plane.depth = std::max(plane.depth, contact.depth);
            return;
        }
    }
    m_contacts.push_back({normal, distance, contact.depth});
    // Without this reset the fall speed would go on growing while the character stands.
    if (normal.y > kGroundNormalY)
        m_fallSpeed = kLandedFallSpeed;
}

void qxCharacter::OnVisTest(qxVisTestPayload& test, const qxMessageContext&)
{
    if (present == 0)
        return;
    // Seen from inside while aiming: its own camera does not draw it.
    qxEntityCamera* const camera = aiming != 0 ? GetCamera() : nullptr;
    const bool ownAimView = camera != nullptr && test.camera == static_cast<qxCamera*>(camera) &&
                            GetPlayer() != nullptr && camera->target == playerHandle;
    test.visible = ownAimView ? 0 : 1;
    // Runs even if the body is hidden from this camera, so the shadow stays in the aiming view.
    PlaceShadow();
}

// Lays a flat square, aligned with the world axes, under the character. It is raised by 1 above
// the ground found so that the two surfaces don't fight for depth, and it doesn't tilt with a
// slope.
void qxCharacter::PlaceShadow()
{
    qxViewRay* const ray = m_services.viewRay;
    if (ray == nullptr || m_shadow.batch == nullptr)
        return;
    ray->Set(m_position, {0.0f, -1.0f, 0.0f});
    qxVector3 ground;
    // With no ground within reach there is nothing to lay the shadow on.
    if (!ray->CastWorld(kShadowRay, ground))
        return;
    const float y = ground.y + 1.0f;
    const float h = kShadowHalfSize;
    m_shadow.corners[0] = {ground.x - h, y, ground.z - h};
    m_shadow.corners[1] = {ground.x + h, y, ground.z - h};
    m_shadow.corners[2] = {ground.x - h, y, ground.z + h};
    m_shadow.corners[3] = {ground.x + h, y, ground.z + h};
    m_shadow.Submit();
}

// Builds from model to world: scale, orientation, vertical shift, half turn, position. The half
// turn must come before the final move, or it would swing the figure around the world's origin. A
// living figure is shifted down by its box centre so that the box's middle lands on m_position; a
// dead one is not.
qxMatrix qxCharacter::GetBodyMatrix() const
{
    qxMatrix world;
    world.Scale({kScale, kScale, kScale});
    world = world * qxMatrix(m_orientation, {});
    if (health != 0.0f)
        world.Translate({0.0f, -kScale * m_bodyBox.centre.y, 0.0f});
    world.RotateAxisPost({0.0f, 1.0f, 0.0f}, kHalfTurn);
    world.Translate(m_position);
    return world;
}

void qxCharacter::OnRender(const qxRenderPayload& render, const qxMessageContext&)
{
    if (present == 0)
        return;
    if (render.pass <= kDrawPassOffset)
        return;
    // Passes up to the offset are skipped, and the rest count from 1 again.
    const int32_t pass = render.pass - kDrawPassOffset;
    const qxMatrix world = GetBodyMatrix();
    m_skeleton->Render(world, pass, render.styleId);
    if (m_flame == nullptr)
        return;
    // Guns share one flame mesh, so the fader is set once for all of them. Unlit flames are still
    // drawn, with the fader at 0.
    const bool lit = std::fabs(launchTimer) <= kFlameWindow || (firing != 0 && m_flicker != 0);
    m_flame->SetFloat(m_alphaFaderId, lit ? 1.0f : 0.0f);
    for (const GunRecord& gun : m_guns)
    {
        // Two points are carried through the bone's pose, the muzzle and one unit ahead of it;
        // their difference gives the direction the posed gun points in.
        qxVector3 muzzle = gun.position;
        qxVector3 ahead = gun.position + gun.direction;
        m_skeleton->GetBonePosition(gun.bone, muzzle);
        m_skeleton->GetBonePosition(gun.bone, ahead);
        qxVector3 direction = ahead - muzzle;
        direction.Normalize();
        m_flame->Render(qxMatrix(BuildRotationFromForwardWorldUp(direction), muzzle) * world, pass, render.styleId);
    }
}

void qxCharacter::OnGameReset()
{
    Destroy();
}

// Gives the smoothed anchor, not the position, so small collision pushes don't shake the view.
// While aiming, the orientation fields are left as they came.
void qxCharacter::OnCamOrientation(qxCamOrientation& answer, const qxMessageContext&)
{
    answer.targetPosition = m_cameraAnchor;
    if (aiming == 0)
    {
        answer.targetOrientation = m_orientation;
        answer.heading = m_orientation;
    }
}

void qxCharacter::OnOrientation(qxOrientation& answer, const qxMessageContext&)
{
    answer.position = m_position;
    answer.rotation = m_orientation;
}

void qxCharacter::OnGetGeometry(qxGetGeometry& query, const qxMessageContext&)
{
    query.object = m_box.get();
}

void qxCharacter::OnTarget(qxTargetMessage& answer, const qxMessageContext&)
{
    answer.geometry = m_box.get();
    answer.position = m_position;
    answer.orientation = m_orientation;
    answer.velocity = {};
    answer.health = health;
    answer.maxHealth = maxHealth;
    answer.size = kTargetSize;
    answer.priority = kTargetPriority;
}

void qxCharacter::OnCamModeOverride(qxCamModeOverride& answer, const qxMessageContext&)
{
    answer.mode = kCamModeView1;
}

void qxCharacter::OnCamMode(qxCamMode& view, const qxMessageContext&)
{
    view.lookOffset = m_view.lookOffset;
    if (aiming == 0)
        view.rotation = m_view.rotation;
}

void qxCharacter::OnAddListener(const qxAddEntityListener& listener, const qxMessageContext&)
{
    m_listeners.push_back(listener.handle);
}

// Removes one entry per message, so a handle added twice must be removed twice. An unknown handle
// changes nothing.
void qxCharacter::OnDelListener(const qxDelEntityListener& listener, const qxMessageContext&)
{
    const int32_t handle = listener.handle;
    if (const auto found = std::find(m_listeners.begin(), m_listeners.end(), handle); found != m_listeners.end())
        m_listeners.erase(found);
}

void qxCharacter::OnDamage(const qxDamageMessage& damage, const qxMessageContext&)
{
    Damage(damage);
}

// Adds blood and a reaction to plain damage: zone 1 plays kHitH, zone 2 kHitL, other zones none.
// The reaction blocks move input until its length has run down in OnUpdate. Damage is called last
// because a fatal hit may delete this character.
void qxCharacter::OnExtDamage(const qxExtDamageMessage& hit, const qxMessageContext&)
{
    if (health == 0.0f)
        return;
    ShedBlood(m_services.blood, m_bloodBudget, hit.damage.amount, hit.hitPoint);
    const int32_t zone = hit.damage.hitZone;
    if (const qxAnimation* const reaction = zone == 1 || zone == 2 ? GetAnimation(zone == 1 ? kHitH : kHitL) : nullptr)
    {
        m_skeleton->PlayAnimation(reaction, 0.0f, 1, kHitFade, 1.0f);
        m_hitReaction = 1;
        m_hitTime = reaction->GetLength(false);
    }
    Damage(hit.damage);
}

void qxCharacter::Damage(const qxDamageMessage& damage)
{
    if (health == 0.0f)
        return;
    const float amount =
        m_services.globals != nullptr ? m_services.globals->ScaleDamage(damage.amount, damage.kind, 1) : damage.amount;
    health -= amount;
    // The screen flash is for a player on foot; in a car it is skipped. It is measured against the
    // maximum health, so 25 of 100 gives 2.5.
    const qxPlayer* const player = GetPlayer();
    qxDriver* const driver = player != nullptr && player->inCar == 0 ? GetDriver() : nullptr;
    if (driver != nullptr)
    {
        // A script may set a maximum of 0: any hurt is then a full flash rather than an infinite or NaN one.
        const float flash = maxHealth > 0.0f ? kFlashPerDamage * amount / maxHealth : (amount > 0.0f ? 1.0f : 0.0f);
        // A damage amount that is infinite or not a number must not reach the driver's flash.
        if (std::isfinite(flash))
            driver->Flash(flash);
    }
    if (m_hitSoundDelay < 0.0f)
    {
        if (m_hitSounds.empty())
            LogPrint("No hitsounds for character");
        else if (m_services.audio != nullptr)
            m_services.audio->PlaySound(m_hitSounds[static_cast<size_t>(RandomInt15()) % m_hitSounds.size()],
                                        m_services.audio->Volumes().effects.GetVolume(), nullptr);
        // Spaces hit sounds one to two seconds apart. It is also set when there are no sounds,
        // which keeps the log line from repeating at every hit.
        m_hitSoundDelay = RandomFloat(1.0f, 2.0f);
    }
    if (!(health <= 0.0f))
        return;
    StopRunSounds();
    // Cuts to idle at once, so the death clip fades in from a standing pose and not from a run.
    PlayIdle(0.0f);
    // Must be exactly 0: the other methods test for death with an equality, so a leftover of -5
    // would count as alive. It also makes further damage return early, so a death is reported
    // once.
    health = 0.0f;
    m_skeleton->PlayAnimation(GetAnimation(damage.hitZone == 2 ? kDieB : kDieF), 0.0f, 1, kDeathFade, kDeathSpeed);
    ReportDeath(damage.attacker);
}

void qxCharacter::ReportDeath(int32_t attacker)
{
    qxEntityManager* const manager = GetManager();
    if (manager == nullptr)
        return;
    // May delete this character: nothing of it is touched after.
    ReportEntityKilled(*manager, GetHandle(), attacker, m_listeners);
}
