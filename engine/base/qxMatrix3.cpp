// qxMatrix3: 3x3 rotation products and the rotation matrix of a quaternion.
#include "base/qxMatrix3.h"

#include "base/qxMatrix.h"
#include "base/qxQuaternion.h"

#include <utility>

namespace
{

// D3DXMatrixRotationQuaternion's formula into the upper 3x3 of rows whose fourth entries become 0.
template <typename Rows> void WriteRotationRows(Rows& m, const qxQuaternion& q)
{
    // Example: x = y = 0 and z = w = sqrt(0.5) give zz = wz = 0.5, so row 0 becomes (0, 1, 0) and
    // row 1 (-1, 0, 0): a quarter turn taking +x to +y. Nothing is normalised here; a quaternion
    // of another length does not give a pure rotation.
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    m[0][0] = 1.0f - 2.0f * (yy + zz);
    m[0][1] = 2.0f * (xy + wz);
    m[0][2] = 2.0f * (xz - wy);
    m[0][3] = 0.0f;
    m[1][0] = 2.0f * (xy - wz);
    m[1][1] = 1.0f - 2.0f * (xx + zz);
    m[1][2] = 2.0f * (yz + wx);
    m[1][3] = 0.0f;
    m[2][0] = 2.0f * (xz + wy);
    m[2][1] = 2.0f * (yz - wx);
    m[2][2] = 1.0f - 2.0f * (xx + yy);
    m[2][3] = 0.0f;
}

} // namespace

qxMatrix3 qxMatrix3::operator*(const qxMatrix3& other) const
{
    // Built apart from the operands, so RotateAxisPost can assign the product to its own left
    // side. The operands' fourth entries are not read.
    qxMatrix3 result;
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            result.m[row][column] =
                m[row][0] * other.m[0][column] + m[row][1] * other.m[1][column] + m[row][2] * other.m[2][column];
        }
        result.m[row][3] = 0.0f;
    }
    return result;
}

void qxMatrix3::Transpose()
{
    // Swapping the three pairs across the diagonal is enough; the diagonal and the fourth entries
    // stay.
    std::swap(m[0][1], m[1][0]);
    std::swap(m[0][2], m[2][0]);
    std::swap(m[1][2], m[2][1]);
}

void qxMatrix3::RotateAxisPost(const qxVector3& axis, float angle)
{
    qxQuaternion rotation;
    rotation.RotateAxisPost(axis, angle);
    qxMatrix3 turn;
    turn.SetQuaternion(rotation);
    *this = *this * turn;
}

void qxMatrix3::SetQuaternion(const qxQuaternion& rotation)
{
    WriteRotationRows(m, rotation);
}

void qxMatrix3::SetQuaternion(qxMatrix& target, const qxQuaternion& rotation)
{
    // The row indices stop at 2, which is what spares the fourth row of the 4x4 target.
    WriteRotationRows(target.m, rotation);
}
