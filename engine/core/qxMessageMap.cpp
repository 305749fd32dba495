// qxMessageMap: appends under the registration lock, lock-free lookups with a one-entry cache.
#include "core/qxMessageMap.h"

#include "base/qxFormat.h"
#include "base/qxLock.h"
#include "base/qxLog.h"
#include "core/qxMessageIds.h"
#include "core/qxMessageReceiver.h"

namespace
{
// Constant-initialised, so registration from any static constructor finds it ready.
constinit qxLock g_registrationLock;
} // namespace

qxLock& GetMessageRegistrationLock()
{
    return g_registrationLock;
}

qxMessageMap::~qxMessageMap()
{
    // The first block is a member of the map; only the blocks chained after it come from the heap.
    Block* block = m_first.next;
    while (block != nullptr)
    {
        Block* const next = block->next;
        delete block;
        block = next;
    }
}

void qxMessageMap::Register(std::atomic<uint8_t>& registered, int32_t id, qxMessageHandler handler)
{
    // The acquire pairs with the release store at the end, so a thread that sees the flag set also
    // sees the finished entry.
    if (registered.load(std::memory_order_acquire) != 0)
        return;
    qxLockGuard guard(g_registrationLock);
    if (registered.load(std::memory_order_relaxed) != 0)
        return;

    const int32_t count = m_count.load(std::memory_order_relaxed);
    Block* block = &m_first;
    // Walks to the block that holds slot count, adding it when needed. With count 15 the loop does
    // not run and the entry goes to slot 15 of the first block; with count 16 it runs once and the
    // entry takes slot 0 of the second.
    for (int32_t i = kBlockSize; i <= count; i += kBlockSize)
    {
        if (block->next == nullptr)
            block->next = new Block();
        block = block->next;
    }
    block->entries[count % kBlockSize] = Entry{id, handler};
    // Stored after the entry and the block link are written. Lookups take no lock, so publishing
    // the count earlier would expose an unfinished entry.
    m_count.store(count + 1, std::memory_order_release);
    registered.store(1, std::memory_order_release);
}

// The index must be below a count the caller has loaded, which guarantees that the blocks exist.
// Index 35 skips two blocks and reads slot 3.
const qxMessageMap::Entry& qxMessageMap::EntryAt(int32_t index) const
{
    const Block* block = &m_first;
    for (; index >= kBlockSize; index -= kBlockSize)
        block = block->next;
    return block->entries[index];
}

const qxMessageMap::Entry* qxMessageMap::Find(int32_t id) const
{
    const int32_t count = m_count.load(std::memory_order_acquire);
    const int32_t hit = m_lastHit.load(std::memory_order_relaxed);
    // The cached index is only a hint. Another thread may have stored one beyond the count loaded
    // here, and such an entry may not be visible yet to this thread.
    if (hit >= 0 && hit < count)
    {
        const Entry& entry = EntryAt(hit);
        if (entry.id == id)
            return &entry;
    }
    const Block* block = &m_first;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t slot = i % kBlockSize;
        if (slot == 0 && i > 0)
            block = block->next;
        // The scan runs from the oldest entry, so if an id was registered twice the earlier
        // handler is the one found.
        if (block->entries[slot].id == id)
        {
            m_lastHit.store(i, std::memory_order_relaxed);
            return &block->entries[slot];
        }
    }
    return nullptr;
}

bool qxMessageMap::CanHandle(int32_t id) const
{
    if (Find(id) != nullptr)
        return true;
    return m_base != nullptr && m_base->CanHandle(id);
}

// An entry here hides the base's entry for the same id, as the base is asked only when nothing
// matches. The 1 means a handler was found, even when its thunk drops the payload for its size.
int32_t qxMessageMap::Handle(qxMessageReceiver& object, int32_t id, void* payload, int32_t size, int32_t extra) const
{
    if (const Entry* const entry = Find(id))
    {
        entry->handler(object, id, payload, size, extra);
        return 1;
    }
    return m_base != nullptr ? m_base->Handle(object, id, payload, size, extra) : 0;
}

void qxReportDroppedMessage(std::atomic<uint8_t>& reported, const qxMessageReceiver& object, int32_t id, int32_t size,
                            int32_t expected)
{
    // The exchange returns the old value, so when several threads drop a message at once just one
    // of them sees 0 and logs.
    if (reported.exchange(1, std::memory_order_relaxed) != 0)
        return;
    qxString name;
    object.GetClassName(name);
    qxString message = GetMessageName(id);
    if (message.IsEmpty())
        message = FormatString("message %08x", static_cast<uint32_t>(id));
    LogWarning("%s dropped %s: a payload of %d bytes where it takes %d (said once)", name, message, size, expected);
}
