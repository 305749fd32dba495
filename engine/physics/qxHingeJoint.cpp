// qxHingeJoint: the ODE hinge, its anchor, axis and stops.
#include "qxHingeJoint.h"

#include "qxLog.h"
#include "qxOdeConvert.h"
#include "qxPhysicsWorld.h"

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
    constexpr float kFree = std::numeric_limits<float>::max();
    float lo = limits.enabled != 0 ? limits.lo : -kFree;
    float hi = limits.enabled != 0 ? limits.hi : kFree;
    if (!std::isfinite(lo) || !std::isfinite(hi))
    {
        LogWarning("qxHingeJoint: ignoring limits that are not finite");
        return;
    }
    dJointSetHingeParam(m_joint, dParamLoStop, lo);
    dJointSetHingeParam(m_joint, dParamHiStop, hi);
}
