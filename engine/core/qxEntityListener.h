// qxEntityListener: an observer of what an entity manager adds, removes and deletes, with the message ids
// it is interested in.
#pragma once

#include <cstdint>
#include <vector>

class qxEntityManager;
class qxMessageReceiver;

class qxEntityListener
{
  public:
    qxEntityListener() = default;
    // A listener that ends while attached leaves its manager first, so the manager never calls a dead one.
    virtual ~qxEntityListener();

    qxEntityListener(const qxEntityListener&) = delete;
    qxEntityListener& operator=(const qxEntityListener&) = delete;

    // The object was registered / removed (still alive) / is being deleted (its destructor is running:
    // only its address may be used).
    virtual void ObjectAdded(qxMessageReceiver* object) = 0;
    virtual void ObjectRemoved(qxMessageReceiver* object) = 0;
    virtual void ObjectDeleted(qxMessageReceiver* object) = 0;
    // Forget everything learnt from ObjectAdded; the manager replays its objects after this.
    virtual void Reset() {}
    virtual int32_t Send(int32_t id, void* payload, int32_t size, int32_t extra);

    // Appends the id; an attached listener is then reset and replayed, so its view reflects the new id.
    void AddMessageId(int32_t id);
    const std::vector<int32_t>& GetMessageIds() const { return m_messageIds; }
    // Whether the object's CanHandle accepts any of the ids (tried in order).
    bool AcceptsAnyId(const qxMessageReceiver* object) const;

    qxEntityManager* GetManager() const { return m_manager; }

  private:
    friend class qxEntityManager;

    qxEntityManager* m_manager = nullptr;
    std::vector<int32_t> m_messageIds;
};
