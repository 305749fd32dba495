// qxMessageReceiver: the part of an object that takes messages by id and that an entity manager keeps by
// handle.
//
// Coding rule: a registered receiver is ended with Destroy (or its manager's DestroyObject), never with a
// plain delete from inside a message handler; Destroy defers the delete while the manager is dispatching.
#pragma once

#include "base/qxString.h"

#include <cstdint>

class qxEntityManager;

class qxMessageReceiver
{
  public:
    qxMessageReceiver() = default;
    // A copy starts unregistered, whatever the state of the source.
    qxMessageReceiver(const qxMessageReceiver& other);
    // Assignment keeps this object's own registration: a handle belongs to an object, not to its value.
    qxMessageReceiver& operator=(const qxMessageReceiver& other);
    // A receiver that is still registered makes its manager forget it (listeners get ObjectDeleted; no
    // qxSceneDel is sent).
    virtual ~qxMessageReceiver();

    virtual void GetClassName(qxString& name) const = 0;
    virtual int32_t GetTypeId() const = 0;
    // Whether a handler for the id exists in the class's message map or one of its bases'.
    virtual bool CanHandle(int32_t id) const = 0;
    // Runs the handler for the id: 1 when one ran, 0 otherwise. The handler's own result never reaches here.
    // size is the byte size of the payload record; extra is a free int32 the sender chooses.
    virtual int32_t Handle(int32_t id, void* payload, int32_t size, int32_t extra) = 0;

    // Registered: the manager's DestroyObject (deferred while it dispatches). Unregistered: deleted at once.
    void Destroy();

    // Null and 0 while unregistered.
    qxEntityManager* GetManager() const { return m_manager; }
    int32_t GetHandle() const { return m_handle; }

  private:
    friend class qxEntityManager;

    qxEntityManager* m_manager = nullptr;
    int32_t m_handle = 0;
    // Queued on m_manager's pending deletes: a second destroy is recognised without searching the queue.
    bool m_deletePending = false;
};
