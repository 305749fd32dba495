// qxGLBufferStore: a GL buffer object with the CPU copy that vertex and index buffer locks point into, so
// read-only locks work and unlocks upload only the range that was locked.
#pragma once

#include "core/qxVideoTypes.h"

#include <cstdint>
#include <vector>

class qxGLBufferStore
{
  public:
    qxGLBufferStore() = default;
    ~qxGLBufferStore();

    qxGLBufferStore(const qxGLBufferStore&) = delete;
    qxGLBufferStore& operator=(const qxGLBufferStore&) = delete;

    // `elements` of `size` bytes each, all zero; nothing is made for an empty or oversized request.
    void Create(int32_t elements, int32_t size, bool dynamic);
    // Deletes the GL buffer (the context must be current); the store is invalid afterwards.
    void Release();

    bool IsValid() const { return m_name != 0; }
    uint32_t GetName() const { return m_name; }
    // Whether {first, count} lies inside the buffer.
    bool Holds(qxRange range) const;
    uint8_t* Element(int32_t index) { return m_copy.data() + static_cast<size_t>(index) * static_cast<size_t>(m_size); }
    // Sends elements {first, count} of the copy to GL. Dynamic buffers map the range: a discard lets the
    // driver hand out fresh storage, no-overwrite promises the card is not drawing from the range.
    void Upload(qxRange range, uint32_t lockFlags);
    // Zeroes the copy and the GL buffer: what a buffer in video memory holds after a device reset.
    void Clear();

  private:
    uint32_t m_name = 0;
    int32_t m_size = 0;
    int32_t m_elements = 0;
    bool m_dynamic = false;
    std::vector<uint8_t> m_copy;
};
