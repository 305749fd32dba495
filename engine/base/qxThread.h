// qxThread: a worker thread started with an entry function, a parameter and a priority between 0 and 1;
// qxThreadHandle: what the entry function learns about its own thread; SleepSeconds.
//
// Shutting a worker down: the owner sets the worker's quit flag, Sets the event the worker waits on, then
// calls Join. Close (and the destructor) only let go of the thread, which keeps running: whatever it still
// uses must outlive it.
#pragma once

#include <cstdint>
#include <memory>
#include <thread>

class qxThreadHandle
{
  public:
    explicit qxThreadHandle(uint32_t id) : m_id(id) {}

    // The system's id of the thread.
    uint32_t Id() const { return m_id; }

  private:
    uint32_t m_id;
};

// Runs on the new thread; `self` is valid until the function returns. The result is the thread's exit code.
using qxThreadEntry = int32_t (*)(qxThreadHandle* self, void* param);

class qxThread
{
  public:
    // Returned by Join when the thread could not be started or was already let go by Close.
    static constexpr int32_t NoExitCode = -1;

    // Returns once the new thread is running. Priorities are best effort: when the system refuses one,
    // the thread runs at normal priority.
    qxThread(qxThreadEntry entry, void* param, float priority);
    // Lets go of the thread unless it was joined (see Close).
    ~qxThread();

    qxThread(const qxThread&) = delete;
    qxThread& operator=(const qxThread&) = delete;

    // Waits for the entry function to return and gives its result; later calls give the same result.
    int32_t Join();
    // Lets go of the thread without waiting for it.
    void Close();

  private:
    struct Shared;

    std::thread m_thread;
    std::shared_ptr<Shared> m_shared;
    int32_t m_exitCode = NoExitCode;
};

// The platform's priority value for a priority between 0 and 1: -15 idle, -1 below normal, 0 normal,
// 1 above normal, 15 time-critical.
int32_t MapThreadPriority(float priority);

// Puts the calling thread behind the program's other threads for the rest of its life (work that may wait,
// such as rasterising fonts wanted later): on a busy machine it then takes little from the frames. Best effort;
// a refused request leaves the thread as it was.
void PutThisThreadInTheBackground();

// Sleeps int(seconds * 1000) milliseconds; 0 (or less) gives up the rest of the time slice.
void SleepSeconds(float seconds);
