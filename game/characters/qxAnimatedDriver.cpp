// qxAnimatedDriver: the seated body and its steering layers, the ragdoll of boxes, bodies and hinges, the
// throw-out on a lost driver, the respawn after rest, and the follow camera's target while thrown.
#include "characters/qxAnimatedDriver.h"

#include "audio/qxVolumeGroup.h"
#include "base/qxFileSystem.h"
#include "base/qxLog.h"
#include "base/qxMath.h"
#include "base/qxMatrix3.h"
#include "base/qxRandom.h"
#include "characters/qxCharacterGame.h"
#include "characters/qxDriverDefinition.h"
#include "characters/qxPlayer.h"
#include "core/qxAudioDevice.h"
#include "core/qxEngine.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "core/qxVideoDevice.h"
#include "effects/qxGameMessages.h"
#include "physics/qxHingeJoint.h"
#include "physics/qxPhysicsBox.h"
#include "physics/qxPhysicsMessages.h"
#include "physics/qxPhysicsWorld.h"
#include "physics/qxRigidBody.h"
#include "render/qxAnimation.h"
#include "render/qxMeshInstance.h"
#include "render/qxSoftSkinInstance.h"
#include "render/qxSpatial.h"
#include "vehicles/qxCamMode.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxCarBoost.h"
#include "vehicles/qxCarType.h"
#include "vehicles/qxEntityCamera.h"
#include "world/qxVisibilityGrid.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr float kPi = 3.14159265f;
constexpr float kDegrees = 0.017453293f; // radians per degree
// The half-cosine blend: weight 0 at h = 0, 1 at h = 1.
constexpr float kBlendPhase = 4.712389f;
constexpr float kJumpVisible = 0.001f;
constexpr float kJumpOnly = 0.999f;

qxQuaternion RotationOf(const qxMatrix& m)
{
    qxQuaternion q;
    q.SetMatrix3(m);
    q.Normalize();
    return q;
}

qxVector3 TranslationOf(const qxMatrix& m)
{
    return {m.m[3][0], m.m[3][1], m.m[3][2]};
}

// The bone's rest frame placed at its pivot: where its body sits in the rest pose, in model space.
qxMatrix RestPlacement(const qxBone& bone)
{
    return qxMatrix(bone.GetRestFrame(), bone.GetPivot());
}

qxVector3 Direction(const qxBone& bone)
{
    qxVector3 d = bone.tail - bone.head;
    if (d.LengthSq() <= 0.0f)
        return {0.0f, 0.0f, 1.0f};
    d.Normalize();
    return d;
}

bool HasBox(const qxBone& bone)
{
    const qxVector3& h = bone.box.halfExtents;
    return h.x != 0.0f || h.y != 0.0f || h.z != 0.0f;
}

} // namespace

qxAnimatedDriver::qxAnimatedDriver(std::unique_ptr<qxDriverDefinition> definition, qxCar& car,
                                   const qxAnimatedDriverServices& services)
    : m_definition(std::move(definition)), m_car(car), m_services(services)
{
    QX_REGISTER_MESSAGE(qxSceneAdd, OnSceneAdd);
    QX_REGISTER_MESSAGE(qxGameReset::kMessageId, OnGameReset);
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
    QX_ON_MESSAGE(OnVisTest);
    QX_REGISTER_MESSAGE(qxRender, OnRender);
    QX_REGISTER_MESSAGE(qxContact, OnContact);
    QX_ON_MESSAGE(OnCamOrientation);
    QX_REGISTER_MESSAGE(qxCamModeOverride::kMessageId, OnCamModeOverride);
    QX_ON_MESSAGE(OnCamMode);
    QX_ON_MESSAGE(OnRespawnMessage);

    if (m_definition == nullptr)
        m_definition = std::make_unique<qxDriverDefinition>();
    LoadBody();
    const qxString& folder = m_definition->folder;
    const auto load = [&folder](const char16_t* name) {
        return std::make_unique<qxAnimation>(folder + u"\\" + name, true);
    };
    m_slowSteer = load(u"SlowSteer.QXA");
    m_steer = load(u"Steer.QXA");
    m_jumpSteer = load(u"JumpSteer.QXA");
    for (const qxAnimation* animation : {m_slowSteer.get(), m_steer.get(), m_jumpSteer.get()})
        m_skeleton->AddAnimation(animation);

    // The bodies are placed in the rest pose with the seat at the origin before the hinges are made: ODE keeps
    // each hinge's anchor relative to the bodies as they are when it is set.
    if (m_services.physics != nullptr)
    {
        if (const qxBone* const root = GetRagdollRoot(*m_skeleton))
            BuildRagdoll(*root);
        SyncRagdoll(0.0f);
        MakeHinges();
    }

    ListFiles(m_fallSounds, folder + u"\\Fall*.WAV", true, true);
    if (m_fallSounds.empty())
        m_fallSounds.push_back(folder + u"\\Fall.WAV");
}

