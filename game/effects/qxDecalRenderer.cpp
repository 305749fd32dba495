// qxDecalRenderer: the ring, the batches and the pass-1 draw.
#include "effects/qxDecalRenderer.h"

#include "base/qxMatrix.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "core/qxVertexBuffer.h"
#include "effects/qxGameMessages.h"
#include "effects/qxQuadVertices.h"
#include "render/qxShader.h"

#include <algorithm>

namespace
{

// Keeps decals in a fixed ring and draws the quads submitted from them, batch by batch. AllocDecal
// hands out slots in turn, and a decal's id is the counter's value when its slot was taken, so an
// id's age tells whether the slot is still its own. SubmitDecal copies a live slot's quad into its
// batch. Draw waits for its one render pass, packs the queued quads of the batches into a dynamic
// buffer and empties the queues, so a decal has to be submitted again for each frame it shows.
constexpr qxMatrix kIdentity;

// Ids wrap rather than overflow: past the int32 range every id reads as gone, which is what a ring that
// outlived its numbering should report.
int32_t AddWrapping(int32_t value, int32_t step)
{
    // Added as unsigned because signed overflow is undefined, while unsigned addition wraps.
    return static_cast<int32_t>(static_cast<uint32_t>(value) + static_cast<uint32_t>(step));
}

} // namespace

qxDecalRenderer::qxDecalRenderer(qxVideoDevice* device) : m_device(device), m_ring(kRingSize)
{
    QX_REGISTER_MESSAGE(qxGameReset::kMessageId, OnGameReset);
    QX_REGISTER_MESSAGE(qxRender, OnRender);
    m_textureId = AddParam(u"Tex0", 3, false);
    m_worldId = AddParam(u"World", 3, false);
    // Without a device the ring and the batches still work; LoadShader returns null and
    // DrawReservation finds no buffer and leaves.
    if (device == nullptr)
        return;
    m_floatColour = (device->GetCaps() & qxCapsHardwareVertexShaders) != 0;
    // Position and texture coordinates take 12 + 8 bytes; the colour adds 16 as four floats or 4
    // when packed.
    m_stride = m_floatColour ? 36 : 24;
    m_vertices = device->NewDynamicVertexBuffer(m_stride, kMaxQuads * 4, true);
    m_indices.reset(CreateQuadIndices(*device, kMaxQuads));
    m_declaration.reset(device->CreateVertexDeclaration(ColouredQuadElements(m_floatColour)));
}

qxDecalRenderer::~qxDecalRenderer() = default;

qxShader* qxDecalRenderer::LoadShader(const qxString& name)
{
    if (m_device == nullptr)
        return nullptr;
    std::unique_ptr<qxShader> shader(m_device->LoadShader(name));
    if (shader == nullptr)
        return nullptr;
    shader->SetParent(this);
    // The list owns the shader through a pointer, so the address returned stays good when the list
    // grows.
    return m_shaders.emplace_back(std::move(shader)).get();
}

qxDecalBatch* qxDecalRenderer::AddBatch(std::unique_ptr<qxDecalBatch> batch)
{
    return m_batches.emplace_back(std::move(batch)).get();
}

qxDecalBatch* qxDecalRenderer::SharedBatch(const qxString& texture, const qxString& shader)
{
    // The first request inserts a null entry, which is filled below through the reference. Later
    // requests for the same pair get that batch back even if its texture or shader failed to load,
    // so the load is not tried again.
    qxDecalBatch*& shared = m_sharedBatches[{texture, shader}];
    if (shared == nullptr)
    {
        auto batch = std::make_unique<qxDecalBatch>();
        if (m_device != nullptr)
            batch->texture.reset(m_device->GetTexture(texture));
        batch->shader = LoadShader(shader);
        shared = AddBatch(std::move(batch));
    }
    return shared;
}

qxDecal* qxDecalRenderer::AllocDecal(qxDecalBatch* batch)
{
    // The mask picks the slot only because the ring size is a power of two. The oldest decal is
    // overwritten, but just its batch is set here: corners, texture coordinates and colour are
    // still the former decal's until the caller fills them.
    qxDecal& slot = m_ring[static_cast<size_t>(m_counter & (kRingSize - 1))];
    slot.batch = batch;
    m_counter = AddWrapping(m_counter, 1);
    return &slot;
}

// Finds a decal only while its slot has not been reused. With a ring of 8 and the counter at 10,
// ids 2 to 9 are live; id 1 is gone, since id 9 now has its slot.
qxDecal* qxDecalRenderer::GetDecal(int32_t id)
{
    // Negative and not yet issued ids are gone too; 64-bit so the lower bound cannot wrap.
    if (id < 0 || id >= m_counter || static_cast<int64_t>(id) < static_cast<int64_t>(m_counter) - kRingSize)
        return nullptr;
    return &m_ring[static_cast<size_t>(id & (kRingSize - 1))];
}

