// The car's damage: what a damage message does to it (health, the crash sound it gathers, smoke, the kick
// to the steering wheel), the wreck, the doors and flaps that swing on the shown body model and come off,
// and the bits of bodywork a scraping car throws.
#include "vehicles/qxCarDamage.h"

#include "audio/qxSoundInstance.h"
#include "base/qxRandom.h"
#include "core/qxEntityManager.h"
#include "effects/qxDamageMessage.h"
#include "effects/qxDamageSpark.h"
#include "effects/qxExplosion.h"
#include "effects/qxParticleMakers.h"
#include "physics/qxPhysicsBox.h"
#include "physics/qxPhysicsMessages.h"
#include "physics/qxPhysicsWorld.h"
#include "physics/qxRigidBody.h"
#include "render/qxMeshInstance.h"
#include "vehicles/qxCarFrame.h"
#include "vehicles/qxCarHost.h"
#include "vehicles/qxCarType.h"
#include "vehicles/qxEntityKilled.h"
#include "vehicles/qxScriptNetwork.h"
#include "world/qxWorld.h"
#include "world/qxWorldGlobals.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
constexpr float kHalfPi = std::numbers::pi_v<float> / 2.0f;
// Damage from farther than this from every human player is not worth simulating (squared units).
constexpr float kNearPlayer = 2000.0f;
constexpr int32_t kVehicleTarget = 2;
constexpr float kUnforcedCap = 0.2f; // of the maximum health, per message
constexpr float kCrashLevels[] = {10.0f, 25.0f, 60.0f, 100.0f, 250.0f};
constexpr float kStopLoss = 0.01f; // part health lost per squared radian per second at a stop
constexpr float kFlapBounce = -0.6f;
constexpr uint32_t kSparkSurfaces = 1 | 2 | 4 | 8;

using Frame = qxCarFrame;

qxMatrix3 ToMatrix3(const qxQuaternion& q)
{
    qxMatrix3 m;
    m.SetQuaternion(q);
    return m;
}
} // namespace

qxCar::DamageObject::DamageObject(qxCar& owner, int32_t index, const qxMeshNode& node, bool isDoor)
    : car(&owner), nodeIndex(index), restRotation(ToMatrix3(node.rotation)),
      hingeAxis(isDoor ? qxVector3{0.0f, 1.0f, 0.0f} : qxVector3{1.0f, 0.0f, 0.0f}), door(isDoor ? 1 : 0),
      health(isDoor ? kDoorHealth : kFlapHealth)
{
    QX_REGISTER_MESSAGE(qxContact, OnContact);
    // Which way the part opens follows the side of the body it sits on: a door away from the centre line,
    // a flap away from the front.
    const float side = isDoor ? node.position.x : -node.position.z;
    const float limit = Frame::Sign(side) * kHalfPi;
    minAngle = std::min(limit, 0.0f);
    maxAngle = std::max(limit, 0.0f);
    if (!isDoor)
        return;
    box = std::make_unique<qxPhysicsBox>(node.box.halfExtents);
    // The box turns with the door about its hinge: its centre, seen from the hinge in the node's own frame.
    const qxVector3 offset = (node.box.centre - node.position).Rotate(ToMatrix3(node.rotation.Conjugate()));
    box->SetOffsetPosition(offset);
    box->SetOneWay(true);
    box->SetProbe(true);
    box->SetCategoryBits(kBoxCategory);
    box->SetCollideBits(kBoxCollide);
    box->SetOwner(this);
    box->AddToWorld(car->m_services.city->GetPhysicsWorld());
}

qxCar::DamageObject::~DamageObject()
{
    if (box != nullptr && box->GetWorld() != nullptr)
        box->RemoveFromWorld(*box->GetWorld());
}

void qxCar::DamageObject::Swing(float dt, const qxVector3& deceleration)
{
    if (IsDetached())
    {
        velocity.y -= kFall * dt;
        position += velocity * dt;
        return;
    }
    const float t = Clamp(0.5f * dt, 0.0f, 1.0f);
    if (door != 0)
        swingSpeed = Lerp(swingSpeed, -0.2f * deceleration.x, t);
    else
        swingSpeed = Lerp(swingSpeed, 0.05f * deceleration.z - 2.0f * Frame::Sign(angle - restAngle), t);
    angle += swingSpeed * dt;
    if (angle < minAngle)
    {
        angle = minAngle;
        if (door != 0)
        {
            health -= swingSpeed * swingSpeed * kStopLoss;
            swingSpeed = 0.0f;
        }
        else if (swingSpeed < 0.0f)
            swingSpeed *= kFlapBounce;
    }
    else if (angle > maxAngle)
    {
        angle = maxAngle;
        if (door != 0)
        {
            health -= swingSpeed * swingSpeed * kStopLoss;
            swingSpeed = 0.0f;
        }
        else if (swingSpeed > 0.0f)
        {
            swingSpeed *= kFlapBounce;
            health -= swingSpeed * swingSpeed * kStopLoss;
        }
    }
    // A part that came off is no longer in the way of anything.
    if (IsDetached() && box != nullptr)
        box->Disable();
}

