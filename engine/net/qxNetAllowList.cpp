// The per-router list of messages a peer may send.
#include "net/qxNetAllowList.h"

// Maps each message id to its payload size range and a deliver flag, which Accepts and Delivers
// read separately, so a retired message still passes the size check until Allow writes a fresh
// entry.
void qxNetAllowList::Allow(int32_t messageId, int32_t minSize, int32_t maxSize)
{
    // An inverted or negative range is ignored and leaves any earlier entry unchanged.
    if (minSize >= 0 && maxSize >= minSize)
        m_allowed[messageId] = {minSize, maxSize, true};
}

void qxNetAllowList::Forbid(int32_t messageId)
{
    m_allowed.erase(messageId);
}

bool qxNetAllowList::Accepts(int32_t messageId, int32_t payloadSize) const
{
    const auto found = m_allowed.find(messageId);
    return found != m_allowed.end() && payloadSize >= found->second.minSize && payloadSize <= found->second.maxSize;
}

void qxNetAllowList::RetireAll()
{
    for (auto& [id, range] : m_allowed)
        range.deliver = false;
}

void qxNetAllowList::Retire(int32_t messageId)
{
    const auto found = m_allowed.find(messageId);
    if (found != m_allowed.end())
        found->second.deliver = false;
}

bool qxNetAllowList::Delivers(int32_t messageId) const
{
    const auto found = m_allowed.find(messageId);
    return found != m_allowed.end() && found->second.deliver;
}
