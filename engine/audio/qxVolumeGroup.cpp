// qxVolumeGroup: the volume tree.
#include "audio/qxVolumeGroup.h"

#include "base/qxUtil.h"

// Keeps child lists and parent pointers in step and pushes volume changes down the tree, while
// effective volumes are multiplied on the way up. A dying group orphans its children before
// leaving its own parent.
qxVolumeGroup::~qxVolumeGroup()
{
    for (qxVolumeNode* const child : m_children)
        child->m_parent = nullptr;
    m_children.clear();
    DetachFromParent();
}

void qxVolumeGroup::SetVolume(float volume)
{
    m_ownVolume = volume;
    // Setting a child's own volume again makes it recompute, and a child group thereby passes the
    // change on.
    for (qxVolumeNode* const child : m_children)
        child->SetVolume(child->m_ownVolume);
}

float qxVolumeGroup::GetVolume()
{
    return m_parent == nullptr ? m_ownVolume : m_parent->GetVolume() * m_ownVolume;
}

void qxVolumeGroup::AddChild(qxVolumeNode* node)
{
    m_children.push_back(node);
    node->m_parent = this;
    node->SetVolume(node->m_ownVolume);
}

void qxVolumeGroup::RemoveChild(qxVolumeNode* node)
{
    if (!RemoveFromVector(m_children, node))
        return;
    node->SetVolume(node->m_ownVolume);
    node->m_parent = nullptr;
}

void qxVolumeGroup::ForgetChild(qxVolumeNode* node)
{
    RemoveFromVector(m_children, node);
    node->m_parent = nullptr;
}
