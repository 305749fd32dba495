// qxDecalRenderer: the game world's one decal renderer. It keeps the ring of 4096 decal records addressed by
// a growing id (a slot is reused by id + 4096, so older ids go stale), the batches their users register, and
// draws in pass 1 every quad queued this frame: one vertex reservation for them all and one indexed draw per
// batch with quads, batches in registration order. More quads than the buffers hold are drawn in further
// reservations of at most that many.
#pragma once

#include "base/qxString.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"
#include "effects/qxDecal.h"
#include "render/qxShaderParams.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class qxIndexBuffer;
class qxShader;
class qxVertexDeclaration;
class qxVideoDevice;
struct qxDynamicBuffer;
struct qxRenderPayload;

class qxDecalRenderer : public qxShaderParams, public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxDecalRenderer)
    QX_DECLARE_MESSAGE_MAP(qxDecalRenderer, qxMessageReceiver)

  public:
    static constexpr int32_t kRingSize = 4096;
    static constexpr int32_t kRenderPass = 1;
    // Quads of one reservation: the vertex buffer's 65536 vertices and the index buffer's 98304 indices.
    static constexpr int32_t kMaxQuads = 16384;
    // The pass argument the batches' shaders are set with; a technique without it takes its first pass.
    static constexpr int32_t kShaderPass = 3;

    // Buffers and shaders are made through the device; without one nothing is drawn.
    explicit qxDecalRenderer(qxVideoDevice* device = nullptr);
    ~qxDecalRenderer() override;

    // The shader of that material file, with this renderer as its parameter parent; the renderer owns it.
    qxShader* LoadShader(const qxString& name);
    // The renderer draws every batch's quads each frame; it owns them. Batches are never removed.
    qxDecalBatch* AddBatch(std::unique_ptr<qxDecalBatch> batch);
    // The one batch of the texture and material file, made on the first ask: users that come and go (the
    // characters' shadows) share it instead of each adding a batch that would never be removed.
    qxDecalBatch* SharedBatch(const qxString& texture, const qxString& shader);
    const std::vector<std::unique_ptr<qxDecalBatch>>& GetBatches() const { return m_batches; }

    // The id the next AllocDecal gives (callers that keep a decal read it first).
    int32_t GetCounter() const { return m_counter; }
    // The oldest slot of the ring with its batch set; its other fields keep what the slot held.
    qxDecal* AllocDecal(qxDecalBatch* batch);
    // The slot of the id; null when the ring has reused it since, or it was never issued.
    qxDecal* GetDecal(int32_t id);
    // False for a gone id; otherwise the decal is submitted for this frame.
    bool SubmitDecal(int32_t id);

    // Draws the queued quads when the record is pass 1, then empties the queues.
    void Draw(const qxRenderPayload& payload);
    // Empties this frame's quads.
    void ResetQuads();
    // Makes every decal id issued so far gone (after a world load).
    void InvalidateDecals();
    int32_t GetInvalidations() const { return m_invalidations; }

    // Bytes per vertex: 36 with four float colour channels (hardware vertex programs), else 24.
    int32_t GetVertexStride() const { return m_stride; }
    // The first vertex of the last reservation in the dynamic buffer.
    int32_t GetBaseVertex() const { return m_baseVertex; }
    qxDynamicBuffer* GetVertices() const { return m_vertices.get(); }
    qxIndexBuffer* GetIndices() const { return m_indices.get(); }

  private:
    struct Run
    {
        qxDecalBatch* batch;
        int32_t from;  // first quad of the batch's list
        int32_t first; // quad offset in the reservation
        int32_t count;
    };

    void OnGameReset();
    void OnRender(const qxRenderPayload& render, const qxMessageContext& context);
    void AdvanceCounter();
    // Writes the runs' quads into one reservation and draws each run.
    void DrawReservation(int32_t quads);
    template <typename Vertex> void WriteRuns(Vertex* out) const;

    qxVideoDevice* m_device;
    bool m_floatColour = false;
    int32_t m_stride = 24;
    std::unique_ptr<qxDynamicBuffer> m_vertices;
    std::unique_ptr<qxIndexBuffer> m_indices;
    std::unique_ptr<qxVertexDeclaration> m_declaration;
    int32_t m_textureId;
    int32_t m_worldId;
    std::vector<std::unique_ptr<qxShader>> m_shaders;
    std::vector<std::unique_ptr<qxDecalBatch>> m_batches;
    // Keyed by texture, then material file.
    std::map<std::pair<qxString, qxString>, qxDecalBatch*> m_sharedBatches;
    std::vector<Run> m_runs; // of the reservation being drawn; kept to avoid a per-frame allocation
    std::vector<qxDecal> m_ring;
    int32_t m_counter = 0;
    int32_t m_baseVertex = 0;
    int32_t m_invalidations = 0;
};
