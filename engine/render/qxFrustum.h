// qxFrustum: the six planes of a view volume and the conservative box test that visibility culling uses.
#pragma once
#include "base/qxMath.h"

struct qxFrustumPlane
{
    qxVector3 normal;
    float d = 0.0f;
    qxVector3 absNormal; // |x|, |y|, |z| of the normal, for the box test
};

class qxFrustum
{
  public:
    enum : int32_t
    {
        kNear,
        kFar,
        kLeft,
        kRight,
        kTop,
        kBottom,
        kPlaneCount
    };

    void Clear() { *this = qxFrustum(); }
    // The planes of view x projection, pointing inwards and of unit normal; the position is not changed.
    void Build(const qxMatrix& view, const qxMatrix& projection);
    // False only when the box lies wholly on the outer side of one plane (touching from outside is outside).
    bool IntersectsBox(const qxBox& box) const;

    qxVector3 position;
    qxFrustumPlane planes[kPlaneCount];
};
