// qxVolumeNode: detaching from the group on destruction.
#include "audio/qxVolumeNode.h"

#include "audio/qxVolumeGroup.h"

qxVolumeNode::~qxVolumeNode()
{
    // A derived class should have detached already; by now only the base part of it is left.
    if (m_parent != nullptr)
    {
        qxVolumeGroup* const parent = m_parent;
        parent->ForgetChild(this);
    }
}

void qxVolumeNode::DetachFromParent()
{
    if (m_parent != nullptr)
        m_parent->RemoveChild(this);
}