qxAnimatedDriver::~qxAnimatedDriver()
{
    // Hinges before the bodies they join; the boxes leave the space through the world's queue when a collision
    // pass is running (a contact handler may end the car and with it this driver).
    for (RagdollRecord& record : m_ragdoll)
        record.hinge.reset();
    for (RagdollRecord& record : m_ragdoll)
    {
        if (record.box != nullptr && m_services.physics != nullptr && m_inWorld)
            record.box->RemoveFromWorld(*m_services.physics);
        record.box.reset();
    }
    m_ragdoll.clear();
}

void qxAnimatedDriver::LoadBody()
{
    const qxString& folder = m_definition->folder;
    qxVideoDevice* const video = m_services.video;
    if (video != nullptr)
    {
        const qxString mesh = folder + u"\\Body.QXM";
        // Skinning in the vertex program needs programmable vertex hardware; without it the processor skins.
        if ((video->GetCaps() & qxCapsHardwareVertexShaders) != 0)
            m_body = std::make_unique<qxMeshInstance>(video, mesh, qxString());
        else
            m_body = std::make_unique<qxSoftSkinInstance>(video, mesh);
        m_body->SetParent(m_services.params);
    }
    m_skeleton = std::make_unique<qxSkeleton>(folder + u"\\Body.QXSK", m_body.get());
}

int32_t qxAnimatedDriver::BuildRagdoll(const qxBone& bone)
{
    const auto index = static_cast<int32_t>(m_ragdoll.size());
    {
        RagdollRecord& record = m_ragdoll.emplace_back();
        record.bone = &bone;
        record.body = std::make_unique<qxRigidBody>(*m_services.physics);
        if (HasBox(bone))
        {
            record.box = std::make_unique<qxPhysicsBox>(bone.box.halfExtents);
            // A probe: its contacts reach this driver and still make contact joints, so that the thrown body
            // lands on the world instead of falling through it.
            record.box->SetProbe(true);
            record.box->SetOwner(this);
            record.box->SetCategoryBits(kBoxCategory);
            record.box->SetCollideBits(kSeatedCollide);
            record.body->AttachGeom(record.box.get());
        }
        const qxMatrix rest = RestPlacement(bone);
        record.body->SetPosition(TranslationOf(rest));
        record.body->SetOrientation(RotationOf(rest));
        record.smoothedPosition = TranslationOf(rest);
        record.smoothedRotation = RotationOf(rest);
    }
    for (const qxBone& child : bone.children)
    {
        const int32_t childIndex = BuildRagdoll(child);
        // The vector may have grown: the record is found again by index.
        m_ragdoll[static_cast<size_t>(index)].children.push_back(childIndex);
    }
    return index;
}

void qxAnimatedDriver::MakeHinges()
{
    for (RagdollRecord& parent : m_ragdoll)
    {
        for (const int32_t childIndex : parent.children)
        {
            RagdollRecord& child = m_ragdoll[static_cast<size_t>(childIndex)];
            qxDriverJoint* joint = m_definition->FindJoint(parent.bone->name, child.bone->name);
            if (joint == nullptr)
            {
                joint = &m_definition->joints.emplace_back();
            }
            // Joints made in code (or edited) are held to what ODE accepts, as the file's are at load.
            qxDriverJoint values = *joint;
            values.MakeSafe();

            qxVector3 axis = Direction(*parent.bone).Cross(Direction(*child.bone));
            if (axis.LengthSq() <= 1e-12f)
                axis = {0.0f, 0.0f, 1.0f};
            axis.Normalize();
            child.body->SetMass(values.mass);
            const float radius = child.box != nullptr ? child.bone->box.halfExtents.Length() : 0.0f;
            child.body->SetSphereInertia(std::max(radius, 1.0f));

            child.hinge = std::make_unique<qxHingeJoint>(*m_services.physics);
            child.hinge->SetBodies(parent.body.get(), child.body.get());
            child.hinge->Attach();
            child.hinge->SetAnchor(child.bone->head);
            child.hinge->SetAxis(axis);
            qxHingeLimits limits;
            limits.enabled = values.firstEnabled != 0 ? 1 : 0;
            limits.lo = values.firstLow * kDegrees;
            limits.hi = values.firstHigh * kDegrees;
            child.hinge->SetLimits(limits);
        }
    }
}

