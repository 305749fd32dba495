// qxHingeJoint: the ODE hinge, its anchor, axis and stops.
#include "physics/qxHingeJoint.h"

#include "base/qxLog.h"
#include "physics/private/qxOdeConvert.h"
#include "physics/qxPhysicsWorld.h"

#include <limits>

qxHingeJoint::qxHingeJoint(qxPhysicsWorld& world) : m_world(&world)
{
    m_joint = dJointCreateHinge(world.GetOdeWorld(), nullptr);
    dJointSetData(m_joint, this);
    world.TrackJoint(*this);
}

qxHingeJoint::~qxHingeJoint()
{
    if (m_world != nullptr)
    {
        m_world->ForgetJoint(*this);
    }
}

void qxHingeJoint::OnWorldDestroyed()
{
    m_world = nullptr;
    m_joint = nullptr;
}

dWorldID qxHingeJoint::GetOdeWorld() const
{
    return m_world != nullptr ? m_world->GetOdeWorld() : nullptr;
}

void qxHingeJoint::SetAnchor(const qxVector3& anchor)
{
    if (m_joint == nullptr)
    {
        return;
    }
    if (!IsFinite(anchor))
    {
        LogWarning("qxHingeJoint: ignoring an anchor that is not finite");
        return;
    }
    dJointSetHingeAnchor(m_joint, anchor.x, anchor.y, anchor.z);
}

void qxHingeJoint::SetAxis(const qxVector3& axis)
{
    if (m_joint == nullptr)
    {
        return;
    }
    if (!IsFinite(axis) || axis.LengthSq() <= 0.0f)
    {
        LogWarning("qxHingeJoint: ignoring axis (%f, %f, %f)", axis.x, axis.y, axis.z);
        return;
    }
    dJointSetHingeAxis(m_joint, axis.x, axis.y, axis.z);
}

void qxHingeJoint::SetUnused(float, float, float)
{
}

void qxHingeJoint::SetLimits(const qxHingeLimits& limits)
{
    if (m_joint == nullptr)
    {
        return;
    }
    if (limits.enabled != 0 && (!std::isfinite(limits.lo) || !std::isfinite(limits.hi) || limits.lo > limits.hi))
    {
        LogWarning("qxHingeJoint: ignoring limits %f to %f", limits.lo, limits.hi);
        return;
    }
    // ODE only looks at its stops while one of them lies within a half turn; otherwise it keeps the contact
    // state the stops had when last looked at, and a hinge that was resting on a stop then corrupts the
    // solver's rows. Stops that free the hinge therefore go on a fresh joint, which rests on none.
    constexpr float kHalfTurn = 3.14159265f;
    const bool effective = limits.enabled != 0 && (limits.lo >= -kHalfTurn || limits.hi <= kHalfTurn);
    if (!effective)
    {
        Recreate();
    }
    constexpr float kFree = std::numeric_limits<float>::max();
    dJointSetHingeParam(m_joint, dParamLoStop, limits.enabled != 0 ? limits.lo : -kFree);
    dJointSetHingeParam(m_joint, dParamHiStop, limits.enabled != 0 ? limits.hi : kFree);
}

void qxHingeJoint::Recreate()
{
    dVector3 anchor;
    dVector3 axis;
    dJointGetHingeAnchor(m_joint, anchor);
    dJointGetHingeAxis(m_joint, axis);
    dWorldID world = m_world->GetOdeWorld();
    dJointDestroy(m_joint);
    m_joint = dJointCreateHinge(world, nullptr);
    dJointSetData(m_joint, this);
    if (IsAttached())
    {
        AttachNow();
    }
    dJointSetHingeAnchor(m_joint, anchor[0], anchor[1], anchor[2]);
    dJointSetHingeAxis(m_joint, axis[0], axis[1], axis[2]);
}
