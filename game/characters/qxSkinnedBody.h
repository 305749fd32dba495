// The skinned body of a figure on foot (a character, a pedestrian type): skinned in the vertex program when
// the device can, on the processor otherwise, with the body mesh's box and helper points kept for the owner.
#pragma once

#include "base/qxMath.h"
#include "base/qxString.h"
#include "render/qxMeshData.h"

#include <memory>
#include <vector>

class qxModelInstance;
class qxShaderParams;
class qxVideoDevice;

struct qxSkinnedBody
{
    std::unique_ptr<qxModelInstance> instance;
    // Model space; a missing or damaged mesh leaves a box with no positive extent.
    qxBox box;
    std::vector<qxHelperPoint> helpers;
};

// The mesh file through the device, its parameter parent set to params (may be null).
qxSkinnedBody CreateSkinnedBody(qxVideoDevice& video, const qxString& mesh, qxShaderParams* params);

// Whether every half extent is positive and finite (an empty mesh's box is not, and ODE aborts on such a box).
bool HasVolume(const qxBox& box);
