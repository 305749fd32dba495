// qxGLVertexBuffer: a GL vertex buffer with a CPU copy.
#pragma once

#include "qxVertexBuffer.h"

#include <cstdint>
#include <vector>

class qxGLVideo;

// Vertex and index buffers keep a CPU copy: locks point into it (so read-only locks work), unlocks upload
// the locked range.
class qxGLVertexBuffer : public qxVertexBuffer
{
  public:
    qxGLVertexBuffer(qxGLVideo* device, int32_t stride, int32_t count, int32_t usage, int32_t pool);
    ~qxGLVertexBuffer() override;
    bool IsValid() const override { return m_buffer != 0; }
    // Null for a range outside the buffer.
    void* Lock(qxRange range, uint32_t flags) override;
    void* GetElement(int32_t index) override;
    void Unlock() override;

    uint32_t GetName() const { return m_buffer; }
    // The device is going away: drop the GL buffer and never call back.
    void Abandon();
    int32_t GetUsage() const { return m_usage; }
    int32_t GetPool() const { return m_pool; }

  private:
    qxGLVideo* m_device;
    uint32_t m_buffer = 0;
    int32_t m_usage;
    int32_t m_pool;
    std::vector<uint8_t> m_copy;
    qxRange m_locked{0, -1};
    uint32_t m_lockFlags = 0;
};
