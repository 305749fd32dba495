// qxEvent: a signal one thread sets and others wait for, auto-reset or manual-reset.
//
// Auto-reset: one Set releases exactly one waiter (or the next one to arrive, so a Set before the Wait is
// not lost), and the event clears as that waiter passes. Manual-reset: Set releases every waiter and the
// event stays set until Reset.
//
// Close releases every blocked waiter (their Wait returns false) and returns once they have all left, so
// the event can then be destroyed safely; the destructor closes. A waiter released this way must not touch
// the event again.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class qxEvent
{
  public:
    // Initially not signalled.
    explicit qxEvent(bool autoReset);
    ~qxEvent();

    qxEvent(const qxEvent&) = delete;
    qxEvent& operator=(const qxEvent&) = delete;

    // Blocks until signalled; false when the event was closed instead.
    bool Wait();
    // As Wait, giving up after timeoutMs (0 only tests the state); false on time-out or close.
    bool Wait(uint32_t timeoutMs);
    void Set();
    // Clears a set event (useful for manual-reset events).
    void Reset();
    // Releases all waiters and disables the event: later Waits return false at once, Set does nothing.
    void Close();

  private:
    // Null deadline: wait without limit.
    bool WaitUntil(const std::chrono::steady_clock::time_point* deadline);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::condition_variable m_waitersLeft;
    const bool m_autoReset;
    bool m_signalled = false;
    bool m_closed = false;
    int32_t m_waiters = 0;
};
