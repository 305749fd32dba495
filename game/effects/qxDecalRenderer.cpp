// Stand-in for the effects' decal renderer: the ring, the batches and their shader.
#include "effects/qxDecalRenderer.h"

#include "core/qxVideoDevice.h"
#include "render/qxShader.h"

qxDecalRenderer::qxDecalRenderer(qxVideoDevice* device) : m_device(device), m_ring(kRingSize)
{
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
    return m_shaders.emplace_back(std::move(shader)).get();
}

qxDecalBatch* qxDecalRenderer::AddBatch(std::unique_ptr<qxDecalBatch> batch)
{
    return m_batches.emplace_back(std::move(batch)).get();
}

int32_t qxDecalRenderer::AllocateDecal()
{
    const int32_t id = m_counter++;
    m_ring[static_cast<size_t>(id % kRingSize)] = qxDecal();
    return id;
}

qxDecal* qxDecalRenderer::GetDecal(int32_t id)
{
    // 64-bit, so a counter near the int32 limit cannot wrap the comparison.
    if (id < 0 || id >= m_counter || static_cast<int64_t>(id) < static_cast<int64_t>(m_counter) - kRingSize)
        return nullptr;
    return &m_ring[static_cast<size_t>(id % kRingSize)];
}

bool qxDecalRenderer::SubmitDecal(int32_t id)
{
    qxDecal* const decal = GetDecal(id);
    if (decal == nullptr)
        return false;
    decal->Submit();
    return true;
}

void qxDecalRenderer::ResetQuads()
{
    ++m_quadResets;
    for (const std::unique_ptr<qxDecalBatch>& batch : m_batches)
        batch->quads.clear();
}

void qxDecalRenderer::InvalidateDecals()
{
    ++m_invalidations;
    m_counter += kRingSize;
}
