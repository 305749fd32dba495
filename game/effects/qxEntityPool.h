// qxEntityPool: the idle objects of one class of short-lived entity (fires, explosions, projectiles,
// pedestrians, traffic). Spawning takes the most recently released idle object, or makes one when none is
// idle; releasing takes it out of its entity manager and back to the pool. Objects are never freed while the
// pool lives.
//
// Two rules keep holders honest. An object is pooled only when its removal from the manager succeeded and it
// is not in the pool already, so releasing twice is harmless. And holders keep the handle the object got
// when it was spawned, never a pointer: every spawn registers it under a fresh handle, so a holder whose
// object ended on its own and was handed to someone else finds nothing under its old handle and cannot end
// the new owner's.
#pragma once

#include "core/qxEntityManager.h"
#include "core/qxMessageReceiver.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The part of a pooled entity the pool keeps: whether it is idle.
class qxPooledEntity
{
  public:
    bool IsInPool() const { return m_inPool; }

  private:
    template <typename T> friend class qxEntityPool;
    bool m_inPool = false;
};

// T derives from qxMessageReceiver and qxPooledEntity.
template <typename T> class qxEntityPool
{
  public:
    using Factory = std::function<std::unique_ptr<T>()>;

    qxEntityPool(qxEntityManager& manager, Factory factory) : m_manager(&manager), m_factory(std::move(factory)) {}

    qxEntityPool(const qxEntityPool&) = delete;
    qxEntityPool& operator=(const qxEntityPool&) = delete;

    // An idle object (the last released) or a new one, not yet registered: the caller sets its fields, then
    // calls Add.
    T* Take()
    {
        T* object = nullptr;
        if (!m_idle.empty())
        {
            object = m_idle.back();
            m_idle.pop_back();
        }
        else
            object = m_all.emplace_back(m_factory()).get();
        object->m_inPool = false;
        return object;
    }

    // Registers the object under a fresh handle (qxSceneAdd puts it into the groups); its handle.
    int32_t Add(T* object)
    {
        m_manager->AddObject(object);
        return object->GetHandle();
    }

    // Registers the object under a handle given by the caller (the same on every machine); false when the
    // handle is refused (0 or taken), and the object goes back to the idle list unregistered.
    bool AddWithHandle(T* object, int32_t handle)
    {
        if (handle != 0 && m_manager->Register(object, handle))
        {
            m_manager->SendSceneAdd(object);
            return true;
        }
        object->m_inPool = true;
        m_idle.push_back(object);
        return false;
    }

    // Removes the object from its manager and pools it; false (and nothing done) when it was not registered or
    // is pooled already.
    bool Release(T* object)
    {
        if (object == nullptr || object->m_inPool)
            return false;
        qxEntityManager* const manager = object->GetManager();
        if (manager == nullptr || !manager->RemoveObject(object))
            return false;
        object->m_inPool = true;
        m_idle.push_back(object);
        return true;
    }

    // Release of this pool's object under the handle; false for a handle that names none of them.
    bool ReleaseHandle(int32_t handle)
    {
        T* const object = Find(handle);
        return object != nullptr && Release(object);
    }

    // This pool's live object under the handle, or null.
    T* Find(int32_t handle) const
    {
        T* const object = m_manager->Find<T>(handle);
        return object != nullptr && Owns(object) ? object : nullptr;
    }

    bool Owns(const T* object) const
    {
        for (const std::unique_ptr<T>& own : m_all)
        {
            if (own.get() == object)
                return true;
        }
        return false;
    }

    qxEntityManager& GetManager() const { return *m_manager; }
    int32_t GetIdleCount() const { return static_cast<int32_t>(m_idle.size()); }
    int32_t GetCreatedCount() const { return static_cast<int32_t>(m_all.size()); }
    int32_t GetLiveCount() const { return GetCreatedCount() - GetIdleCount(); }
    const std::vector<T*>& GetIdle() const { return m_idle; }
    // Every object made, live or idle, in the order they were made.
    const std::vector<std::unique_ptr<T>>& GetAll() const { return m_all; }

  private:
    qxEntityManager* m_manager;
    Factory m_factory;
    std::vector<std::unique_ptr<T>> m_all;
    std::vector<T*> m_idle;
};
