// qxDamageSpark: the pieces' flight, their drawing and the pool they come from.
#include "effects/qxDamageSpark.h"

#include "base/qxMatrix.h"
#include "base/qxRandom.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "effects/qxGameMessages.h"
#include "render/qxMeshInstance.h"

#include <cmath>

namespace
{
// Turns about +Y, +Z and -X, in that order: the tumble of a spark.
void Tumble(qxQuaternion& orientation, const qxVector3& angles)
{
    orientation.RotateAxisPost({0.0f, 1.0f, 0.0f}, angles.x);
    orientation.RotateAxisPost({0.0f, 0.0f, 1.0f}, angles.y);
    orientation.RotateAxisPost({-1.0f, 0.0f, 0.0f}, angles.z);
}
} // namespace

qxDamageSpark::qxDamageSpark(qxDamageSparkPool& pool) : m_pool(pool)
{
    QX_REGISTER_MESSAGE(qxGameReset::kMessageId, OnGameReset);
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
    QX_REGISTER_MESSAGE(qxRender, OnRender);
}

void qxDamageSpark::OnGameReset()
{
    m_pool.Release(this);
}

// Drag and fall change the velocity before the position uses it, so a step moves by the new
// velocity. With a step of 0.02 s the velocity first loses 0.2 percent, then 1.962 units per
// second come off its y.
void qxDamageSpark::OnUpdate(const qxStepPayload& update, const qxMessageContext&)
{
    const float dt = update.seconds;
    velocity -= velocity * (kDrag * dt);
    velocity.y -= kFall * dt;
    position += velocity * dt;
    Tumble(orientation, spin * (dt * kSpinRate));
    life -= dt;
    // Comes last, as a released spark may be handed out again.
    if (life < 0.0f)
        m_pool.Release(this);
}

void qxDamageSpark::OnRender(const qxRenderPayload& record, const qxMessageContext&)
{
    qxEntityManager* const manager = GetManager();
    // The mesh is the owner's: once the owner is gone, so may be the mesh.
    if (owner == 0 || manager == nullptr || manager->FindObjectByHandle(owner) == nullptr)
    {
        m_pool.Release(this);
        return;
    }
    if (mesh == nullptr || (mesh->GetPassMask(record.styleId) & record.passMask) == 0)
        return;
    mesh->Render(qxMatrix(orientation, position), record.pass, record.styleId);
}

// The factory captures this pool's address and each spark keeps a reference to it, so the pool
// must stay where it was built.
qxDamageSparkPool::qxDamageSparkPool(qxEntityManager& manager)
    : m_pool(manager, [this] { return std::make_unique<qxDamageSpark>(*this); })
{
}

int32_t qxDamageSparkPool::Spawn(int32_t owner, qxMeshInstance* mesh, const qxVector3& position,
                                 const qxVector3& velocity)
{
    qxDamageSpark* const spark = m_pool.Take();
    spark->owner = owner;
    spark->mesh = mesh;
    spark->position = position;
    spark->velocity = velocity;
    qxVector3 angles;
    angles.x = RandomFloat(0.0f, 1.0f);
    angles.y = RandomFloat(0.0f, 1.0f);
    angles.z = RandomFloat(0.0f, 1.0f);
    // Turns the spark on from the orientation it brings out of the pool, by up to one radian about
    // each axis.
    Tumble(spark->orientation, angles);
    spark->life = qxDamageSpark::kLife;
    // Centred on zero so the spark can turn either way about each axis. Normalizing (0.3, 0, -0.4)
    // gives (0.6, 0, -0.8), which OnUpdate turns into 3, 0 and -4 radians per second.
    const float x = RandomFloat(0.0f, 1.0f) - 0.5f;
    const float y = RandomFloat(0.0f, 1.0f) - 0.5f;
    const float z = RandomFloat(0.0f, 1.0f) - 0.5f;
    spark->spin = {x, y, z};
    spark->spin.Normalize();
    // Added once its fields are filled, so no update or draw meets a half-set spark.
    return m_pool.Add(spark);
}
