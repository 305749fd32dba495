// Plane extraction from the combined matrix and the box test.
#include "render/qxFrustum.h"
#include <cmath>

namespace
{
// Builds six planes from the columns of view x projection and tests boxes against them. A point is
// a row vector, so its clip coordinates are dot products with the columns, and each plane is a
// column or a sum or difference of two.
struct Column
{
    float x, y, z, w;
    Column operator+(const Column& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
    Column operator-(const Column& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
};

Column GetColumn(const qxMatrix& m, int32_t i)
{
    return {m.m[0][i], m.m[1][i], m.m[2][i], m.m[3][i]};
}

// The inside is where normal.p - d is positive: column (0, 0, 2, -4) gives normal (0, 0, 1) and d
// = 2.
qxFrustumPlane MakePlane(const Column& c)
{
    qxFrustumPlane plane;
    plane.normal = {c.x, c.y, c.z};
    plane.d = -c.w;
    const float length = plane.normal.Length();
    if (length > 0.0f)
    {
        plane.normal = plane.normal / length;
        plane.d /= length;
    }
    plane.absNormal = {std::fabs(plane.normal.x), std::fabs(plane.normal.y), std::fabs(plane.normal.z)};
    return plane;
}
} // namespace

void qxFrustum::Build(const qxMatrix& view, const qxMatrix& projection)
{
    const qxMatrix combined = view * projection;
    const Column c1 = GetColumn(combined, 0);
    const Column c2 = GetColumn(combined, 1);
    const Column c3 = GetColumn(combined, 2);
    const Column c4 = GetColumn(combined, 3);
    // Clip depth starts at 0, not -w, so the third column alone is the near plane.
    planes[kNear] = MakePlane(c3);
    planes[kFar] = MakePlane(c4 - c3);
    planes[kLeft] = MakePlane(c1 + c4);
    planes[kRight] = MakePlane(c4 - c1);
    planes[kTop] = MakePlane(c4 - c2);
    planes[kBottom] = MakePlane(c2 + c4);
}

bool qxFrustum::IntersectsBox(const qxBox& box) const
{
    for (const qxFrustumPlane& plane : planes)
    {
        if (plane.normal.Dot(box.centre) - plane.d + plane.absNormal.Dot(box.halfExtents) <= 0.0f)
            return false;
    }
    return true;
}
