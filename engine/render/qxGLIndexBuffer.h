// qxGLIndexBuffer: a GL index buffer of 16- or 32-bit indices with a CPU copy.
#pragma once

#include "qxIndexBuffer.h"

#include <cstdint>
#include <vector>

class qxGLVideo;

class qxGLIndexBuffer : public qxIndexBuffer
{
  public:
    qxGLIndexBuffer(qxGLVideo* device, int32_t count, bool is16Bit, int32_t usage, int32_t pool);
    ~qxGLIndexBuffer() override;
    bool IsValid() const override { return m_buffer != 0; }
    void* Lock(qxRange range, uint32_t flags) override;
    uint32_t* GetElement(int32_t index) override;
    void Unlock() override;
    bool Is16Bit() const override { return m_16Bit; }

    uint32_t GetName() const { return m_buffer; }
    void Abandon();
    int32_t GetUsage() const { return m_usage; }
    int32_t GetPool() const { return m_pool; }

  private:
    void WriteBackSlot();

    qxGLVideo* m_device;
    uint32_t m_buffer = 0;
    bool m_16Bit;
    int32_t m_usage;
    int32_t m_pool;
    std::vector<uint8_t> m_copy;
    qxRange m_locked{0, -1};
    uint32_t m_lockFlags = 0;
    // A 16-bit buffer hands out a 32-bit slot and stores it back on the next GetElement or Unlock; it
    // starts empty so that the first call writes nothing back.
    int32_t m_slotIndex = -1;
    uint32_t m_slot = 0;
};
