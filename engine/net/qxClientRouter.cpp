// A joining player's router.
#include "net/qxClientRouter.h"

#include "base/qxLog.h"
#include "core/qxMessageIds.h"
#include "core/qxMessageReceiver.h"
#include "net/qxNetClient.h"
#include "net/qxNetFrame.h"

// Routes the host's frames to local receivers and sends local messages to the host through the
// linked client. Dispatch drops frames for the host's own target, gives default-target frames to
// the default handler and looks up the others by handle. Between HoldFrames and ReleaseFrames the
// frames for handles are queued, and releasing sends them through Dispatch again in arrival order.
qxClientRouter::qxClientRouter()
{
    // Starts above targets 0 and 1, which mean the two default handlers.
    m_nextHandle = 3;
}

qxClientRouter::~qxClientRouter()
{
    SetClient(nullptr);
}

int32_t qxClientRouter::AllocateHandle()
{
    return m_nextHandle++;
}

void qxClientRouter::SetClient(qxNetClient* client)
{
    // A client that has since been given another router keeps it.
    if (m_client != nullptr && m_client->GetRouter() == this)
        m_client->SetRouter(nullptr);
    m_client = client;
    if (m_client != nullptr)
        m_client->SetRouter(this);
}

int32_t qxClientRouter::Send(int32_t target, int32_t messageId, const void* payload, int32_t size)
{
    return m_client != nullptr ? m_client->Send(target, messageId, payload, size) : -1;
}

int32_t qxClientRouter::Dispatch(int32_t target, int32_t messageId, void* payload, int32_t size, int32_t)
{
    if (target == kServerDefaultTarget)
        return 0;
    if (m_holding && target != kClientDefaultTarget)
    {
        const int32_t kept = size > 0 && payload != nullptr ? size : 0;
        // Frames without a payload add nothing to this sum.
        if (m_heldBytes + kept > kHeldLimit)
        {
            // A host cannot send this much while a machine loads unless something is wrong; the log says so once
            // in a while rather than for every frame.
            if (m_heldDropped++ % 1000 == 0)
                LogWarning("qxNet: message %d (%s) for handle %d dropped: %d bytes wait already for the load's end "
                           "(%d dropped)",
                           messageId, GetMessageName(messageId), target, static_cast<int32_t>(m_heldBytes),
                           m_heldDropped);
            return 0;
        }
        const auto* const bytes = static_cast<const uint8_t*>(payload);
        // The payload is copied, so the caller's buffer need not last until the release.
        m_held.push_back({target, messageId, std::vector<uint8_t>(bytes, bytes + kept)});
        m_heldBytes += kept;
        return 0;
    }
    qxMessageReceiver* const receiver =
        target == kClientDefaultTarget ? GetDefaultHandler() : m_scene.Find(*this, target, messageId);
    return receiver != nullptr ? receiver->Handle(messageId, payload, size, 0) : 0;
}

void qxClientRouter::HoldFrames()
{
    m_holding = true;
}

int32_t qxClientRouter::ReleaseFrames()
{
    // Cleared first, or Dispatch would queue the same frames again.
    m_holding = false;
    // Moved out so that a handler that starts holding again cannot change the list being walked.
    std::vector<HeldFrame> held = std::move(m_held);
    m_held.clear();
    m_heldBytes = 0;
    for (HeldFrame& frame : held)
        Dispatch(frame.target, frame.messageId, frame.payload.empty() ? nullptr : frame.payload.data(),
                 static_cast<int32_t>(frame.payload.size()), 0);
    return static_cast<int32_t>(held.size());
}

void qxClientRouter::DropHeldFrames()
{
    m_holding = false;
    m_held.clear();
    m_heldBytes = 0;
}
