// qxBone: one bone of a skeleton's hierarchy in its rest pose, with its children.
#pragma once
#include "base/qxMath.h"
#include "base/qxString.h"
#include <cstdint>
#include <vector>

class qxBone
{
  public:
    // BuildRotationFromForwardWorldUp of the bone's direction, no translation.
    qxMatrix3 GetRestFrame() const;
    // The box centre in the rest frame when the bone has a box, else the middle of the bone.
    qxVector3 GetPivot() const;

    qxString name;
    int32_t matrixIndex = 0;
    qxVector3 head;
    qxVector3 tail;
    qxVector3 third;
    qxVector3 offsetFromParent;
    std::vector<qxBone> children;
    qxBox box;
};