qxMatrix qxAnimatedDriver::GetSeatMatrix() const
{
    qxMatrix m = m_car.GetBodyMatrix(true, true, false);
    m.TranslatePre(m_car.GetType().driverSeat);
    return m;
}

qxRigidBody* qxAnimatedDriver::GetRootBody() const
{
    return m_ragdoll.empty() ? nullptr : m_ragdoll.front().body.get();
}

void qxAnimatedDriver::TakeSeatPose()
{
    const qxMatrix seat = GetSeatMatrix();
    m_seatPosition = TranslationOf(seat);
    m_seatRotation = RotationOf(seat);
}

void qxAnimatedDriver::SyncRagdoll(float step)
{
    const qxMatrix seat(m_seatRotation, m_seatPosition);
    const std::vector<qxMatrix>& matrices = m_skeleton->GetBoneMatrices();
    for (RagdollRecord& record : m_ragdoll)
    {
        if (record.body == nullptr)
            continue;
        const qxBone& bone = *record.bone;
        const auto slot = static_cast<size_t>(bone.matrixIndex);
        const qxMatrix rest = RestPlacement(bone);
        if (thrownOut == 0)
        {
            // A bone matrix carries rest-pose model space into the pose: the body, placed at the bone's rest
            // frame, goes along with it and then into the world by the seat.
            const qxMatrix bonePose = slot < matrices.size() ? matrices[slot] : qxMatrix();
            const qxMatrix world = rest * bonePose * seat;
            const qxVector3 position = TranslationOf(world);
            const qxQuaternion rotation = RotationOf(world);
            record.body->SetPosition(position);
            record.body->SetOrientation(rotation);
            record.body->SetLinearVelocity(step > 0.0f ? (position - record.smoothedPosition) * (1.0f / step)
                                                       : qxVector3());
            record.body->SetAngularVelocity({});
            record.body->Disable();
            record.smoothedPosition = position;
            record.smoothedRotation = rotation;
            if (record.box != nullptr)
            {
                record.box->SetCategoryBits(kBoxCategory);
                record.box->SetCollideBits(kSeatedCollide);
            }
            continue;
        }
        const float t = kSmoothRate * step;
        record.smoothedPosition = LerpVector3(record.smoothedPosition, record.body->GetPosition(), t);
        record.smoothedRotation = SlerpQuaternionClamped(record.smoothedRotation, record.body->GetOrientation(), t);
        // The inverse of the seated mapping: the bone matrix takes the bone's rest frame to the smoothed pose
        // in the seat's frame, so that every vertex follows its body.
        const qxMatrix inSeat = qxMatrix(record.smoothedRotation, record.smoothedPosition) * seat.InverseRigid();
        m_skeleton->SetBoneMatrix(bone.matrixIndex, rest.InverseRigid() * inSeat);
        record.body->Enable();
        if (record.box != nullptr)
        {
            record.box->SetCategoryBits(kBoxCategory);
            record.box->SetCollideBits(kThrownCollide);
        }
    }
}

void qxAnimatedDriver::OnSceneAdd()
{
    TakeSeatPose();
    m_viewPosition = m_seatPosition;
    m_viewRotation = m_seatRotation;
    SyncRagdoll(0.0f);
    if (m_services.physics == nullptr || m_inWorld)
        return;
    for (RagdollRecord& record : m_ragdoll)
    {
        if (record.box != nullptr)
            record.box->AddToWorld(*m_services.physics);
    }
    m_inWorld = true;
}

void qxAnimatedDriver::OnGameReset()
{
    Destroy();
}

