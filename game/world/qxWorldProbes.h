// The two probe rays the world's loader casts once against the city's collision mesh: qxLightCallback finds
// the ground under a lamp or traffic light (the most upward-facing contact wins), and qxDropPointRay finds
// the name of the static object whose triangle lies under a drop point.
#pragma once

#include "base/qxMath.h"
#include "base/qxString.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"

#include <memory>
#include <vector>

class qxPhysicsObject;
class qxPhysicsRay;
class qxPhysicsTriMesh;
class qxPhysicsWorld;
class qxWorldObject;
struct qxContactPayload;
struct qxTriangleContactPayload;

class qxLightCallback : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxLightCallback)
    QX_DECLARE_MESSAGE_MAP(qxLightCallback, qxMessageReceiver)

  public:
    // A glow lies this far above the ground it was found on, along the ground's normal.
    static constexpr float kLift = 1.6f;

    qxLightCallback();

    // Rotation only: rows are the negated second axis, the hit normal and the first axis of
    // MakePerpendicularAxes(normal).
    qxMatrix GetPlacement() const;
    bool HasHit() const { return hitGeom != nullptr; }

    qxPhysicsObject* hitGeom = nullptr;
    float depth = 0.0f;
    qxVector3 hitPosition;
    qxVector3 hitNormal;

  private:
    void OnContact(const qxContactPayload& contact, const qxMessageContext& context);
};

class qxDropPointRay : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxDropPointRay)
    QX_DECLARE_MESSAGE_MAP(qxDropPointRay, qxMessageReceiver)

  public:
    static constexpr float kLength = 100.0f;

    // The mesh whose triangles carry their static object's index, and those objects.
    qxDropPointRay(qxPhysicsTriMesh& mesh, const std::vector<qxWorldObject>& staticObjects);
    ~qxDropPointRay() override;

    qxPhysicsRay& GetRay() { return *m_ray; }
    const qxString& GetRecordedName() const { return m_name; }

  private:
    void OnTriangleContact(const qxTriangleContactPayload& contact, const qxMessageContext& context);

    qxPhysicsTriMesh& m_mesh;
    const std::vector<qxWorldObject>& m_staticObjects;
    std::unique_ptr<qxPhysicsRay> m_ray;
    qxString m_name;
};

// Casts the ray once from the origin along the direction against the mesh only (no other geometry of the
// world is asked); true when they touched.
bool CastProbe(qxPhysicsWorld& world, qxPhysicsRay& ray, qxPhysicsObject& mesh, const qxVector3& origin,
               const qxVector3& direction);
// A ray of that length owned by the receiver: category 16, collide bits 1, probe and one-way.
std::unique_ptr<qxPhysicsRay> MakeProbeRay(float length, qxMessageReceiver* owner);
