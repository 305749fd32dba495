// qxSmartPed: the pedestrian's body from its type, its states, walking the walk graph, ground following, the
// contact rules (limb blows, ground planes, blood), visibility and drawing, damage, burning and death.
#include "characters/qxSmartPed.h"

#include "audio/qxVolumeGroup.h"
#include "base/qxFormat.h"
#include "base/qxMath.h"
#include "base/qxMatrix.h"
#include "base/qxMatrix3.h"
#include "base/qxRandom.h"
#include "characters/qxCharacterGame.h"
#include "characters/qxDetector.h"
#include "characters/qxPedFrame.h"
#include "characters/qxPedType.h"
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
#include "effects/qxFire.h"
#include "effects/qxGameMessages.h"
#include "effects/qxParticle.h"
#include "effects/qxParticleMakers.h"
#include "physics/qxPhysicsBox.h"
#include "physics/qxPhysicsMessages.h"
#include "physics/qxPhysicsRay.h"
#include "physics/qxPhysicsSphere.h"
#include "physics/qxPhysicsWorld.h"
#include "render/qxAnimation.h"
#include "render/qxCamera.h"
#include "render/qxMeshInstance.h"
#include "render/qxModelInstance.h"
#include "render/qxSkeleton.h"
#include "render/qxSpatial.h"
#include "vehicles/qxEntityCamera.h"
#include "world/qxNavigationGraph.h"
#include "world/qxVisibilityGrid.h"
#include "world/qxWorldGeometry.h"
#include "world/qxWorldGlobals.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr float kStateFade = 0.25f; // seconds
constexpr float kHitFade = 0.1f;    // seconds, in and out
constexpr float kFeetLift = 10.0f;  // model units between the logical position and the feet
constexpr float kShadowDrop = 9.0f; // model units below the feet point
constexpr float kShadowHalfSize = 10.0f;
constexpr float kIdleTurnRate = 5.0f; // per second
constexpr float kWalkTurnRate = 3.0f; // per second
constexpr float kVelocityRate = 2.0f; // per second
constexpr float kLimbRadius = 0.55f;
constexpr float kPlaneNormalMatch = 0.0001f; // per component
constexpr float kPlaneDistanceMatch = 1.0f;
constexpr float kBloodRayHeight = 10.0f;
constexpr float kBloodRayReach = 25.0f; // ahead of the pedestrian
constexpr float kDeadVisHalfSize = 50.0f;
constexpr float kSoundNear = 100.0f;
constexpr float kSoundFar = 500.0f;
constexpr float kDefaultFrameStep = 1.0f / 75.0f; // seconds

} // namespace