void qxAnimatedDriver::Animate(float step)
{
    speedBlend = std::clamp(
        speedBlend + (m_car.GetControls().throttle > 0.5f ? kSpeedBlendRate : -kSpeedBlendRate) * step, 0.0f, 1.0f);
    // 0 at full lock one way, 1 centred, 2 at full lock the other way.
    const float steerAngle = m_car.GetType().settings.steeringAngle;
    float p = steerAngle != 0.0f ? m_car.GetWheelAngle() / steerAngle + 1.0f : 1.0f;
    p = std::isfinite(p) ? std::clamp(p, 0.0f, 2.0f) : 1.0f;
    const auto usable = [](const qxAnimation* animation) {
        return animation != nullptr && animation->GetKeyCount() > 0;
    };
    const auto timeIn = [p](const qxAnimation& animation) { return animation.GetLength(true) * p * 0.5f; };

    m_layers.clear();
    const std::pair<const qxAnimation*, float> steering[] = {{m_slowSteer.get(), 1.0f - speedBlend},
                                                             {m_steer.get(), speedBlend}};
    for (const auto& [animation, blend] : steering)
    {
        const float h = std::clamp(blend, 0.0f, 1.0f);
        const float weight = (std::sin(h * kPi + kBlendPhase) + 1.0f) * 0.5f;
        if (weight > 0.0f && usable(animation))
            m_layers.push_back({animation, timeIn(*animation), weight});
        if (weight >= 1.0f)
            break;
    }

    const qxCarBoost* const boost = m_car.GetBoost();
    const bool boosting = boost != nullptr && boost->IsActive();
    const float target = m_car.IsOnGround() && !boosting ? 0.0f : 1.0f;
    jumpBlend += std::clamp(kJumpBlendRate * step, 0.0f, 1.0f) * (target - jumpBlend);
    if (jumpBlend > kJumpVisible && usable(m_jumpSteer.get()))
    {
        if (jumpBlend > kJumpOnly)
            m_layers.clear();
        m_layers.push_back({m_jumpSteer.get(), timeIn(*m_jumpSteer), jumpBlend});
    }
    m_skeleton->PlayAnimationSet(m_layers);
    m_skeleton->Update(step);
}

void qxAnimatedDriver::FollowWithCamera()
{
    qxEntityCamera* const camera = m_services.game != nullptr ? m_services.game->GetCamera() : nullptr;
    // A car made without a driver has no owner player, and then nobody's camera to take.
    const qxPlayer* const owner = m_car.GetOwner();
    if (camera == nullptr || owner == nullptr || GetHandle() == 0)
        return;
    if (thrownOut != 0 && camera->target == owner->GetHandle())
        camera->target = GetHandle();
    else if (thrownOut == 0 && camera->target == GetHandle())
        camera->target = owner->GetHandle();
}

void qxAnimatedDriver::PlayFallSound()
{
    if (m_services.audio == nullptr || m_fallSounds.empty())
        return;
    const qxString& sound = m_fallSounds[static_cast<size_t>(RandomInt15()) % m_fallSounds.size()];
    m_services.audio->PlaySound3D(sound, m_seatPosition, kFallNear, kFallFar,
                                  m_services.audio->Volumes().effects.GetVolume(), nullptr);
}

void qxAnimatedDriver::ThrowOutOrRespawn(float step)
{
    if (thrownOut == 0)
    {
        if (!m_car.IsUnderControl())
        {
            thrownOut = 1;
            PlayFallSound();
            respawnTimer = kRestTime;
        }
    }
    else if (m_car.GetHealth() != 0.0f)
    {
        const qxRigidBody* const root = GetRootBody();
        const float speed = root != nullptr ? root->GetLinearVelocity().Length() : 0.0f;
        if (speed < kRestSpeed)
        {
            respawnTimer -= step;
            if (respawnTimer < 0.0f)
            {
                // Counted again from the start: a car that could not respawn asks again after another rest, not
                // every step.
                respawnTimer = kRestTime;
                qxRespawnMessage respawn;
                Handle(qxRespawnMessage::kMessageId, &respawn, static_cast<int32_t>(sizeof respawn), 0);
            }
        }
        else
            respawnTimer = kRestTime;
    }
    thrownOut = !m_car.IsUnderControl() ? 1 : 0;
}

void qxAnimatedDriver::OnUpdate(const qxStepPayload& update, const qxMessageContext&)
{
    const float step = update.seconds;
    Animate(step);
    FollowWithCamera();
    ThrowOutOrRespawn(step);
    TakeSeatPose();
    if (thrownOut != 0)
    {
        if (const qxRigidBody* const root = GetRootBody())
            m_viewPosition = LerpVector3(m_viewPosition, root->GetPosition(), kViewFollowRate * step);
    }
    else
    {
        m_viewPosition = m_seatPosition;
        m_viewRotation = m_seatRotation;
        if (m_car.IsOnGround())
        {
            const qxMatrix seat(m_seatRotation, m_seatPosition);
            // The car's forward is its -z axis.
            m_car.SetLastGrounded(m_seatPosition, {-seat.m[2][0], -seat.m[2][1], -seat.m[2][2]});
        }
    }
    SyncRagdoll(step);
}

