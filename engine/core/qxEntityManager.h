// qxEntityManager: the registry of message receivers by handle. It adds, removes and destroys objects,
// finds them by handle, broadcasts to them and keeps its listeners (message groups) informed.
//
// Main thread only. Handlers may add, remove and destroy objects during a broadcast or a group send:
// destruction is deferred until the outermost dispatch ends (see qxMessageReceiver for the coding rule).
// Registered objects are not owned, except those queued for deletion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class qxEntityListener;
class qxMessageReceiver;
struct qxGetGeometry;
struct qxGetTriggerTarget;
struct qxOrientation;

class qxEntityManager
{
  public:
    qxEntityManager() = default;
    // Deletes the objects still queued for deletion, unregisters the rest (their handles stay) and detaches
    // the listeners, so nothing keeps a pointer to the dead manager.
    virtual ~qxEntityManager();

    qxEntityManager(const qxEntityManager&) = delete;
    qxEntityManager& operator=(const qxEntityManager&) = delete;

    // The next handle for AddObject.
    virtual int32_t AllocateHandle() = 0;

    // Sets the object's handle and manager, maps the handle to it and tells every listener (ObjectAdded). No
    // message. A handle already in use is refused with a log line and the object stays unregistered: false.
    bool Register(qxMessageReceiver* object, int32_t handle);
    // Register, and the scene owns the object from then on (it ends through Destroy); no message. Null, with
    // the object deleted, when the handle was refused.
    template <typename T> T* Register(std::unique_ptr<T> object, int32_t handle)
    {
        if (object == nullptr || !Register(object.get(), handle))
            return nullptr;
        return object.release();
    }
    // Register under AllocateHandle() / the caller's handle, then send qxSceneAdd; its Handle result, or 0
    // when the registration was refused.
    int32_t AddObject(qxMessageReceiver* object);
    int32_t AddObjectWithHandle(qxMessageReceiver* object, int32_t handle);
    // qxSceneAdd alone, to an object registered already (after a script dump is loaded).
    int32_t SendSceneAdd(qxMessageReceiver* object);
    // qxSceneDel to the object, ObjectRemoved to every listener, then the object is unregistered: a negative
    // handle becomes 0, a positive one stays. False, with nothing sent, when the object is not registered here.
    bool RemoveObject(qxMessageReceiver* object);
    // Not dispatching: RemoveObject and delete. Dispatching: RemoveObject and queue the delete (once); the
    // object stays alive, unregistered, until the outermost dispatch ends. An object registered on another
    // manager is handed to that one.
    void DestroyObject(qxMessageReceiver* object);
    // Deletes the queued objects, the last queued first.
    void DeletePending();
    // Counts as a dispatch from Hold to its Release, which may come in a later message: what is destroyed
    // meanwhile stays allocated, and the outermost release deletes the queue.
    void HoldDeletes() { ++m_iterationDepth; }
    void ReleaseDeletes();
    // DestroyObject of the object with that handle; nothing for 0 or an unknown handle.
    void DestroyByHandle(int32_t handle);
    // From a receiver's destructor: ObjectDeleted to every listener, the handle's entry erased (only when it
    // maps to this object) and the object dropped from every dispatch in progress. No qxSceneDel.
    void ForgetObject(qxMessageReceiver* object);
    // Moves the object to another handle; no messages, no listener calls. False (with a log line) when the
    // handle is in use by another object or the object is not registered here.
    bool ChangeHandle(qxMessageReceiver* object, int32_t handle);
    // Null for 0 and for unknown handles.
    qxMessageReceiver* FindObjectByHandle(int32_t handle) const;
    // The object of the handle as a T; null when the handle names nothing or something that is not a T.
    template <typename T> T* Find(int32_t handle) const { return dynamic_cast<T*>(FindObjectByHandle(handle)); }

