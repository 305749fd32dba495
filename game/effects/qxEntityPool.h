// qxEntityPool: the idle objects of one class of short-lived entity (fires, explosions, projectiles,
// pedestrians, traffic). Spawning takes the most recently released idle object, or makes one when none is
// idle; releasing takes it out of its entity manager and back to the pool. The objects the pool holds are
// freed with it (or by ClearIdle), never while they are live.
//
// Two rules keep holders honest. An object is pooled only when its removal from the manager succeeded and it
// is not in the pool already, so releasing twice is harmless. And holders keep the handle the object got
// when it was spawned, never a pointer: every spawn registers it under a fresh handle, so a holder whose
// object ended on its own and was handed to someone else finds nothing under its old handle and cannot end
// the new owner's.
//
// Spawners whose entities the scene may end while they are out (a game reset ends every car and crowd
// pedestrian) lend them instead: the scene owns a lent object from the lending until it is released back, and
// one that the scene ended is gone. The pool keeps the handle each was lent under, and a lent object counts as
// out only while that handle still names it, so a holder whose object ended releases nothing. A spawner keeps
// its idle objects in order (its peers name them by index) and makes them with arguments of its own (Adopt);
// its entities need not derive from qxPooledEntity, since whether a lent object is out is the pool's to know.
#pragma once

#include "core/qxEntityManager.h"
#include "core/qxMessageReceiver.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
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

// T derives from qxMessageReceiver, and from qxPooledEntity for Take and Add.
template <typename T> class qxEntityPool
{
  public:
    using Factory = std::function<std::unique_ptr<T>()>;
    static constexpr bool kFlagged = std::is_base_of_v<qxPooledEntity, T>;

    // An object lent to the scene and the handle it was lent under.
    struct Lent
    {
        T* object = nullptr;
        int32_t handle = 0;
    };

    qxEntityPool(qxEntityManager& manager, Factory factory) : m_manager(&manager), m_factory(std::move(factory)) {}

    qxEntityPool(const qxEntityPool&) = delete;
    qxEntityPool& operator=(const qxEntityPool&) = delete;

    // An idle object (the last released) or a new one, not yet registered: the caller sets its fields, then
    // calls Add.
    T* Take()
    {
        static_assert(kFlagged, "a pool that keeps its live objects flags them idle");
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

    // A made object joins the idle ones, last.
    void Adopt(std::unique_ptr<T> object)
    {
        SetInPool(*object, true);
        m_idle.push_back(m_all.emplace_back(std::move(object)).get());
    }

    // Lends the idle object at the index (the others keep their order) to the scene: `enter` takes it, puts it
    // into the scene and answers it (the scene's Add, or a spawn built on it), or answers null when the scene
    // refused it and it is gone. The pool answers what `enter` did.
    template <typename Enter> T* LendAt(size_t index, Enter&& enter)
    {
        T* const idle = m_idle[index];
        m_idle.erase(m_idle.begin() + static_cast<std::ptrdiff_t>(index));
        SetInPool(*idle, false);
        std::unique_ptr<T> owned;
        for (auto own = m_all.begin(); own != m_all.end(); ++own)
        {
            if (own->get() == idle)
            {
                owned = std::move(*own);
                m_all.erase(own);
                break;
            }
        }
        T* const object = enter(std::move(owned));
        if (object != nullptr)
            m_lent.push_back({object, object->GetHandle()});
        return object;
    }

    // Deletes the idle objects; those out stay where they are.
    void ClearIdle()
    {
        std::erase_if(m_all, [this](const std::unique_ptr<T>& own) {
            return std::find(m_idle.begin(), m_idle.end(), own.get()) != m_idle.end();
        });
        m_idle.clear();
    }

    // Lent objects in lending order, those the scene ended included until ForgetLent.
    const std::vector<Lent>& GetLent() const { return m_lent; }
    // The lent object is in the scene still, under the handle it was lent under.
    bool IsOut(const Lent& entry) const
    {
        return entry.handle != 0 && m_manager->FindObjectByHandle(entry.handle) == entry.object;
    }
    // Drops the entry of an object that the scene ended.
    void ForgetLent(size_t index) { m_lent.erase(m_lent.begin() + static_cast<std::ptrdiff_t>(index)); }
    // Takes the lent object back from the scene (qxSceneDel) and appends it to the idle ones; false (nothing
    // done) when the entry's object is no longer out.
    bool ReleaseLent(size_t index)
    {
        const Lent entry = m_lent[index];
        if (!IsOut(entry) || !m_manager->RemoveObject(entry.object))
            return false;
        m_lent.erase(m_lent.begin() + static_cast<std::ptrdiff_t>(index));
        Adopt(std::unique_ptr<T>(entry.object));
        return true;
    }

    // Removes the object from its manager and pools it; false (and nothing done) when it was not registered or
    // is pooled already. A lent object goes back as ReleaseLent takes it.
    bool Release(T* object)
    {
        for (size_t i = 0; i < m_lent.size(); ++i)
        {
            if (m_lent[i].object == object && IsOut(m_lent[i]))
                return ReleaseLent(i);
        }
        if constexpr (!kFlagged)
            return false;
        else
            return ReleaseKept(object);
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

    // The pool holds the object, or lent it and it is out.
    bool Owns(const T* object) const
    {
        for (const std::unique_ptr<T>& own : m_all)
        {
            if (own.get() == object)
                return true;
        }
        for (const Lent& entry : m_lent)
        {
            if (entry.object == object && IsOut(entry))
                return true;
        }
        return false;
    }

    qxEntityManager& GetManager() const { return *m_manager; }
    int32_t GetIdleCount() const { return static_cast<int32_t>(m_idle.size()); }
    int32_t GetCreatedCount() const { return static_cast<int32_t>(m_all.size()); }
    // The objects out of the pool: taken and not released, and lent ones still out.
    int32_t GetLiveCount() const
    {
        int32_t out = GetCreatedCount() - GetIdleCount();
        for (const Lent& entry : m_lent)
            out += IsOut(entry) ? 1 : 0;
        return out;
    }
    const std::vector<T*>& GetIdle() const { return m_idle; }
    // Every object the pool holds, live or idle (lent ones are the scene's), in the order they came.
    const std::vector<std::unique_ptr<T>>& GetAll() const { return m_all; }

  private:
    static void SetInPool(T& object, bool inPool)
    {
        if constexpr (kFlagged)
            object.m_inPool = inPool;
    }

    bool ReleaseKept(T* object)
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

    qxEntityManager* m_manager;
    Factory m_factory;
    std::vector<std::unique_ptr<T>> m_all;
    std::vector<T*> m_idle;
    std::vector<Lent> m_lent;
};
