// qxJoint: one ODE joint between two bodies, with the feedback ODE fills after a step and the receivers of
// qxPhysicsForce about it.
#pragma once

#include "physics/qxPhysicsHandles.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class qxMessageReceiver;
class qxPhysicsObject;
class qxRigidBody;

class qxJoint
{
  public:
    static constexpr uint8_t kAttached = 1u << 0;
    // The forces and torques the library reports on the two bodies after a step: four vectors of four doubles.
    static constexpr size_t kFeedbackBytes = 16 * sizeof(double);

    qxJoint() = default;
    virtual ~qxJoint();
    qxJoint(const qxJoint&) = delete;
    qxJoint& operator=(const qxJoint&) = delete;

    // Stores the bodies and re-attaches when already attached.
    virtual void SetBodies(qxRigidBody* a, qxRigidBody* b);
    // The first call attaches the ODE joint to the bodies (none for a missing one); later calls do nothing.
    void Attach();
    bool IsAttached() const { return (m_flags & kAttached) != 0; }

    qxJointId GetOdeJoint() const { return m_joint; }
    const std::vector<qxMessageReceiver*>& GetReceivers() const { return m_receivers; }

    // A qxPhysicsForce handler tells which of the two forces is its own by these.
    qxRigidBody* GetBodyA() const { return m_bodyA; }
    qxRigidBody* GetBodyB() const { return m_bodyB; }
    qxPhysicsObject* GetGeomA() const { return m_geomA; }
    qxPhysicsObject* GetGeomB() const { return m_geomB; }

  protected:
    void AttachNow();
    // The ODE world the joint was made in (ODE aborts on a joint between bodies of other worlds).
    virtual qxWorldId GetOdeWorld() const { return nullptr; }

    qxJointId m_joint = nullptr;
    std::vector<qxMessageReceiver*> m_receivers;
    // Room for the library's feedback record, which it fills after each step; only the world reads it.
    alignas(double) unsigned char m_feedback[kFeedbackBytes]{};
    qxRigidBody* m_bodyA = nullptr;
    qxRigidBody* m_bodyB = nullptr;
    qxPhysicsObject* m_geomA = nullptr;
    qxPhysicsObject* m_geomB = nullptr;
    uint8_t m_flags = 0;

    friend class qxPhysicsWorld;
};
