// qxGetNodeMessage: the lookup of a node by its runtime handle.
#include "editor/nodes/qxGetNodeMessage.h"

#include "core/qxEntityManager.h"
#include "core/qxMessageIds.h"
#include "core/qxMessageReceiver.h"

// Finds the editor node behind a runtime handle in two steps: the manager resolves the handle to a
// message receiver, and a message passed to that receiver by address brings back the node pointer.
void RegisterGetNodeMessageName()
{
    RegisterMessageName(qxGetNodeMessage::kMessageId, u"qxGetNodeMessage");
}

qxEditNode* FindEditNode(const qxEntityManager& manager, int32_t handle)
{
    qxMessageReceiver* const object = manager.FindObjectByHandle(handle);
    if (object == nullptr)
        return nullptr;
    qxGetNodeMessage message;
    // A zero result counts as no answer, whatever message.node holds.
    if (object->Handle(qxGetNodeMessage::kMessageId, &message, static_cast<int32_t>(sizeof(message)), 0) == 0)
        return nullptr;
    return message.node;
}
