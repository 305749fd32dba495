// The free math helpers of qxMath.h.
#include "base/qxMath.h"

#include <cmath>

float DistanceSqPointSegment(const qxVector3& point, const qxVector3& start, const qxVector3& vector, float& outT)
{
    const qxVector3 toPoint = point - start;
    const float projection = toPoint.Dot(vector);
    const float lengthSq = vector.LengthSq();
    float t = 0.0f;
    if (projection <= 0.0f)
    {
        t = 0.0f;
    }
    else if (projection >= lengthSq)
    {
        t = 1.0f;
    }
    else
    {
        t = projection / lengthSq;
    }
    outT = t;
    return (toPoint - vector * t).LengthSq();
}

qxBox TransformBox(const qxBox& box, const qxMatrix& matrix)
{
    const float extents[3] = {box.halfExtents.x, box.halfExtents.y, box.halfExtents.z};
    float result[3] = {};
    for (int column = 0; column < 3; ++column)
    {
        for (int row = 0; row < 3; ++row)
        {
            result[column] += std::fabs(matrix.m[row][column]) * extents[row];
        }
    }
    return {box.centre.TransformPoint(matrix), {result[0], result[1], result[2]}};
}

qxQuaternion SlerpQuaternion(const qxQuaternion& a, const qxQuaternion& b, float t)
{
    // Below this distance from parallel, sin(theta) is too small to divide by and the arc is a line anyway.
    constexpr float kLinearThreshold = 0.001f;

    float weightA = 1.0f - t;
    float weightB = t;
    float cosine = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (cosine < 0.0f)
    {
        // q and -q are the same rotation; going to -b takes the shorter way round.
        cosine = -cosine;
        weightB = -weightB;
    }
    if (1.0f - cosine > kLinearThreshold)
    {
        const float theta = std::acos(cosine);
        const float sine = std::sin(theta);
        weightA = std::sin(theta * weightA) / sine;
        weightB = std::sin(theta * weightB) / sine;
    }
    return {weightA * a.x + weightB * b.x, weightA * a.y + weightB * b.y, weightA * a.z + weightB * b.z,
            weightA * a.w + weightB * b.w};
}
