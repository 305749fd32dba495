// qxFire: spawning, the update (life, flames, damage) and the pool.
#include "effects/qxFire.h"

#include "base/qxMatrix.h"
#include "base/qxRandom.h"
#include "core/qxEntityManager.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "effects/qxDamageMessage.h"
#include "effects/qxGameMessages.h"
#include "effects/qxParticle.h"
#include "effects/qxVisibilityMessages.h"

namespace
{

// The entity's rigid transform, when it answers its orientation.
bool EntityTransform(qxEntityManager* manager, int32_t entity, qxMatrix& transform)
{
    if (manager == nullptr || entity == 0)
        return false;
    qxOrientation orientation;
    // A result of 0 means nobody answered, and the caller's transform is then left untouched.
    if (manager->SendOrientation(entity, &orientation, 0) == 0)
        return false;
    transform = qxMatrix(orientation.rotation, orientation.position);
    return true;
}

} // namespace

qxFire::qxFire(qxFirePool& pool) : m_pool(pool)
{
    QX_REGISTER_MESSAGE(qxGameReset::kMessageId, OnGameReset);
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
    QX_ON_MESSAGE(OnVisTest);
}

void qxFire::OnGameReset()
{
    m_pool.Release(this);
}

void qxFire::OnVisTest(qxVisTestPayload& test, const qxMessageContext&)
{
    test.visible = 1;
    test.second = 0;
}

// While the entity answers, the stored local position is carried through its current transform and
// remembered. Once it stops answering, the remembered place is returned.
qxVector3 qxFire::WorldPosition()
{
    if (!stuck)
        return position;
    qxMatrix transform;
    if (EntityTransform(GetManager(), entity, transform))
        lastWorldPosition = position.TransformPoint(transform);
    return lastWorldPosition;
}

void qxFire::OnUpdate(const qxStepPayload& update, const qxMessageContext&)
{
    const float dt = update.seconds;
    life -= dt;
    // Written as a negation so that a NaN life ends the fire too. The update that uses up the life
    // emits no flame and does no damage.
    if (!(life > 0.0f))
    {
        m_pool.Release(this);
        return;
    }
    emissionClock += dt;
    const qxVector3 at = WorldPosition();
    qxParticleGroup* const flames = m_pool.GetFlames();
    // Time left over carries to the next update. From a clock of 0, a step of 0.25 s emits three
    // flames (0.25, 0.15, 0.05) and leaves -0.05. The clock is reduced before the null test, so
    // the loop ends even without a flame group.
    while (emissionClock > 0.0f)
    {
        emissionClock -= kEmissionPeriod;
        qxParticle* const flame = flames != nullptr ? flames->NewParticle(qxParticleGroup::kRecycleOldest) : nullptr;
        if (flame == nullptr)
            continue;
        flame->position = at;
        const float x = RandomFloat(-2.5f, 2.5f);
        const float y = 20.0f + RandomFloat(-15.0f, 15.0f);
        const float z = RandomFloat(-2.5f, 2.5f);
        flame->velocity = {x, y, z};
        flame->colour = {1.0f, 1.0f, 1.0f, 0.5f};
    }
    if (entity == 0)
        return;
    qxEntityManager* const manager = GetManager();
    qxDamageMessage damage;
    // An attacker whose handle no longer resolves is sent as 0, while the burning goes on.
    damage.attacker = manager != nullptr && manager->FindObjectByHandle(attacker) != nullptr ? attacker : 0;
    // The factor undoes the rate's tenth: a rate of 2 over 0.05 s does 1 point, or 20 a second.
    damage.amount = damageRate * dt * 10.0f;
    damage.kind = qxDamageBurning;
    SendDamageMessage(manager, entity, damage, 0);
}

qxFirePool::qxFirePool(qxEntityManager& manager, qxParticleGroup* flames)
    : m_pool(manager, [this] { return std::make_unique<qxFire>(*this); }), m_flames(flames)
{
}

int32_t qxFirePool::Spawn(int32_t attacker, int32_t entity, const qxVector3& worldPosition, float life,
                          float damageRate)
{
    // A pooled fire may carry values from its last use, so the fields are all set again before Add
    // registers it.
    qxFire* const fire = m_pool.Take();
    fire->attacker = attacker;
    fire->entity = entity;
    fire->life = life;
    fire->damageRate = damageRate;
    fire->emissionClock = 0.0f;
    fire->lastWorldPosition = worldPosition;
    qxMatrix transform;
    fire->stuck = EntityTransform(&m_pool.GetManager(), entity, transform);
    // The inverse brings the world position into the entity's frame: with an unrotated entity at x
    // = 100, a fire at 103 is stored as 3, and is found at 203 once the entity has moved to 200.
    fire->position = fire->stuck ? worldPosition.TransformPoint(transform.InverseRigid()) : worldPosition;
    return m_pool.Add(fire);
}
