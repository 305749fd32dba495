// The engine's math: every value type (vector, quaternion, matrices, colour, points, rectangles) and the
// helpers that work on them. Conventions: radians, row vectors, left-handed, D3DX product orders.
#pragma once

#include "base/qxColor.h"
#include "base/qxMatrix.h"
#include "base/qxMatrix3.h"
#include "base/qxPoint.h"
#include "base/qxQuaternion.h"
#include "base/qxRect.h"
#include "base/qxVector3.h"

#include <cstddef>
#include <type_traits>

// An axis-aligned bounding box as meshes, the world and its files store it.
struct qxBox
{
    qxVector3 centre;
    qxVector3 halfExtents;
};

static_assert(sizeof(qxBox) == 24 && offsetof(qxBox, halfExtents) == 12);

// Arrays of these go to the renderer (vertex data, shader constants) as raw memory.
template <typename... T>
constexpr bool kPlainData = (... && (std::is_trivially_copyable_v<T> && std::is_standard_layout_v<T>));
static_assert(
    kPlainData<qxVector3, qxQuaternion, qxMatrix, qxMatrix3, qxColor, qxPoint, qxIntPoint, qxRect, qxIntRect, qxBox>);

// Below min gives min, above max gives max, else value (min wins when min > max).
template <typename T> constexpr T Clamp(T value, T min, T max)
{
    if (value < min)
    {
        return min;
    }
    if (value > max)
    {
        return max;
    }
    return value;
}

// a + (b - a) * t with t clamped to [0, 1] first, so callers may pass overshooting blend factors.
constexpr float Lerp(float a, float b, float t)
{
    return a + (b - a) * Clamp(t, 0.0f, 1.0f);
}

constexpr qxVector3 LerpVector3(const qxVector3& a, const qxVector3& b, float t)
{
    return a + (b - a) * Clamp(t, 0.0f, 1.0f);
}

// +1, -1 or 0 (also 0 for NaN).
constexpr float FloatSign(float x)
{
    if (x > 0.0f)
    {
        return 1.0f;
    }
    if (x < 0.0f)
    {
        return -1.0f;
    }
    return 0.0f;
}

// Squared distance from point to the segment start + t * vector. t, the projection parameter clamped to
// [0, 1], is written to outT (0 for a zero-length segment).
float DistanceSqPointSegment(const qxVector3& point, const qxVector3& start, const qxVector3& vector, float& outT);

// The axis-aligned box that contains the box transformed by the matrix: the centre goes through the whole
// matrix, each new half extent is the sum of the absolute rotation entries of its column times the old ones.
qxBox TransformBox(const qxBox& box, const qxMatrix& matrix);

// D3DXQuaternionSlerp: spherical interpolation along the shorter arc (b is negated when a . b < 0), linear
// weights when the two are almost equal; t is not clamped and the result is not normalised.
qxQuaternion SlerpQuaternion(const qxQuaternion& a, const qxQuaternion& b, float t);
