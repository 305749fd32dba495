// Making a figure's skinned body, and its blood.
#include "characters/qxSkinnedBody.h"

#include "base/qxRandom.h"
#include "core/qxVideoDevice.h"
#include "effects/qxParticle.h"
#include "render/qxMeshInstance.h"
#include "render/qxSoftSkinInstance.h"

#include <cmath>

namespace
{

constexpr float kBloodPerDamage = 2.0f;
constexpr float kBloodSpeed = 30.0f; // units per second

} // namespace

qxSkinnedBody CreateSkinnedBody(qxVideoDevice& video, const qxString& mesh, qxShaderParams* params)
{
    qxSkinnedBody body;
    // Skinning in the vertex program needs programmable vertex hardware; without it the processor skins.
    if ((video.GetCaps() & qxCapsHardwareVertexShaders) != 0)
    {
        auto instance = std::make_unique<qxMeshInstance>(&video, mesh, qxString());
        // Box and helpers are copied out before the move below, because instance is null once its
        // pointer has been handed to the body.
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
    // The comparisons already turn away zero, negative and NaN extents; the finite tests are there
    // for positive infinity.
    return h.x > 0.0f && h.y > 0.0f && h.z > 0.0f && std::isfinite(h.x) && std::isfinite(h.y) && std::isfinite(h.z);
}

void ShedBlood(qxParticleGroup* blood, float& carry, float damage, const qxVector3& at)
{
    carry += kBloodPerDamage * damage;
    // The carry ends above -1 and at most 0, so a started drop is paid back by the next hit.
    // Damage 0.75 adds 1.5, sheds two drops and leaves -0.5; a following 0.25 brings it to 0 and
    // sheds none.
    while (carry > 0.0f)
    {
        if (qxParticle* const drop = blood != nullptr ? blood->NewParticle(qxParticleGroup::kRecycleOldest) : nullptr)
        {
            drop->position = at;
            // The vertical range leans upward, averaging 0.125 * 30 = 3.75 units per second, while
            // the sideways ranges are even.
            drop->velocity =
                qxVector3(RandomFloat(-0.5f, 0.5f), RandomFloat(-0.5f, 0.75f), RandomFloat(-0.5f, 0.5f)) * kBloodSpeed;
        }
        carry -= 1.0f;
    }
}
