// Delivery of the physics messages to their receivers.
#include "physics/qxPhysicsMessages.h"

#include "core/qxMessageIds.h"
#include "core/qxMessageReceiver.h"

namespace
{
void RegisterPhysicsMessageNames()
{
    // Every delivery to a receiver passes through here, so the flag keeps the names from being
    // registered again each time.
    static bool registered = false;
    if (registered)
    {
        return;
    }
    registered = true;
    RegisterMessageName(qxCollisionCull, qxString("qxCollisionCull"));
    RegisterMessageName(qxCollision, qxString("qxCollision"));
    RegisterMessageName(qxContact, qxString("qxContact"));
    RegisterMessageName(qxTriangleContact, qxString("qxTriangleContact"));
    RegisterMessageName(qxPhysicsForce, qxString("qxPhysicsForce"));
}
} // namespace

int32_t SendPhysicsMessage(qxMessageReceiver* receiver, int32_t id, void* payload, int32_t size)
{
    // Null returns before any registration, with the same 0 that stands for no handler having run.
    if (receiver == nullptr)
    {
        return 0;
    }
    RegisterPhysicsMessageNames();
    // The payload goes by pointer, so answers such as a cleared keep reach the sender's own
    // struct.
    return receiver->Handle(id, payload, size, 0);
}

bool ReceiverHandles(qxMessageReceiver* receiver, int32_t id)
{
    return receiver != nullptr && receiver->CanHandle(id);
}
