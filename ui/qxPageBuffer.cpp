// qxPageBuffer: anonymous mappings made present with MADV_POPULATE_WRITE.
#include "qxPageBuffer.h"

#include <algorithm>
#include <sys/mman.h>
#include <unistd.h>

namespace
{

// Stretches of at least this many bytes are made present at once: fewer calls, and little made present that
// the caller does not go on to use.
constexpr size_t kStretch = size_t{256} * 1024;

} // namespace

qxPageBuffer::qxPageBuffer(size_t bytes) : m_size(bytes)
{
    if (bytes == 0)
        return;
    void* const pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages != MAP_FAILED)
    {
        m_bytes = static_cast<uint8_t*>(pages);
        m_mapped = true;
#ifdef MADV_HUGEPAGE
        // Huge pages where the system gives them on request: one fault (and one zeroing) per 2 MB instead of
        // 512. Only a speed-up; refused, the pages stay small.
        madvise(m_bytes, bytes, MADV_HUGEPAGE);
#endif
    }
    else
    {
        m_fallback.assign(bytes, 0);
        m_bytes = m_fallback.data();
        m_present = bytes;
    }
}

qxPageBuffer::~qxPageBuffer()
{
    if (m_mapped)
        munmap(m_bytes, m_size);
}

void qxPageBuffer::MakePresent(size_t end)
{
    end = std::min(end, m_size);
    if (end <= m_present)
        return;
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // The mapping starts on a page; the stretch ends on one or at the end of the mapping.
    const size_t stretchEnd = std::min(m_size, (std::max(end, m_present + kStretch) + page - 1) / page * page);
#ifdef MADV_POPULATE_WRITE
    madvise(m_bytes + m_present, stretchEnd - m_present, MADV_POPULATE_WRITE);
#endif
    m_present = stretchEnd;
}
