// Street lamps: flares and the ground glow.
#include "world/qxLightExtension.h"

#include "base/qxRandom.h"
#include "core/qxVideoDevice.h"
#include "effects/qxDecalRenderer.h"
#include "effects/qxParticle.h"
#include "world/qxDynamicObject.h"

#include <utility>

// Lights lamps in two ways: flare particles, made once and marked visible again on each render,
// and a textured square on the ground, submitted to a batch the lamps share. Light points must be
// added before AttachTo, which makes flares only for the points it finds. PlaceDecal works out the
// square once, and Render then reuses it.
qxDecalBatch* CreateGlowBatch(qxDecalRenderer* decals, qxVideoDevice& device, const char16_t* texture)
{
    if (decals == nullptr)
        return nullptr;
    auto batch = std::make_unique<qxDecalBatch>();
    batch->shader = decals->LoadShader(u"qxDecal_Add.QXS");
    batch->texture.reset(device.GetTexture(texture));
    return decals->AddBatch(std::move(batch));
}

qxLightExtension::qxLightExtension(qxDecalBatch*& sharedBatch, qxDecalRenderer* decals, qxVideoDevice& device)
    : qxObjectExtension(true)
{
    // The batch is written back through the reference, so the next lamp finds it. Without a decal
    // renderer it stays null.
    if (sharedBatch == nullptr)
        sharedBatch = CreateGlowBatch(decals, device, u"Lightmap.QXT");
    m_decal.batch = sharedBatch;
}

void qxLightExtension::AttachTo(qxDynamicObject& object, bool withFlare, qxParticleGroupImpl* flares)
{
    m_owner = &object;
    object.AddExtension(this);
    if (!withFlare || flares == nullptr)
        return;
    // The placement is read once, here; nothing in this class moves the flares afterwards.
    const qxMatrix placement = object.GetPlacement();
    for (LightPoint& point : m_points)
    {
        qxParticle* const flare = flares->NewParticle(qxParticleGroupImpl::kAlwaysNew);
        flare->flags = qxParticle::kOnce;
        flare->position = point.offset.TransformPoint(placement);
        flare->AddSprite(-10.0f, -10.0f, 20.0f, 20.0f);
        flare->UpdateRadius();
        point.flare = flare;
    }
}

void PlaceGroundDecal(qxDecal& decal, const qxVector3& hit, const qxMatrix& placement, float s)
{
    // In the order of the decals' quad pattern (triangles 0, 1, 2 and 1, 3, 2; corner 0 opposite corner 3).
    static constexpr float kCorners[4][2] = {{-1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}};
    qxMatrix rotation = placement;
    // Only the turn is wanted: the hit already gives the position, and the placement's own would
    // be added on top of it.
    rotation.m[3][0] = rotation.m[3][1] = rotation.m[3][2] = 0.0f;
    for (int32_t i = 0; i < 4; ++i)
    {
        // With s = 150, corner 1 is (-150, 0, 150) before the turn, with texture coordinates (0,
        // 1).
        const qxVector3 corner(kCorners[i][0] * s, 0.0f, kCorners[i][1] * s);
        decal.corners[i] = hit + corner.TransformPoint(rotation);
        decal.uv[i][0] = kCorners[i][0] > 0.0f ? 1.0f : 0.0f;
        decal.uv[i][1] = kCorners[i][1] > 0.0f ? 1.0f : 0.0f;
    }
    // The decal materials cull back faces, and a probe's placement may mirror the square (its rows need not be
    // a right-handed turn): corners 1 and 2 change places when the triangles would face into the ground.
    const qxVector3 up(rotation.m[1][0], rotation.m[1][1], rotation.m[1][2]);
    // For an unturned placement the edges are (0, 0, 2s) and (2s, 0, 0), whose cross product
    // points up, so nothing is swapped; mirroring one horizontal axis makes it point down.
    const qxVector3 facing = (decal.corners[1] - decal.corners[0]).Cross(decal.corners[2] - decal.corners[0]);
    if (facing.Dot(up) < 0.0f)
    {
        std::swap(decal.corners[1], decal.corners[2]);
        // The texture coordinates move with their corners, so the picture on the ground stays the
        // same.
        std::swap(decal.uv[1], decal.uv[2]);
    }
}

float RandomGroundDecalSize()
{
    return (RandomFloat(0.0f, 25.0f) + 50.0f) * 3.0f;
}

void qxLightExtension::PlaceDecal(const qxVector3& hit, const qxMatrix& placement)
{
    m_hasDecal = 1;
    PlaceGroundDecal(m_decal, hit, placement, RandomGroundDecalSize());
}

void qxLightExtension::Render()
{
    // Disabling leaves the flares and the decal in place, so Enable needs to rebuild nothing.
    if (m_disabled != 0)
        return;
    for (const LightPoint& point : m_points)
    {
        // Points have no flare when the lamp was attached without them.
        if (point.flare != nullptr)
            point.flare->flags |= qxParticle::kVisible;
    }
    if (m_hasDecal != 0)
        m_decal.Submit();
}
