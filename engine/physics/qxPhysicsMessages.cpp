// Delivery of the physics messages to their receivers.
#include "qxPhysicsMessages.h"

namespace
{
const qxPhysicsMessageHook* g_hook = nullptr;
}

void SetPhysicsMessageHook(const qxPhysicsMessageHook* hook)
{
    g_hook = hook;
}

int32_t SendPhysicsMessage(qxMessageReceiver* receiver, int32_t id, void* payload, int32_t size)
{
    if (receiver == nullptr || g_hook == nullptr)
    {
        return 0;
    }
    return g_hook->handle(receiver, id, payload, size);
}

bool ReceiverHandles(qxMessageReceiver* receiver, int32_t id)
{
    return receiver != nullptr && g_hook != nullptr && g_hook->canHandle(receiver, id);
}
