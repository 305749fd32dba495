// qxDetector: a sensor sphere in the world's physics space with no behaviour of its own. Whoever makes it sets
// its radius and filter words, and the physics layer reports its contacts to the geometry's owner (none for a
// free-standing one). A free-standing detector, registered with CreateDetector, may have a lifetime after
// which it destroys itself; one embedded in another entity (the character's) is a member that is never
// registered, so it never hears qxUpdate or qxGameReset and never ends itself.
#pragma once

#include "base/qxVector3.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"

#include <cstdint>
#include <memory>

class qxEntityManager;
class qxPhysicsSphere;
class qxPhysicsWorld;
struct qxStepPayload;

class qxDetector : public qxTypedObject, public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxDetector)
    QX_DECLARE_MESSAGE_MAP(qxDetector, qxMessageReceiver)

  public:
    // Exactly this lifetime means "unlimited".
    static constexpr float kUnlimited = -1.0f;

    // A sphere of radius 1, sensor, in the physics world's space from here on (null: in no space).
    explicit qxDetector(qxPhysicsWorld* physics);
    // Takes the sphere out of the space (deferred by the physics layer while a collision pass runs).
    ~qxDetector() override;

    qxPhysicsSphere& GetSphere() { return *m_sphere; }
    const qxPhysicsSphere& GetSphere() const { return *m_sphere; }

    // Remaining seconds; kUnlimited never counts down.
    float lifetime = kUnlimited;

  private:
    void OnGameReset();
    void OnUpdate(const qxStepPayload& update, const qxMessageContext& context);
    // Only a registered detector may end itself: an unregistered one is someone's member, and a Destroy
    // would delete it under its owner.
    void DestroyIfRegistered();

    qxPhysicsWorld* m_physics;
    std::unique_ptr<qxPhysicsSphere> m_sphere;
};

// A free-standing detector at the position with the radius, filter words and lifetime (seconds,
// qxDetector::kUnlimited for none), registered with the scene under a new handle. The scene owns it from then
// on; it is returned for the caller to look at, and null when the scene refused it.
qxDetector* CreateDetector(qxEntityManager& scene, qxPhysicsWorld* physics, const qxVector3& position, float radius,
                           uint32_t category, uint32_t collide, float lifetime);
