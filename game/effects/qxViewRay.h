// qxViewRay: the one shared ray the game casts on demand, outside the physics step, to find the nearest
// solid point along a line (the ground below a point) or whether a target can be seen. The physics layer
// reports the ray's contacts to it as messages; it keeps the nearest and the casts read it back.
//
// Main thread only, one cast at a time: no handler reached during a cast may cast again.
#pragma once

#include "base/qxVector3.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"

#include <cstdint>
#include <memory>

class qxPhysicsObject;
class qxPhysicsRay;
class qxPhysicsWorld;
struct qxCollisionCullPayload;
struct qxContactPayload;

class qxViewRay : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxViewRay)
    QX_DECLARE_MESSAGE_MAP(qxViewRay, qxMessageReceiver)

  public:
    static constexpr float kDefaultLength = 50000.0f;
    static constexpr float kNoHit = 1.0e9f;
    static constexpr uint32_t kCategory = 0x10;

    qxViewRay();
    ~qxViewRay() override;

    // What the casts collide with: the physics world, the city's collision geometry and the space of the
    // named objects (either may be null).
    void SetScene(qxPhysicsWorld* physics, qxPhysicsObject* worldGeometry, qxPhysicsObject* namedObjects);

    // Places the ray; the direction must be a unit vector.
    void Set(const qxVector3& origin, const qxVector3& direction);
    // The nearest point of the city's geometry within the length: written and true on a hit; false and the
    // point untouched otherwise.
    bool CastWorld(float length, qxVector3& point);
    // The city, then (with the flag) the named objects, then the target. With a target: true when the target
    // is the nearest thing hit; without: true when anything was hit.
    bool TestLineOfSight(bool alsoWorldObjects, float length);

    qxPhysicsRay& GetRay() { return *m_ray; }
    // Of the last cast; they stay readable until the next one.
    qxPhysicsObject* GetNearestGeometry() const { return m_nearestGeometry; }
    const qxVector3& GetNearestPoint() const { return m_nearestPoint; }
    const qxVector3& GetNearestNormal() const { return m_nearestNormal; }
    float GetNearestDepth() const { return m_nearestDepth; }

    // The geometry whose visibility TestLineOfSight asks; null for none.
    qxPhysicsObject* target = nullptr;
    // Pairs with this geometry are culled; null for none.
    qxPhysicsObject* ignored = nullptr;

  private:
    void Begin(float length);
    void Collide(qxPhysicsObject* other);
    void OnCollisionCull(qxCollisionCullPayload& cull, const qxMessageContext& context);
    void OnContact(qxContactPayload& contact, const qxMessageContext& context);

    std::unique_ptr<qxPhysicsRay> m_ray;
    qxPhysicsWorld* m_physics = nullptr;
    qxPhysicsObject* m_worldGeometry = nullptr;
    qxPhysicsObject* m_namedObjects = nullptr;
    qxPhysicsObject* m_nearestGeometry = nullptr;
    qxVector3 m_nearestPoint;
    qxVector3 m_nearestNormal;
    float m_nearestDepth = kNoHit;
};
