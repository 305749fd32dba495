// qxEntityDetector: the working part of a volume trigger. A sphere in the game world's physics world, at a
// fixed place or riding on an anchor entity, that tests on every simulation step which of its watched entities
// touch it and reports each change to its volume as qxVolumeEnter or qxVolumeLeave. It stands in for the place
// too: it answers where it is, its geometry and the target query. Not a script class: never saved.
#pragma once

#include "base/qxVector3.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"

#include <cstdint>
#include <memory>
#include <vector>

class qxPhysicsSphere;
class qxPhysicsWorld;
struct qxGetGeometry;
struct qxOrientation;
struct qxTargetMessage;

class qxEntityDetector : public qxTypedObject, public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxEntityDetector)
    QX_DECLARE_MESSAGE_MAP(qxEntityDetector, qxMessageReceiver)

  public:
    struct Subject
    {
        int32_t entity = 0;
        // -1 not tested yet, 0 outside, 1 inside: the first test always reports.
        int32_t inside = -1;
    };

    // The sphere joins the physics world (when there is one) disabled, so that the world's own collision pass
    // never tests it; only the detector's pair tests do. A radius that is negative or not finite becomes 0.
    qxEntityDetector(qxPhysicsWorld* physics, int32_t anchor, const qxVector3& localPosition, float radius,
                     bool autoDestroy, const std::vector<int32_t>& subjects);
    ~qxEntityDetector() override;

    // One simulation step: follow the anchor, drop the subjects that are gone, test the others.
    void Update();

    qxPhysicsSphere& GetSphere() { return *m_sphere; }
    const std::vector<Subject>& GetSubjects() const { return m_subjects; }
    int32_t GetAnchor() const { return m_anchor; }

    // The volume trigger that hears the reports.
    int32_t owner = 0;

  private:
    void OnOrientation(qxOrientation& pose, const qxMessageContext&);
    void OnTargetMessage(qxTargetMessage& target, const qxMessageContext&);
    void OnGetGeometry(qxGetGeometry& query, const qxMessageContext&);
    void OnUpdate();
    void OnGameReset();

    std::unique_ptr<qxPhysicsSphere> m_sphere;
    qxPhysicsWorld* m_physics = nullptr;
    qxVector3 m_localPosition;
    int32_t m_anchor = 0;
    bool m_autoDestroy = true;
    std::vector<Subject> m_subjects;
};
