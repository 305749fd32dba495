// qxRockDebris: a burst of small tumbling rock pieces thrown out of an explosion. The pieces are only seen:
// they fly under a quarter of the world's gravity without colliding, spin, and vanish together when the
// burst's life is over. Bursts are pooled; holders keep the handle Spawn gave.
#pragma once

#include "base/qxQuaternion.h"
#include "base/qxVector3.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"
#include "effects/qxEntityPool.h"

#include <cstdint>
#include <memory>
#include <vector>

class qxAudioDevice;
class qxMeshInstance;
class qxPhysicsWorld;
class qxRockDebrisPool;
class qxShaderParams;
class qxVideoDevice;
struct qxRenderPayload;
struct qxStepPayload;

class qxRockDebris : public qxMessageReceiver, public qxPooledEntity
{
    QX_DECLARE_CLASS(qxRockDebris)
    QX_DECLARE_MESSAGE_MAP(qxRockDebris, qxMessageReceiver)

  public:
    struct Piece
    {
        int32_t model = 0; // index into the pool's models
        qxVector3 position;
        qxQuaternion orientation;
        qxVector3 velocity; // units per second
        qxVector3 spin;     // unit vector of turn rates about +Y, +Z and -X
    };

    // Radians per second of a unit spin component.
    static constexpr float kSpinRate = 5.0f;

    explicit qxRockDebris(qxRockDebrisPool& pool);

    float life = 0.0f; // seconds left for the whole burst
    std::vector<Piece> pieces;

  private:
    void OnGameReset();
    void OnUpdate(const qxStepPayload& update, const qxMessageContext& context);
    void OnRender(const qxRenderPayload& render, const qxMessageContext& context);

    qxRockDebrisPool& m_pool;
};

class qxRockDebrisPool
{
  public:
    using Models = std::vector<std::unique_ptr<qxMeshInstance>>;

    // The models "Models\Debris*.qxm" in name order, their parameters under the parent; empty when none.
    static Models LoadModels(qxVideoDevice* video, qxShaderParams* parent);

    // Gravity comes from the physics world, sounds go to the audio device (either may be null). The manager
    // and the services outlive the pool.
    qxRockDebrisPool(qxEntityManager& manager, qxPhysicsWorld* physics, Models models, qxAudioDevice* audio);
    ~qxRockDebrisPool();

    // A burst of round(random in [min, max]) pieces at the position, thrown at the speed, for life seconds;
    // with playSound, the sound is played as a 2-D sound. Its handle; 0 and nothing at all when there is no
    // debris model.
    int32_t Spawn(const qxVector3& position, float life, float minimum, float maximum, float speed, bool playSound,
                  const qxString& sound);
    // False when the burst was not live (released already): it is pooled only once.
    bool Release(qxRockDebris* burst) { return m_pool.Release(burst); }
    qxRockDebris* Find(int32_t handle) const { return m_pool.Find(handle); }

    const Models& GetModels() const { return m_models; }
    qxVector3 GetGravity() const;
    const qxEntityPool<qxRockDebris>& GetPool() const { return m_pool; }

  private:
    qxEntityPool<qxRockDebris> m_pool;
    qxPhysicsWorld* m_physics;
    Models m_models;
    qxAudioDevice* m_audio;
};
