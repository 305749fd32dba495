// qxJoint: attachment of an ODE joint to the bodies of two qxRigidBody objects.
#include "physics/qxJoint.h"

#include "base/qxLog.h"
#include "physics/qxRigidBody.h"

#include <ode/ode.h>

qxJoint::~qxJoint()
{
    if (m_joint != nullptr)
    {
        dJointDestroy(m_joint);
    }
}

void qxJoint::SetBodies(qxRigidBody* a, qxRigidBody* b)
{
    m_bodyA = a;
    m_bodyB = b;
    if (IsAttached())
    {
        AttachNow();
    }
}

void qxJoint::Attach()
{
    if (IsAttached())
    {
        return;
    }
    AttachNow();
    m_flags |= kAttached;
}

void qxJoint::AttachNow()
{
    if (m_joint == nullptr)
    {
        return;
    }
    dBodyID a = m_bodyA != nullptr ? m_bodyA->GetOdeBody() : nullptr;
    dBodyID b = m_bodyB != nullptr ? m_bodyB->GetOdeBody() : nullptr;
    dWorldID world = GetOdeWorld();
    if ((a != nullptr && world != nullptr && dBodyGetWorld(a) != world) ||
        (b != nullptr && world != nullptr && dBodyGetWorld(b) != world))
    {
        LogWarning("qxJoint: a joint cannot connect bodies of another world");
        return;
    }
    if (a != nullptr && a == b)
    {
        // ODE aborts on a joint from a body to itself.
        LogWarning("qxJoint: a joint cannot connect a body to itself");
        b = nullptr;
    }
    dJointAttach(m_joint, a, b);
}
