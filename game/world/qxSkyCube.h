// The sky reflection's cube: the view of each of its six faces. The faces are drawn from the game camera's
// place in the game camera's frame (a half turn about y lies between the two, as between the camera's
// orientation and its view), so the reflection turns with the camera.
#pragma once

#include "base/qxQuaternion.h"
#include "base/qxVector3.h"

#include <cstdint>

struct qxCubeFaceBasis
{
    qxVector3 forward;
    qxVector3 up;
};

inline constexpr int32_t kCubeFaces = 6;

// Face 0..5; faces outside that range answer face 0.
qxCubeFaceBasis CubeFaceBasis(int32_t face);
// The orientation of the camera that draws the face: the rotation of M(game) x H x F (row vectors), H being
// the half turn about y and F the face's rows (up x forward, up, forward).
qxQuaternion CubeFaceOrientation(const qxQuaternion& game, int32_t face);
