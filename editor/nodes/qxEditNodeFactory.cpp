// qxEditNodeFactory: the two ways of making a node.
#include "editor/nodes/qxEditNodeFactory.h"

#include "core/qxMessageReceiver.h"

std::unique_ptr<qxMessageReceiver> qxEditNodeFactory::Create(qxScriptServices* services) const
{
    std::unique_ptr<qxEditNode> node = CreateDetached(services);
    qxMessageReceiver* const receiver = node != nullptr ? node->GetRuntimeReceiver() : nullptr;
    if (receiver == nullptr)
        return nullptr;
    // The receiver is part of the node: deleting it through its virtual destructor deletes the whole node.
    node.release();
    return std::unique_ptr<qxMessageReceiver>(receiver);
}

std::unique_ptr<qxEditNode> qxEditNodeFactory::CreateDetached(qxScriptServices* services) const
{
    std::unique_ptr<qxEditNode> node = MakeNode(services);
    if (node != nullptr && !m_label.IsEmpty())
        node->name = m_label;
    return node;
}