void qxCar::DamageObject::OnContact(const qxContactPayload& contact, const qxMessageContext&)
{
    if (IsDetached())
        return;
    const qxVector3 m = qxCarFrame::FromQuaternion(car->m_box->GetOrientation()).ToLocal(contact.normal);
    if (maxAngle == restAngle)
        swingSpeed += Frame::Sign(m.z) * contact.depth;
    else
        swingSpeed -= Frame::Sign(m.z) * contact.depth;
}

void qxCar::OnExtDamage(const qxExtDamageMessage& damage, const qxMessageContext& context)
{
    // The record starts with the plain damage message, which is all the car reads.
    OnDamage(damage.damage, context);
}

void qxCar::OnDamage(const qxDamageMessage& p, const qxMessageContext&)
{
    if ((p.hitGeometry != nullptr && p.hitGeometry != m_box.get()) || m_condition.GetHealth() == 0.0f)
        return;
    if (p.kind == qxDamageKill)
        m_condition.MarkKindFourHit();
    const bool forced = p.forced != 0;
    if (!forced && !IsNearHumanPlayer(GetPosition()))
        return;
    float a = m_services.globals->ScaleDamage(p.amount, p.kind, kVehicleTarget);
    if (p.kind == qxDamageBlow && m_type.settings.mass > 0.0f)
        a *= 1000.0f / m_type.settings.mass * 8.0f;
    if (!forced)
        a = std::min(a, kUnforcedCap * m_condition.GetMaxHealth());
    if (!IsOnGround())
        a /= 3.0f;
    // A blow to a car standing nearly still rattles it but does not hurt it.
    if (!(p.kind == qxDamageBlow && m_body->GetLinearVelocity().Length() <= 100.0f))
        m_condition.TakeHealth(a);
    m_condition.GatherImpact(a);

    if (m_visuals.IsVisible() && p.kind != qxDamageBurning && p.kind != qxDamageBlast &&
        p.amount > 0.001f * m_condition.GetMaxHealth())
        ThrowDamageSmoke(p.amount);

    // Only the authority wrecks a car; a client's health may dip below 0 until the host's state arrives.
    const bool authoritative = m_services.network == nullptr || m_services.network->HasServerRouter() ||
                               !m_services.network->HasClientRouter();
    if (authoritative && m_condition.GetHealth() <= 0.0f)
        Kill(p.attacker);

    const qxVector3 d = qxCarFrame::FromQuaternion(GetOrientation()).Yawed(-m_driftAngle).ToLocal(p.direction);
    m_condition.KickSteering(d.x, d.y, d.z, p.amount);
}

bool qxCar::IsNearHumanPlayer(const qxVector3& point) const
{
    return m_services.host->IsNearHumanPlayer(point, kNearPlayer);
}

void qxCar::ThrowDamageSmoke(float amount)
{
    SmokeMaker* const smoke = m_services.smoke;
    const float maxHealth = m_condition.GetMaxHealth();
    if (smoke == nullptr || maxHealth <= 0.0f)
        return;
    const auto puffs = static_cast<int32_t>(Clamp(amount / maxHealth * 50.0f, 0.25f, 10.0f) * 4.0f);
    const qxVector3 centre = GetPosition();
    for (int32_t i = 0; i < puffs; ++i)
    {
        qxParticle* const puff = smoke->NewParticle(qxParticleGroup::kAlwaysNew);
        if (puff == nullptr)
            return;
        puff->renderMode = qxParticleAdditive;
        const float px = RandomFloat(-12.5f, 12.5f);
        const float py = RandomFloat(0.0f, 1.0f) * 25.0f;
        const float pz = RandomFloat(-12.5f, 12.5f);
        puff->position = centre + qxVector3{px, py, pz};
        const float vx = RandomFloat(-12.5f, 12.5f);
        const float vy = RandomFloat(0.0f, 1.0f) * 25.0f;
        const float vz = RandomFloat(-12.5f, 12.5f);
        puff->velocity = {vx, vy, vz};
        puff->colour.a = 0.25f;
    }
}

void qxCar::Kill(int32_t attacker)
{
    // Once per wreck, whatever order the messages that did it arrive in.
    if (!m_condition.Wreck())
        return;
    m_services.explosions->Spawn(GetHandle(), GetPosition(), {0.0f, 1.0f, 0.0f}, 0, 0);
    qxEntityManager* const manager = GetManager();
    if (manager == nullptr)
        return;
    qxEntityKilled killed;
    killed.killer = attacker != 0 && manager->FindObjectByHandle(attacker) != nullptr ? attacker : GetHandle();
    killed.victim = GetHandle();
    // A listener may leave the list when told.
    const std::vector<int32_t> told = m_listeners;
    for (const int32_t handle : told)
    {
        if (qxMessageReceiver* const listener = manager->FindObjectByHandle(handle))
            listener->Handle(qxEntityKilled::kMessageId, &killed, static_cast<int32_t>(sizeof killed), 0);
    }
}

