// The host's router.
#include "net/qxServerRouter.h"

#include "core/qxMessageReceiver.h"
#include "net/qxNetFrame.h"
#include "net/qxNetServer.h"

// Ties message receivers to a server endpoint: sends pass through to the linked server, and frames
// handed to Dispatch go to the receiver found for their target. Handles start at 3 and rise by one
// per AllocateHandle call.
qxServerRouter::qxServerRouter()
{
    m_nextHandle = 3;
}

qxServerRouter::~qxServerRouter()
{
    // Leaves the server no pointer to a destroyed router.
    SetServer(nullptr);
}

int32_t qxServerRouter::AllocateHandle()
{
    return m_nextHandle++;
}

void qxServerRouter::SetServer(qxNetServer* server)
{
    // The old server is unhooked only while it still points here, so one since given another
    // router keeps it. It is read here, so it must still exist.
    if (m_server != nullptr && m_server->GetRouter() == this)
        m_server->SetRouter(nullptr);
    m_server = server;
    if (m_server != nullptr)
        m_server->SetRouter(this);
}

void qxServerRouter::Send(int32_t target, int32_t messageId, const void* payload, int32_t size, int32_t clientId)
{
    if (m_server != nullptr)
        m_server->Send(target, messageId, payload, size, clientId);
}

void qxServerRouter::SendUnreliable(int32_t target, int32_t messageId, const void* payload, int32_t size,
                                    int32_t clientId)
{
    if (m_server != nullptr)
        m_server->SendUnreliable(target, messageId, payload, size, clientId);
}

int32_t qxServerRouter::Dispatch(int32_t target, int32_t messageId, void* payload, int32_t size, int32_t sender)
{
    qxMessageReceiver* const receiver =
        target == kServerDefaultTarget ? GetDefaultHandler() : m_scene.Find(*this, target, messageId);
    return receiver != nullptr ? receiver->Handle(messageId, payload, size, sender) : 0;
}