    // Takes the object into the scene as AddObject (handle 0) or AddObjectWithHandle does; from then on the
    // scene ends it (Destroy, DestroyObject). Null, with the object deleted, when the registration was refused.
    template <typename T> T* Add(std::unique_ptr<T> object, int32_t handle = 0)
    {
        if (object == nullptr)
            return nullptr;
        T* const added = Register(std::move(object), handle != 0 ? handle : AllocateHandle());
        if (added != nullptr)
            SendSceneAdd(added);
        return added;
    }

    // Sends to every object whose CanHandle accepts the id, in handle order (as unsigned, so 0x80000000 and
    // up come last); the number that handled it. Objects added meanwhile are not reached; objects destroyed
    // meanwhile still are; objects deleted directly meanwhile are skipped.
    int32_t Broadcast(int32_t id, void* payload, int32_t size, int32_t extra);
    // Appends the objects whose CanHandle accepts the id, in handle order.
    void CollectHandlers(std::vector<qxMessageReceiver*>& out, int32_t id) const;
    // Handle on each receiver of a copy of the list, as one dispatch (deferred destruction): the sum.
    // Message groups send through this.
    int32_t SendToEach(const std::vector<qxMessageReceiver*>& receivers, int32_t id, void* payload, int32_t size,
                       int32_t extra);

    // Attaches the listener (detaching it from a previous manager) and replays the objects to it.
    void AddListener(qxEntityListener* listener);
    // listener->Reset(), then ObjectAdded for every object in handle order.
    void ResetListener(qxEntityListener* listener);
    // Detaches the listener without telling it anything.
    void RemoveListener(qxEntityListener* listener);

    // Registers every object on the target under its own handle (objects whose handle the target already
    // uses stay here), hands over the next handle and the listeners (repointed to the target and replayed
    // there); the target's previous listeners are reset and detached.
    void MoveObjectsTo(qxEntityManager& target);

    // Objects and their counts per class, through LogPrint.
    void EntityDump() const;

    // Send-to-handle operations: 0 for handle 0 or an unknown handle, else the object's Handle result.
    int32_t SendOrientation(int32_t handle, qxOrientation* payload, int32_t extra);
    int32_t SendGetGeometry(int32_t handle, qxGetGeometry* payload, int32_t extra);
    int32_t SendGetTriggerTarget(int32_t handle, qxGetTriggerTarget* payload, int32_t extra);

    int32_t GetObjectCount() const { return static_cast<int32_t>(m_objects.size()); }
    int32_t GetIterationDepth() const { return m_iterationDepth; }
    int32_t GetNextHandle() const { return m_nextHandle; }
    void SetNextHandle(int32_t handle) { m_nextHandle = handle; }
    qxMessageReceiver* GetDefaultHandler() const { return m_defaultHandler; }
    void SetDefaultHandler(qxMessageReceiver* handler) { m_defaultHandler = handler; }
    const std::vector<qxEntityListener*>& GetListeners() const { return m_listeners; }

  protected:
    int32_t m_nextHandle = 0;

  private:
    int32_t SendToHandle(int32_t handle, int32_t id, void* payload, int32_t size, int32_t extra);
    // Sends to the list at m_dispatchLists[level], which the caller filled, with destruction deferred.
    int32_t Dispatch(size_t level, int32_t id, void* payload, int32_t size, int32_t extra);
    size_t AcquireDispatchList();
    // Erases the handle's entry when it maps to the object.
    bool EraseEntry(const qxMessageReceiver* object);

    // Keyed by the handle as unsigned.
    std::map<uint32_t, qxMessageReceiver*> m_objects;
    std::vector<qxEntityListener*> m_listeners;
    std::vector<qxMessageReceiver*> m_pendingDeletes;
    // One list per dispatch level, kept for reuse: a broadcast to many objects allocates nothing.
    std::vector<std::vector<qxMessageReceiver*>> m_dispatchLists;
    int32_t m_iterationDepth = 0;
    qxMessageReceiver* m_defaultHandler = nullptr;
};
