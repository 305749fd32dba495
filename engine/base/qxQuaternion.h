// qxQuaternion: rotations as unit quaternions, laid out as D3DXQUATERNION, combined in the D3DX order.
#pragma once

#include <cstddef>

class qxMatrix;
class qxMatrix3;
class qxVector3;

class qxQuaternion
{
  public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    // The identity rotation.
    constexpr qxQuaternion() = default;
    constexpr qxQuaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    // Rotation this followed by rotation other: the Hamilton product other * this (D3DXQuaternionMultiply).
    qxQuaternion operator*(const qxQuaternion& other) const;
    qxQuaternion& operator*=(const qxQuaternion& other);

    constexpr qxQuaternion Conjugate() const { return {-x, -y, -z, w}; }

    // Divides by the length. A zero quaternion becomes the identity instead of four NaNs.
    void Normalize();

    // The axis is used as given (not normalised): the rotation is (axis * sin(angle / 2), cos(angle / 2)).
    void RotateAxisPost(const qxVector3& axis, float angle); // this, then the new rotation
    void RotateAxisPre(const qxVector3& axis, float angle);  // the new rotation, then this
    void RotateYPost(float angle);
    void SetRotationZ(float angle);
    void SetRotationNegX(float angle);

    // From a rotation matrix as D3DXQuaternionRotationMatrix: the trace formula when the trace is >= 0,
    // otherwise the formula of the largest diagonal element. The qxMatrix form reads its upper 3x3.
    void SetMatrix3(const qxMatrix3& rotation);
    void SetMatrix3(const qxMatrix& matrix);

    // The 4x4 rotation matrix: zero translation, m44 = 1.
    qxMatrix ToMatrix() const;
};

static_assert(sizeof(qxQuaternion) == 16);
static_assert(offsetof(qxQuaternion, x) == 0 && offsetof(qxQuaternion, w) == 12);
