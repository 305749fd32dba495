// qxVector3 operations that need the square root or the matrix types.
#include "base/qxVector3.h"

#include "base/qxMatrix.h"
#include "base/qxMatrix3.h"

#include <cmath>

// Computes length, direction and matrix products, treating the vector as a row, so each result
// component sums over one matrix column.
float qxVector3::Length() const
{
    return std::sqrt(LengthSq());
}

void qxVector3::Normalize()
{
    const float lengthSq = LengthSq();
    if (lengthSq == 0.0f)
    {
        *this = {0.0f, 0.0f, 1.0f};
        return;
    }
    *this *= 1.0f / std::sqrt(lengthSq);
}

qxVector3 qxVector3::TransformPoint(const qxMatrix& matrix) const
{
    const auto& m = matrix.m;
    // Row 3 is the translation, added unscaled because the implied fourth component is 1.
    return {x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0], x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1],
            x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2]};
}

qxVector3 qxVector3::Rotate(const qxMatrix3& rotation) const
{
    const auto& m = rotation.m;
    // A 3x3 matrix has no translation row, so directions turn without moving.
    return {x * m[0][0] + y * m[1][0] + z * m[2][0], x * m[0][1] + y * m[1][1] + z * m[2][1],
            x * m[0][2] + y * m[1][2] + z * m[2][2]};
}
