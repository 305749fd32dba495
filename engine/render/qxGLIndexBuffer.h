// qxGLIndexBuffer: a GL index buffer of 16- or 32-bit indices with a CPU copy.
#pragma once

#include "core/qxIndexBuffer.h"
#include "render/qxGLBufferStore.h"

#include <cstdint>

class qxGLVideo;

class qxGLIndexBuffer : public qxIndexBuffer
{
  public:
    qxGLIndexBuffer(qxGLVideo* device, int32_t count, bool is16Bit, int32_t usage, int32_t pool);
    ~qxGLIndexBuffer() override;
    bool IsValid() const override { return m_store.IsValid(); }
    void* Lock(qxRange range, uint32_t flags) override;
    uint32_t* GetElement(int32_t index) override;
    void Unlock() override;
    bool Is16Bit() const override { return m_16Bit; }

    uint32_t GetName() const { return m_store.GetName(); }
    // The name a draw binds: the buffer is made now when nothing used it before.
    uint32_t GetDrawName() { return m_store.GetDrawName(); }
    void Abandon();
    // After a reset: empty.
    void Recreate() override;
    int32_t GetUsage() const { return m_usage; }
    int32_t GetPool() const { return m_pool; }

  private:
    void WriteBackSlot();

    qxGLVideo* m_device;
    qxGLBufferStore m_store;
    bool m_16Bit;
    int32_t m_usage;
    int32_t m_pool;
    qxRange m_locked{0, -1};
    uint32_t m_lockFlags = 0;
    // A 16-bit buffer hands out a 32-bit slot and stores it back on the next GetElement or Unlock; it
    // starts empty so that the first call writes nothing back.
    int32_t m_slotIndex = -1;
    uint32_t m_slot = 0;
};
