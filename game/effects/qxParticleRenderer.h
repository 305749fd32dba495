// qxParticleRenderer: draws the particles of one group at a time. Gather turns the visible particles into
// camera-facing quads in one reservation of a dynamic vertex buffer and splits them into batches of equal
// texture and render mode; Draw issues one indexed draw per batch whose material takes part in the pass.
// Nothing is allocated per frame once the batch list has grown to the most batches of a group.
#pragma once

#include "render/qxShaderParams.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class qxCamera;
class qxIndexBuffer;
class qxMatrix;
class qxParticle;
class qxShader;
class qxTexture;
class qxVertexDeclaration;
class qxVideoDevice;
struct qxDynamicBuffer;
struct qxRenderPayload;

class qxParticleRenderer : public qxShaderParams
{
  public:
    // Sprites of one gather; what does not fit is dropped (and counted).
    static constexpr int32_t kMaxSprites = 16384;
    static constexpr int32_t kRenderModes = 2;

    struct Batch
    {
        qxTexture* texture = nullptr;
        int16_t renderMode = 0;
        int32_t first = 0; // sprite offset in the reservation
        int32_t count = 0;
    };

    // Loads "qxParticle_Mod.QXS" and "qxParticle_Add.QXS" through the device.
    explicit qxParticleRenderer(qxVideoDevice& device);
    ~qxParticleRenderer() override;

    void Gather(const qxCamera& camera, const std::vector<qxParticle*>& particles);
    void Draw(const qxRenderPayload& payload);

    const std::vector<Batch>& GetBatches() const { return m_batches; }
    // Bytes per vertex: 36 with four float colour channels (hardware vertex programs), else 24.
    int32_t GetVertexStride() const { return m_stride; }
    bool UsesFloatColour() const { return m_floatColour; }
    // The first vertex of the last reservation in the dynamic buffer.
    int32_t GetBaseVertex() const { return m_baseVertex; }
    qxDynamicBuffer* GetVertices() const { return m_vertices.get(); }
    qxIndexBuffer* GetIndices() const { return m_indices.get(); }
    qxShader* GetShader(int32_t mode) const { return m_shaders[static_cast<size_t>(mode)].get(); }
    // Sprites dropped because a gather held more than the buffer takes, since construction.
    int64_t GetDroppedSprites() const { return m_dropped; }

  private:
    // Writes the gathered particles' sprites (at most the count) and fills the batch list; the sprites written.
    template <typename Vertex>
    int32_t WriteSprites(Vertex* out, const std::vector<qxParticle*>& particles, int32_t sprites, const qxMatrix& m);

    qxVideoDevice& m_device;
    bool m_floatColour;
    int32_t m_stride;
    std::unique_ptr<qxDynamicBuffer> m_vertices;
    std::unique_ptr<qxIndexBuffer> m_indices;
    std::unique_ptr<qxVertexDeclaration> m_declaration;
    std::array<std::unique_ptr<qxShader>, kRenderModes> m_shaders;
    int32_t m_textureId;
    int32_t m_worldId;
    std::vector<Batch> m_batches;
    int32_t m_baseVertex = 0;
    int64_t m_dropped = 0;
};
