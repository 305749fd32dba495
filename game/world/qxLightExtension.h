// qxLightExtension: a street lamp's light on a named object: flare particles at its light points and,
// when the loader found the ground under it, a glow decal there. All lamps share one decal batch
// ("Lightmap.QXT" drawn with "qxDecal_Add.QXS"), which the first lamp creates. Knocking the lamp loose puts
// it out for good.
#pragma once

#include "base/qxMath.h"
#include "effects/qxDecal.h"
#include "world/qxObjectExtension.h"

#include <cstdint>
#include <vector>

class qxDecalRenderer;
class qxDynamicObject;
class qxParticle;
class qxParticleGroupImpl;
class qxVideoDevice;

class qxLightExtension : public qxObjectExtension
{
  public:
    struct LightPoint
    {
        qxParticle* flare = nullptr; // the particle group's
        qxVector3 offset;            // object space
    };

    // The shared batch comes from `sharedBatch`, made on the decal renderer first when it is null.
    qxLightExtension(qxDecalBatch*& sharedBatch, qxDecalRenderer* decals, qxVideoDevice& device);

    void AddLightPoint(const qxVector3& offset) { m_points.push_back({nullptr, offset}); }
    // Joins the object's chain; with flare, every light point gets a flare particle of the group, placed at
    // its offset on the object.
    void AttachTo(qxDynamicObject& object, bool withFlare, qxParticleGroupImpl* flares);
    // The glow: a square of side 2s, s = 3 x (50 + RandomFloat(0, 25)), around the hit in the placement's
    // x-z plane. The owner's world box stays the model's: the object widens its own culling box for a
    // glow, and a box rewritten here would not be a box at all.
    void PlaceDecal(const qxVector3& hit, const qxMatrix& placement);
    // The glow goes (crowded lamps); the flares stay.
    void RemoveDecal() { m_hasDecal = 0; }

    // Unless put out: every flare shows this frame, and the glow is submitted.
    void Render() override;
    void Disable() override { m_disabled = 1; }
    void Enable() override { m_disabled = 0; }

    qxDynamicObject* GetOwner() const { return m_owner; }
    const std::vector<LightPoint>& GetLightPoints() const { return m_points; }
    const qxDecal& GetDecal() const { return m_decal; }
    bool HasDecal() const { return m_hasDecal != 0; }
    bool IsDisabled() const { return m_disabled != 0; }

  private:
    qxDynamicObject* m_owner = nullptr;
    qxDecal m_decal;
    std::vector<LightPoint> m_points;
    uint8_t m_disabled = 0;
    uint8_t m_hasDecal = 0;
};

// The decal square around a hit: corner 0 is (-s, 0, -s) turned by the placement's rotation, corner 3 the
// opposite one (s, 0, s), corners 1 and 2 the other two, ordered so that both triangles of the quad pattern face
// along the placement's up axis; texture coordinates run 0 to 1 across it; the colour stays white.
void PlaceGroundDecal(qxDecal& decal, const qxVector3& hit, const qxMatrix& placement, float s);
// A batch of additive glows ("qxDecal_Add.QXS") on the texture, added to the decal renderer; null without one.
qxDecalBatch* CreateGlowBatch(qxDecalRenderer* decals, qxVideoDevice& device, const char16_t* texture);
// 3 x (50 + RandomFloat(0, 25)): 150 to 225.
float RandomGroundDecalSize();
