// qxPageBuffer: memory for a font's raster and images (megabytes each), made zero a stretch at a time as the
// caller reaches it. It comes from the heap, so the next font's buffers reuse the pages this one made present:
// first touches of fresh pages cost more than all the work done on the pixels (tens of microseconds a page on
// a virtual machine), and fresh pages are made present a stretch at a time in one call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class qxPageBuffer
{
  public:
    // Nothing is zero yet: read only below the end last made present.
    explicit qxPageBuffer(size_t bytes);
    ~qxPageBuffer();
    qxPageBuffer(const qxPageBuffer&) = delete;
    qxPageBuffer& operator=(const qxPageBuffer&) = delete;

    // Makes the bytes up to `end` present and zero (those already made so stay as written).
    void MakePresent(size_t end);
    // Makes the bytes up to `end` zero again, whatever was written to them: a buffer reused from pass to pass.
    void Zero(size_t end);

    uint8_t* Bytes() { return m_bytes.get(); }
    size_t Size() const { return m_size; }
    template <typename T> T* As() { return reinterpret_cast<T*>(m_bytes.get()); }

  private:
    struct Free
    {
        void operator()(uint8_t* bytes) const;
    };

    size_t m_size;
    size_t m_present = 0;
    std::unique_ptr<uint8_t, Free> m_bytes;
};
