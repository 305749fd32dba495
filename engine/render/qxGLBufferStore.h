// qxGLBufferStore: a GL buffer object with the CPU copy that vertex and index buffer locks point into, so
// read-only locks work and unlocks upload only the range that was locked. Neither is made before it is first
// used: the copy at the first lock, the GL buffer at the first upload or draw. A program makes large buffers
// at its start for effects its menu never draws (particles, decals, the city's streams); zeroing and sending
// their megabytes would delay the first frame for nothing.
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

    // `elements` of `size` bytes each, all zero (as they read once made); nothing is made for an empty or
    // oversized request.
    void Create(int32_t elements, int32_t size, bool dynamic);
    // Deletes the GL buffer when it was made (the context must be current); the store is invalid afterwards.
    void Release();

    bool IsValid() const { return m_valid; }
    // The GL buffer's name, 0 while it is not made yet.
    uint32_t GetName() const { return m_name; }
    // The GL buffer's name, made now (zeros and whatever was written into the copy) when it was not: what a draw
    // binds. The context must be current.
    uint32_t GetDrawName();
    // Whether {first, count} lies inside the buffer.
    bool Holds(qxRange range) const;
    uint8_t* Element(int32_t index)
    {
        if (m_copy.empty())
            MakeCopy();
        return m_copy.data() + static_cast<size_t>(index) * static_cast<size_t>(m_size);
    }
    // Sends elements {first, count} of the copy to GL. Dynamic buffers map the range: a discard lets the
    // driver hand out fresh storage, no-overwrite promises the card is not drawing from the range.
    void Upload(qxRange range, uint32_t lockFlags);
    // Zeroes the copy and the GL buffer: what a buffer in video memory holds after a device reset.
    void Clear();

  private:
    void MakeCopy();
    // Makes the GL buffer from the copy (zeros when there is none yet).
    void MakeBuffer();

    uint32_t m_name = 0;
    int32_t m_size = 0;
    int32_t m_elements = 0;
    bool m_dynamic = false;
    bool m_valid = false;
    std::vector<uint8_t> m_copy;
};
