// qxGLVertexBuffer: a GL vertex buffer with a CPU copy.
#pragma once

#include "core/qxVertexBuffer.h"
#include "render/qxGLBufferStore.h"

#include <cstdint>

class qxGLVideo;

class qxGLVertexBuffer : public qxVertexBuffer
{
  public:
    qxGLVertexBuffer(qxGLVideo* device, int32_t stride, int32_t count, int32_t usage, int32_t pool);
    ~qxGLVertexBuffer() override;
    bool IsValid() const override { return m_store.IsValid(); }
    // Null for a range outside the buffer.
    void* Lock(qxRange range, uint32_t flags) override;
    void* GetElement(int32_t index) override;
    void Unlock() override;

    uint32_t GetName() const { return m_store.GetName(); }
    // The name a draw binds: the buffer is made now when nothing used it before.
    uint32_t GetDrawName() { return m_store.GetDrawName(); }
    // The device is going away: drop the GL buffer and never call back.
    void Abandon();
    // After a reset: empty, base vertex 0.
    void Recreate();
    int32_t GetUsage() const { return m_usage; }
    int32_t GetPool() const { return m_pool; }

  private:
    qxGLVideo* m_device;
    qxGLBufferStore m_store;
    int32_t m_usage;
    int32_t m_pool;
    qxRange m_locked{0, -1};
    uint32_t m_lockFlags = 0;
};
