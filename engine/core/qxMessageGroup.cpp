// qxMessageGroup: membership by accepted ids, and sending to the members.
#include "core/qxMessageGroup.h"

#include "core/qxEntityManager.h"
#include "core/qxMessageReceiver.h"

#include <algorithm>

void qxMessageGroup::ObjectAdded(qxMessageReceiver* object)
{
    if (AcceptsAnyId(object))
        m_members.push_back(object);
}

void qxMessageGroup::ObjectRemoved(qxMessageReceiver* object)
{
    if (AcceptsAnyId(object))
        Erase(object);
}

void qxMessageGroup::ObjectDeleted(qxMessageReceiver* object)
{
    Erase(object);
}

void qxMessageGroup::Reset()
{
    m_members.clear();
}

int32_t qxMessageGroup::Send(int32_t id, void* payload, int32_t size, int32_t extra)
{
    if (GetManager() != nullptr)
        return GetManager()->SendToEach(m_members, id, payload, size, extra);

    // Not attached: nothing can destroy the members through a manager, but the list may still change.
    const std::vector<qxMessageReceiver*> members = m_members;
    int32_t handled = 0;
    for (qxMessageReceiver* const member : members)
        handled += member->Handle(id, payload, size, extra);
    return handled;
}

void qxMessageGroup::Erase(qxMessageReceiver* object)
{
    const auto found = std::find(m_members.begin(), m_members.end(), object);
    if (found != m_members.end())
        m_members.erase(found);
}
