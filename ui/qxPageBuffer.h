// qxPageBuffer: zeroed memory straight from the system for a font's raster and images (megabytes each), its
// pages made present a stretch at a time in one call. Left to fault in one page at a time, first touches
// cost more than all the work done on the pixels (tens of microseconds a page on a virtual machine).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class qxPageBuffer
{
  public:
    // All `bytes` read as zero; none is present yet.
    explicit qxPageBuffer(size_t bytes);
    ~qxPageBuffer();
    qxPageBuffer(const qxPageBuffer&) = delete;
    qxPageBuffer& operator=(const qxPageBuffer&) = delete;

    // Makes the pages up to `end` bytes present for writing. Only a speed-up: a page not made present is
    // faulted in by the first touch as usual, so a system without the call loses nothing but time.
    void MakePresent(size_t end);

    uint8_t* Bytes() { return m_bytes; }
    size_t Size() const { return m_size; }
    template <typename T> T* As() { return reinterpret_cast<T*>(m_bytes); }

  private:
    size_t m_size;
    size_t m_present = 0;
    uint8_t* m_bytes = nullptr;
    bool m_mapped = false;
    std::vector<uint8_t> m_fallback;
};
