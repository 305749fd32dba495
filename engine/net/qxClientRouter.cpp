// A joining player's router.
#include "net/qxClientRouter.h"

#include "core/qxMessageReceiver.h"
#include "net/qxNetClient.h"
#include "net/qxNetFrame.h"

qxClientRouter::qxClientRouter()
{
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
    qxMessageReceiver* const receiver =
        target == kClientDefaultTarget ? GetDefaultHandler() : m_scene.Find(*this, target, messageId);
    return receiver != nullptr ? receiver->Handle(messageId, payload, size, 0) : 0;
}
