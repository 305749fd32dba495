// Small 3-D helpers that cameras, skeletons, animations and game objects share: clamped rotation blending,
// orthonormal bases from a direction, and the corners and edges of a box.
#pragma once
#include "base/qxMath.h"
#include <cstdint>

// The shorter-arc slerp with t clamped to [0, 1], divided by its length so that blends of blends stay unit.
qxQuaternion SlerpQuaternionClamped(const qxQuaternion& a, const qxQuaternion& b, float t);

// Two unit vectors perpendicular to the unit vector n and to each other.
void MakePerpendicularAxes(const qxVector3& n, qxVector3& second, qxVector3& first);

// Rows side, up', forward: forward is kept exactly, the other two follow from it.
qxMatrix3 BuildRotationFromForward(const qxVector3& forward, const qxVector3& up);
qxMatrix3 BuildRotationFromForwardWorldUp(const qxVector3& forward);
// Rows side, up, forward': here up is kept exactly.
qxMatrix3 BuildRotationFromUp(const qxVector3& forward, const qxVector3& up);

// The eight corners (bottom face -Z first, counter-clockwise from -X-Y) and the twelve edges as 24 indices.
void GetBoxCornersAndEdges(const qxBox& box, qxVector3 corners[8], int32_t edges[24]);
