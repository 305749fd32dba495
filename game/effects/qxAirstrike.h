// qxAirstrike: the invisible entity behind the car's air strike. For 15 seconds it drops bombs on the ground
// at random points around a target entity, one every 0 to 1 second after the first, each an explosion of the
// air strike's kind. It holds its attacker and its target as handles, so either may go at any time: a target
// that stops answering is bombed where it was last seen. Air strikes are pooled.
#pragma once

#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxMessages.h"
#include "core/qxTypedObject.h"
#include "effects/qxEntityPool.h"

#include <cstdint>
#include <functional>

class qxAirstrikePool;
class qxViewRay;

class qxAirstrike : public qxMessageReceiver, public qxPooledEntity
{
    QX_DECLARE_CLASS(qxAirstrike)
    QX_DECLARE_MESSAGE_MAP(qxAirstrike, qxMessageReceiver)

  public:
    static constexpr float kDuration = 15.0f; // seconds
    static constexpr float kSpread = 250.0f;  // farthest drop from the target, sideways
    static constexpr float kRayLength = 1000.0f;
    static constexpr float kHitDistance = 100.0f; // a bomb this close follows the target

    explicit qxAirstrike(qxAirstrikePool& pool);

    int32_t attacker = 0;     // handle; 0 for none
    int32_t target = 0;       // handle
    qxOrientation targetPose; // as last reported
    float remaining = 0.0f;   // seconds
    float nextBomb = 0.0f;    // seconds

  private:
    void OnGameReset();
    void OnScene();
    void OnUpdate(const qxStepPayload& update, const qxMessageContext& context);

    qxAirstrikePool& m_pool;
};

class qxAirstrikePool
{
  public:
    // Drops one bomb: the attacker's handle, where, and the handle of the entity it follows (0 for none).
    using Bomb = std::function<void(int32_t attacker, const qxVector3& at, int32_t hit)>;
    // The shared ray aimed at the world as it stands now; null: bombs burst at the target's height.
    using ViewRay = std::function<qxViewRay*()>;

    qxAirstrikePool(qxEntityManager& manager, ViewRay viewRay, Bomb bomb);

    // A strike by the attacker (a handle) on the target. The target's pose is asked at once: a target that
    // does not answer gets no strike (0); otherwise the strike's handle.
    int32_t Spawn(int32_t attacker, int32_t target);
    bool Release(qxAirstrike* strike) { return m_pool.Release(strike); }
    qxAirstrike* Find(int32_t handle) const { return m_pool.Find(handle); }
    const qxEntityPool<qxAirstrike>& GetPool() const { return m_pool; }

    qxViewRay* GetViewRay() const { return m_viewRay ? m_viewRay() : nullptr; }
    void DropBomb(int32_t attacker, const qxVector3& at, int32_t hit) const;

  private:
    qxEntityPool<qxAirstrike> m_pool;
    ViewRay m_viewRay;
    Bomb m_bomb;
};
