// qxLock: the engine's re-entrant lock, and qxLockGuard, which holds one for a scope.
//
// The lock is constant-initialised, so a global `constinit qxLock` is usable from any static
// constructor, whatever the order in which translation units start.
#pragma once

#include <pthread.h>

class qxLock
{
  public:
    // The recursive initialiser lets the thread that holds the lock enter it again without blocking.
    constexpr qxLock() noexcept : m_mutex(PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP) {}
    ~qxLock();

    qxLock(const qxLock&) = delete;
    qxLock& operator=(const qxLock&) = delete;

    // Each Enter must be matched by one Leave on the same thread.
    void Enter();
    void Leave();

  private:
    pthread_mutex_t m_mutex;
};

class qxLockGuard
{
  public:
    explicit qxLockGuard(qxLock& lock) : m_lock(lock) { m_lock.Enter(); }
    ~qxLockGuard() { m_lock.Leave(); }

    qxLockGuard(const qxLockGuard&) = delete;
    qxLockGuard& operator=(const qxLockGuard&) = delete;

  private:
    qxLock& m_lock;
};
