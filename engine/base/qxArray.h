// qxArray: the engine's plain array {data, count}, handed across the engine for lists of names, characters,
// decoded bytes and numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

// One malloc block of exactly count elements (no spare capacity); data is null when count is 0. The owner
// frees it with Free: there is no destructor, so an array passed or stored by value is the receiver's to
// free. Elements are constructed and destroyed in place, so class types such as qxString are safe.
template <typename T> struct qxArray
{
    static_assert(alignof(T) <= alignof(std::max_align_t), "malloc does not align this element type");

    T* data = nullptr;
    int32_t count = 0;

    qxArray() = default;

    // Element-wise copy into an exact allocation.
    qxArray(const qxArray& other) : data(CopyBlock(other.data, other.count)), count(other.count) {}

    qxArray(qxArray&& other) noexcept : data(other.data), count(other.count)
    {
        other.data = nullptr;
        other.count = 0;
    }

    // Assignment frees what this array held first, so an array never loses its block silently.
    qxArray& operator=(const qxArray& other)
    {
        if (this != &other)
        {
            T* const copy = CopyBlock(other.data, other.count);
            Free();
            data = copy;
            count = other.count;
        }
        return *this;
    }

    qxArray& operator=(qxArray&& other) noexcept
    {
        if (this != &other)
        {
            Free();
            data = std::exchange(other.data, nullptr);
            count = std::exchange(other.count, 0);
        }
        return *this;
    }

    // Destroys the elements, frees the block and leaves the array empty.
    void Free()
    {
        std::destroy_n(data, count);
        std::free(data);
        data = nullptr;
        count = 0;
    }

    // Keeps the first min(count, n) elements and fills the rest with copies of fill, in a new block of
    // exactly n elements. fill may be one of this array's own elements. A negative n counts as 0.
    void Resize(int32_t n, const T& fill = T())
    {
        n = n < 0 ? 0 : n;
        const int32_t kept = n < count ? n : count;
        T* const block = Allocate(n);
        std::uninitialized_copy_n(data, kept, block);
        std::uninitialized_fill_n(block + kept, n - kept, fill);
        Free();
        data = block;
        count = n;
    }

    // Replaces every element with n copies of fill (which may be one of this array's own elements).
    void Assign(int32_t n, const T& fill)
    {
        n = n < 0 ? 0 : n;
        T* const block = Allocate(n);
        std::uninitialized_fill_n(block, n, fill);
        Free();
        data = block;
        count = n;
    }

    T& operator[](int32_t index) { return data[index]; }
    const T& operator[](int32_t index) const { return data[index]; }
    T* begin() { return data; }
    T* end() { return data + count; }
    const T* begin() const { return data; }
    const T* end() const { return data + count; }

  private:
    static T* Allocate(int32_t n)
    {
        if (n == 0)
            return nullptr;
        void* const block = std::malloc(sizeof(T) * static_cast<size_t>(n));
        if (block == nullptr)
        {
            std::fputs("qxArray: out of memory\n", stderr);
            std::abort();
        }
        return static_cast<T*>(block);
    }

    static T* CopyBlock(const T* source, int32_t n)
    {
        T* const block = Allocate(n);
        std::uninitialized_copy_n(source, n, block);
        return block;
    }
};
