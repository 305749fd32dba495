// qxOffsetRigidBody: a body that reports its pose at a reference point away from its centre of mass (a car
// is placed by its frame, not by where its mass sits).
#pragma once

#include "physics/qxRigidBody.h"

class qxOffsetRigidBody : public qxRigidBody
{
  public:
    explicit qxOffsetRigidBody(qxPhysicsWorld& world);

    // Places the centre of mass at p + R x offset.
    void SetPosition(const qxVector3& position) override;
    // The centre of mass - R x offset, remembered as the last reference point.
    qxVector3 GetPosition() const override;
    // The reference point as the fourth row.
    qxMatrix GetTransform() const override;
    // Remembers the fourth row as the reference point, then sets the rotation and puts the centre of mass
    // at the fourth row.
    void SetTransform(const qxMatrix& matrix) override;

    // The reference point's offset from the centre of mass, in body coordinates.
    void SetOffset(const qxVector3& offset) { m_offset = offset; }
    const qxVector3& GetOffset() const { return m_offset; }
    const qxVector3& GetLastReferencePoint() const { return m_lastReference; }

  private:
    mutable qxVector3 m_lastReference;
    qxVector3 m_offset;
};