bool qxDecalRenderer::SubmitDecal(int32_t id)
{
    const qxDecal* const decal = GetDecal(id);
    if (decal == nullptr)
        return false;
    decal->Submit();
    return true;
}

void qxDecalRenderer::ResetQuads()
{
    for (const std::unique_ptr<qxDecalBatch>& batch : m_batches)
        batch->quads.clear();
}

void qxDecalRenderer::AdvanceCounter()
{
    // A whole ring's step makes the ids issued so far too old without touching the slots: with a
    // ring of 8, a counter going from 10 to 18 leaves 10 as the lowest live id.
    m_counter = AddWrapping(m_counter, kRingSize);
}

void qxDecalRenderer::InvalidateDecals()
{
    ++m_invalidations;
    AdvanceCounter();
}

void qxDecalRenderer::OnGameReset()
{
    AdvanceCounter();
}

void qxDecalRenderer::OnRender(const qxRenderPayload& render, const qxMessageContext&)
{
    Draw(render);
}

void qxDecalRenderer::Draw(const qxRenderPayload& payload)
{
    if (payload.pass != kRenderPass)
        return;
    int64_t total = 0;
    for (const std::unique_ptr<qxDecalBatch>& batch : m_batches)
        total += static_cast<int64_t>(batch->quads.size());
    if (total == 0)
        return;

    // Runs of batches' quads, cut into reservations the buffers hold.
    size_t batchIndex = 0;
    size_t quadIndex = 0;
    for (int64_t done = 0; done < total;)
    {
        // With room for 100 quads and batches of 70 and 60, the first reservation takes 70 and 30,
        // the second the last 30, starting at quad 30 of the second batch.
        const auto quads = static_cast<int32_t>(std::min<int64_t>(total - done, kMaxQuads));
        m_runs.clear();
        for (int32_t placed = 0; placed < quads;)
        {
            qxDecalBatch* const batch = m_batches[batchIndex].get();
            const auto take = static_cast<int32_t>(
                std::min<size_t>(batch->quads.size() - quadIndex, static_cast<size_t>(quads - placed)));
            // An empty batch takes nothing and gets no run, but still passes the test below that
            // moves on to the next batch.
            if (take > 0)
                m_runs.push_back({batch, static_cast<int32_t>(quadIndex), placed, take});
            placed += take;
            quadIndex += static_cast<size_t>(take);
            if (quadIndex == batch->quads.size())
            {
                ++batchIndex;
                quadIndex = 0;
            }
        }
        DrawReservation(quads);
        done += quads;
    }
    // Also drops quads whose reservation could not be locked, so they do not pile up into the next
    // frame.
    ResetQuads();
}

void qxDecalRenderer::DrawReservation(int32_t quads)
{
    if (m_vertices == nullptr || m_vertices->vertices == nullptr)
        return;
    void* const locked = m_vertices->Lock(quads * 4);
    if (locked == nullptr)
        return;
    if (m_floatColour)
        WriteRuns(static_cast<qxFloatColourVertex*>(locked));
    else
        WriteRuns(static_cast<qxPackedColourVertex*>(locked));
    m_vertices->vertices->Unlock();
    // Taken before the position advances: the runs' vertex and index offsets count from this base.
    m_baseVertex = m_vertices->writePosition;
    m_vertices->writePosition += quads * 4;

    m_vertices->vertices->SetBaseVertex(m_baseVertex);
    m_device->SetStreamSource(0, m_vertices->vertices.get());
    m_device->SetIndices(m_indices.get());
    m_device->SetVertexDeclaration(m_declaration.get());
    for (const Run& run : m_runs)
    {
        // A batch whose material did not load keeps its place; only its draw is skipped.
        if (run.batch->shader == nullptr)
            continue;
        SetTexture(m_textureId, run.batch->texture.get());
        SetMatrix(m_worldId, &kIdentity);
        m_device->SetShader(run.batch->shader, kShaderPass, 0);
        // A run of 30 quads placed after 70 others draws 180 indices from 420, over 120 vertices
        // from 280.
        m_device->DrawIndexed({run.first * 6, run.count * 6}, {run.first * 4, run.count * 4}, qxTriangleList);
    }
}

// Writes the runs back to back in list order, including those without a shader; leaving one out
// would shift the vertices of the later runs away from their recorded place.
template <typename Vertex> void qxDecalRenderer::WriteRuns(Vertex* out) const
{
    for (const Run& run : m_runs)
    {
        const auto from = run.batch->quads.begin() + run.from;
        for (auto quad = from; quad != from + run.count; ++quad)
        {
            for (int32_t k = 0; k < 4; ++k)
                (out++)->Set(quad->corners[k], quad->colour, quad->uv[k][0], quad->uv[k][1]);
        }
    }
}
