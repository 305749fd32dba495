// qxRockDebris: making a burst, the pieces' flight and their drawing.
#include "effects/qxRockDebris.h"

#include "audio/qxVolumeGroup.h"
#include "base/qxFileSystem.h"
#include "base/qxMatrix.h"
#include "base/qxRandom.h"
#include "core/qxAudioDevice.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "effects/qxGameMessages.h"
#include "physics/qxPhysicsWorld.h"
#include "render/qxCamera.h"
#include "render/qxMeshInstance.h"

#include <cmath>

namespace
{

// A unit vector from a random point in the unit cube centred on the origin.
qxVector3 RandomDirection()
{
    const float x = RandomFloat(0.0f, 1.0f) - 0.5f;
    const float y = RandomFloat(0.0f, 1.0f) - 0.5f;
    const float z = RandomFloat(0.0f, 1.0f) - 0.5f;
    qxVector3 v(x, y, z);
    v.Normalize();
    return v;
}

qxQuaternion RandomOrientation()
{
    const float x = RandomFloat(0.0f, 1.0f) - 0.5f;
    const float y = RandomFloat(0.0f, 1.0f) - 0.5f;
    const float z = RandomFloat(0.0f, 1.0f) - 0.5f;
    const float w = RandomFloat(0.0f, 1.0f) - 0.5f;
    qxQuaternion q(x, y, z, w);
    q.Normalize();
    return q;
}

} // namespace

qxRockDebris::qxRockDebris(qxRockDebrisPool& pool) : m_pool(pool)
{
    QX_REGISTER_MESSAGE(qxGameReset::kMessageId, OnGameReset);
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
    QX_REGISTER_MESSAGE(qxRender, OnRender);
}

void qxRockDebris::OnGameReset()
{
    m_pool.Release(this);
}

void qxRockDebris::OnUpdate(const qxStepPayload& update, const qxMessageContext&)
{
    const float dt = update.seconds;
    const qxVector3 gravity = m_pool.GetGravity() * 0.25f;
    for (Piece& piece : pieces)
    {
        // The turns are applied one after another and rotations do not commute, so changing their
        // order changes the tumble. A spin.x of 0.6 over a step of 0.02 s turns the piece by 0.6 *
        // 0.02 * 5 = 0.06 radians.
        piece.orientation.RotateAxisPost({0.0f, 1.0f, 0.0f}, piece.spin.x * dt * kSpinRate);
        piece.orientation.RotateAxisPost({0.0f, 0.0f, 1.0f}, piece.spin.y * dt * kSpinRate);
        piece.orientation.RotateAxisPost({-1.0f, 0.0f, 0.0f}, piece.spin.z * dt * kSpinRate);
        piece.velocity += gravity * dt;
        piece.position += piece.velocity * dt;
    }
    life -= dt;
    // Written as a negation so that a life that is not a number also ends the burst. Release comes
    // last, once the loop over the pieces is done.
    if (!(life > 0.0f))
        m_pool.Release(this);
}

void qxRockDebris::OnRender(const qxRenderPayload& render, const qxMessageContext&)
{
    const qxRockDebrisPool::Models& models = m_pool.GetModels();
    if (render.camera == nullptr)
        return;
    for (const Piece& piece : pieces)
    {
        if (piece.model < 0 || static_cast<size_t>(piece.model) >= models.size())
            continue;
        qxMeshInstance& model = *models[static_cast<size_t>(piece.model)];
        const qxVector3 centre = piece.position + model.box.centre;
        if (!render.camera->frustum.IntersectsBox({centre, model.box.halfExtents}))
            continue;
        model.Render(qxMatrix(piece.orientation, centre), render.pass, render.styleId);
    }
}

qxRockDebrisPool::Models qxRockDebrisPool::LoadModels(qxVideoDevice* video, qxShaderParams* parent)
{
    Models models;
    std::vector<qxString> files;
    ListFiles(files, u"Models\\Debris*.qxm", false, true);
    for (const qxString& file : files)
    {
        auto model = std::make_unique<qxMeshInstance>(video, qxString(u"Models\\") + file, qxString());
        model->SetParent(parent);
        models.push_back(std::move(model));
    }
    return models;
}

// The factory captures this and each burst keeps a reference to the pool, so the pool must stay at
// one address for its whole life.
qxRockDebrisPool::qxRockDebrisPool(qxEntityManager& manager, qxPhysicsWorld* physics, Models models,
                                   qxAudioDevice* audio)
    : m_pool(manager, [this] { return std::make_unique<qxRockDebris>(*this); }), m_physics(physics),
      m_models(std::move(models)), m_audio(audio)
{
}

// Defined here because destroying the models needs the full qxMeshInstance, which the header only
// declares.
qxRockDebrisPool::~qxRockDebrisPool() = default;

qxVector3 qxRockDebrisPool::GetGravity() const
{
    return m_physics != nullptr ? m_physics->GetGravity() : qxVector3();
}

int32_t qxRockDebrisPool::Spawn(const qxVector3& position, float life, float minimum, float maximum, float speed,
                                bool playSound, const qxString& sound)
{
    // Leaving here also keeps the modulo by the model count below from dividing by zero.
    if (m_models.empty())
        return 0;
    qxRockDebris* const burst = m_pool.Take();
    const int32_t handle = m_pool.Add(burst);
    // A burst taken from the pool may still hold the pieces of its last flight.
    burst->pieces.clear();
    // With limits 3 and 5, a draw of 4.4 gives 4 pieces and 4.5 gives 5, as lround rounds halves
    // away from zero. A count of 0 or less still makes a live burst, only without pieces.
    const auto count = static_cast<int32_t>(std::lround(RandomFloat(minimum, maximum)));
    for (int32_t i = 0; i < count; ++i)
    {
        qxRockDebris::Piece piece;
        piece.model = RandomInt15() % static_cast<int32_t>(m_models.size());
        piece.position = position;
        piece.orientation = RandomOrientation();
        const float x = RandomFloat(-0.25f, 0.25f);
        // y is drawn from 0.02 to 0.2, so every piece starts upwards. The flattest throw, (0.25,
        // 0.02, 0.25), has length 0.354 and normalises to a y of about 0.056; at speed 100 it
        // climbs at 5.6 units per second.
        const float y = RandomFloat(0.02f, 0.2f);
        const float z = RandomFloat(-0.25f, 0.25f);
        qxVector3 direction(x, y, z);
        direction.Normalize();
        piece.velocity = direction * speed;
        piece.spin = RandomDirection();
        burst->pieces.push_back(piece);
    }
    burst->life = life;
    if (playSound && m_audio != nullptr)
        m_audio->PlaySound(sound, m_audio->Volumes().effects.GetVolume(), nullptr);
    return handle;
}
