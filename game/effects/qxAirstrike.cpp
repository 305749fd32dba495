// qxAirstrike: the bombing step and the pool.
#include "effects/qxAirstrike.h"

#include "base/qxRandom.h"
#include "core/qxEntityManager.h"
#include "core/qxMessageIds.h"
#include "effects/qxGameMessages.h"
#include "effects/qxViewRay.h"

qxAirstrike::qxAirstrike(qxAirstrikePool& pool) : m_pool(pool)
{
    QX_REGISTER_MESSAGE(qxGameReset::kMessageId, OnGameReset);
    QX_REGISTER_MESSAGE(qxSceneAdd, OnScene);
    QX_REGISTER_MESSAGE(qxSceneDel, OnScene);
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
}

void qxAirstrike::OnGameReset()
{
    m_pool.Release(this);
}

void qxAirstrike::OnScene()
{
}

void qxAirstrike::OnUpdate(const qxStepPayload& update, const qxMessageContext&)
{
    const float dt = update.seconds;
    remaining -= dt;
    if (remaining < 0.0f)
    {
        m_pool.Release(this);
        return;
    }
    nextBomb -= dt;
    if (!(nextBomb < 0.0f))
        return;
    if (qxEntityManager* const manager = GetManager())
    {
        qxOrientation pose;
        if (manager->SendOrientation(target, &pose, 0) != 0)
            targetPose = pose;
    }
    const float x = RandomFloat(-1.0f, 1.0f);
    const float z = RandomFloat(-1.0f, 1.0f);
    qxVector3 direction(x, 0.0f, z);
    // Both at 0 (one chance in a billion): the bomb falls on the target.
    if (direction.LengthSq() > 0.0f)
        direction.Normalize();
    const float reach = RandomFloat(0.0f, 1.0f) * kSpread;
    qxVector3 drop = targetPose.position + direction * reach;
    // From the target's height straight down: on a roof around a target on the roof, else on the ground.
    if (qxViewRay* const ray = m_pool.GetViewRay())
    {
        ray->Set(drop, {0.0f, -1.0f, 0.0f});
        ray->CastWorld(kRayLength, drop);
    }
    const int32_t hit = (drop - targetPose.position).Length() < kHitDistance ? target : 0;
    m_pool.DropBomb(attacker, drop, hit);
    nextBomb = RandomFloat(0.0f, 1.0f);
}

qxAirstrikePool::qxAirstrikePool(qxEntityManager& manager, ViewRay viewRay, Bomb bomb)
    : m_pool(manager, [this] { return std::make_unique<qxAirstrike>(*this); }), m_viewRay(std::move(viewRay)),
      m_bomb(std::move(bomb))
{
}

void qxAirstrikePool::DropBomb(int32_t attacker, const qxVector3& at, int32_t hit) const
{
    if (m_bomb)
        m_bomb(attacker, at, hit);
}

int32_t qxAirstrikePool::Spawn(int32_t attacker, int32_t target)
{
    // A pooled strike keeps the pose of its last target: asked now, so it never bombs someone else's.
    qxOrientation pose;
    if (m_pool.GetManager().SendOrientation(target, &pose, 0) == 0)
        return 0;
    qxAirstrike* const strike = m_pool.Take();
    strike->attacker = attacker;
    strike->target = target;
    strike->targetPose = pose;
    strike->remaining = qxAirstrike::kDuration;
    strike->nextBomb = RandomFloat(1.0f, 2.0f);
    return m_pool.Add(strike);
}
