// The rock boss: its body and sounds, its contacts, and the host's corrections to its peers.
#include "vehicles/qxRockBoss.h"

#include "audio/qxSoundInstance.h"
#include "audio/qxVolumeGroup.h"
#include "base/qxFileSystem.h"
#include "base/qxMath.h"
#include "base/qxMatrix.h"
#include "base/qxRandom.h"
#include "core/qxAudioDevice.h"
#include "core/qxEntityManager.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "effects/qxGameMessages.h"
#include "physics/qxPhysicsMessages.h"
#include "physics/qxPhysicsSphere.h"
#include "physics/qxPhysicsWorld.h"
#include "physics/qxRigidBody.h"
#include "render/qxCamera.h"
#include "render/qxMeshInstance.h"
#include "vehicles/qxBossMessages.h"
#include "vehicles/qxScriptNetwork.h"
#include "world/qxVisibilityGrid.h"

#include <algorithm>
#include <cmath>

// Keeps a heavy sphere rolling by answering messages. Contacts set the joint's grip and softness,
// zero contactTimer and gather ground surfaces in m_touched; the update then works through those
// surfaces, adds the pull, sets the rumble from timer and speed, and on a host sends the state
// out. A client's copy takes that state in OnRockData and simulates on from it. A boss built
// without physics has a sphere but no body, and the handlers that move or draw it return early.
qxRockBoss::qxRockBoss(const qxBossServices& services) : m_services(services)
{
    QX_REGISTER_MESSAGE(qxGameReset::kMessageId, OnGameReset);
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
    QX_ON_MESSAGE(OnVisTest);
    QX_REGISTER_MESSAGE(qxRender, OnRender);
    QX_REGISTER_MESSAGE(qxContact, OnContact);
    QX_REGISTER_MESSAGE(qxRockData::kMessageId, OnRockData);

    if (m_services.audio != nullptr)
    {
        m_roll = m_services.audio->CreateSound(u"RockRoll.WAV", true, false, false);
        if (m_roll != nullptr)
        {
            m_roll->Set3DDistances(kRollNear, kRollFar);
            // Starts silent and is left playing: OnUpdate only moves its place and volume, so a
            // rollVolume of 0 is silence, not a stopped voice.
            m_roll->SetVolume(0.0f);
            m_services.audio->Volumes().effects.AddChild(m_roll);
            m_roll->Play(true);
        }
    }
    // A listing that finds nothing is as good as a failed one: a pick modulo zero names would divide by zero.
    ListFiles(m_contactSounds, u"Audio\\RockContact*.WAV", false, true);
    if (m_contactSounds.empty())
        m_contactSounds.emplace_back(u"RockContact.WAV");

    float radius = kFallbackRadius;
    if (m_services.video != nullptr)
    {
        // Loaded before the sphere is made, as its half height sets the radius of both the sphere
        // and the inertia.
        m_model = std::make_unique<qxMeshInstance>(m_services.video, u"Models\\Boulder.QXM", u"");
        if (m_services.params != nullptr)
            m_model->SetParent(m_services.params);
        // A model that did not load has a negative box.
        if (m_model->box.halfExtents.y > 0.0f && std::isfinite(m_model->box.halfExtents.y))
            radius = m_model->box.halfExtents.y;
    }
    // Made even without physics, so GetSphere, the visibility test and the destructor can use it
    // without a null test.
    m_sphere = std::make_unique<qxPhysicsSphere>(radius);
    m_sphere->SetCategoryBits(kCategory);
    m_sphere->SetCollideBits(kCollide);
    m_sphere->SetOwner(this);
    if (m_services.physics != nullptr)
    {
        m_sphere->AddToWorld(*m_services.physics);
        m_body = std::make_unique<qxRigidBody>(*m_services.physics);
        m_body->AttachGeom(m_sphere.get());
        m_body->SetMass(kMass);
        m_body->SetSphereInertia(radius);
        m_body->Enable();
    }
}

qxRockBoss::~qxRockBoss()
{
    // Deleted on the reset: the rumble must not play on, nor the sphere stay in the world.
    if (m_roll != nullptr)
    {
        m_roll->Stop();
        // m_roll is only ever set from m_services.audio, so a sound here means the device is there
        // too.
        m_services.audio->ReleaseVoice(m_roll);
    }
    if (m_sphere->IsInWorld() && m_services.physics != nullptr)
        m_sphere->RemoveFromWorld(*m_services.physics);
    // The body was handed a bare pointer to the sphere, so it goes first.
    m_body.reset();
    m_sphere.reset();
}

qxRockBoss* qxRockBoss::Spawn(qxEntityManager& scene, std::unique_ptr<qxRockBoss> boss, const qxVector3& position,
                              const qxQuaternion& orientation, int32_t handle)
{
    // The sphere follows its body, so the pose goes to the body; without one the sphere is placed
    // directly, for the visibility test. The boss must not be null.
    if (boss->m_body != nullptr)
    {
        boss->m_body->SetPosition(position);
        boss->m_body->SetOrientation(orientation);
    }
    else
    {
        boss->m_sphere->SetPosition(position);
        boss->m_sphere->SetOrientation(orientation);
    }
    return scene.Add(std::move(boss), handle);
}

bool qxRockBoss::IsHosting() const
{
    // No network counts as not hosting, so a caller that gets true may use m_services.network
    // without a test.
    return m_services.network != nullptr && m_services.network->HasServerRouter();
}

void qxRockBoss::OnGameReset()
{
    Destroy();
}

