// Clamped slerp, bases from a direction and box corners.
#include "render/qxSpatial.h"
#include <cmath>

// Blends rotations, builds perpendicular axes and rotation matrices from directions, and lists a
// box's corners and edges. The functions keep no state, and the matrix builders share one scheme:
// a cross product gives the side row, a second one gives the remaining row, and FromRows packs
// them. Directions are expected at unit length, as only the derived vectors are normalised.
qxQuaternion SlerpQuaternionClamped(const qxQuaternion& a, const qxQuaternion& b, float t)
{
    // NaN fails both comparisons of Clamp; treat it as the start so that a bad weight cannot spread NaNs.
    const float clamped = std::isnan(t) ? 0.0f : Clamp(t, 0.0f, 1.0f);
    qxQuaternion result = SlerpQuaternion(a, b, clamped);
    result.Normalize();
    return result;
}

void MakePerpendicularAxes(const qxVector3& n, qxVector3& second, qxVector3& first)
{
    // Dropping the smaller part of n keeps lengthSq at about 0.5 or more in both branches, so the
    // square root never nears zero. For n = (0, 0, 1), first is (0, -1, 0) and second, which is n
    // x first, is (1, 0, 0).
    if (std::fabs(n.z) > 0.70710677f)
    {
        const float lengthSq = n.y * n.y + n.z * n.z;
        const float k = 1.0f / std::sqrt(lengthSq);
        first = {0.0f, -n.z * k, n.y * k};
        second = {lengthSq * k, -n.x * first.z, n.x * first.y};
    }
    else
    {
        const float lengthSq = n.x * n.x + n.y * n.y;
        const float k = 1.0f / std::sqrt(lengthSq);
        first = {-n.y * k, n.x * k, 0.0f};
        second = {-n.z * first.y, n.z * first.x, lengthSq * k};
    }
}

static qxMatrix3 FromRows(const qxVector3& a, const qxVector3& b, const qxVector3& c)
{
    return {a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z};
}

qxMatrix3 BuildRotationFromForward(const qxVector3& forward, const qxVector3& up)
{
    // Parallel up and forward give a zero cross product and so no side direction; callers must
    // keep them apart.
    qxVector3 side = up.Cross(forward);
    side.Normalize();
    return FromRows(side, forward.Cross(side), forward);
}

qxMatrix3 BuildRotationFromForwardWorldUp(const qxVector3& forward)
{
    return BuildRotationFromForward(forward, {0.0f, 1.0f, 0.0f});
}

qxMatrix3 BuildRotationFromUp(const qxVector3& forward, const qxVector3& up)
{
    qxVector3 side = up.Cross(forward);
    side.Normalize();
    qxVector3 newForward = side.Cross(up);
    newForward.Normalize();
    return FromRows(side, up, newForward);
}

void GetBoxCornersAndEdges(const qxBox& box, qxVector3 corners[8], int32_t edges[24])
{
    const qxVector3 c = box.centre;
    const qxVector3 x{box.halfExtents.x, 0.0f, 0.0f};
    const qxVector3 y{0.0f, box.halfExtents.y, 0.0f};
    const qxVector3 z{0.0f, 0.0f, box.halfExtents.z};
    corners[0] = c - x - y - z;
    corners[1] = c + x - y - z;
    corners[2] = c + x + y - z;
    corners[3] = c - x + y - z;
    corners[4] = c - x - y + z;
    corners[5] = c + x - y + z;
    corners[6] = c + x + y + z;
    corners[7] = c - x + y + z;
    // Index pairs: four edges around the -Y face, four around the +Y face, then the four that join
    // them.
    static constexpr int32_t kEdges[24] = {0, 1, 1, 5, 5, 4, 4, 0, 3, 2, 2, 6, 6, 7, 7, 3, 3, 0, 2, 1, 6, 5, 7, 4};
    for (int32_t i = 0; i < 24; ++i)
        edges[i] = kEdges[i];
}
