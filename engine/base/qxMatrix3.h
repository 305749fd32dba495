// qxMatrix3: a 3x3 rotation stored as three rows of four floats (the fourth entry of each row is 0), so it
// has the layout of the upper three rows of a qxMatrix. Row vectors, as everywhere in the engine.
#pragma once

class qxMatrix;
class qxQuaternion;
class qxVector3;

class qxMatrix3
{
  public:
    float m[3][4] = {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}};

    // The identity.
    constexpr qxMatrix3() = default;
    constexpr qxMatrix3(float m11, float m12, float m13, float m21, float m22, float m23, float m31, float m32,
                        float m33)
        : m{{m11, m12, m13, 0.0f}, {m21, m22, m23, 0.0f}, {m31, m32, m33, 0.0f}}
    {
    }

    // this x other; the fourth column stays 0.
    qxMatrix3 operator*(const qxMatrix3& other) const;
    // In place: for a rotation, the inverse rotation.
    void Transpose();
    // this = this x R(axis, angle), R built through the quaternion (the axis is not normalised).
    void RotateAxisPost(const qxVector3& axis, float angle);

    // The rotation of a unit quaternion with D3DXMatrixRotationQuaternion's formula.
    void SetQuaternion(const qxQuaternion& rotation);
    // The same rotation into the upper three rows of a 4x4 matrix (fourth entries 0); its fourth row is left
    // as it was, so a transform keeps its translation.
    static void SetQuaternion(qxMatrix& target, const qxQuaternion& rotation);
};

static_assert(sizeof(qxMatrix3) == 48);