// The rumble closes on its target by a share of the gap: with dt 0.02 it gains 4% of what is
// missing from 1, or loses 1% of what it has. The caps at 1 stop a long step from overshooting.
void qxRockBoss::OnUpdate(const qxStepPayload& update, const qxMessageContext&)
{
    if (m_body == nullptr)
        return;
    const float dt = update.seconds;
    // Runs before the position and velocity are read, so the sound and the record to the peers
    // carry the corrected ones.
    KeepInFront();
    m_body->AddForce({0.0f, -kExtraPull, 0.0f});
    contactTimer += dt;
    const qxVector3 position = m_body->GetPosition();
    const qxVector3 velocity = m_body->GetLinearVelocity();
    // Swells while it rolls fast on the ground, dies away in the air or when it slows.
    if (contactTimer < kTouching && velocity.LengthSq() > kRollSpeedSq)
        rollVolume += (1.0f - rollVolume) * std::min(2.0f * dt, 1.0f);
    else
        rollVolume -= rollVolume * std::min(0.5f * dt, 1.0f);
    if (m_roll != nullptr)
    {
        m_roll->Set3DPosition(position);
        m_roll->SetVolume(rollVolume);
    }
    if (!IsHosting())
        return;
    // Starts at 0, so a host's first update sends at once. The update that brings the timer to 0
    // still returns: with dt 0.25, four updates count down and the fifth sends.
    if (networkTimer > 0.0f)
    {
        networkTimer -= dt;
        return;
    }
    qxRockData data;
    data.position = position;
    data.linearVelocity = velocity;
    data.angularVelocity = m_body->GetAngularVelocity();
    const qxRockData::Bytes bytes = data.Encode();
    m_services.network->SendToPeers(GetHandle(), qxRockData::kMessageId, bytes.data(), qxRockData::kWireSize);
    networkTimer = 1.0f;
}

void qxRockBoss::KeepInFront()
{
    // With a radius of 10 this is 2: a centre 1 behind the surface has height -1 and moves 3 along
    // the normal.
    const float kept = kKeptAbove * m_sphere->GetRadius();
    for (const Surface& surface : m_touched)
    {
        // Read again for each surface, so a push from one counts in the height over the next.
        const qxVector3 centre = m_body->GetPosition();
        const float height = (centre - surface.point).Dot(surface.normal);
        if (height >= kept)
            continue;
        m_body->SetPosition(centre + surface.normal * (kept - height));
        const qxVector3 velocity = m_body->GetLinearVelocity();
        // Negative means moving into the surface. Only that part is taken away; speed along the
        // surface or off it stays.
        const float into = velocity.Dot(surface.normal);
        if (into < 0.0f)
            m_body->SetLinearVelocity(velocity - surface.normal * into);
    }
    // Each surface serves one update only; a kept one would go on pushing the rock after it has
    // rolled past.
    m_touched.clear();
}

void qxRockBoss::OnVisTest(qxVisTestPayload& test, const qxMessageContext&)
{
    // Only raises the flag and never clears it. The bounds are the sphere's, so a rock without a
    // model answers too.
    if (test.camera != nullptr && test.camera->frustum.IntersectsBox(m_sphere->GetBounds()))
        test.visible = 1;
}

void qxRockBoss::OnRender(const qxRenderPayload& render, const qxMessageContext&)
{
    if (m_model == nullptr || m_body == nullptr)
        return;
    if ((m_model->GetPassMask(render.styleId) & render.passMask) == 0)
        return;
    m_model->Render(m_body->GetTransform(), render.pass, render.styleId);
}

void qxRockBoss::OnContact(qxContactPayload& contact, const qxMessageContext&)
{
    contact.surface.mu = kGrip;
    // Must be tested before the timer is zeroed below. Steady rolling keeps zeroing it, so only a
    // contact after a quiet spell knocks.
    if (contactTimer > kContactQuiet && m_services.audio != nullptr)
    {
        const auto pick = static_cast<size_t>(RandomInt15()) % m_contactSounds.size();
        m_services.audio->PlaySound3D(m_contactSounds[pick], contact.position, kContactNear, kContactFar,
                                      m_services.audio->Volumes().effects.GetVolume(), nullptr);
    }
    contactTimer = 0.0f;
    if (contact.other != nullptr && (contact.other->GetCategoryBits() & kCarCategory) != 0)
    {
        // Cars cannot push it: the joint acts on the car alone.
        contact.ignoreMyBody = 1;
        contact.surface.softCfm = kCarCfm;
    }
    else
    {
        contact.surface.softCfm = kGroundCfm;
        // The contact lies on the surface; the centre is still in front of it when the collision runs.
        if (m_body != nullptr)
        {
            // The normal comes from the centre, not from the payload, so it points to the side the
            // centre is on; a zero length gives no direction and is passed over.
            qxVector3 normal = m_body->GetPosition() - contact.position;
            const float length = normal.Length();
            if (length > 0.0f && std::isfinite(length))
                m_touched.push_back({contact.position, normal * (1.0f / length)});
        }
    }
}

// From the host, through a client's router (extra 0); the host takes none.
void qxRockBoss::OnRockData(qxMessageBytes bytes, const qxMessageContext& context)
{
    qxRockData data;
    // Decoding comes last, and a refused record leaves the body as it was. Orientation is not
    // among the fields, so the copy keeps its own.
    if (context.extra != 0 || IsHosting() || m_body == nullptr || !qxRockData::Decode(bytes.data, bytes.size, data))
        return;
    m_body->SetPosition(data.position);
    m_body->SetLinearVelocity(data.linearVelocity);
    m_body->SetAngularVelocity(data.angularVelocity);
}
