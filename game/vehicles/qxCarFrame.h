// The car's rotations as three axis rows (x across, y up, z backwards, in world coordinates), with the
// turns the simulation makes in the car's own frame. Internal to the vehicles.
#pragma once

#include "base/qxMatrix3.h"
#include "base/qxQuaternion.h"
#include "base/qxVector3.h"

#include <cmath>

struct qxCarFrame
{
    qxVector3 x{1.0f, 0.0f, 0.0f};
    qxVector3 y{0.0f, 1.0f, 0.0f};
    qxVector3 z{0.0f, 0.0f, 1.0f};

    // 1, -1 or 0.
    static float Sign(float value) { return value > 0.0f ? 1.0f : (value < 0.0f ? -1.0f : 0.0f); }
    // The unit rotation of a matrix's 3x3 part (qxMatrix3 or qxMatrix).
    template <typename Matrix> static qxQuaternion RotationOf(const Matrix& m)
    {
        qxQuaternion q;
        q.SetMatrix3(m);
        q.Normalize();
        return q;
    }

    static qxCarFrame FromQuaternion(const qxQuaternion& q)
    {
        qxMatrix3 m;
        m.SetQuaternion(q);
        return {
            {m.m[0][0], m.m[0][1], m.m[0][2]}, {m.m[1][0], m.m[1][1], m.m[1][2]}, {m.m[2][0], m.m[2][1], m.m[2][2]}};
    }
    qxQuaternion ToQuaternion() const
    {
        const qxMatrix3 m(x.x, x.y, x.z, y.x, y.y, y.z, z.x, z.y, z.z);
        qxQuaternion q;
        q.SetMatrix3(m);
        q.Normalize();
        return q;
    }
    qxVector3 ToWorld(const qxVector3& v) const { return x * v.x + y * v.y + z * v.z; }
    qxVector3 ToLocal(const qxVector3& v) const { return {v.Dot(x), v.Dot(y), v.Dot(z)}; }
    qxVector3 Forward() const { return z.Negated(); }
    // The nose runs along -z and the roof along +y, so in the engine's left-handed world the car's right is -x.
    qxVector3 Right() const { return x.Negated(); }

    // The rotation whose rows, given in this frame, are the rows of local (local applied in the car's frame).
    qxCarFrame Turned(const qxCarFrame& local) const { return {ToWorld(local.x), ToWorld(local.y), ToWorld(local.z)}; }
    // Turned about its own y axis as the engine turns about (0, 1, 0) (+z towards +x): a positive angle swings
    // the nose towards the car's right, as a positive steering does.
    qxCarFrame Yawed(float angle) const { return Turned(Yaw(angle)); }
    static qxCarFrame Yaw(float angle)
    {
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        return {{c, 0.0f, -s}, {0.0f, 1.0f, 0.0f}, {s, 0.0f, c}};
    }
    // The same heading and pitch with world up: no roll. A nose pointing straight up or down keeps the frame.
    qxCarFrame Levelled() const
    {
        qxVector3 across = qxVector3{0.0f, 1.0f, 0.0f}.Cross(z);
        if (across.LengthSq() < 1e-8f)
            return *this;
        across.Normalize();
        qxVector3 back = z;
        back.Normalize();
        return {across, back.Cross(across), back};
    }
};
