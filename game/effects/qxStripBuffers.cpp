// qxStripBuffers: positional writes into the strip effects' buffers and their draws.
#include "effects/qxStripBuffers.h"

#include "core/qxIndexBuffer.h"
#include "core/qxTexture.h"
#include "core/qxVertexBuffer.h"
#include "core/qxVertexDeclaration.h"
#include "core/qxVideoDevice.h"
#include "render/qxShader.h"
#include "render/qxShaderParams.h"

#include <cstring>

// Builds one strip effect's buffers, declaration, texture and material from the device, then
// serves small range writes and indexed draws over them. The effect chooses the places; the writes
// check that a range fits, not whether its old contents are still being drawn. DrawEntries asks
// TakesPart once, then runs Bind, SetFloat and Draw for each entry, so Draw relies on a Bind
// before it.
qxStripBuffers::qxStripBuffers(qxVideoDevice& device, qxShaderParams& params, int32_t stride, int32_t vertices,
                               int32_t indices, const std::vector<qxVertexElement>& elements, const qxString& texture,
                               const qxString& shader)
    : m_device(device), m_stride(stride), m_vertexCount(vertices), m_indexCount(indices)
{
    m_vertices.reset(device.CreateVertexBuffer(stride, vertices, true, true));
    m_indices.reset(device.CreateIndexBuffer(indices, vertices, true, true));
    m_declaration.reset(device.CreateVertexDeclaration(elements));
    m_texture.reset(device.GetTexture(texture));
    m_shader.reset(device.LoadShader(shader));
    if (m_shader != nullptr)
        m_shader->SetParent(&params);
    params.SetTexture(params.AddParam(u"Tex0", 3, false), m_texture.get());
}

// Defined here because unique_ptr needs the complete types to delete them, and the header only
// forward-declares them.
qxStripBuffers::~qxStripBuffers() = default;

bool qxStripBuffers::HasPass() const
{
    return m_shader != nullptr && m_shader->GetPassMask(0) != 0;
}

bool qxStripBuffers::TakesPart(int32_t passMask) const
{
    // One shared bit is enough: a material mask of 6 against a passMask of 4 leaves 4, so it
    // draws.
    return m_shader != nullptr && (m_shader->GetPassMask(0) & static_cast<uint32_t>(passMask)) != 0;
}

bool qxStripBuffers::WriteVertices(int32_t first, int32_t count, const void* vertices)
{
    // Comparing with capacity minus count avoids the overflow that first + count could have. With
    // a capacity of 2415 and 15 vertices, 2400 is the last place accepted.
    if (m_vertices == nullptr || first < 0 || count <= 0 || first > m_vertexCount - count)
        return false;
    void* const locked = m_vertices->Lock({first, count}, qxLockNoOverwrite);
    if (locked == nullptr)
        return false;
    std::memcpy(locked, vertices, static_cast<size_t>(count) * static_cast<size_t>(m_stride));
    m_vertices->Unlock();
    return true;
}

bool qxStripBuffers::WriteIndices(int32_t first, const uint16_t* values, int32_t count)
{
    if (m_indices == nullptr || first < 0 || count <= 0 || first > m_indexCount - count)
        return false;
    if (m_indices->Lock({first, count}, qxLockNoOverwrite) == nullptr)
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        if (uint32_t* const slot = m_indices->GetElement(i))
            *slot = values[i];
    }
    m_indices->Unlock();
    return true;
}

void qxStripBuffers::SetFloat(qxShaderParams& params, int32_t parameter, float value)
{
    params.SetFloat(parameter, value);
}

void qxStripBuffers::Bind()
{
    m_device.SetStreamSource(0, m_vertices.get());
    m_device.SetIndices(m_indices.get());
    m_device.SetVertexDeclaration(m_declaration.get());
}

void qxStripBuffers::Draw(int32_t pass, qxRange indices, qxRange vertices)
{
    // An entry may hold vertices but no indices, as a trail record with a single ring does.
    if (indices.count <= 0)
        return;
    m_device.SetShader(m_shader.get(), pass, 0);
    m_device.DrawIndexed(indices, vertices, qxTriangleList);
}
