// qxEditNodeOf<Runtime>: the shape every node kind shares. The kind's class derives from this, which derives
// first from qxEditNode and second from the game's runtime class, so the node holds a complete runtime object:
// - the runtime part keeps the runtime class's type id, so the dump writes runtime class ids and the game
//   reads the file with its own classes; the kind answers its own editor class name;
// - the node rectangle is the runtime part's, so the layout travels inside the script file;
// - the message table falls back to the runtime class's: a node answers every runtime message, and adds
//   qxGetNodeMessage (which hands out the node) and a refusal of qxTriggerDestroy;
// - loading runs the runtime class's Load, then the kind rebuilds its summary.
//
// The document owns its nodes. A script's destroy message must not delete one from under the document's node
// list, so the node table takes it and does nothing.
#pragma once

#include "editor/nodes/qxEditNode.h"
#include "editor/nodes/qxGetNodeMessage.h"

#include "core/qxMessageMap.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptObject.h"

class qxSerializeLoad;
struct qxScriptServices;

template <typename Runtime> class qxEditNodeOf : public qxEditNode, public Runtime
{
    QX_DECLARE_MESSAGE_MAP(qxEditNodeOf, Runtime)

  public:
    explicit qxEditNodeOf(qxScriptServices* services) : Runtime(services)
    {
        QX_REGISTER_MESSAGE(qxGetNodeMessage::kMessageId, OnGetNode);
        QX_REGISTER_MESSAGE(qxTriggerDestroy::kMessageId, OnDestroyRefused);
    }

    qxMessageReceiver* GetRuntimeReceiver() override { return this; }
    qxIntRect GetRect() const override
    {
        const qxNodeRect& rect = this->nodeRect;
        return {rect.left, rect.top, rect.right, rect.bottom};
    }
    void SetRect(const qxIntRect& rect) override { this->nodeRect = {rect.left, rect.top, rect.right, rect.bottom}; }

    void Load(qxSerializeLoad& reader) override
    {
        Runtime::Load(reader);
        RefreshSummary();
    }

  private:
    void OnGetNode(qxGetNodeMessage& message, const qxMessageContext&) { message.node = this; }
    void OnDestroyRefused() {}
};
