// qxQuaternion: products in the D3DX order and the conversions to and from rotation matrices.
#include "base/qxQuaternion.h"

#include "base/qxMatrix.h"
#include "base/qxMatrix3.h"
#include "base/qxVector3.h"

#include <cmath>

namespace
{

qxQuaternion FromAxisAngle(const qxVector3& axis, float angle)
{
    const float halfSine = std::sin(angle * 0.5f);
    return {axis.x * halfSine, axis.y * halfSine, axis.z * halfSine, std::cos(angle * 0.5f)};
}

// The quaternion of the rotation whose upper 3x3 is rows[0..2][0..2].
template <typename Rows> qxQuaternion FromRotationRows(const Rows& m)
{
    const float trace = m[0][0] + m[1][1] + m[2][2];
    if (trace >= 0.0f)
    {
        const float s = 2.0f * std::sqrt(trace + 1.0f); // 4w
        return {(m[1][2] - m[2][1]) / s, (m[2][0] - m[0][2]) / s, (m[0][1] - m[1][0]) / s, 0.25f * s};
    }
    // With a negative trace w may be near 0, so divide by the largest of x, y, z instead, picked through the
    // largest diagonal element (the first one on a tie).
    int largest = 0;
    if (m[1][1] > m[largest][largest])
    {
        largest = 1;
    }
    if (m[2][2] > m[largest][largest])
    {
        largest = 2;
    }
    if (largest == 0)
    {
        const float s = 2.0f * std::sqrt(1.0f + m[0][0] - m[1][1] - m[2][2]); // 4x
        return {0.25f * s, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s, (m[1][2] - m[2][1]) / s};
    }
    if (largest == 1)
    {
        const float s = 2.0f * std::sqrt(1.0f + m[1][1] - m[0][0] - m[2][2]); // 4y
        return {(m[0][1] + m[1][0]) / s, 0.25f * s, (m[1][2] + m[2][1]) / s, (m[2][0] - m[0][2]) / s};
    }
    const float s = 2.0f * std::sqrt(1.0f + m[2][2] - m[0][0] - m[1][1]); // 4z
    return {(m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, 0.25f * s, (m[0][1] - m[1][0]) / s};
}

} // namespace

qxQuaternion qxQuaternion::operator*(const qxQuaternion& o) const
{
    // Hamilton product o * this: with row vectors the rotation applied first stands on the right.
    return {o.w * x + w * o.x + (o.y * z - o.z * y), o.w * y + w * o.y + (o.z * x - o.x * z),
            o.w * z + w * o.z + (o.x * y - o.y * x), o.w * w - (o.x * x + o.y * y + o.z * z)};
}

qxQuaternion& qxQuaternion::operator*=(const qxQuaternion& other)
{
    return *this = *this * other;
}

void qxQuaternion::Normalize()
{
    const float lengthSq = x * x + y * y + z * z + w * w;
    if (lengthSq == 0.0f)
    {
        *this = qxQuaternion();
        return;
    }
    const float length = std::sqrt(lengthSq);
    x /= length;
    y /= length;
    z /= length;
    w /= length;
}

void qxQuaternion::RotateAxisPost(const qxVector3& axis, float angle)
{
    *this = *this * FromAxisAngle(axis, angle);
}

void qxQuaternion::RotateAxisPre(const qxVector3& axis, float angle)
{
    *this = FromAxisAngle(axis, angle) * *this;
}

void qxQuaternion::RotateYPost(float angle)
{
    RotateAxisPost({0.0f, 1.0f, 0.0f}, angle);
}

void qxQuaternion::SetRotationZ(float angle)
{
    *this = FromAxisAngle({0.0f, 0.0f, 1.0f}, angle);
}

void qxQuaternion::SetRotationNegX(float angle)
{
    *this = FromAxisAngle({-1.0f, 0.0f, 0.0f}, angle);
}

void qxQuaternion::SetMatrix3(const qxMatrix3& rotation)
{
    *this = FromRotationRows(rotation.m);
}

void qxQuaternion::SetMatrix3(const qxMatrix& matrix)
{
    *this = FromRotationRows(matrix.m);
}

qxMatrix qxQuaternion::ToMatrix() const
{
    return qxMatrix(*this, qxVector3());
}
