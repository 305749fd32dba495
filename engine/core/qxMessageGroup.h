// qxMessageGroup: a listener that keeps the objects accepting any of its message ids and sends a message to
// all of them.
#pragma once

#include "core/qxEntityListener.h"

#include <vector>

class qxMessageGroup : public qxEntityListener
{
  public:
    // Appended when the object accepts one of the ids (no duplicate test: the manager adds an object once).
    void ObjectAdded(qxMessageReceiver* object) override;
    // The first occurrence leaves when the object accepts one of the ids.
    void ObjectRemoved(qxMessageReceiver* object) override;
    // The first occurrence leaves, without asking the dying object anything.
    void ObjectDeleted(qxMessageReceiver* object) override;
    void Reset() override;
    // Handle on every member in order; the sum of the results. The id is not tested against the group's ids.
    // Safe against handlers that destroy, remove or add members: the members are taken before the first
    // call, and while attached the manager defers destruction until the send ends.
    int32_t Send(int32_t id, void* payload, int32_t size, int32_t extra) override;

    const std::vector<qxMessageReceiver*>& GetMembers() const { return m_members; }

  private:
    void Erase(qxMessageReceiver* object);

    std::vector<qxMessageReceiver*> m_members;
};
