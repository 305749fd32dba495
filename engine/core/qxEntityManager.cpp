// qxEntityManager: registration by handle, deferred destruction, re-entrant dispatch and listeners.
#include "core/qxEntityManager.h"

#include "base/qxLog.h"
#include "core/qxEntityListener.h"
#include "core/qxMessageIds.h"
#include "core/qxMessageReceiver.h"
#include "core/qxMessages.h"

#include <algorithm>
#include <unordered_map>

namespace
{
uint32_t Key(int32_t handle)
{
    return static_cast<uint32_t>(handle);
}

// qxSceneAdd / qxSceneDel with the one meaningless byte the receivers expect.
int32_t SendSceneMessage(qxMessageReceiver* object, int32_t id)
{
    static const bool named =
        (RegisterMessageName(qxSceneAdd, u"qxSceneAdd"), RegisterMessageName(qxSceneDel, u"qxSceneDel"), true);
    (void)named;
    qxScenePayload payload;
    return object->Handle(id, &payload, sizeof(payload), 0);
}
} // namespace

qxEntityManager::~qxEntityManager()
{
    DeletePending();
    for (const auto& [key, object] : m_objects)
        object->m_manager = nullptr;
    for (qxEntityListener* const listener : m_listeners)
        listener->m_manager = nullptr;
}

bool qxEntityManager::Register(qxMessageReceiver* object, int32_t handle)
{
    const auto [entry, inserted] = m_objects.try_emplace(Key(handle), object);
    if (!inserted)
    {
        // A second object under a live handle would later erase the first object's entry when it leaves.
        LogPrint("qxEntityManager: handle %d is already in use; the object is not registered", handle);
        return false;
    }
    object->m_handle = handle;
    object->m_manager = this;
    for (size_t i = 0; i < m_listeners.size(); ++i)
        m_listeners[i]->ObjectAdded(object);
    return true;
}

int32_t qxEntityManager::AddObject(qxMessageReceiver* object)
{
    return AddObjectWithHandle(object, AllocateHandle());
}

int32_t qxEntityManager::AddObjectWithHandle(qxMessageReceiver* object, int32_t handle)
{
    if (!Register(object, handle))
        return 0;
    return SendSceneMessage(object, qxSceneAdd);
}

int32_t qxEntityManager::SendSceneAdd(qxMessageReceiver* object)
{
    return SendSceneMessage(object, qxSceneAdd);
}

bool qxEntityManager::RemoveObject(qxMessageReceiver* object)
{
    if (FindObjectByHandle(object->m_handle) != object)
        return false;
    SendSceneMessage(object, qxSceneDel);
    for (size_t i = 0; i < m_listeners.size(); ++i)
        m_listeners[i]->ObjectRemoved(object);
    // The qxSceneDel handler may itself have removed the object.
    const bool erased = EraseEntry(object);
    if (erased)
    {
        object->m_manager = nullptr;
        if (object->m_handle < 0)
            object->m_handle = 0;
    }
    return erased;
}

void qxEntityManager::DestroyObject(qxMessageReceiver* object)
{
    if (object->m_manager != nullptr && object->m_manager != this)
    {
        object->m_manager->DestroyObject(object);
        return;
    }
    if (object->m_deletePending)
        return;
    // Queued before qxSceneDel goes out, and counted as a dispatch, so a qxSceneDel handler that destroys
    // the object again finds it queued instead of recursing; when no dispatch was running, the delete
    // happens before this returns.
    ++m_iterationDepth;
    m_pendingDeletes.push_back(object);
    object->m_deletePending = true;
    RemoveObject(object);
    object->m_manager = this;
    if (--m_iterationDepth == 0)
        DeletePending();
}

void qxEntityManager::ReleaseDeletes()
{
    if (m_iterationDepth > 0 && --m_iterationDepth == 0)
        DeletePending();
}

void qxEntityManager::DeletePending()
{
    while (!m_pendingDeletes.empty())
    {
        qxMessageReceiver* const object = m_pendingDeletes.back();
        m_pendingDeletes.pop_back();
        // Still this manager's, so that its destructor forgets it as a plain delete does: the listeners heard only
        // of its removal when it was destroyed, and one that keeps addresses past a removal (the visibility grid's
        // frame lists) must hear that the memory goes.
        object->m_manager = this;
        delete object;
    }
}

