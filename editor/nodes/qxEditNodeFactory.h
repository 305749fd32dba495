// qxEditNodeFactory: makes the editor node of one kind, under the runtime class id of the kind's runtime part.
// It serves two callers: the dump reader, which knows classes only by id and is handed the node's runtime
// receiver (so a file written by the game's classes or by the editor reads back into editor nodes), and the
// diagram view, which places a detached node where the user clicks. Every node made gets the factory's label
// (its palette tool's name) as its title, when the label is not empty.
//
// The factory holds no document: the document that reads a file adopts the nodes the reader registered with
// its own script manager once the read is over.
#pragma once

#include "editor/nodes/qxEditNode.h"

#include "script/machinery/qxScriptClassFactory.h"

#include "base/qxString.h"

#include <memory>
#include <new>
#include <utility>

class qxEditNodeFactory : public qxScriptClassFactory
{
  public:
    // The node's runtime receiver; the returned pointer owns the whole node. Null when it cannot be made.
    std::unique_ptr<qxMessageReceiver> Create(qxScriptServices* services) const override;
    // The node itself; null when it cannot be made.
    std::unique_ptr<qxEditNode> CreateDetached(qxScriptServices* services) const;

    const qxString& GetLabel() const { return m_label; }

  protected:
    qxEditNodeFactory(int32_t classId, qxString label) : qxScriptClassFactory(classId), m_label(std::move(label)) {}

    virtual std::unique_ptr<qxEditNode> MakeNode(qxScriptServices* services) const = 0;

  private:
    const qxString m_label;
};

// The factory of the node kind Node; its class id is the id of Node's runtime class.
template <typename Node> class qxEditNodeFactoryOf final : public qxEditNodeFactory
{
  public:
    explicit qxEditNodeFactoryOf(qxString label = qxString()) : qxEditNodeFactory(Node::kTypeId, std::move(label)) {}

  protected:
    std::unique_ptr<qxEditNode> MakeNode(qxScriptServices* services) const override
    {
        return std::unique_ptr<qxEditNode>(new (std::nothrow) Node(services));
    }
};
