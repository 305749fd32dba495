// The heap's memory on huge pages.
#include "platform/qxProcessMemory.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <sys/mman.h>

namespace
{

// glibc's largest threshold for serving a block from mappings of its own on a 64-bit system.
constexpr int kLargestHeapBlock = 32 * 1024 * 1024;
// The heap is reserved (address space only) this large at once, advised once, and never given back below it:
// a heap that grows later gets a mapping of its own that would not carry the advice.
constexpr int kHeapReserve = 256 * 1024 * 1024;
constexpr size_t kProbeBlock = size_t{16} * 1024 * 1024;
// glibc's own padding of each growth, restored once the reserve is made.
constexpr int kUsualTopPad = 128 * 1024;

} // namespace

void PreferHugePagesForLargeBlocks()
{
#if defined(M_MMAP_THRESHOLD) && defined(MADV_HUGEPAGE)
    if (mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock) == 0 || mallopt(M_TRIM_THRESHOLD, 2 * kHeapReserve) == 0 ||
        mallopt(M_TOP_PAD, kHeapReserve) == 0)
        return;
    // A block larger than what the heap has free makes it grow by the block and the reserve; the heap's
    // mapping is then found from the block's address.
    void* const probe = std::malloc(kProbeBlock);
    if (probe == nullptr)
        return;
    FILE* const maps = std::fopen("/proc/self/maps", "r");
    if (maps != nullptr)
    {
        char line[512];
        const auto address = reinterpret_cast<uintptr_t>(probe);
        // Only the start of a line names a mapping; a long line's rest comes in further pieces.
        bool lineStart = true;
        while (std::fgets(line, sizeof(line), maps) != nullptr)
        {
            const bool starts = lineStart;
            lineStart = std::strchr(line, '\n') != nullptr;
            unsigned long first = 0;
            unsigned long end = 0;
            if (starts && std::sscanf(line, "%lx-%lx", &first, &end) == 2 && address >= first && address < end)
            {
                if (std::strstr(line, "[heap]") != nullptr)
                    madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
                break;
            }
        }
        std::fclose(maps);
    }
    std::free(probe);
    mallopt(M_TOP_PAD, kUsualTopPad);
    // Every thread allocates from this one heap: a loader thread's blocks (a font's raster and images) then
    // come from the advised heap and, once freed, serve the main thread's next textures, where an arena of
    // the thread's own would take fresh pages that nothing else reuses.
    mallopt(M_ARENA_MAX, 1);
#endif
}
