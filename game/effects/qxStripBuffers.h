// qxStripBuffers: what the strip effects (skid marks, speed trails) each own to draw from: a small dynamic
// vertex buffer and a dynamic 16-bit index buffer that are written a few elements at a time at chosen
// places while older parts of both are still drawn every frame, their vertex declaration, one texture and
// one material.
#pragma once

#include "base/qxString.h"
#include "core/qxVideoTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class qxIndexBuffer;
class qxShader;
class qxShaderParams;
class qxTexture;
class qxVertexBuffer;
class qxVertexDeclaration;
class qxVideoDevice;
struct qxVertexElement;

class qxStripBuffers
{
  public:
    // The material takes `params` as its parameter parent; the texture is bound there as "Tex0".
    qxStripBuffers(qxVideoDevice& device, qxShaderParams& params, int32_t stride, int32_t vertices, int32_t indices,
                   const std::vector<qxVertexElement>& elements, const qxString& texture, const qxString& shader);
    ~qxStripBuffers();

    qxStripBuffers(const qxStripBuffers&) = delete;
    qxStripBuffers& operator=(const qxStripBuffers&) = delete;

    // The material draws in style 0 at all (without it nothing is built).
    bool HasPass() const;
    // The material draws in one of the render record's passes.
    bool TakesPart(int32_t passMask) const;

    // Writes the vertices at `first` without disturbing what the card still draws from elsewhere in the
    // buffer; false when the range does not fit or cannot be locked.
    bool WriteVertices(int32_t first, int32_t count, const void* vertices);
    bool WriteIndices(int32_t first, const uint16_t* values, int32_t count);

    // Binds the buffers and the declaration; then each Draw sets the material for the pass and draws.
    void Bind();
    void Draw(int32_t pass, qxRange indices, qxRange vertices);
    // Each entry of a strip effect's list (ranges, records) with the float parameter set from it first, when
    // the material takes part in the pass.
    template <typename Entry, typename ValueOf>
    void DrawEntries(const std::vector<Entry>& entries, int32_t pass, int32_t passMask, qxShaderParams& params,
                     int32_t parameter, ValueOf valueOf)
    {
        if (!TakesPart(passMask))
            return;
        for (const Entry& entry : entries)
        {
            Bind();
            SetFloat(params, parameter, valueOf(entry));
            Draw(pass, {entry.firstIndex, entry.indexCount}, {entry.firstVertex, entry.vertexCount});
        }
    }

    int32_t GetVertexCapacity() const { return m_vertexCount; }
    int32_t GetIndexCapacity() const { return m_indexCount; }
    qxVertexBuffer* GetVertices() const { return m_vertices.get(); }
    qxIndexBuffer* GetIndices() const { return m_indices.get(); }
    qxShader* GetShader() const { return m_shader.get(); }
    qxTexture* GetTexture() const { return m_texture.get(); }

  private:
    static void SetFloat(qxShaderParams& params, int32_t parameter, float value);

    qxVideoDevice& m_device;
    int32_t m_stride;
    int32_t m_vertexCount;
    int32_t m_indexCount;
    std::unique_ptr<qxVertexBuffer> m_vertices;
    std::unique_ptr<qxIndexBuffer> m_indices;
    std::unique_ptr<qxVertexDeclaration> m_declaration;
    std::unique_ptr<qxTexture> m_texture;
    std::unique_ptr<qxShader> m_shader;
};

// The write of the next vertices at `vertex` and indices at `index` goes over the oldest entries of a strip
// effect's list (skid-mark ranges, trail records: oldest first, laid down in ring order) before any other.
// Each entry it enters is dropped, so that nothing is drawn from overwritten geometry; the newest `keep`
// entries stay (the one a join extends).
template <typename Entry> void DropOverwritten(std::vector<Entry>& entries, int32_t vertex, int32_t index, size_t keep)
{
    const auto inside = [](int32_t at, int32_t first, int32_t count) { return first <= at && at < first + count; };
    size_t dropped = 0;
    while (entries.size() - dropped > keep)
    {
        const Entry& oldest = entries[dropped];
        if (!inside(vertex, oldest.firstVertex, oldest.vertexCount) &&
            !inside(index, oldest.firstIndex, oldest.indexCount))
            break;
        ++dropped;
    }
    entries.erase(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(dropped));
}
