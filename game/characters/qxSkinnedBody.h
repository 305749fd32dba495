// What figures on foot (characters, pedestrians) share: the skinned body (skinned in the vertex program when
// the device can, on the processor otherwise, with the body mesh's box and helper points kept for the owner)
// and the blood a hit sheds.
#pragma once

#include "base/qxMath.h"
#include "base/qxString.h"
#include "base/qxVector3.h"
#include "render/qxMeshData.h"

#include <memory>
#include <vector>

class qxModelInstance;
class qxParticleGroup;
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

// Two drops of blood per point of damage, flying from the hit point; the fraction left over is carried to the
// next hit. Without a blood group the drops are spent all the same.
void ShedBlood(qxParticleGroup* blood, float& carry, float damage, const qxVector3& at);
