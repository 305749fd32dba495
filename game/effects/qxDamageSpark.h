// qxDamageSpark: a small piece of bodywork knocked off a car scraping along the world. It tumbles, slows in
// the air and falls for five seconds, drawn with its car's damage model, and goes back to the pool when its
// time is up, on a game reset, or when the car it came from is gone at the next draw. Sparks are never freed
// while the pool lives; the pool's in-pool flag keeps a spark released by two of those paths in one frame
// from entering the free list twice.
#pragma once

#include "base/qxQuaternion.h"
#include "base/qxVector3.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"
#include "effects/qxEntityPool.h"

#include <cstdint>

class qxDamageSparkPool;
class qxMeshInstance;
struct qxRenderPayload;
struct qxStepPayload;

class qxDamageSpark : public qxTypedObject, public qxMessageReceiver, public qxPooledEntity
{
    QX_DECLARE_CLASS(qxDamageSpark)
    QX_DECLARE_MESSAGE_MAP(qxDamageSpark, qxMessageReceiver)

  public:
    static constexpr float kLife = 5.0f;     // seconds
    static constexpr float kDrag = 0.1f;     // of the velocity, per second
    static constexpr float kFall = 98.1f;    // units per second squared
    static constexpr float kSpinRate = 5.0f; // radians per second of a unit spin component

    explicit qxDamageSpark(qxDamageSparkPool& pool);

    qxMeshInstance* mesh = nullptr; // the owner car's damage model, not owned
    qxVector3 position;
    qxVector3 velocity;
    qxVector3 spin; // unit: turn rates about +Y, +Z and -X
    qxQuaternion orientation;
    int32_t owner = 0; // handle of the car that threw it
    float life = 0.0f;

  private:
    void OnGameReset();
    void OnUpdate(const qxStepPayload& update, const qxMessageContext& context);
    void OnRender(const qxRenderPayload& record, const qxMessageContext& context);

    qxDamageSparkPool& m_pool;
};

class qxDamageSparkPool
{
  public:
    // The manager (the game world's scene) outlives the pool.
    explicit qxDamageSparkPool(qxEntityManager& manager);

    // A spark of the owner's at the position, thrown at the velocity, registered under a new handle; its
    // handle.
    int32_t Spawn(int32_t owner, qxMeshInstance* mesh, const qxVector3& position, const qxVector3& velocity);
    // False when the spark was not live (released already): it is pooled only once.
    bool Release(qxDamageSpark* spark) { return m_pool.Release(spark); }
    qxDamageSpark* Find(int32_t handle) const { return m_pool.Find(handle); }
    const qxEntityPool<qxDamageSpark>& GetPool() const { return m_pool; }

  private:
    qxEntityPool<qxDamageSpark> m_pool;
};