void qxEntityManager::DestroyByHandle(int32_t handle)
{
    if (qxMessageReceiver* const object = FindObjectByHandle(handle))
        DestroyObject(object);
}

void qxEntityManager::ForgetObject(qxMessageReceiver* object)
{
    for (size_t i = 0; i < m_listeners.size(); ++i)
        m_listeners[i]->ObjectDeleted(object);
    EraseEntry(object);
    // A queued object deleted by other means must not be deleted again.
    if (object->m_deletePending)
    {
        const auto pending = std::find(m_pendingDeletes.begin(), m_pendingDeletes.end(), object);
        if (pending != m_pendingDeletes.end())
            m_pendingDeletes.erase(pending);
    }
    // An object deleted directly by a handler must not be called by the dispatches still running.
    if (m_iterationDepth > 0)
    {
        for (std::vector<qxMessageReceiver*>& list : m_dispatchLists)
            std::replace(list.begin(), list.end(), object, static_cast<qxMessageReceiver*>(nullptr));
    }
}

bool qxEntityManager::ChangeHandle(qxMessageReceiver* object, int32_t handle)
{
    if (FindObjectByHandle(object->m_handle) != object)
    {
        LogPrint("qxEntityManager: cannot change the handle of an object that is not registered (%d)",
                 object->m_handle);
        return false;
    }
    if (handle == object->m_handle)
        return true;
    if (m_objects.count(Key(handle)) != 0)
    {
        LogPrint("qxEntityManager: handle %d is already in use; the object keeps handle %d", handle, object->m_handle);
        return false;
    }
    EraseEntry(object);
    m_objects.emplace(Key(handle), object);
    object->m_handle = handle;
    return true;
}

qxMessageReceiver* qxEntityManager::FindObjectByHandle(int32_t handle) const
{
    if (handle == 0)
        return nullptr;
    const auto found = m_objects.find(Key(handle));
    return found != m_objects.end() ? found->second : nullptr;
}

int32_t qxEntityManager::Broadcast(int32_t id, void* payload, int32_t size, int32_t extra)
{
    const size_t level = AcquireDispatchList();
    CollectHandlers(m_dispatchLists[level], id);
    return Dispatch(level, id, payload, size, extra);
}

void qxEntityManager::CollectHandlers(std::vector<qxMessageReceiver*>& out, int32_t id) const
{
    for (const auto& [key, object] : m_objects)
    {
        if (object->CanHandle(id))
            out.push_back(object);
    }
}

int32_t qxEntityManager::SendToEach(const std::vector<qxMessageReceiver*>& receivers, int32_t id, void* payload,
                                    int32_t size, int32_t extra)
{
    const size_t level = AcquireDispatchList();
    m_dispatchLists[level].assign(receivers.begin(), receivers.end());
    return Dispatch(level, id, payload, size, extra);
}

size_t qxEntityManager::AcquireDispatchList()
{
    const size_t level = static_cast<size_t>(m_iterationDepth);
    if (m_dispatchLists.size() <= level)
        m_dispatchLists.resize(level + 1);
    m_dispatchLists[level].clear();
    return level;
}

int32_t qxEntityManager::Dispatch(size_t level, int32_t id, void* payload, int32_t size, int32_t extra)
{
    ++m_iterationDepth;
    int32_t handled = 0;
    // Indexed afresh on every step: nested dispatches may grow m_dispatchLists and ForgetObject may clear
    // entries of this list.
    for (size_t i = 0; i < m_dispatchLists[level].size(); ++i)
    {
        qxMessageReceiver* const object = m_dispatchLists[level][i];
        if (object != nullptr)
            handled += object->Handle(id, payload, size, extra);
    }
    m_dispatchLists[level].clear();
    if (--m_iterationDepth == 0)
        DeletePending();
    return handled;
}

bool qxEntityManager::EraseEntry(const qxMessageReceiver* object)
{
    const auto found = m_objects.find(Key(object->m_handle));
    if (found == m_objects.end() || found->second != object)
        return false;
    m_objects.erase(found);
    return true;
}

