// qxIndexBuffer: an index buffer the video device created. 16-bit indices when the vertices it addresses
// fit (at most 65536), else 32-bit; both kinds are written through 32-bit element pointers.
#pragma once

#include "core/qxVideoTypes.h"

#include <cstdint>

class qxIndexBuffer
{
  public:
    explicit qxIndexBuffer(int32_t count) : m_count(count) {}
    virtual ~qxIndexBuffer() = default;

    qxIndexBuffer(const qxIndexBuffer&) = delete;
    qxIndexBuffer& operator=(const qxIndexBuffer&) = delete;

    virtual bool IsValid() const = 0;
    // qxLockRead also loads the indices into what GetElement returns.
    virtual void* Lock(qxRange range, uint32_t flags) = 0;
    // Index i of the locked range as a 32-bit value, whatever the buffer's width; valid until the next
    // GetElement or Unlock.
    virtual uint32_t* GetElement(int32_t index) = 0;
    virtual void Unlock() = 0;
    virtual void SetBaseIndex(int32_t baseIndex) { m_baseIndex = baseIndex; }
    virtual bool Is16Bit() const = 0;
    // The device's reset handling: drop the device buffer, make an empty one, or move the contents to
    // system memory.
    virtual void ReleaseDeviceBuffer() {}
    virtual void Recreate() {}
    virtual void MoveToSystemMemory() {}

    int32_t GetCount() const { return m_count; }
    int32_t GetBaseIndex() const { return m_baseIndex; }

  protected:
    int32_t m_count;
    int32_t m_baseIndex = 0;
};
