// qxStripPool: the pool of one kind of strip effect (skid marks, speed trails). Unlike the short-lived
// entities of qxEntityPool, a strip object stays in the scene while it is pooled: it keeps updating and
// drawing what it laid down until that has faded. The pool hands out the object that was given back longest
// ago (front out, back in), so the most recent marks survive longest, and makes a new one when none is
// idle. A scene reset ends every object the pool made, borrowed or idle.
//
// Giving an object back twice would put it in the list twice and hand it to two holders at once; the pool
// ignores a repeat. An object ended by a reset leaves the list and is destroyed through its entity manager,
// deferred while the manager dispatches.
#pragma once

#include "core/qxEntityManager.h"
#include "core/qxMessageReceiver.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

// What a pooled strip object's reset handler reaches: its pool.
class qxStripPoolBase
{
  public:
    virtual ~qxStripPoolBase() = default;
    // The object leaves the pool for good and is destroyed.
    virtual void Retire(qxMessageReceiver* object) = 0;
};

// The part of a strip object the pool keeps.
class qxPooledStrip
{
  public:
    bool IsInPool() const { return m_inPool; }

  protected:
    // From the object's qxGameReset handler: ends it when a pool made it; an object of no pool stays.
    void RetireFromPool(qxMessageReceiver* self)
    {
        if (m_pool != nullptr)
            m_pool->Retire(self);
    }

  private:
    template <typename T> friend class qxStripPool;
    bool m_inPool = false;
    qxStripPoolBase* m_pool = nullptr;
};

// T derives from qxMessageReceiver and qxPooledStrip.
template <typename T> class qxStripPool : public qxStripPoolBase
{
  public:
    using Factory = std::function<std::unique_ptr<T>()>;

    // The manager must outlive the pool.
    qxStripPool(qxEntityManager& manager, Factory factory) : m_manager(&manager), m_factory(std::move(factory)) {}

    qxStripPool(const qxStripPool&) = delete;
    qxStripPool& operator=(const qxStripPool&) = delete;

    // The idle object given back longest ago, or a new one added to the manager.
    T* Acquire()
    {
        if (!m_idle.empty())
        {
            T* const object = m_idle.front();
            m_idle.pop_front();
            object->m_inPool = false;
            return object;
        }
        std::unique_ptr<T> made = m_factory();
        if (made == nullptr)
            return nullptr;
        T* const object = made.get();
        object->m_pool = this;
        m_owned.push_back(std::move(made));
        m_manager->AddObject(object);
        return object;
    }

    // Appends the object to the pool; false (nothing done) for an object of another pool, a retired one or
    // one already in the pool.
    bool Release(T* object)
    {
        if (object == nullptr || object->m_inPool || !Owns(object))
            return false;
        object->m_inPool = true;
        m_idle.push_back(object);
        return true;
    }

    void Retire(qxMessageReceiver* object) override
    {
        const auto found = std::find_if(m_owned.begin(), m_owned.end(),
                                        [object](const std::unique_ptr<T>& own) { return own.get() == object; });
        if (found == m_owned.end())
            return;
        T* const retired = found->release();
        m_owned.erase(found);
        std::erase(m_idle, retired);
        retired->m_inPool = false;
        retired->m_pool = nullptr;
        // The manager deletes it, after the dispatch that is running.
        m_manager->DestroyObject(retired);
    }

    bool Owns(const T* object) const
    {
        return std::any_of(m_owned.begin(), m_owned.end(),
                           [object](const std::unique_ptr<T>& own) { return own.get() == object; });
    }

    int32_t GetIdleCount() const { return static_cast<int32_t>(m_idle.size()); }
    int32_t GetLiveCount() const { return static_cast<int32_t>(m_owned.size()); }
    const std::deque<T*>& GetIdle() const { return m_idle; }

  private:
    qxEntityManager* m_manager;
    Factory m_factory;
    std::vector<std::unique_ptr<T>> m_owned;
    std::deque<T*> m_idle;
};
