// qxDetector: the sphere's life in the space and the lifetime countdown of free-standing detectors.
#include "characters/qxDetector.h"

#include "core/qxEntityManager.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "effects/qxGameMessages.h"
#include "physics/qxPhysicsSphere.h"
#include "physics/qxPhysicsWorld.h"

// Keeps a probe sphere in a physics world from construction to destruction, provided a world was
// given. CreateDetector sets up the sphere before the scene takes the detector over; after that,
// update and reset messages may end it, both through DestroyIfRegistered, which acts only when
// there is a manager.
qxDetector::qxDetector(qxPhysicsWorld* physics) : m_physics(physics), m_sphere(std::make_unique<qxPhysicsSphere>(1.0f))
{
    QX_REGISTER_MESSAGE(qxGameReset::kMessageId, OnGameReset);
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
    m_sphere->SetProbe(true);
    if (m_physics != nullptr)
        m_sphere->AddToWorld(*m_physics);
}

qxDetector::~qxDetector()
{
    if (m_physics != nullptr)
        m_sphere->RemoveFromWorld(*m_physics);
}

void qxDetector::DestroyIfRegistered()
{
    if (GetManager() != nullptr)
        Destroy();
}

void qxDetector::OnGameReset()
{
    // A reset ends only detectors that have a countdown; an unlimited one stays.
    if (lifetime != kUnlimited)
        DestroyIfRegistered();
}

void qxDetector::OnUpdate(const qxStepPayload& update, const qxMessageContext&)
{
    if (lifetime == kUnlimited)
        return;
    lifetime -= update.seconds;
    // Strictly below 0: with 0.5 s left, a 0.5 s step leaves 0 and the detector lives on until the
    // next step.
    if (lifetime < 0.0f)
        DestroyIfRegistered();
}

qxDetector* CreateDetector(qxEntityManager& scene, qxPhysicsWorld* physics, const qxVector3& position, float radius,
                           uint32_t category, uint32_t collide, float lifetime)
{
    auto detector = std::make_unique<qxDetector>(physics);
    detector->lifetime = lifetime;
    qxPhysicsSphere& sphere = detector->GetSphere();
    sphere.SetPosition(position);
    sphere.SetRadius(radius);
    sphere.SetCategoryBits(category);
    sphere.SetCollideBits(collide);
    return scene.Add(std::move(detector));
}
