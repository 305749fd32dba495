// qxEvent over a mutex and condition variables. Destroying a condition variable that still has waiters is
// undefined, so Close counts the waiters and does not return until the last one has left.
#include "base/qxEvent.h"

qxEvent::qxEvent(bool autoReset) : m_autoReset(autoReset)
{
}

qxEvent::~qxEvent()
{
    Close();
}

bool qxEvent::Wait()
{
    return WaitUntil(nullptr);
}

bool qxEvent::Wait(uint32_t timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    return WaitUntil(&deadline);
}

bool qxEvent::WaitUntil(const std::chrono::steady_clock::time_point* deadline)
{
    std::unique_lock lock(m_mutex);
    ++m_waiters;
    const auto ready = [this] { return m_signalled || m_closed; };
    if (deadline)
        m_changed.wait_until(lock, *deadline, ready);
    else
        m_changed.wait(lock, ready);
    const bool signalled = m_signalled && !m_closed;
    if (signalled && m_autoReset)
        m_signalled = false;
    if (--m_waiters == 0 && m_closed)
        m_waitersLeft.notify_all();
    return signalled;
}

void qxEvent::Set()
{
    // Notifying under the lock lets a released waiter destroy the event as soon as its Wait returns.
    const std::lock_guard lock(m_mutex);
    if (m_closed)
        return;
    m_signalled = true;
    if (m_autoReset)
        m_changed.notify_one();
    else
        m_changed.notify_all();
}

void qxEvent::Reset()
{
    const std::lock_guard lock(m_mutex);
    m_signalled = false;
}

void qxEvent::Close()
{
    std::unique_lock lock(m_mutex);
    m_closed = true;
    m_changed.notify_all();
    m_waitersLeft.wait(lock, [this] { return m_waiters == 0; });
}
