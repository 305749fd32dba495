// qxEntityDetector: the sphere, its anchor and the inside tests.
#include "script/actions/qxEntityDetector.h"

#include "base/qxMatrix.h"
#include "core/qxEntityManager.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "effects/qxGameMessages.h"
#include "effects/qxTargetMessage.h"
#include "physics/qxPhysicsSphere.h"
#include "physics/qxPhysicsWorld.h"
#include "script/machinery/qxScriptMessages.h"

#include <cmath>

namespace
{
// The category the game's sensor spheres share; they collide with every category.
constexpr uint32_t kSensorCategory = 0x10;
constexpr uint32_t kAllCategories = 0xFFFFFFFFu;
} // namespace

qxEntityDetector::qxEntityDetector(qxPhysicsWorld* physics, int32_t anchor, const qxVector3& localPosition,
                                   float radius, bool autoDestroy, const std::vector<int32_t>& subjects)
    : m_sphere(std::make_unique<qxPhysicsSphere>(1.0f)), m_physics(physics), m_localPosition(localPosition),
      m_anchor(anchor), m_autoDestroy(autoDestroy)
{
    QX_ON_MESSAGE(OnOrientation);
    QX_ON_MESSAGE(OnTargetMessage);
    QX_ON_MESSAGE(OnGetGeometry);
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
    QX_REGISTER_MESSAGE(qxGameReset::kMessageId, OnGameReset);
    m_sphere->SetPosition(localPosition);
    m_sphere->SetRadius(std::isfinite(radius) && radius > 0.0f ? radius : 0.0f);
    // One-way: a body that touches it is never pushed.
    m_sphere->SetOneWay(true);
    m_sphere->SetCategoryBits(kSensorCategory);
    m_sphere->SetCollideBits(kAllCategories);
    m_sphere->Disable();
    if (m_physics != nullptr)
        m_sphere->AddToWorld(*m_physics);
    m_subjects.reserve(subjects.size());
    for (const int32_t entity : subjects)
        m_subjects.push_back({entity, -1});
}

qxEntityDetector::~qxEntityDetector()
{
    if (m_physics != nullptr)
        m_sphere->RemoveFromWorld(*m_physics);
}

void qxEntityDetector::Update()
{
    qxEntityManager* const manager = GetManager();
    if (manager == nullptr)
        return;
    if (m_anchor != 0)
    {
        qxOrientation pose;
        if (manager->SendOrientation(m_anchor, &pose, 0) == 0)
        {
            // The anchor is gone: this step does nothing else either way.
            if (m_autoDestroy)
                Destroy();
            else
                m_anchor = 0;
            return;
        }
        qxMatrix frame = pose.rotation.ToMatrix();
        frame.m[3][0] = pose.position.x;
        frame.m[3][1] = pose.position.y;
        frame.m[3][2] = pose.position.z;
        m_sphere->SetPosition(m_localPosition.TransformPoint(frame));
    }
    // The reports run the graph, which may destroy this detector: it stays allocated until the loop is done.
    manager->HoldDeletes();
    for (size_t i = 0; i < m_subjects.size();)
    {
        const int32_t entity = m_subjects[i].entity;
        qxGetGeometry geometry;
        if (entity == 0 || manager->SendGetGeometry(entity, &geometry, 0) == 0 || geometry.object == nullptr)
        {
            // Gone for good, without a report.
            m_subjects.erase(m_subjects.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // The bare test: no contact or collision message reaches the subject, whose contact handling (a car
        // resets its airborne time on every contact) must not see the sphere.
        const int32_t inside = qxPhysicsWorld::CollidePair(nullptr, *m_sphere, *geometry.object) ? 1 : 0;
        if (inside != m_subjects[i].inside)
        {
            m_subjects[i].inside = inside;
            qxVolumeReport report(m_anchor, entity);
            if (qxMessageReceiver* const volume = manager->FindObjectByHandle(owner))
                volume->Handle(inside != 0 ? qxVolumeReport::kEnterId : qxVolumeReport::kLeaveId, &report,
                               sizeof(report), 0);
        }
        ++i;
    }
    manager->ReleaseDeletes();
}

void qxEntityDetector::OnOrientation(qxOrientation& pose, const qxMessageContext&)
{
    pose.position = m_sphere->GetPosition();
}

void qxEntityDetector::OnTargetMessage(qxTargetMessage& target, const qxMessageContext&)
{
    target.geometry = m_sphere.get();
    target.position = m_sphere->GetPosition();
    target.health = 1.0f;
    target.maxHealth = 0.0f;
}

void qxEntityDetector::OnGetGeometry(qxGetGeometry& query, const qxMessageContext&)
{
    query.object = m_sphere.get();
}

void qxEntityDetector::OnGameReset()
{
    // The scene's entities end with the game they were made for; a detector would outlive its volume.
    Destroy();
}

void qxEntityDetector::OnUpdate()
{
    Update();
}