int32_t qxCar::CrashSoundLevel(float strength, float maximum)
{
    if (!(strength > 0.02f * maximum))
        return -1;
    int32_t level = 0;
    for (const float threshold : kCrashLevels)
    {
        if (strength > threshold)
            ++level;
    }
    return level;
}

void qxCar::PlayCrashSound(float dt)
{
    const float strength = m_condition.TakeGatheredImpact(dt);
    if (strength == 0.0f)
        return;
    const int32_t level = CrashSoundLevel(strength, m_condition.GetMaxHealth());
    if (level < 0)
        return;
    const std::vector<qxSoundInstance*>& list = m_crashSounds[static_cast<size_t>(level)];
    if (list.empty())
        return;
    qxSoundInstance* const voice = list[static_cast<size_t>(RandomInt15()) % list.size()];
    voice->Set3DPosition(GetPosition());
    voice->StopAndRewind();
    voice->Play(false);
}

void qxCar::ClearDamageObjects()
{
    // The shown model's doors and flaps go back to where the file put them: the model may be shown again
    // (a respawned car), and a part that came off must not stay where it fell.
    if (m_shownModel != nullptr && m_shownModel->GetMesh() != nullptr)
    {
        const std::vector<qxMeshNode>& loaded = m_shownModel->GetMesh()->data.nodes;
        for (const std::unique_ptr<DamageObject>& part : m_damageObjects)
        {
            const auto index = static_cast<size_t>(part->nodeIndex);
            if (index < loaded.size() && index < m_shownModel->nodes.size())
            {
                qxMeshNode& node = m_shownModel->nodes[index];
                node.position = loaded[index].position;
                node.rotation = loaded[index].rotation;
                node.inheritsWorld = loaded[index].inheritsWorld;
            }
        }
    }
    m_damageObjects.clear();
    m_shownModel = nullptr;
}

void qxCar::RebuildDamageObjects(qxMeshInstance* model)
{
    ClearDamageObjects();
    m_shownModel = model;
    if (model == nullptr)
        return;
    for (size_t i = 0; i < model->nodes.size(); ++i)
    {
        const qxMeshNode& node = model->nodes[i];
        if (node.classification == kDoorNode || node.classification == kFlapNode)
            m_damageObjects.push_back(
                std::make_unique<DamageObject>(*this, static_cast<int32_t>(i), node, node.classification == kDoorNode));
    }
}

void qxCar::SwingDamageObjects(float dt, const qxVector3& deceleration)
{
    for (const std::unique_ptr<DamageObject>& part : m_damageObjects)
        part->Swing(dt, deceleration);
}

void qxCar::PoseDamageObjects()
{
    if (m_shownModel == nullptr || m_damageObjects.empty())
        return;
    const qxMatrix m = GetBodyMatrix(true, true, false);
    qxMatrix rotation = m;
    rotation.m[3][0] = rotation.m[3][1] = rotation.m[3][2] = 0.0f;
    const qxVector3 velocity = m_body->GetLinearVelocity();
    for (const std::unique_ptr<DamageObject>& part : m_damageObjects)
    {
        if (part->nodeIndex < 0 || static_cast<size_t>(part->nodeIndex) >= m_shownModel->nodes.size())
            continue;
        qxMeshNode& node = m_shownModel->nodes[static_cast<size_t>(part->nodeIndex)];
        if (part->IsDetached())
        {
            // Drawn where it fell, in the world.
            node.inheritsWorld = 0;
            node.position = part->position;
            node.rotation = part->orientation;
            continue;
        }
        node.inheritsWorld = 1;
        qxMatrix3 hinge;
        hinge.RotateAxisPost(part->hingeAxis, part->angle);
        node.rotation = Frame::RotationOf(hinge * part->restRotation);
        part->position = node.position.TransformPoint(m);
        part->orientation = Frame::RotationOf(qxMatrix(node.rotation, {}) * rotation);
        part->velocity = velocity;
        if (part->box != nullptr)
        {
            part->box->SetPosition(part->position);
            part->box->SetOrientation(part->orientation);
        }
    }
}

void qxCar::ThrowSpark(const qxContactPayload& contact)
{
    if (!m_visuals.IsVisible() || contact.other == nullptr ||
        (contact.other->GetCategoryBits() & kSparkSurfaces) == 0 || m_sparksTimer >= 0.0f ||
        m_body->GetLinearVelocity().LengthSq() <= 100.0f)
        return;
    if (RandomInt15() % 8 == 0)
    {
        const float x = RandomFloat(-1.0f, 1.0f);
        const float y = RandomFloat(-1.0f, 1.0f);
        const float z = RandomFloat(-1.0f, 1.0f);
        qxVector3 scatter{x, y, z};
        scatter.Normalize();
        const qxVector3 velocity = contact.normal * 10.0f + scatter * 30.0f + qxVector3{0.0f, 25.0f, 0.0f};
        m_services.damageSparks->Spawn(GetHandle(), m_damageModel.get(), contact.position, velocity);
    }
    m_sparksTimer = 0.01f;
}
