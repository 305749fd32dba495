// qxMatrix: D3DXMatrixMultiply's product and the transform helpers built on it.
#include "base/qxMatrix.h"

#include "base/qxMatrix3.h"
#include "base/qxQuaternion.h"
#include "base/qxVector3.h"

namespace
{

qxMatrix Translation(const qxVector3& offset)
{
    // The result starts as the identity, so only the fourth row needs writing.
    qxMatrix result;
    result.m[3][0] = offset.x;
    result.m[3][1] = offset.y;
    result.m[3][2] = offset.z;
    return result;
}

qxMatrix AxisRotation(const qxVector3& axis, float angle)
{
    qxQuaternion rotation;
    rotation.RotateAxisPost(axis, angle);
    return rotation.ToMatrix();
}

} // namespace

qxMatrix::qxMatrix(const qxMatrix3& rotation, const qxVector3& translation)
{
    // Together with the fourth row below, these loops set all sixteen entries.
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            m[row][column] = rotation.m[row][column];
        }
        m[row][3] = 0.0f;
    }
    m[3][0] = translation.x;
    m[3][1] = translation.y;
    m[3][2] = translation.z;
    m[3][3] = 1.0f;
}

qxMatrix::qxMatrix(const qxQuaternion& rotation, const qxVector3& translation)
{
    // SetQuaternion fills only the upper three rows, so the fourth row has to be written here.
    qxMatrix3::SetQuaternion(*this, rotation);
    m[3][0] = translation.x;
    m[3][1] = translation.y;
    m[3][2] = translation.z;
    m[3][3] = 1.0f;
}

// The position goes straight into the fourth row and is not turned by the rotation: points turn
// about the origin first and are then moved.
qxMatrix qxMatrix::FromAxisAngleAndPosition(const qxVector3& axis, float angle, const qxVector3& position)
{
    qxQuaternion rotation;
    rotation.RotateAxisPost(axis, angle);
    return qxMatrix(rotation, position);
}

qxMatrix qxMatrix::operator*(const qxMatrix& other) const
{
    // A separate result keeps both operands intact while they are read, so a matrix can be
    // multiplied by itself or assigned its own product.
    qxMatrix result;
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            result.m[row][column] = m[row][0] * other.m[0][column] + m[row][1] * other.m[1][column] +
                                    m[row][2] * other.m[2][column] + m[row][3] * other.m[3][column];
        }
    }
    return result;
}

qxMatrix& qxMatrix::operator*=(const qxMatrix& other)
{
    return *this = *this * other;
}

// With a fourth column of 0, 0, 0, 1, the offset is simply added to the fourth row, whatever the
// rotation: (1, 2, 3) moved by (10, 0, 0) gives (11, 2, 3).
void qxMatrix::Translate(const qxVector3& offset)
{
    *this *= Translation(offset);
}

// Scales columns, so the translation is scaled too: (1, 2, 3) with factors of 2 becomes (2, 4, 6).
void qxMatrix::Scale(const qxVector3& factors)
{
    qxMatrix scaling;
    scaling.m[0][0] = factors.x;
    scaling.m[1][1] = factors.y;
    scaling.m[2][2] = factors.z;
    *this *= scaling;
}

// Turns about the origin of the outer space, so the translation row swings round with the axes.
void qxMatrix::RotateAxisPost(const qxVector3& axis, float angle)
{
    *this *= AxisRotation(axis, angle);
}

// The offset passes through the current upper rows before it is added: if they scale by 2, (1, 0,
// 0) moves the translation by (2, 0, 0).
void qxMatrix::TranslatePre(const qxVector3& offset)
{
    *this = Translation(offset) * *this;
}

void qxMatrix::RotateAxisPre(const qxVector3& axis, float angle)
{
    *this = AxisRotation(axis, angle) * *this;
}

qxMatrix qxMatrix::Transposed() const
{
    qxMatrix result;
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            result.m[row][column] = m[column][row];
        }
    }
    return result;
}

qxMatrix qxMatrix::InverseRigid() const
{
    // The fourth column keeps its identity values. Example: rows (0, 1, 0), (-1, 0, 0), (0, 0, 1)
    // with translation (5, 0, 0) give the new translation (0, 5, 0), and (5, 0, 0) then maps back
    // to the origin.
    qxMatrix result;
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            result.m[row][column] = m[column][row];
        }
        // Row vectors: the new translation is -t x R^T, whose entry i is -(t . row i of R).
        result.m[3][row] = -(m[3][0] * m[row][0] + m[3][1] * m[row][1] + m[3][2] * m[row][2]);
    }
    return result;
}
