// Worker threads over std::thread, with best-effort priorities on Linux.
#include "base/qxThread.h"

#include "base/qxEvent.h"
#include "base/qxLock.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <sched.h>
#include <sys/resource.h>
#include <system_error>
#include <unistd.h>

namespace
{
constexpr int32_t kPriorityIdle = -15;
constexpr int32_t kPriorityBelowNormal = -1;
constexpr int32_t kPriorityNormal = 0;
constexpr int32_t kPriorityAboveNormal = 1;
constexpr int32_t kPriorityTimeCritical = 15;

// Thread starts happen one at a time: a creator holds this until its thread is running.
constinit qxLock g_threadStartLock;

// Runs on the thread being adjusted: Linux keeps the nice value per thread. Every call may be refused
// (raising priority needs privileges); the thread then simply stays at normal priority.
void ApplyPriority(int32_t priority)
{
    switch (priority)
    {
    case kPriorityIdle: {
        const sched_param param{};
        pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
        break;
    }
    case kPriorityBelowNormal:
    case kPriorityAboveNormal: {
        const id_t self = static_cast<id_t>(gettid());
        errno = 0;
        const int nice = getpriority(PRIO_PROCESS, self);
        if (errno == 0)
            setpriority(PRIO_PROCESS, self, nice - priority);
        break;
    }
    case kPriorityTimeCritical: {
        sched_param param{};
        param.sched_priority = sched_get_priority_min(SCHED_FIFO);
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
        break;
    }
    default:
        break;
    }
}
} // namespace

// Shared by the owner and the running thread, so that either may go first.
struct qxThread::Shared
{
    qxEvent started{true};
    int32_t exitCode = NoExitCode;
};

qxThread::qxThread(qxThreadEntry entry, void* param, float priority) : m_shared(std::make_shared<Shared>())
{
    const int32_t mapped = MapThreadPriority(priority);
    const qxLockGuard guard(g_threadStartLock);
    try
    {
        m_thread = std::thread([entry, param, mapped, shared = m_shared] {
            shared->started.Set();
            ApplyPriority(mapped);
            qxThreadHandle self(static_cast<uint32_t>(gettid()));
            shared->exitCode = entry(&self, param);
        });
    }
    catch (const std::system_error& error)
    {
        std::fprintf(stderr, "qxThread: cannot start a thread (%s)\n", error.what());
        return;
    }
    m_shared->started.Wait();
}

qxThread::~qxThread()
{
    Close();
}

int32_t qxThread::Join()
{
    // A thread cannot wait for itself to end.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
    {
        m_thread.join();
        m_exitCode = m_shared->exitCode;
    }
    return m_exitCode;
}

void qxThread::Close()
{
    if (m_thread.joinable())
        m_thread.detach();
}

void PutThisThreadInTheBackground()
{
    // Nice 10 weighs about a tenth of a normal thread when both want the processor; unlike an idle thread it
    // still gets its turn on a machine that is never idle, so whoever waits for its work is not left waiting.
    constexpr int kBackgroundNice = 10;
    const id_t self = static_cast<id_t>(gettid());
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, self);
    if (errno == 0 && nice < kBackgroundNice)
        setpriority(PRIO_PROCESS, self, kBackgroundNice);
}

int32_t MapThreadPriority(float priority)
{
    // Float thresholds: 0.33f lies just above 0.33, so comparing in double would misplace it.
    if (priority == 0.0f)
        return kPriorityIdle;
    if (priority <= 0.33f)
        return kPriorityBelowNormal;
    if (priority <= 0.66f)
        return kPriorityNormal;
    if (priority <= 0.99f)
        return kPriorityAboveNormal;
    if (priority == 1.0f)
        return kPriorityTimeCritical;
    return kPriorityNormal;
}

void SleepSeconds(float seconds)
{
    // Range-checked before the conversion: converting an out-of-range float (or NaN) is undefined.
    const float ms = seconds * 1000.0f;
    if (ms >= 1.0f)
    {
        const int32_t whole = ms < 2147483648.0f ? static_cast<int32_t>(ms) : INT32_MAX;
        std::this_thread::sleep_for(std::chrono::milliseconds(whole));
    }
    else
        std::this_thread::yield();
}
