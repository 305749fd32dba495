// qxShell: a spent cartridge case thrown out of the chain gun. Shells only fly and tumble where the camera may
// see them: they do no collision work of their own, fall under the world's gravity and go back to their pool
// when their life is over or when they leave the view after a few seconds. qxShellSensor is the ground probe
// a burst of shells shares: a sphere with a list of ground planes the shells bounce on, held by a use count.
#pragma once

#include "base/qxQuaternion.h"
#include "base/qxRepeatCount.h"
#include "base/qxVector3.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"
#include "effects/qxEntityPool.h"
#include "physics/qxPhysicsSphere.h"
#include "render/qxPlane.h"

#include <cstdint>
#include <memory>
#include <vector>

class qxAudioDevice;
class qxMeshInstance;
class qxPhysicsWorld;
class qxShaderParams;
class qxShellPool;
class qxSoundInstance;
class qxVideoDevice;
struct qxRenderPayload;
struct qxStepPayload;

class qxShellSensor : public qxPhysicsSphere, public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxShellSensor)
    QX_DECLARE_MESSAGE_MAP(qxShellSensor, qxMessageReceiver)

  public:
    static constexpr float kRadius = 10.0f;

    qxShellSensor();

    int32_t useCount = 0; // 0: idle in the pool
    qxVector3 velocity;
    std::vector<qxPlane> planes; // the ground the shells bounce on
};

class qxShell : public qxMessageReceiver, public qxPooledEntity
{
    QX_DECLARE_CLASS(qxShell)
    QX_DECLARE_MESSAGE_MAP(qxShell, qxMessageReceiver)

  public:
    static constexpr float kLife = 30.0f;          // seconds
    static constexpr float kKeepOutOfView = 25.0f; // life left above which a shell out of view is kept
    static constexpr uint8_t kSoundPending = 1;    // no bounce sound played yet
    static constexpr uint8_t kHoldsSensor = 2;
    static constexpr float kBounceDamping = 0.5f;
    static constexpr float kBouncePush = 1.1f;  // times the penetration
    static constexpr float kRestSpeedSq = 0.5f; // squared speed below which a shell stops bouncing

    explicit qxShell(qxShellPool& pool);

    qxVector3 position;
    qxQuaternion orientation;
    qxVector3 velocity; // units per second
    qxVector3 spin;     // radians per second about x, y and z
    float life = 0.0f;  // seconds left
    uint8_t flags = 0;
    qxShellSensor* sensor = nullptr; // one use of it, while flag kHoldsSensor is set

  private:
    void OnGameReset();
    void OnUpdate(const qxStepPayload& update, const qxMessageContext& context);
    void OnRender(const qxRenderPayload& render, const qxMessageContext& context);
    void Bounce();

    qxShellPool& m_pool;
};

// What shells use: the physics world whose gravity they fall by, the device and parameter block their model is
// made with, and the audio device of their bounce sounds. Any may be null; all outlive the pool.
struct qxShellServices
{
    qxPhysicsWorld* physics = nullptr;
    qxVideoDevice* video = nullptr;
    qxShaderParams* parent = nullptr;
    qxAudioDevice* audio = nullptr;
};

class qxShellPool
{
  public:
    static constexpr int32_t kSoundSlots = 8;
    static constexpr float kSoundNear = 25.0f;
    static constexpr float kSoundFar = 250.0f;

    qxShellPool(qxEntityManager& manager, qxShellServices services);
    ~qxShellPool();

    // The model and the eight bounce sounds ("Audio\Shell*.WAV" in turn, else "Audio\Shell.WAV"); once.
    void LoadAssets();

    // A shell in flight for 30 seconds, holding one use of the sensor when one is given. Its handle; 0 and
    // nothing made when the values are not usable.
    int32_t Spawn(const qxVector3& position, const qxQuaternion& orientation, const qxVector3& velocity,
                  const qxVector3& spin, qxShellSensor* sensor);
    // Out of the world and back to the pool, giving its sensor use back; false (and nothing given back) when
    // it was not live, so a second release in the same frame changes nothing.
    bool Release(qxShell* shell);
    qxShell* Find(int32_t handle) const { return m_pool.Find(handle); }

    // A sensor with one use (the caller's) at the position; null when the values are not usable.
    qxShellSensor* SpawnSensor(const qxVector3& position, const qxVector3& velocity);
    // Gives one use back; at the last the sensor goes back to its pool. An idle sensor is left as it is.
    void ReleaseSensor(qxShellSensor* sensor);
    // Takes one more use of a live sensor.
    static void UseSensor(qxShellSensor& sensor) { ++sensor.useCount; }

    // Plays the next bounce sound at the position.
    void PlayBounce(const qxVector3& position);

    qxVector3 GetGravity() const;
    qxMeshInstance* GetModel() const { return m_model.get(); }
    // The eight sound slots, empty before LoadAssets or without an audio device.
    const std::vector<qxSoundInstance*>& GetSounds() const { return m_sounds; }
    const qxEntityPool<qxShell>& GetPool() const { return m_pool; }
    int32_t GetIdleSensorCount() const { return static_cast<int32_t>(m_idleSensors.size()); }
    int32_t GetSensorCount() const { return static_cast<int32_t>(m_sensors.size()); }

  private:
    qxEntityPool<qxShell> m_pool;
    qxShellServices m_services;
    // Refused spawns, said once and then counted: a weapon aimed from a broken point would refuse every shot.
    qxRepeatCount m_refusals;
    std::unique_ptr<qxMeshInstance> m_model;
    bool m_loaded = false;
    std::vector<qxSoundInstance*> m_sounds; // the audio device's
    int32_t m_soundCursor = 0;
    std::vector<std::unique_ptr<qxShellSensor>> m_sensors;
    std::vector<qxShellSensor*> m_idleSensors;
};