void qxAnimatedDriver::OnVisTest(qxVisTestPayload& test, const qxMessageContext&)
{
    test.visible = thrownOut != 0 || m_car.IsVisible() ? 1 : 0;
}

void qxAnimatedDriver::OnRender(const qxRenderPayload& render, const qxMessageContext&)
{
    if (m_services.video != nullptr && render.camera != nullptr)
        m_services.video->SetCamera(render.camera);
    m_skeleton->Render(GetSeatMatrix(), render.pass, render.styleId);
}

bool qxAnimatedDriver::IsHeadBox(const qxPhysicsBox* box) const
{
    if (box == nullptr)
        return false;
    const auto found = std::find_if(m_ragdoll.begin(), m_ragdoll.end(),
                                    [box](const RagdollRecord& record) { return record.box.get() == box; });
    if (found == m_ragdoll.end())
        return false;
    qxString upper = found->bone->name;
    return upper.ToUpper().StartsWith(u"HEAD");
}

bool qxAnimatedDriver::IsNearViewRecord(const qxVector3& point) const
{
    return m_services.game == nullptr || m_services.game->IsNearHumanPlayer(point, kHeadHitRange);
}

bool qxAnimatedDriver::IsAuthoritative() const
{
    return !m_services.isNetworkClient || !m_services.isNetworkClient();
}

void qxAnimatedDriver::OnContact(qxContactPayload& contact, const qxMessageContext&)
{
    const auto* const box = dynamic_cast<const qxPhysicsBox*>(contact.self);
    if (m_car.IsUnderControl() && m_car.GetCrashCheckDelay() <= 0.0f && IsNearViewRecord(contact.position) &&
        IsHeadBox(box) && IsAuthoritative())
        m_car.LoseControl("a hit on the driver's head");
    if (thrownOut == 0)
    {
        // Seated, the boxes only feel: the body sits in the car and must not push the world or be held by it.
        contact.keep = 0;
        return;
    }
    if (contact.otherOwner == this)
    {
        if (contact.selfBody != nullptr && contact.otherBody != nullptr &&
            contact.selfBody->IsJointedTo(*contact.otherBody))
        {
            contact.keep = 0;
            return;
        }
    }
    else
    {
        // The ragdoll moves and pushes nothing: its own body takes the contact, the other side stays put.
        contact.myBodyOnly = 1;
    }
    contact.surface.mu = kThrownFriction;
}

void qxAnimatedDriver::OnCamOrientation(qxCamOrientation& answer, const qxMessageContext&)
{
    answer.targetPosition = m_viewPosition;
    // Yaw only: the camera swings round the tumbling body without rolling with it.
    const qxMatrix view(m_viewRotation, {});
    qxVector3 back{view.m[2][0], 0.0f, view.m[2][2]};
    qxQuaternion heading;
    if (back.LengthSq() > 1e-8f)
    {
        back.Normalize();
        const qxVector3 up{0.0f, 1.0f, 0.0f};
        const qxVector3 across = up.Cross(back);
        heading =
            RotationOf(qxMatrix(qxMatrix3(across.x, across.y, across.z, up.x, up.y, up.z, back.x, back.y, back.z), {}));
    }
    answer.targetOrientation = heading;
    answer.heading = heading;
    answer.velocity = {};
}

void qxAnimatedDriver::OnCamModeOverride()
{
}

void qxAnimatedDriver::OnCamMode(qxCamMode& view, const qxMessageContext& context)
{
    m_car.Handle(qxCamMode::kMessageId, &view, static_cast<int32_t>(sizeof view), context.extra);
}

void qxAnimatedDriver::OnRespawnMessage(const qxRespawnMessage& respawn, const qxMessageContext& context)
{
    qxRespawnMessage forwarded = respawn;
    m_car.Handle(qxRespawnMessage::kMessageId, &forwarded, static_cast<int32_t>(sizeof forwarded), context.extra);
    thrownOut = 0;
}
