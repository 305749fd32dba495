// Checks of the values a projectile is spawned with. Shots are relayed between peers and replayed on every
// machine, so a spawn's position, direction and speed may come from another player's bytes: a NaN or a huge
// coordinate would reach the collider (ODE aborts on a non-finite bounding box), so they are refused or
// bounded before anything is made.
#pragma once

#include "base/qxVector3.h"

#include <cmath>

// The largest coordinate a projectile may start at or aim through; the physics layer's own limit.
inline constexpr float kMaxSpawnCoordinate = 1.0e6f;

inline bool IsUsableSpawnValue(float value)
{
    return std::isfinite(value) && std::fabs(value) <= kMaxSpawnCoordinate;
}

// Finite and within the physics layer's bounds on every axis.
inline bool IsUsableSpawnPoint(const qxVector3& point)
{
    return IsUsableSpawnValue(point.x) && IsUsableSpawnValue(point.y) && IsUsableSpawnValue(point.z);
}

// Makes the direction unit length; false (and the direction untouched) when it is not finite, out of bounds or
// too short to have a direction.
inline bool NormalizeSpawnDirection(qxVector3& direction)
{
    if (!IsUsableSpawnPoint(direction))
        return false;
    const float length = direction.Length();
    if (!(length > 1.0e-6f))
        return false;
    direction = direction * (1.0f / length);
    return true;
}

// The speed bounded to [0, maximum]; a speed that is not a number becomes 0.
inline float ClampSpawnSpeed(float speed, float maximum)
{
    if (!(speed > 0.0f))
        return 0.0f;
    return speed < maximum ? speed : maximum;
}
