// qxOutputRing: the looping output buffer between the mixer thread and the sound card. The mixer writes
// 10 ms slices ahead of the write cursor; the output's callback copies from the play cursor with
// wrap-around and moves both cursors on.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

class qxOutputRing
{
  public:
    explicit qxOutputRing(int32_t size);

    int32_t Size() const { return static_cast<int32_t>(m_bytes.size()); }
    // Fills the whole ring with silence.
    void Clear();

    // The region of `length` bytes from `offset` (taken modulo the size) as one or two parts, the second
    // starting at the ring's beginning; its length is 0 when the region does not wrap. False when the
    // length does not fit the ring.
    bool Lock(int32_t offset, int32_t length, uint8_t** part1, int32_t* length1, uint8_t** part2, int32_t* length2);
    // Publishes what was written since Lock to the output's thread.
    void Unlock();

    // The first byte the output has not taken yet; the output holds every byte before it, so writing at
    // or after it is safe.
    int32_t WriteCursor() const { return m_cursor.load(std::memory_order_acquire); }

    // Output side: copies `bytes` bytes from the cursor on, wrapping, and moves the cursor past them.
    void Pull(uint8_t* out, int32_t bytes);

  private:
    std::vector<uint8_t> m_bytes;
    std::atomic<int32_t> m_cursor{0};
    // Written with release by Unlock and read with acquire by Pull, so the output sees the mixer's bytes.
    std::atomic<uint32_t> m_published{0};
};
