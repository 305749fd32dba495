// The checks every projectile's Spawn runs on the values it is handed before any of them reaches ODE. Fire
// records are relayed from other machines, so a hostile or broken peer can send not-a-number or huge values;
// ODE asserts (or corrupts its space) on a non-finite or enormous position, and a speed of 1e30 turns a body's
// next step into infinities. The limits are far beyond anything the game throws or fires.
#pragma once

#include "base/qxVector3.h"

#include <algorithm>
#include <cmath>

// No coordinate of a real spawn point is beyond this (the physics layer refuses values above 1e6 too).
inline constexpr float kMaxSpawnCoordinate = 1.0e6f;
// Units per second: the fastest projectile (a bullet) flies at 50000.
inline constexpr float kMaxSpawnSpeed = 1.0e5f;

// Finite and within the world's reach on every axis.
inline bool IsSaneSpawnPoint(const qxVector3& point)
{
    for (const float c : {point.x, point.y, point.z})
    {
        if (!std::isfinite(c) || std::fabs(c) > kMaxSpawnCoordinate)
            return false;
    }
    return true;
}

// Finite, not too long, and long enough to be normalised without dividing by (nearly) zero.
inline bool IsSaneDirection(const qxVector3& direction)
{
    if (!IsSaneSpawnPoint(direction))
        return false;
    const float length = direction.Length();
    return std::isfinite(length) && length > 1.0e-6f;
}

// A speed usable by the physics: not-a-number becomes 0, negative speeds 0, the rest at most kMaxSpawnSpeed.
inline float ClampSpawnSpeed(float speed)
{
    if (!(speed > 0.0f))
        return 0.0f;
    return std::min(speed, kMaxSpawnSpeed);
}

// Makes the direction unit length; false (and the direction untouched) when IsSaneDirection refuses it.
inline bool NormalizeSpawnDirection(qxVector3& direction)
{
    if (!IsSaneDirection(direction))
        return false;
    direction = direction * (1.0f / direction.Length());
    return true;
}
