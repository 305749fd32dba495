// qxOffsetRigidBody: the pose of a body at a reference point away from its centre of mass.
#include "physics/qxOffsetRigidBody.h"

#include "base/qxLog.h"
#include "physics/private/qxOdeConvert.h"

qxOffsetRigidBody::qxOffsetRigidBody(qxPhysicsWorld& world) : qxRigidBody(world)
{
}

// The offset runs from the reference point to the centre of mass, turned by the body's current
// rotation, so a rotation meant to count must be set first. With offset (0, 1, 0) on an unrotated
// body, position (5, 0, 0) puts the mass at (5, 1, 0).
void qxOffsetRigidBody::SetPosition(const qxVector3& position)
{
    if (m_body == nullptr)
    {
        return;
    }
    if (!IsFinite(position) || !IsFinite(m_offset))
    {
        LogWarning("qxOffsetRigidBody: ignoring a position that is not finite");
        return;
    }
    dVector3 offset;
    dBodyVectorToWorld(m_body, m_offset.x, m_offset.y, m_offset.z, offset);
    ApplyPosition(position + ToVector3(offset));
}

qxVector3 qxOffsetRigidBody::GetPosition() const
{
    if (m_body == nullptr)
    {
        return {};
    }
    dVector3 offset;
    dBodyVectorToWorld(m_body, m_offset.x, m_offset.y, m_offset.z, offset);
    // The inverse of SetPosition: mass at (5, 1, 0) less the turned offset (0, 1, 0) gives (5, 0,
    // 0) again. The member is mutable so that this const getter can refresh it.
    m_lastReference = ToVector3(dBodyGetPosition(m_body)) - ToVector3(offset);
    return m_lastReference;
}

qxMatrix qxOffsetRigidBody::GetTransform() const
{
    // Going through GetPosition also refreshes the remembered reference point.
    return WithTranslation(GetRotationMatrix(), GetPosition());
}

void qxOffsetRigidBody::SetTransform(const qxMatrix& matrix)
{
    if (m_body == nullptr)
    {
        return;
    }
    if (!IsUsableTransform(matrix))
    {
        LogWarning("qxOffsetRigidBody: ignoring a transform that is not finite");
        return;
    }
    m_lastReference = qxVector3(matrix.m[3][0], matrix.m[3][1], matrix.m[3][2]);
    qxRigidBody::SetTransform(matrix);
}
