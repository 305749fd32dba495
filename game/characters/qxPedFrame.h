// The frame of a person on foot, shared by every kind of pedestrian: its rotation as a matrix, its right and
// forward axes, and the rotation that faces it along a direction with y up.
#pragma once

#include "base/qxMatrix3.h"
#include "base/qxQuaternion.h"
#include "base/qxVector3.h"
#include "render/qxSpatial.h"

inline const qxVector3 kPedUp{0.0f, 1.0f, 0.0f};
// How fast a praying person turns to face where it prays, per second.
inline constexpr float kPedPrayTurnRate = 3.0f;

inline qxMatrix3 PedRotationOf(const qxQuaternion& q)
{
    qxMatrix3 m;
    m.SetQuaternion(q);
    return m;
}

inline qxVector3 PedRightAxis(const qxQuaternion& q)
{
    const qxMatrix3 m = PedRotationOf(q);
    return {m.m[0][0], m.m[0][1], m.m[0][2]};
}

inline qxVector3 PedForwardAxis(const qxQuaternion& q)
{
    const qxMatrix3 m = PedRotationOf(q);
    return {m.m[2][0], m.m[2][1], m.m[2][2]};
}

inline qxQuaternion PedFacingAlong(const qxVector3& direction)
{
    qxQuaternion rotation;
    rotation.SetMatrix3(BuildRotationFromUp(direction, kPedUp));
    rotation.Normalize();
    return rotation;
}
