// The loader's probe rays.
#include "world/qxWorldProbes.h"

#include "physics/qxPhysicsMessages.h"
#include "physics/qxPhysicsRay.h"
#include "physics/qxPhysicsTriMesh.h"
#include "physics/qxPhysicsWorld.h"
#include "render/qxSpatial.h"
#include "world/qxWorldObject.h"

namespace
{

// The ray's collide bits name the category of the world mesh.
constexpr uint32_t kProbeCategory = 16;
constexpr uint32_t kWorldMeshCategory = 1;

} // namespace

std::unique_ptr<qxPhysicsRay> MakeProbeRay(float length, qxMessageReceiver* owner)
{
    auto ray = std::make_unique<qxPhysicsRay>(length);
    ray->SetCategoryBits(kProbeCategory);
    ray->SetCollideBits(kWorldMeshCategory);
    ray->SetProbe(true);
    ray->SetOneWay(true);
    ray->SetOwner(owner);
    return ray;
}

bool CastProbe(qxPhysicsWorld& world, qxPhysicsRay& ray, qxPhysicsObject& mesh, const qxVector3& origin,
               const qxVector3& direction)
{
    // The ray keeps this origin and direction after the cast. What was hit is not returned here:
    // the contact handlers of the ray's owner record it.
    ray.Set(origin, direction);
    return qxPhysicsWorld::CollidePair(&world, ray, mesh);
}

qxLightCallback::qxLightCallback()
{
    QX_REGISTER_MESSAGE(qxContact, OnContact);
}

void qxLightCallback::OnContact(const qxContactPayload& contact, const qxMessageContext&)
{
    // The first contact is taken whatever its slope; a later one must point strictly further up.
    // With normal.y of 0.2, 0.9 and 0.9 in turn, the second is kept.
    if (hitGeom != nullptr && !(contact.normal.y > hitNormal.y))
        return;
    hitGeom = contact.other;
    depth = contact.depth;
    // The position is raised along the normal: flat ground at height 10 gives 11.6.
    hitPosition = contact.position + contact.normal * kLift;
    hitNormal = contact.normal;
}

qxMatrix qxLightCallback::GetPlacement() const
{
    // The helper fills the second axis before the first, so the order of these arguments matters
    // to the rows below.
    qxVector3 second;
    qxVector3 first;
    MakePerpendicularAxes(hitNormal, second, first);
    // The translation row stays zero; the place itself is in hitPosition. Without a hit there is
    // no meaningful normal, so HasHit comes first.
    return qxMatrix(-second.x, -second.y, -second.z, 0.0f, hitNormal.x, hitNormal.y, hitNormal.z, 0.0f, first.x,
                    first.y, first.z, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}

// The mesh and the object list are held by reference, so both must outlive this receiver.
qxDropPointRay::qxDropPointRay(qxPhysicsTriMesh& mesh, const std::vector<qxWorldObject>& staticObjects)
    : m_mesh(mesh), m_staticObjects(staticObjects), m_ray(MakeProbeRay(kLength, this))
{
    QX_REGISTER_MESSAGE(qxTriangleContact, OnTriangleContact);
}

// Defined here because the header only forward-declares qxPhysicsRay, and the unique_ptr needs the
// complete type to delete it.
qxDropPointRay::~qxDropPointRay() = default;

void qxDropPointRay::OnTriangleContact(const qxTriangleContactPayload& contact, const qxMessageContext&)
{
    const std::vector<qxTriMeshTriangle>& triangles = m_mesh.GetTriangles();
    if (contact.triangle < 0 || static_cast<size_t>(contact.triangle) >= triangles.size())
        return;
    // Despite its name, the triangle's unused field carries the index of the static object it
    // belongs to; an index outside the list is ignored.
    const int32_t owner = triangles[static_cast<size_t>(contact.triangle)].unused;
    if (owner < 0 || static_cast<size_t>(owner) >= m_staticObjects.size())
        return;
    // Objects without a name leave the recorded one alone, while a later named contact replaces
    // it.
    const qxString& name = m_staticObjects[static_cast<size_t>(owner)].name;
    if (!name.IsEmpty())
        m_name = name;
}
