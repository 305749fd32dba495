// Conversions between the engine's float math types and ODE's double-precision arrays, and the checks that
// keep values ODE would abort on from reaching it. Internal to the physics layer.
#pragma once

#include "base/qxMatrix.h"
#include "base/qxQuaternion.h"
#include "base/qxVector3.h"

#include <ode/ode.h>

#include <cmath>

inline qxVector3 ToVector3(const dReal* v)
{
    return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}

// ODE stores quaternions w, x, y, z; the engine x, y, z, w.
inline qxQuaternion FromOdeQuaternion(const dReal* q)
{
    return {static_cast<float>(q[1]), static_cast<float>(q[2]), static_cast<float>(q[3]), static_cast<float>(q[0])};
}

inline void ToOdeQuaternion(const qxQuaternion& q, dQuaternion out)
{
    out[0] = q.w;
    out[1] = q.x;
    out[2] = q.y;
    out[3] = q.z;
}

// The engine's matrices take row vectors, ODE's column vectors: ODE's rotation is the transpose of the 3 x 3
// part. dMatrix3 rows are padded to four values.
inline void ToOdeRotation(const qxMatrix& m, dMatrix3 out)
{
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            out[row * 4 + column] = m.m[column][row];
        }
        out[row * 4 + 3] = 0.0;
    }
}

// The rotation with zero translation and a zero fourth column (element [3][3] included).
inline qxMatrix FromOdeRotation(const dReal* r)
{
    qxMatrix m;
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            m.m[row][column] = static_cast<float>(r[column * 4 + row]);
        }
        m.m[row][3] = 0.0f;
    }
    m.m[3][0] = m.m[3][1] = m.m[3][2] = m.m[3][3] = 0.0f;
    return m;
}

// A rotation from FromOdeRotation made a full transform: the position as the fourth row, element [3][3] = 1.
inline qxMatrix WithTranslation(qxMatrix rotation, const qxVector3& position)
{
    rotation.m[3][0] = position.x;
    rotation.m[3][1] = position.y;
    rotation.m[3][2] = position.z;
    rotation.m[3][3] = 1.0f;
    return rotation;
}

inline bool IsFinite(const qxVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// ODE normalises body quaternions and aborts on a zero or non-finite one.
inline bool IsUsableQuaternion(const qxQuaternion& q)
{
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
    {
        return false;
    }
    return q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w > 1e-12f;
}

inline bool IsUsableRotation(const qxMatrix& m)
{
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            if (!std::isfinite(m.m[row][column]))
            {
                return false;
            }
        }
    }
    return true;
}

inline bool IsUsableTransform(const qxMatrix& m)
{
    return IsUsableRotation(m) && IsFinite(qxVector3(m.m[3][0], m.m[3][1], m.m[3][2]));
}
