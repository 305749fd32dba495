// Send queues of a connection.
#include "net/qxSendQueue.h"

#include "net/qxNetFrame.h"
#include "net/qxWireBytes.h"

#include <algorithm>

// Buffers framed messages for one socket and writes what it takes on each Flush. Appended frames
// land in one of two byte vectors; Flush drains the main one from m_mainSent on, then offers the
// unreliable one in a single send and empties it unless the socket fails.
bool qxSendQueue::Append(int32_t target, int32_t messageId, const void* payload, int32_t payloadSize)
{
    return AppendFrame(m_main, target, messageId, payload, payloadSize);
}

bool qxSendQueue::AppendUnreliable(int32_t target, int32_t messageId, const void* payload, int32_t payloadSize)
{
    return AppendFrame(m_unreliable, target, messageId, payload, payloadSize);
}

void qxSendQueue::Clear()
{
    m_main.clear();
    m_mainSent = 0;
    m_unreliable.clear();
    m_refused = false;
}

qxIoStatus qxSendQueue::Flush(qxSocketSystem& sockets, qxSocketHandle socket)
{
    const bool pending = Backlog() > 0 || !m_unreliable.empty();
    bool moved = false;
    while (Backlog() > 0)
    {
        const qxIoResult result = sockets.Send(socket, m_main.data() + m_mainSent, Backlog());
        if (result.status == qxIoStatus::WouldBlock)
            break;
        if (result.status != qxIoStatus::Done)
            return qxIoStatus::Failed;
        m_mainSent += static_cast<size_t>(result.count);
        moved = moved || result.count > 0;
    }
    if (Backlog() == 0)
    {
        m_main.clear();
        m_mainSent = 0;
    }
    else if (m_mainSent >= 65536)
    {
        // Sent bytes are cut off only from 65536 on, so small partial sends do not shift the
        // remainder each time.
        m_main.erase(m_main.begin(), m_main.begin() + static_cast<std::ptrdiff_t>(m_mainSent));
        m_mainSent = 0;
    }

    m_refused = pending && !moved;
    if (m_unreliable.empty())
        return Backlog() > 0 ? qxIoStatus::WouldBlock : qxIoStatus::Done;
    int32_t accepted = 0;
    if (Backlog() == 0)
    {
        const qxIoResult result = sockets.Send(socket, m_unreliable.data(), static_cast<int32_t>(m_unreliable.size()));
        if (result.status == qxIoStatus::Failed || result.status == qxIoStatus::Closed)
            return qxIoStatus::Failed;
        accepted = result.count;
        // With only unreliable frames queued nothing had moved before this send, so its result
        // decides; earlier progress on the main queue still counts as taken.
        m_refused = !moved && accepted == 0;
    }
    // Walk the frames: the one the send stopped inside keeps its rest for the main queue.
    for (size_t offset = 0; offset + kFrameHeaderSize <= m_unreliable.size();)
    {
        // The length at offset 8 includes the header. With frames of 40 and 60 bytes and 55
        // accepted, the second spans 40 to 100, so bytes 55 to 99 are kept; 40 accepted ends on a
        // boundary and keeps none.
        const auto end = offset + static_cast<size_t>(GetInt32(m_unreliable.data() + offset + 8));
        if (static_cast<size_t>(accepted) > offset && static_cast<size_t>(accepted) < end)
        {
            // Bytes are accepted here only once the main queue is empty, so this rest becomes its
            // front and later frames follow it.
            m_main.insert(m_main.end(), m_unreliable.begin() + accepted,
                          m_unreliable.begin() + static_cast<std::ptrdiff_t>(end));
            break;
        }
        offset = end;
    }
    m_unreliable.clear();
    return Backlog() > 0 ? qxIoStatus::WouldBlock : qxIoStatus::Done;
}
