// Making a figure's skinned body.
#include "characters/qxSkinnedBody.h"

#include "core/qxVideoDevice.h"
#include "render/qxMeshInstance.h"
#include "render/qxSoftSkinInstance.h"

#include <cmath>

qxSkinnedBody CreateSkinnedBody(qxVideoDevice& video, const qxString& mesh, qxShaderParams* params)
{
    qxSkinnedBody body;
    // Skinning in the vertex program needs programmable vertex hardware; without it the processor skins.
    if ((video.GetCaps() & qxCapsHardwareVertexShaders) != 0)
    {
        auto instance = std::make_unique<qxMeshInstance>(&video, mesh, qxString());
        body.box = instance->box;
        body.helpers = instance->helpers;
        body.instance = std::move(instance);
    }
    else
    {
        auto instance = std::make_unique<qxSoftSkinInstance>(&video, mesh);
        body.box = instance->box;
        body.helpers = instance->helpers;
        body.instance = std::move(instance);
    }
    body.instance->SetParent(params);
    return body;
}

bool HasVolume(const qxBox& box)
{
    const qxVector3& h = box.halfExtents;
    return h.x > 0.0f && h.y > 0.0f && h.z > 0.0f && std::isfinite(h.x) && std::isfinite(h.y) && std::isfinite(h.z);
}
