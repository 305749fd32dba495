// qxPageBuffer: heap blocks zeroed a stretch at a time, fresh pages made present in one call first.
#include "ui/qxPageBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace
{

// Stretches of at least this many bytes are made present at once: fewer calls, and little made present that
// the caller does not go on to use.
constexpr size_t kStretch = size_t{256} * 1024;

} // namespace

void qxPageBuffer::Free::operator()(uint8_t* bytes) const
{
    std::free(bytes);
}

qxPageBuffer::qxPageBuffer(size_t bytes) : m_size(bytes)
{
    if (bytes == 0)
        return;
    m_bytes.reset(static_cast<uint8_t*>(std::malloc(bytes)));
    if (m_bytes == nullptr)
        throw std::bad_alloc();
}

qxPageBuffer::~qxPageBuffer() = default;

void qxPageBuffer::MakePresent(size_t end)
{
    end = std::min(end, m_size);
    if (end <= m_present)
        return;
    const size_t stretchEnd = std::min(m_size, std::max(end, m_present + kStretch));
    uint8_t* const first = m_bytes.get() + m_present;
#ifdef MADV_POPULATE_WRITE
    // The whole pages inside the stretch; pages the heap already had present cost nothing here.
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t from = (reinterpret_cast<uintptr_t>(first) + page - 1) / page * page;
    const uintptr_t to = reinterpret_cast<uintptr_t>(m_bytes.get() + stretchEnd) / page * page;
    if (from < to)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#endif
    std::memset(first, 0, stretchEnd - m_present);
    m_present = stretchEnd;
}

void qxPageBuffer::Zero(size_t end)
{
    std::memset(m_bytes.get(), 0, std::min(end, m_present));
    MakePresent(end);
}
