// qxEntityListener: message ids and detaching on destruction.
#include "core/qxEntityListener.h"

#include "core/qxEntityManager.h"
#include "core/qxMessageReceiver.h"

// Stores a listener's message ids and keeps its manager in step, leaving it on destruction and
// asking for a replay when an id is added.
qxEntityListener::~qxEntityListener()
{
    if (m_manager != nullptr)
        m_manager->RemoveListener(this);
}

int32_t qxEntityListener::Send(int32_t, void*, int32_t, int32_t)
{
    return 0;
}

void qxEntityListener::AddMessageId(int32_t id)
{
    m_messageIds.push_back(id);
    if (m_manager != nullptr)
        m_manager->ResetListener(this);
}

bool qxEntityListener::AcceptsAnyId(const qxMessageReceiver* object) const
{
    for (const int32_t id : m_messageIds)
    {
        if (object->CanHandle(id))
            return true;
    }
    // Without ids the loop never runs, so nothing is accepted.
    return false;
}
