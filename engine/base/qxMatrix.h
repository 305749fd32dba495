// qxMatrix: the 4x4 transform with the D3DXMATRIX layout. Points are row vectors multiplied on the left
// (p' = p x M), the translation is in the fourth row, and products follow D3DXMatrixMultiply.
#pragma once

class qxMatrix3;
class qxQuaternion;
class qxVector3;

class qxMatrix
{
  public:
    float m[4][4] = {
        {1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};

    // The identity.
    constexpr qxMatrix() = default;
    constexpr qxMatrix(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24,
                       float m31, float m32, float m33, float m34, float m41, float m42, float m43, float m44)
        : m{{m11, m12, m13, m14}, {m21, m22, m23, m24}, {m31, m32, m33, m34}, {m41, m42, m43, m44}}
    {
    }
    // Rotation rows plus the translation row, m44 = 1.
    qxMatrix(const qxMatrix3& rotation, const qxVector3& translation);
    qxMatrix(const qxQuaternion& rotation, const qxVector3& translation);
    static qxMatrix FromAxisAngleAndPosition(const qxVector3& axis, float angle, const qxVector3& position);

    // this x other.
    qxMatrix operator*(const qxMatrix& other) const;
    qxMatrix& operator*=(const qxMatrix& other);

    // "Post" applies the new transform after this one (this = this x N); "Pre" before it (this = N x this),
    // that is along the object's own axes.
    void Translate(const qxVector3& offset);
    void Scale(const qxVector3& factors);
    void RotateAxisPost(const qxVector3& axis, float angle);
    void TranslatePre(const qxVector3& offset);
    void RotateAxisPre(const qxVector3& axis, float angle);

    qxMatrix Transposed() const;
    // Inverse of a rotation plus translation: the transposed rotation and the translation -t x R^T. Wrong for
    // matrices with a scale.
    qxMatrix InverseRigid() const;
};

static_assert(sizeof(qxMatrix) == 64);