// The box gets a placeholder size here; SetType gives it the half extents of the type's body.
qxSmartPed::qxSmartPed(const qxPedServices& services)
    : m_services(services), m_box(std::make_unique<qxPhysicsBox>(qxVector3(1.0f, 1.0f, 1.0f)))
{
    QX_REGISTER_MESSAGE(qxGameReset::kMessageId, OnGameReset);
    QX_REGISTER_MESSAGE(qxSceneAdd, OnSceneAdd);
    QX_REGISTER_MESSAGE(qxSceneDel, OnSceneDel);
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
    QX_ON_MESSAGE(OnVisTest);
    QX_REGISTER_MESSAGE(qxRender, OnRender);
    QX_REGISTER_MESSAGE(qxContact, OnContact);
    QX_ON_MESSAGE(OnDamage);
    QX_ON_MESSAGE(OnExtDamage);
    static constexpr float kUv[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    // The order matches the corners in SubmitShadow: x picks the first coordinate and z the
    // second, low before high.
    for (int32_t k = 0; k < 4; ++k)
    {
        m_shadow.uv[k][0] = kUv[k][0];
        m_shadow.uv[k][1] = kUv[k][1];
    }
    // An empty skeleton stands in until SetType builds the real one, so methods can use m_skeleton
    // without a null test.
    m_skeleton = std::make_unique<qxSkeleton>();
}

qxSmartPed::~qxSmartPed()
{
    if (device != nullptr)
        device->ReleaseOcclusionQuery(this);
    // The geometries leave the world before the members that own them are destroyed, or the world
    // would keep pointers to dead objects.
    if (m_services.physics != nullptr)
    {
        m_box->RemoveFromWorld(*m_services.physics);
        for (Limb& limb : m_limbs)
            limb.sphere->RemoveFromWorld(*m_services.physics);
    }
    // The shared ray keeps the last pedestrian it bled for as its owner.
    if (m_services.shared != nullptr && m_services.shared->bloodRay->GetOwner() == this)
        m_services.shared->bloodRay->SetOwner(nullptr);
}

// May be called again to change type: it undoes the previous type's limbs, mounts and skeleton,
// then builds the new ones. It neither adds the box to the world nor picks a state; OnSceneAdd
// does that afterwards. The ray set up here is shared, so each call writes the same settings over
// it again.
void qxSmartPed::SetType(qxPedType* type)
{
    m_type = type;
    m_box->SetOwner(this);
    if (qxPedShared* const shared = m_services.shared)
    {
        shared->bloodRay->SetRadius(kBloodRayLength);
        shared->bloodRay->SetParams(false, true);
        // Blood lands on the city's surfaces only.
        shared->bloodRay->SetProbe(true);
        shared->bloodRay->SetCategoryBits(0);
        shared->bloodRay->SetCollideBits(kBloodRayCollide);
        // PlayCooledSound wants a value below zero, so even this zero keeps sounds back until an
        // update has counted it down.
        shared->soundCooldown = 0.0f;
        // The first pedestrian to get here with a decal renderer fetches the batch, and later ones
        // reuse it.
        if (shared->shadowBatch == nullptr && m_services.decals != nullptr)
            shared->shadowBatch = m_services.decals->SharedBatch(u"PedShadow.QXT", u"qxDecal_Mod.QXS");
        m_shadow.batch = shared->shadowBatch;
    }
    m_shadow.colour = {1.0f, 1.0f, 1.0f, 1.0f};
    maxHealth = kStartHealth;
    laneOffset = 0.0f;
    reachFactor = 1.0f;
    groundFollowing = 0;
    meleeActive = 0;
    meleeTimeLeft = 0.0f;
    // A device already set means the query is held from an earlier call, so a change of type does
    // not acquire a second one.
    if (m_services.video != nullptr && device == nullptr)
        m_services.video->AcquireOcclusionQuery(this);

    for (Limb& limb : m_limbs)
    {
        if (m_services.physics != nullptr)
            limb.sphere->RemoveFromWorld(*m_services.physics);
    }
    // Limbs and mounts point at bones of the old skeleton, so they are dropped before it is
    // replaced.
    m_limbs.clear();
    m_mounts.clear();
    if (type == nullptr)
    {
        m_skeleton = std::make_unique<qxSkeleton>();
        m_state = kNoState;
        return;
    }

    m_skeleton = std::make_unique<qxSkeleton>(type->skeletonPath, type->body.get());
    for (const qxPedType::Animation which : {qxPedType::kWalk, qxPedType::kJump, qxPedType::kRun, qxPedType::kIdle,
                                             qxPedType::kHit, qxPedType::kDieFront, qxPedType::kDieBack})
        m_skeleton->AddAnimation(type->GetAnimation(which));
    for (const std::unique_ptr<qxAnimation>& attack : type->attacks)
        m_skeleton->AddAnimation(attack.get());

    // Helper names are a prefix, one separator and the bone's name; a bare prefix names no bone.
    static constexpr struct
    {
        const char16_t* prefix;
        int32_t kind;
    } kMountPrefixes[] = {{u"GUNPOS", 0}, {u"PISTOLPOS", 1}, {u"BAZOOKAPOS", 2}};
    // The prefix is compared in upper case, but the bone's name is cut from the helper's own
    // spelling. "GunPos_Arm2_Hand" matches GUNPOS, of 6 characters, so the name starts at index 7
    // and gives "Arm2_Hand", a mount of kind 0.
    for (const qxHelperPoint& helper : type->helpers)
    {
        qxString upper = helper.name;
        upper.ToUpper();
        for (const auto& mount : kMountPrefixes)
        {
            const qxString prefix(mount.prefix);
            if (!upper.StartsWith(prefix))
                continue;
            const qxString bone = helper.name.SubstringFrom(prefix.Length() + 1);
            qxVector3 direction = helper.second - helper.position;
            direction.Normalize();
            WeaponMount& made = m_mounts.emplace_back();
            made.bone = bone.IsEmpty() ? nullptr : m_skeleton->FindBone(bone);
            made.position = helper.position;
            made.direction = direction;
            made.kind = mount.kind;
            break;
        }
    }

    for (const char16_t* name : {u"Leg2_Down", u"Arm2_Hand"})
    {
        const qxBone* const bone = m_skeleton->FindBone(name);
        // A skeleton without this bone simply gets no sphere for it, so m_limbs may hold fewer
        // than two entries.
        if (bone == nullptr)
            continue;
        const qxVector3 sum = bone->head + bone->tail;
        // The centre is the midpoint of head and tail, and the radius is 0.55 times the length of
        // their sum. With the head at the origin and the tail 10 units away, the centre lies at 5
        // and the radius is 5.5, which covers both ends.
        Limb limb{bone, sum * 0.5f, std::make_unique<qxPhysicsSphere>(kLimbRadius * sum.Length())};
        limb.sphere->SetOneWay(true);
        limb.sphere->SetProbe(true);
        limb.sphere->SetCategoryBits(kLimbCategory);
        limb.sphere->SetCollideBits(kLimbCollide);
        limb.sphere->SetOwner(this);
        if (m_services.physics != nullptr)
            limb.sphere->AddToWorld(*m_services.physics);
        // The sphere is in the world but disabled, so a newly typed pedestrian does not strike
        // whatever its limbs touch.
        limb.sphere->Disable();
        m_limbs.push_back(std::move(limb));
    }

    // A type always has a body with volume when it was loaded with a device; without one, a unit box.
    const qxVector3 half = type->size * (kModelScale * 0.5f);
    m_box->SetHalfExtents(HasVolume({{}, half}) ? half : qxVector3(1.0f, 1.0f, 1.0f));
    m_box->SetProbe(true);
    m_box->SetCategoryBits(kBoxCategory);
    m_box->SetCollideBits(kBoxCollide);

    // SetState ignores a change to the current state; resetting it here makes sure that the idle
    // state set by OnSceneAdd starts its animation on the new skeleton.
    m_state = kNoState;
    fromNode = nullptr;
    toNode = nullptr;
}

// The physics box holds the real position and this one is derived from it. It lies kFeetLift model
// units below the point GetFeetPosition returns, which is where the body is drawn.
qxVector3 qxSmartPed::GetPosition() const
{
    const float lift = ((m_type != nullptr ? m_type->boundsCentre.y : 0.0f) + kFeetLift) * kModelScale;
    return m_box->GetPosition() - qxVector3(0.0f, lift, 0.0f);
}

// Exact inverse of GetPosition; both must use the same lift, or each read and write back would
// shift the pedestrian up or down.
void qxSmartPed::SetPosition(const qxVector3& position)
{
    const float lift = ((m_type != nullptr ? m_type->boundsCentre.y : 0.0f) + kFeetLift) * kModelScale;
    m_box->SetPosition(position + qxVector3(0.0f, lift, 0.0f));
}

qxQuaternion qxSmartPed::GetOrientation() const
{
    return m_box->GetOrientation();
}

void qxSmartPed::SetOrientation(const qxQuaternion& orientation)
{
    m_box->SetOrientation(orientation);
}

qxVector3 qxSmartPed::GetCentre() const
{
    return m_box->GetBounds().centre;
}

// The result refers to a member that the next call rewrites, so copy it if it has to outlive a
// move.
const qxVector3& qxSmartPed::GetFeetPosition()
{
    const float drop = (m_type != nullptr ? m_type->boundsCentre.y : 0.0f) * kModelScale;
    m_feet = m_box->GetPosition() - qxVector3(0.0f, drop, 0.0f);
    return m_feet;
}

void qxSmartPed::PlayCooledSound(const std::vector<qxString>& sounds)
{
    qxPedShared* const shared = m_services.shared;
    // The negated test also holds sounds back at exactly zero. The empty test has to come before
    // the modulo below, which would otherwise divide by zero.
    if (shared == nullptr || !(shared->soundCooldown < 0.0f) || sounds.empty())
        return;
    const qxString& name = sounds[static_cast<size_t>(RandomInt15()) % sounds.size()];
    if (m_services.audio != nullptr)
        m_services.audio->PlaySound3D(name, GetPosition(), kSoundNear, kSoundFar,
                                      m_services.audio->Volumes().effects.GetVolume(), nullptr);
    // The pause is shared, so one pedestrian's sound silences the others for 0.1 to 0.5 seconds.
    // It is set even when there is no audio device.
    shared->soundCooldown = RandomFloat(0.1f, 0.5f);
}

void qxSmartPed::SetState(int32_t state)
{
    // Setting the same state again must not restart its animation from the beginning.
    if (state == m_state)
        return;
    m_state = state;
    if (m_type == nullptr)
        return;
    const auto loop = [this](qxPedType::Animation which, float start) {
        m_skeleton->PlayAnimation(m_type->GetAnimation(which), start, -1, kStateFade, 1.0f);
    };
    switch (state)
    {
    case kIdle:
        // An idle pedestrian stops falling and testing the ground until GatherPlane sees a contact
        // and switches this back on.
        groundFollowing = 0;
        loop(qxPedType::kIdle, 0.0f);
        break;
    case kWalk:
        loop(qxPedType::kWalk, 0.0f);
        break;
    case kRun:
        PlayCooledSound(m_type->screamSounds);
        loop(qxPedType::kRun, 0.0f);
        break;
    case kStandShoot:
        loop(qxPedType::kStandShoot, 0.0f);
        break;
    case kWalkShoot:
        loop(qxPedType::kWalkFShoot, 0.0f);
        break;
    case kRunShoot:
        groundFollowing = 1;
        loop(qxPedType::kRunFShoot, 0.0f);
        break;
    case kStrafe:
        // Starting at the current animation's time keeps the stride in phase. The left-hand
        // animation is a first choice; Move swaps it for the right-hand one once the sideways
        // velocity is known.
        loop(qxPedType::kWalkLShoot, m_skeleton->GetCurrentAnimationTime());
        break;
    case kDead:
        m_skeleton->PlayAnimation(m_type->GetAnimation(qxPedType::kDieBack), 0.0f, 1, kStateFade, 1.0f);
        break;
    default:
        break;
    }
}

// Picks the point to walk to and the point to look at, both at the pedestrian's own height. The
// target entity's position comes first, then the next graph node, and failing both a point
// straight ahead, which keeps the present heading.
void qxSmartPed::GetMoveTarget(qxVector3& movePoint, qxVector3& facePoint)
{
    const qxVector3 position = GetPosition();
    const qxQuaternion rotation = GetOrientation();
    qxVector3 target = position + PedForwardAxis(rotation);
    bool fromTarget = false;
    if (targetHandle != 0 && GetManager() != nullptr)
    {
        if (qxMessageReceiver* const entity = GetManager()->FindObjectByHandle(targetHandle))
        {
            qxOrientation answer;
            // A handle whose entity is gone, or an entity that does not answer the message, leaves
            // fromTarget false and the graph node takes over.
            if (entity->Handle(qxOrientation::kMessageId, &answer, static_cast<int32_t>(sizeof answer), 0) != 0)
            {
                target = answer.position;
                fromTarget = true;
            }
        }
    }
    if (!fromTarget && toNode != nullptr)
        target = toNode->position;
    target.y = position.y;
    // This relies on the numeric order of the states: one inserted between these two would be
    // treated as a shooting state as well.
    if (m_state >= kStandShoot && m_state <= kRunShoot)
    {
        movePoint = facePoint = target;
        return;
    }
    if (m_state == kStrafe)
    {
        // Strafing splits the two points: the feet go on to the graph node while the body faces
        // the target.
        movePoint = toNode != nullptr ? qxVector3(toNode->position.x, position.y, toNode->position.z) : target;
        facePoint = target;
        return;
    }
    // The offset keeps the pedestrian in a lane beside the line between nodes: with laneOffset 5
    // it heads for a point 5 units to its right of the target.
    movePoint = facePoint = target + PedRightAxis(rotation) * laneOffset;
}

float qxSmartPed::GetMoveSpeed()
{
    const float walk = m_type != nullptr ? m_type->walkSpeed : qxPedType::kWalkSpeed;
    if (m_state == kRun || m_state == kRunShoot)
        return m_type != nullptr ? m_type->runSpeed : qxPedType::kRunSpeed;
    if (m_state == kStrafe)
        return m_type != nullptr ? m_type->strafeSpeed : qxPedType::kStrafeSpeed;
    // States other than running and strafing end here, the walking shot included.
    return walk;
}

// Called by GatherPlane for a newly added plane whose geometry has category bit 0x1; nothing is
// done about it here.
void qxSmartPed::OnWallContact(const ContactPlane&)
{
}

void qxSmartPed::OnGameReset()
{
    Destroy();
}

void qxSmartPed::OnSceneAdd()
{
    if (m_services.physics != nullptr)
        m_box->AddToWorld(*m_services.physics);
    // Die disables the box, so a pedestrian put back into the scene needs it enabled again.
    m_box->Enable();
    if (fromNode != nullptr && toNode != nullptr)
    {
        qxVector3 along = toNode->position - fromNode->position;
        along.y = 0.0f;
        // Nodes directly above one another give no horizontal direction to normalise, so the old
        // orientation stays.
        if (along.LengthSq() > 0.0f)
        {
            along.Normalize();
            SetOrientation(PedFacingAlong(along));
        }
        // Orientation has to be set first, since the right axis that carries the lane offset is
        // taken from it.
        SetPosition(fromNode->position + PedRightAxis(GetOrientation()) * laneOffset);
    }
    health = maxHealth;
    groundFollowing = 0;
    SetState(kIdle);
}

void qxSmartPed::OnSceneDel()
{
    if (m_services.physics != nullptr)
        m_box->RemoveFromWorld(*m_services.physics);
}

// Lets the pedestrian fall for one step, asks the physics world what the box now touches, and
// pushes it back out. The collision call must report through OnContact before it returns, because
// GatherPlane fills m_planes and the loop below reads it at once.
void qxSmartPed::FollowGround(float step)
{
    // Vertical speed counts downward as positive: 12 units per second over a step of 0.01 lowers
    // the position by 0.12.
    verticalSpeed += kGravity * step;
    qxVector3 position = GetPosition();
    position.y -= verticalSpeed * step;
    SetPosition(position);
    m_planes.clear();
    if (m_services.physics != nullptr && m_box->IsInWorld())
    {
        // A dead pedestrian's box is disabled so that nothing else meets it, but it must still land.
        const bool enabled = m_box->IsEnabled();
        m_box->Enable();
        // The wider collide bits apply to this one test; the usual ones must be back before the
        // regular collision pass sees the box.
        m_box->SetCollideBits(kBoxTestCollide);
        m_services.physics->CollideObject(*m_box);
        m_box->SetCollideBits(kBoxCollide);
        if (!enabled)
            m_box->Disable();
    }
    // The pushes add up, which is why GatherPlane merges contacts of the same plane. Two floor
    // contacts 0.3 and 0.2 deep give one push of 0.3, not 0.5.
    for (const ContactPlane& plane : m_planes)
        position += plane.normal * plane.depth;
    SetPosition(position);
}

void qxSmartPed::TurnTowards(const qxVector3& point, float factor)
{
    qxVector3 along = point - GetPosition();
    along.y = 0.0f;
    // Less than 0.0001 units apart horizontally there is no usable direction, and normalising
    // would yield garbage.
    if (along.LengthSq() < 1e-8f)
        return;
    along.Normalize();
    // The factor is the share of the remaining turn made in this step. Idle, with a step of 0.02,
    // it is 0.02 * 5 = 0.1, so the turn slows as it nears its goal.
    qxQuaternion turned = SlerpQuaternionClamped(GetOrientation(), PedFacingAlong(along), factor);
    turned.Normalize();
    SetOrientation(turned);
}

// One step along the walk graph. Standing states just turn; moving ones choose the next node when
// close enough, ease the velocity towards the target and then turn. Height is left alone, as
// FollowGround deals with it.
void qxSmartPed::Move(float step)
{
    qxVector3 movePoint;
    qxVector3 facePoint;
    if (m_state == kIdle || m_state == kStandShoot)
    {
        GetMoveTarget(movePoint, facePoint);
        TurnTowards(facePoint, step * kIdleTurnRate);
        return;
    }
    const bool walking =
        m_state == kWalk || m_state == kRun || m_state == kWalkShoot || m_state == kRunShoot || m_state == kStrafe;
    if (!walking || toNode == nullptr)
        return;
    const float speed = GetMoveSpeed();
    GetMoveTarget(movePoint, facePoint);
    qxVector3 position = GetPosition();
    qxVector3 ahead = movePoint - position;
    ahead.y = 0.0f;
    // The limit is compared with a squared distance, so a reachFactor of 4 doubles the radius at
    // which a node counts as reached.
    if (ahead.LengthSq() < kReachBase * reachFactor)
    {
        // A node without links is a dead end, and the pedestrian stops there.
        if (toNode->links.empty())
            SetState(kIdle);
        else
        {
            // The node being left is remembered before fromNode is overwritten, because
            // PickNextNode takes it as its argument.
            qxPathNode* const previous = fromNode;
            fromNode = toNode;
            toNode = toNode->PickNextNode(previous);
        }
        // The node or the state has just changed, so the points worked out above are out of date.
        GetMoveTarget(movePoint, facePoint);
        ahead = movePoint - position;
        ahead.y = 0.0f;
    }
    qxVector3 wanted;
    if (ahead.LengthSq() > 0.0f)
    {
        ahead.Normalize();
        wanted = ahead * speed;
    }
    // With a step of 0.02 the velocity closes 4 percent of the gap to the wanted one. The clamp
    // matters from half a second upward, where the factor would pass 1 and overshoot.
    velocity = LerpVector3(velocity, wanted, std::clamp(step * kVelocityRate, 0.0f, 1.0f));
    velocity.y = 0.0f;
    position += velocity * step;
    SetPosition(position);
    TurnTowards(facePoint, step * kWalkTurnRate);
    if (m_state == kStrafe && m_type != nullptr)
    {
        // A negative dot product with the right axis means drifting left. The axis is read after
        // the turn above, so the choice fits the new facing.
        const qxPedType::Animation side =
            velocity.Dot(PedRightAxis(GetOrientation())) < 0.0f ? qxPedType::kWalkLShoot : qxPedType::kWalkRShoot;
        const qxAnimation* const animation = m_type->GetAnimation(side);
        // Restarting an animation that already plays would freeze it on its first frames.
        if (m_skeleton->GetCurrentAnimation() != animation)
            m_skeleton->PlayAnimation(animation, 0.0f, -1, kStateFade, 1.0f);
    }
}

void qxSmartPed::OnUpdate(const qxStepPayload& update, const qxMessageContext&)
{
    const float step = update.seconds;
    // Ground following runs for the dead too, so that a body felled in the air comes down.
    if (groundFollowing != 0)
        FollowGround(step);
    // Walking and running go ahead regardless of a target; the other states, idle turning
    // included, wait until the target is visible.
    if (m_state == kWalk || m_state == kRun || targetVisible != 0)
        Move(step);
    if (qxPedShared* const shared = m_services.shared)
    {
        // The first pedestrian updated in an engine frame counts the shared cooldown down for all of them.
        const int32_t frame = m_services.engine != nullptr ? m_services.engine->GetFrameCounter() : -2;
        // Without an engine there is no frame number to compare, so each update counts the
        // cooldown down.
        if (frame != shared->cooldownFrame || m_services.engine == nullptr)
        {
            shared->soundCooldown -= step;
            shared->cooldownFrame = frame;
        }
    }
}

float qxSmartPed::FrameStep() const
{
    return m_services.engine != nullptr ? m_services.engine->GetFrameStep() : kDefaultFrameStep;
}

bool qxSmartPed::IsMainCamera(const qxCamera* camera) const
{
    // With no game object to ask, each camera passes for the main one, so the skeleton still gets
    // advanced.
    if (m_services.game == nullptr)
        return true;
    return camera != nullptr && camera == static_cast<const qxCamera*>(m_services.game->GetCamera());
}

// Advances the animation by a frame's time, so it should run once per frame; TestVisibility
// ensures this by calling it for the main camera alone. A second view would otherwise speed the
// animation up.
void qxSmartPed::UpdateSkeleton()
{
    m_skeleton->Update(FrameStep());
    // The pedestrian moves itself: whatever travel an animation has stays out of its position.
    m_skeleton->TakeRootMotion();
}

void qxSmartPed::SubmitShadow()
{
    const qxVector3 centre = GetFeetPosition() - qxVector3(0.0f, kShadowDrop * kModelScale, 0.0f);
    // The shadow is a flat square 20 world units wide, aligned to the world axes: it does not turn
    // with the pedestrian, and unlike the drop below the feet its size is not scaled.
    const float h = kShadowHalfSize;
    m_shadow.corners[0] = centre + qxVector3(-h, 0.0f, -h);
    m_shadow.corners[1] = centre + qxVector3(-h, 0.0f, h);
    m_shadow.corners[2] = centre + qxVector3(h, 0.0f, -h);
    m_shadow.corners[3] = centre + qxVector3(h, 0.0f, h);
    m_shadow.Submit();
}

void qxSmartPed::OnVisTest(qxVisTestPayload& test, const qxMessageContext&)
{
    const int32_t option = m_services.game != nullptr ? m_services.game->GetPedestrianOption() : 1;
    // Beyond this test the camera is known to be set, which TestVisibility relies on.
    if (m_services.video == nullptr || (m_services.video->GetCaps() & qxCapsHardwareVertexShaders) == 0 ||
        option == 0 || test.camera == nullptr)
    {
        test.visible = 0;
        return;
    }
    TestVisibility(test, kVisSlack);
}

void qxSmartPed::TestVisibility(qxVisTestPayload& test, float slack)
{
    const bool dead = m_state == kDead;
    // A fallen body sticks out of the upright physics box, so the dead are tested with a cube 100
    // units wide around the feet.
    const qxBox box =
        dead ? qxBox{GetFeetPosition(), {kDeadVisHalfSize, kDeadVisHalfSize, kDeadVisHalfSize}} : m_box->GetBounds();
    const bool mainCamera = IsMainCamera(test.camera);
    bool updated = false;
    // The dead keep animating out of view so that the fall finishes, and updateAlways asks the
    // same for the living.
    if (mainCamera && (updateAlways != 0 || dead))
    {
        UpdateSkeleton();
        updated = true;
    }
    // The length of the half extents is the radius of the sphere around the box, so slack is in
    // effect the view distance: half extents 3, 4 and 12 give 13, and the pedestrian is dropped
    // beyond 13 + slack. This cheap test spares the frustum test.
    const float distance = (box.centre - test.camera->frustum.position).Length();
    const bool inView = distance <= box.halfExtents.Length() + slack && test.camera->frustum.IntersectsBox(box);
    // Also while occluded: the draw must come round again to ask the query once more.
    test.visible = inView ? 1 : 0;
    if (!inView || occluded != 0)
        return;
    // The flag prevents a second advance in the frame when the skeleton was already updated above.
    if (mainCamera && !updated)
        UpdateSkeleton();
    visible = 1;
    if (health > 0.0f)
        SubmitShadow();
}

void qxSmartPed::DrawBody(const qxMatrix& world, int32_t pass, int32_t style)
{
    const qxPlayer* const local = m_services.game != nullptr ? m_services.game->GetLocalPlayer() : nullptr;
    const bool onFoot = local != nullptr && local->inCar == 0;
    // The second body replaces the first while the local player is on foot; in a car, or with no
    // local player, the skeleton draws its own body.
    qxModelInstance* const second = m_type != nullptr ? m_type->body2.get() : nullptr;
    if (!onFoot || second == nullptr)
    {
        m_skeleton->Render(world, pass, style);
        return;
    }
    // The skeleton is bound to the first body: the second is posed with the same matrices by hand.
    if ((second->GetPassMask(style) & (1 << (pass & 31))) == 0)
        return;
    const std::vector<qxMatrix>& bones = m_skeleton->GetBoneMatrices();
    const size_t count = std::min({bones.size(), m_type->body2BoneParams.size(), size_t{qxSkeleton::kMaxBones}});
    // SetMatrix is given addresses inside this buffer, so it is sized before the loop; growing it
    // in between would move the matrices. As a member it also outlives this call.
    m_body2Matrices.resize(count);
    for (size_t i = 0; i < count; ++i)
    {
        const qxMatrix m = bones[i] * world;
        // Processor skinning takes the matrix as it is, while the vertex program is given it
        // transposed.
        m_body2Matrices[i] = second->SkinsOnCPU() ? m : m.Transposed();
        second->SetMatrix(m_type->body2BoneParams[i], &m_body2Matrices[i]);
    }
    second->RenderPosed(m_body2Matrices.data(), static_cast<int32_t>(count), pass, style);
}

void qxSmartPed::OnRender(const qxRenderPayload& render, const qxMessageContext&)
{
    if (render.camera == nullptr)
        return;
    const float distance = (m_box->GetPosition() - render.camera->frustum.position).Length();
    m_far = distance > kFarDistance ? 1 : 0;
    // A query starts in the occlusion pass, for a distant pedestrian, and when none is still
    // outstanding. Begin and End must bracket whatever is drawn below, as that is what the query
    // measures.
    const bool query = render.pass == kOcclusionPass && m_far != 0 && !issued && device != nullptr;
    if (query)
        Begin();
    qxMatrix world;
    // Scale comes first in the product, so the model is scaled about its own origin before being
    // turned and moved to the feet.
    world.Scale({kModelScale, kModelScale, kModelScale});
    world = world * qxMatrix(GetOrientation(), GetFeetPosition());
    // A near pedestrian is drawn even if an older query result still marks it occluded. A distant
    // occluded one draws nothing outside the query.
    if (m_far != 0 && occluded != 0)
    {
        // The box stands in for the body so that the query can find it visible again.
        if (query && m_services.unitBox != nullptr)
        {
            qxMatrix box;
            const qxVector3 half = m_box->GetHalfExtents();
            // Doubling the half extents gives full edge lengths: half extents of 1, 2 and 1 scale
            // the unit box to 2 by 4 by 2.
            box.Scale(half * 2.0f);
            box = box * qxMatrix(GetOrientation(), m_box->GetPosition());
            m_services.unitBox->Render(box, render.pass, render.styleId);
        }
    }
    else
        DrawBody(world, render.pass, render.styleId);
    if (query)
        End();
}

// Compares addresses without reading through the pointer, so null is allowed and gives false.
bool qxSmartPed::IsOwnLimb(const void* geometry) const
{
    return std::any_of(m_limbs.begin(), m_limbs.end(),
                       [geometry](const Limb& limb) { return limb.sphere.get() == geometry; });
}

void qxSmartPed::HitWithLimb(qxContactPayload& contact)
{
    qxMessageReceiver* const victim = contact.otherOwner;
    if (victim == nullptr || victim == this)
        return;
    const int32_t handle = victim->GetHandle();
    // A limb can touch the same victim over many steps; while its handle is in the list, further
    // contacts deal no damage.
    if (std::find(m_hitList.begin(), m_hitList.end(), handle) != m_hitList.end())
        return;
    m_hitList.push_back(handle);
    qxExtDamageMessage blow;
    blow.damage.attacker = GetHandle();
    blow.damage.amount = kBlowDamage;
    blow.damage.kind = qxDamageBlow;
    blow.damage.hitZone = hitZone;
    blow.damage.hitGeometry = contact.other;
    blow.hitPoint = contact.position;
    // The direction runs from the contact point back to the striker, and OnExtDamage lays a felled
    // victim across it. If the two points coincide it stays zero.
    qxVector3 toward = GetPosition() - contact.position;
    if (toward.LengthSq() > 0.0f)
        toward.Normalize();
    blow.hitDirection = toward;
    SendExtDamageMessage(victim, blow, 0);
}

// Called from OnContact, which has already checked that contact.other is not null. Records one
// entry per distinct plane for FollowGround to push against.
void qxSmartPed::GatherPlane(const qxContactPayload& contact)
{
    groundFollowing = 1;
    const qxVector3 normal = contact.normal;
    // Normal and distance together identify a plane. For a floor with normal (0, 1, 0), contacts
    // at heights 5.0 and 5.4 have distances 0.4 apart and count as one plane, keeping the greater
    // depth.
    const float distance = contact.position.Dot(normal);
    for (ContactPlane& plane : m_planes)
    {
        if (std::fabs(plane.normal.x - normal.x) <= kPlaneNormalMatch &&
            std::fabs(plane.normal.y - normal.y) <= kPlaneNormalMatch &&
            std::fabs(plane.normal.z - normal.z) <= kPlaneNormalMatch &&
            std::fabs(plane.distance - distance) <= kPlaneDistanceMatch)
        {
            plane.depth = std::max(plane.depth, contact.depth);
            return;
        }
    }
    const ContactPlane& added = m_planes.emplace_back(ContactPlane{normal, distance, contact.depth});
    if ((contact.other->GetCategoryBits() & 0x1) != 0)
        OnWallContact(added);
    // The y of the normal tells how level the surface is; a wall has 0 there and so does not stop
    // the fall.
    if (normal.y > kGroundNormalY)
        verticalSpeed = kLandedFallSpeed;
}

void qxSmartPed::PlaceBlood(const qxContactPayload& contact)
{
    const bool bloodOn = m_services.game == nullptr || m_services.game->IsBloodEnabled();
    qxDecalRenderer* const decals = m_services.decals;
    if (!bloodOn || decals == nullptr || m_services.blood == nullptr)
        return;
    qxVector3 second;
    qxVector3 first;
    MakePerpendicularAxes(contact.normal, second, first);
    auto* const geometry = dynamic_cast<qxWorldGeometry*>(contact.other);
    for (int32_t i = 0; i < kBloodSplats; ++i)
    {
        // This comes to 0 to 5 radians, a little short of a full turn, and rotates the splat
        // within the surface.
        const float angle = 2.0f * (RandomFloat(0.0f, 1.0f) * 5.0f * 0.5f);
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        const qxVector3 axisX = first * c + second * s;
        const qxVector3 axisZ = second * c - first * s;
        if (geometry != nullptr)
            geometry->GetDecalIds().push_back(decals->GetCounter());
        qxDecal* const splat = decals->AllocDecal(m_services.blood->GetSplatBatch());
        const float red = 0.25f + RandomFloat(-0.1f, 0.1f);
        const float alpha = RandomFloat(0.5f, 1.0f);
        splat->colour = {red, 0.0f, 0.0f, alpha};
        // Half sizes run from 2.5 to 5. With the corner jitter of up to 2 below, a corner stays at
        // least 0.5 from each axis, so the quad is ragged but its corners do not cross over.
        const float half = (RandomFloat(0.0f, 1.0f) + 1.0f) * 2.5f;
        // One unit along the normal lifts the splat clear of the surface it lies on.
        const qxVector3 centre = contact.position + contact.normal + first * (RandomFloat(0.0f, 1.0f) * 10.0f);
        static constexpr float kSigns[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
        static constexpr float kUv[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
        for (int32_t k = 0; k < 4; ++k)
        {
            const float x = kSigns[k][0] * half + RandomFloat(-2.0f, 2.0f);
            const float z = kSigns[k][1] * half + RandomFloat(-2.0f, 2.0f);
            splat->corners[k] = centre + axisX * x + axisZ * z;
            splat->uv[k][0] = kUv[k][0];
            splat->uv[k][1] = kUv[k][1];
        }
    }
}

// The order of the tests matters: own limbs are sorted out first, then other pedestrians' limbs,
// then the blood ray, and what remains is the box meeting something solid.
void qxSmartPed::OnContact(qxContactPayload& contact, const qxMessageContext&)
{
    if (IsOwnLimb(contact.other))
        return;
    if (IsOwnLimb(contact.self))
    {
        // A limb swinging through its own body is no blow.
        if (contact.other != m_box.get())
            HitWithLimb(contact);
        return;
    }
    if (contact.other != nullptr && (contact.other->GetCategoryBits() & kLimbCategory) != 0)
    {
        // The limb's owner deals the blow from its own side of the contact, so here the touch is
        // discarded and must not push this pedestrian.
        contact.keep = 0;
        contact.continueContacts = 0;
        return;
    }
    if (m_services.shared != nullptr && contact.self == m_services.shared->bloodRay.get())
    {
        PlaceBlood(contact);
        return;
    }
    if (contact.self == m_box.get() && contact.other != nullptr &&
        (contact.other->GetCategoryBits() & kPlaneCategories) != 0 && contact.depth > 0.0f)
        GatherPlane(contact);
}

void qxSmartPed::Damage(const qxDamageMessage& damage)
{
    if (m_state == kDead || m_type == nullptr)
        return;
    m_skeleton->PlayAnimationFaded(m_type->GetAnimation(qxPedType::kHit), kHitFade, kHitFade, 1.0f);
    // Without the globals the amount is taken off unscaled.
    health -=
        m_services.globals != nullptr ? m_services.globals->ScaleDamage(damage.amount, damage.kind, 1) : damage.amount;
    // Dying does not end the method, so the killing hit leaves blood on the ground too.
    if (health <= 0.0f)
        Die();
    qxPedShared* const shared = m_services.shared;
    if (shared == nullptr || m_services.physics == nullptr)
        return;
    // Blood on the ground just ahead of the pedestrian, where the ray from above meets it.
    qxPhysicsRay& ray = *shared->bloodRay;
    // The ray's contacts go to its owner, so this must be set before the collision call; they come
    // back through OnContact to PlaceBlood.
    ray.SetOwner(this);
    // An unrotated pedestrian at (0, 0, 0) sends the ray down from (0, 10, 25).
    const qxVector3 origin = GetPosition() + qxVector3(0.0f, kBloodRayHeight, 0.0f) +
                             qxVector3(0.0f, 0.0f, kBloodRayReach).Rotate(PedRotationOf(GetOrientation()));
    ray.Set(origin, {0.0f, -1.0f, 0.0f});
    m_services.physics->CollideObject(ray);
}

void qxSmartPed::OnDamage(const qxDamageMessage& damage, const qxMessageContext&)
{
    Damage(damage);
}

void qxSmartPed::OnExtDamage(const qxExtDamageMessage& hit, const qxMessageContext&)
{
    // Damage makes the same test, but it is needed here as well, or a dead pedestrian would still
    // catch fire and shed blood.
    if (m_state == kDead || m_type == nullptr)
        return;
    if (hit.damage.kind == qxDamageBurning && m_services.fires != nullptr)
    {
        // Fires end by themselves and go back to their pool: a handle that no longer names a fire burning on
        // this pedestrian may by now name someone else's, which must not be put out.
        if (const qxFire* const previous = m_services.fires->Find(m_fire);
            previous != nullptr && previous->entity == GetHandle())
            m_services.fires->Release(m_fire);
        m_fire = m_services.fires->Spawn(hit.damage.attacker, GetHandle(), hit.hitPoint, kFireLife, 1.0f);
    }
    ShedBlood(m_services.blood, bloodCarry, hit.damage.amount, hit.hitPoint);
    Damage(hit.damage);
    // The method returns early for the dead, so being dead at this point means that this very hit
    // killed.
    if (m_state != kDead || hit.damage.kind != qxDamageBlow)
        return;
    // Felled by a blow, the body lies across the direction it came from.
    qxVector3 across{hit.hitDirection.x, 0.0f, hit.hitDirection.z};
    across = kPedUp.Cross(across);
    // A blow straight from above or below has no horizontal part, and the body keeps its
    // orientation.
    if (across.LengthSq() < 1e-8f)
        return;
    across.Normalize();
    // An even chance of either side keeps bodies from all lying the same way round.
    if (RandomFloat(0.0f, 1.0f) < 0.5f)
        across = across * -1.0f;
    SetOrientation(PedFacingAlong(across));
}

void qxSmartPed::Die()
{
    // Overshoot is dropped: health 5 less a hit of 20 leaves -15, which becomes 0.
    health = 0.0f;
    if (qxEntityManager* const manager = GetManager())
        CreateDetector(*manager, m_services.physics, GetPosition(), kFrightRadius, kFrightCategory, kFrightCollide,
                       kFrightLife);
    // Disabling the box takes the body out of others' way, and FollowGround enables it briefly for
    // its own test, so ground following must be on for the body to land.
    groundFollowing = 1;
    m_box->Disable();
    SetState(kDead);
    if (m_type != nullptr)
        PlayCooledSound(m_type->dieSounds);
}