void qxEntityManager::AddListener(qxEntityListener* listener)
{
    if (listener->m_manager != nullptr)
        listener->m_manager->RemoveListener(listener);
    listener->m_manager = this;
    m_listeners.push_back(listener);
    ResetListener(listener);
}

void qxEntityManager::ResetListener(qxEntityListener* listener)
{
    listener->Reset();
    for (const auto& [key, object] : m_objects)
        listener->ObjectAdded(object);
}

void qxEntityManager::RemoveListener(qxEntityListener* listener)
{
    const auto found = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (found != m_listeners.end())
        m_listeners.erase(found);
    if (listener->m_manager == this)
        listener->m_manager = nullptr;
}

void qxEntityManager::MoveObjectsTo(qxEntityManager& target)
{
    if (&target == this)
        return;
    for (auto entry = m_objects.begin(); entry != m_objects.end();)
    {
        qxMessageReceiver* const object = entry->second;
        // Register refuses (and logs) a handle the target already uses; that object stays here.
        if (target.Register(object, object->m_handle))
            entry = m_objects.erase(entry);
        else
            ++entry;
    }
    target.m_nextHandle = m_nextHandle;

    // The target's own listeners would otherwise keep members they can no longer be told about.
    const std::vector<qxEntityListener*> dropped = std::move(target.m_listeners);
    target.m_listeners.clear();
    for (qxEntityListener* const listener : dropped)
    {
        listener->m_manager = nullptr;
        listener->Reset();
    }
    // The moved listeners must not point at this manager, which the lobby deletes after a join; replaying
    // the target's objects also lets them learn what the target held before.
    const std::vector<qxEntityListener*> moved = std::move(m_listeners);
    m_listeners.clear();
    for (qxEntityListener* const listener : moved)
    {
        listener->m_manager = &target;
        target.m_listeners.push_back(listener);
        target.ResetListener(listener);
    }
}

void qxEntityManager::EntityDump() const
{
    struct TypeRecord
    {
        int32_t typeId;
        qxString name;
        int32_t count;
    };
    std::vector<TypeRecord> types;
    std::unordered_map<int32_t, size_t> indexOfType;

    LogPrint("^1EntityDump list (%d entities active)", GetObjectCount());
    for (const auto& [key, object] : m_objects)
    {
        const int32_t typeId = object->GetTypeId();
        const auto [found, isNew] = indexOfType.try_emplace(typeId, types.size());
        if (isNew)
        {
            TypeRecord record{typeId, qxString(), 1};
            object->GetClassName(record.name);
            types.push_back(std::move(record));
        }
        else
        {
            ++types[found->second].count;
        }
    }
    const auto typeCount = static_cast<int32_t>(types.size());
    LogPrint("^1EntityDump stats (%d types active)", typeCount);
    for (const TypeRecord& record : types)
    {
        LogPrint("EntityType: Name = %s", record.name);
        LogPrint("EntityType: Count = %d", record.count);
        LogPrint("");
    }
    LogPrint("^1EntityDump complete (%d entities active) (%d types active)", GetObjectCount(), typeCount);
}

int32_t qxEntityManager::SendToHandle(int32_t handle, int32_t id, void* payload, int32_t size, int32_t extra)
{
    qxMessageReceiver* const object = FindObjectByHandle(handle);
    return object != nullptr ? object->Handle(id, payload, size, extra) : 0;
}

int32_t qxEntityManager::SendOrientation(int32_t handle, qxOrientation* payload, int32_t extra)
{
    return SendToHandle(handle, qxOrientation::kMessageId, payload, sizeof(qxOrientation), extra);
}

int32_t qxEntityManager::SendGetGeometry(int32_t handle, qxGetGeometry* payload, int32_t extra)
{
    return SendToHandle(handle, qxGetGeometry::kMessageId, payload, sizeof(qxGetGeometry), extra);
}

int32_t qxEntityManager::SendGetTriggerTarget(int32_t handle, qxGetTriggerTarget* payload, int32_t extra)
{
    return SendToHandle(handle, qxGetTriggerTarget::kMessageId, payload, sizeof(qxGetTriggerTarget), extra);
}
