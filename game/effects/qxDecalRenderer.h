// Stand-in for the effects' decal renderer, until decals are built: the one decal renderer the game world
// root makes, parents to the world and adds to the scene. It holds the decal ring (slots reused by a running
// id, so old ids go stale) and the batches that lamps and traffic lights add, and loads their shader; it
// keeps the counts of what the game frame and the load screen ask of it, and draws nothing.
#pragma once

#include "base/qxString.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"
#include "effects/qxDecal.h"
#include "render/qxShaderParams.h"

#include <cstdint>
#include <memory>
#include <vector>

class qxShader;
class qxVideoDevice;

class qxDecalRenderer : public qxShaderParams, public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxDecalRenderer)
    QX_DECLARE_MESSAGE_MAP(qxDecalRenderer, qxMessageReceiver)

  public:
    static constexpr int32_t kRingSize = 4096;

    // Shaders are loaded through the device; without one none is.
    explicit qxDecalRenderer(qxVideoDevice* device = nullptr);
    ~qxDecalRenderer() override;

    // The shader of that material file, with this renderer as its parameter parent; the renderer owns it.
    qxShader* LoadShader(const qxString& name);
    // The renderer draws every batch's quads each frame; it owns them.
    qxDecalBatch* AddBatch(std::unique_ptr<qxDecalBatch> batch);
    const std::vector<std::unique_ptr<qxDecalBatch>>& GetBatches() const { return m_batches; }

    // A fresh slot of the ring (the oldest is reused) and its id.
    int32_t AllocateDecal();
    // The slot of the id; null when the ring has reused it since (or it was never issued).
    qxDecal* GetDecal(int32_t id);
    // False for a stale id; otherwise the decal is submitted for this frame.
    bool SubmitDecal(int32_t id);

    // Empties this frame's decal quads (after drawing).
    void ResetQuads();
    // Makes every decal id issued so far stale (after a world load).
    void InvalidateDecals();

    int32_t GetQuadResets() const { return m_quadResets; }
    int32_t GetInvalidations() const { return m_invalidations; }

  private:
    qxVideoDevice* m_device;
    std::vector<std::unique_ptr<qxShader>> m_shaders;
    std::vector<std::unique_ptr<qxDecalBatch>> m_batches;
    std::vector<qxDecal> m_ring;
    int32_t m_counter = 0;
    int32_t m_quadResets = 0;
    int32_t m_invalidations = 0;
};
