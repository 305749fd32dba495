// qxVertexBuffer: a vertex buffer the video device created; locked by ranges of whole vertices.
#pragma once

#include "core/qxVideoTypes.h"

#include <cstdint>

class qxVertexBuffer
{
  public:
    qxVertexBuffer(int32_t stride, int32_t count) : m_stride(stride), m_count(count) {}
    virtual ~qxVertexBuffer() = default;

    qxVertexBuffer(const qxVertexBuffer&) = delete;
    qxVertexBuffer& operator=(const qxVertexBuffer&) = delete;

    virtual bool IsValid() const = 0;
    // Flags qxLockDiscard (wins) or qxLockNoOverwrite; the pointer addresses vertex range.first.
    virtual void* Lock(qxRange range, uint32_t flags) = 0;
    // Vertex i of the locked range.
    virtual void* GetElement(int32_t index) = 0;
    virtual void Unlock() = 0;
    virtual void SetBaseVertex(int32_t baseVertex) { m_baseVertex = baseVertex; }

    int32_t GetStride() const { return m_stride; }
    int32_t GetCount() const { return m_count; }
    int32_t GetBaseVertex() const { return m_baseVertex; }

  protected:
    int32_t m_stride;
    int32_t m_count;
    int32_t m_baseVertex = 0;
};
