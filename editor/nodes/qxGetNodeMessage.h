// qxGetNodeMessage: asks a runtime object registered with a document's script manager for the editor node it
// belongs to. In-process only: the payload is the node pointer itself, at its full size.
#pragma once

#include "base/qxHash.h"

#include <cstdint>

class qxEditNode;
class qxEntityManager;

struct qxGetNodeMessage
{
    static constexpr int32_t kMessageId = HashName("qxGetNodeMessage");

    // Filled by the answering node.
    qxEditNode* node = nullptr;
};
static_assert(sizeof(qxGetNodeMessage) == sizeof(qxEditNode*));

// Gives the message its name in the message-name map (diagnostics only).
void RegisterGetNodeMessageName();

// The node of the object registered under the handle; null for 0, an unknown handle or an object that is no
// editor node.
qxEditNode* FindEditNode(const qxEntityManager& manager, int32_t handle);
