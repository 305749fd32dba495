// qxRockBoss: the boulder a mission sets rolling. A free rigid sphere with a strong extra pull downward and a
// very high grip, which cars cannot push: it rolls down slopes and through traffic and shoves every car aside.
// It rumbles while it rolls fast on the ground and knocks at each new contact. Every machine simulates its own
// copy; the host corrects the peers' position and velocities once a second.
#pragma once

#include "base/qxQuaternion.h"
#include "base/qxString.h"
#include "base/qxVector3.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"
#include "vehicles/qxBossServices.h"

#include <cstdint>
#include <memory>
#include <vector>

class qxEntityManager;
class qxMeshInstance;
class qxPhysicsSphere;
class qxRigidBody;
class qxSoundInstance;
struct qxContactPayload;
struct qxRenderPayload;
struct qxStepPayload;
struct qxVisTestPayload;

class qxRockBoss : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxRockBoss)
    QX_DECLARE_MESSAGE_MAP(qxRockBoss, qxMessageReceiver)

  public:
    static constexpr uint32_t kCategory = 0x2;
    static constexpr uint32_t kCollide = 0x201; // the world's collision mesh and cars
    static constexpr uint32_t kCarCategory = 0x200;
    static constexpr float kMass = 100.0f;
    static constexpr float kExtraPull = 100000.0f; // downward force on top of gravity: 1000 units/s^2 at its mass
    static constexpr float kGrip = 100000.0f;
    static constexpr float kCarCfm = 0.00001f;
    static constexpr float kGroundCfm = 0.001f;
    static constexpr float kRollNear = 100.0f;
    static constexpr float kRollFar = 5000.0f;
    static constexpr float kContactNear = 100.0f;
    static constexpr float kContactFar = 1000.0f;
    static constexpr float kContactQuiet = 0.25f;   // seconds after a contact in which another is silent
    static constexpr float kTouching = 0.1f;        // seconds since a contact that count as on the ground
    static constexpr float kRollSpeedSq = 10000.0f; // faster than 100 units per second rumbles
    // The model's y half extent is the radius; without a model (or with an empty one) the rock keeps this.
    static constexpr float kFallbackRadius = 1.0f;
    // The ground's contact is soft and pressed hard: the rock sinks half its radius at rest, and deeper when it
    // lands fast. The city's triangles touch a sphere only from their front, so a centre pushed past one would
    // fall through the city: the centre is kept at least this share of the radius in front of every surface the
    // rock touched in the step.
    static constexpr float kKeptAbove = 0.2f;

    explicit qxRockBoss(const qxBossServices& services);
    ~qxRockBoss() override;
    qxRockBoss(const qxRockBoss&) = delete;
    qxRockBoss& operator=(const qxRockBoss&) = delete;

    // Sets the body's pose and registers under the handle (0: a fresh one); the scene owns the boss from then
    // on. Null, with the boss deleted, when the handle is refused.
    static qxRockBoss* Spawn(qxEntityManager& scene, std::unique_ptr<qxRockBoss> boss, const qxVector3& position,
                             const qxQuaternion& orientation, int32_t handle);

    qxRigidBody& GetBody() { return *m_body; }
    qxPhysicsSphere& GetSphere() { return *m_sphere; }
    qxMeshInstance* GetModel() const { return m_model.get(); }
    qxSoundInstance* GetRollSound() const { return m_roll; }
    const std::vector<qxString>& GetContactSounds() const { return m_contactSounds; }

    float contactTimer = 1.0f; // seconds since the last contact
    float rollVolume = 0.0f;
    float networkTimer = 0.0f;

  private:
    void OnGameReset();
    void OnUpdate(const qxStepPayload& update, const qxMessageContext& context);
    void OnVisTest(qxVisTestPayload& test, const qxMessageContext& context);
    void OnRender(const qxRenderPayload& render, const qxMessageContext& context);
    void OnContact(qxContactPayload& contact, const qxMessageContext& context);
    void OnRockData(qxMessageBytes bytes, const qxMessageContext& context);

    bool IsHosting() const;
    // After the step: a centre that went too deep into a surface it touched is put back in front of it, without
    // the speed that took it there.
    void KeepInFront();

    qxBossServices m_services;
    qxSoundInstance* m_roll = nullptr;
    std::vector<qxString> m_contactSounds;
    std::unique_ptr<qxMeshInstance> m_model;
    std::unique_ptr<qxPhysicsSphere> m_sphere;
    std::unique_ptr<qxRigidBody> m_body;
    // The surfaces other than cars touched in this step: a point on each and its normal toward the centre.
    struct Surface
    {
        qxVector3 point;
        qxVector3 normal;
    };
    std::vector<Surface> m_touched;
};
