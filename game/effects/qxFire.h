// qxFire: a short-lived burning effect, either stuck to an entity (which it burns) or at a fixed place. It
// emits flames into the fire particle group and damages its entity every update until its life runs out.
// Fires are pooled: holders keep the handle Spawn gave, never the fire.
#pragma once

#include "base/qxVector3.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"
#include "effects/qxEntityPool.h"

#include <cstdint>

class qxFirePool;
class qxParticleGroup;
struct qxStepPayload;
struct qxVisTestPayload;

class qxFire : public qxMessageReceiver, public qxPooledEntity
{
    QX_DECLARE_CLASS(qxFire)
    QX_DECLARE_MESSAGE_MAP(qxFire, qxMessageReceiver)

  public:
    // Seconds of accumulated time per flame.
    static constexpr float kEmissionPeriod = 0.1f;

    explicit qxFire(qxFirePool& pool);

    int32_t attacker = 0;    // handle; 0 for none
    int32_t entity = 0;      // handle of what burns; 0 for a fire at a fixed place
    qxVector3 position;      // in the entity's frame when stuck to one, else the world position
    float life = 0.0f;       // seconds left
    float damageRate = 0.0f; // damage per second / 10
    float emissionClock = 0.0f;
    // Where it burned last: an entity that goes away leaves its fire burning there.
    qxVector3 lastWorldPosition;
    // The position is in the entity's frame (the entity answered its orientation when the fire was lit).
    bool stuck = false;

  private:
    void OnGameReset();
    void OnUpdate(const qxStepPayload& update, const qxMessageContext& context);
    void OnVisTest(qxVisTestPayload& test, const qxMessageContext& context);
    qxVector3 WorldPosition();

    qxFirePool& m_pool;
};

// The fire pool and the services fires use: the game's entity manager and the fire particle group.
class qxFirePool
{
  public:
    // Life and rate as the fire takes them. The manager and the group must outlive the pool.
    qxFirePool(qxEntityManager& manager, qxParticleGroup* flames);

    // Lights a fire at the world position (kept in the entity's frame when the entity answers its
    // orientation) and registers it; its fresh handle.
    int32_t Spawn(int32_t attacker, int32_t entity, const qxVector3& worldPosition, float life, float damageRate);
    // Ends the fire under the handle; false when no live fire has it (it ended already and may burn for
    // someone else under another handle).
    bool Release(int32_t handle) { return m_pool.ReleaseHandle(handle); }
    bool Release(qxFire* fire) { return m_pool.Release(fire); }
    qxFire* Find(int32_t handle) const { return m_pool.Find(handle); }

    qxParticleGroup* GetFlames() const { return m_flames; }
    const qxEntityPool<qxFire>& GetPool() const { return m_pool; }

  private:
    qxEntityPool<qxFire> m_pool;
    qxParticleGroup* m_flames;
};
