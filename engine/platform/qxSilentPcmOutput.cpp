// qxSilentPcmOutput: pulls PCM at the real-time pace (or by hand) and drops it.
#include "platform/qxSilentPcmOutput.h"

#include <chrono>
#include <cstring>

qxSilentPcmOutput::qxSilentPcmOutput(bool realTime) : m_realTime(realTime)
{
}

qxSilentPcmOutput::~qxSilentPcmOutput()
{
    Close();
}

bool qxSilentPcmOutput::Open(const qxPcmFormat& format, qxPcmPull pull, void* user)
{
    // Ends any earlier pacing thread first, so the fields set below are not changed while Run
    // reads them.
    Close();
    m_format = format;
    m_pull = pull;
    m_user = user;
    const int32_t frames = format.chunkFrames > 0 ? format.chunkFrames : 512;
    // Two bytes per sample: 512 frames of 2 channels make 2048 bytes.
    m_chunkBytes = frames * format.channels * 2;
    {
        std::lock_guard<std::mutex> guard(m_wakeMutex);
        // Close left this true; unless it is cleared before the thread starts, Run would return at
        // once.
        m_quit = false;
    }
    if (m_realTime)
        m_thread = std::thread(&qxSilentPcmOutput::Run, this);
    return true;
}

void qxSilentPcmOutput::Start()
{
    m_started = true;
}

void qxSilentPcmOutput::Stop()
{
    // Taking the lock waits for a pull in progress to end.
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_started = false;
}

void qxSilentPcmOutput::Close()
{
    {
        // Set under the mutex so that the wake-up cannot fall between Run's check of the flag and
        // its sleep.
        std::lock_guard<std::mutex> guard(m_wakeMutex);
        m_quit = true;
    }
    m_wake.notify_all();
    // The join waits out a pull in progress, so the caller must not hold m_lock, which Pump needs.
    if (m_thread.joinable())
        m_thread.join();
    m_started = false;
    m_pull = nullptr;
}

void qxSilentPcmOutput::Pump(int32_t bytes, uint8_t* out)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_started || m_pull == nullptr || bytes <= 0)
        return;
    if (out == nullptr)
    {
        m_scratch.resize(static_cast<size_t>(bytes));
        out = m_scratch.data();
    }
    m_pull(m_user, out, bytes);
}

void qxSilentPcmOutput::Run()
{
    using Clock = std::chrono::steady_clock;
    const int32_t bytesPerSecond = m_format.sampleRate * m_format.channels * 2;
    // 2048 bytes at 176400 bytes per second give 11609 microseconds; the 64-bit product avoids
    // overflow.
    const auto period = std::chrono::microseconds(
        bytesPerSecond > 0 ? static_cast<int64_t>(m_chunkBytes) * 1'000'000 / bytesPerSecond : 10'000);
    auto next = Clock::now();
    std::unique_lock<std::mutex> wakeLock(m_wakeMutex);
    while (!m_quit)
    {
        // Stepping from the last deadline, not from now, keeps the pull's own duration from adding
        // drift.
        next += period;
        // A stall (a stopped debugger, an overloaded machine) is not made up for in a burst.
        if (next < Clock::now() - period * 4)
            next = Clock::now();
        if (m_wake.wait_until(wakeLock, next, [this] { return m_quit; }))
            break;
        // Released during the pull so that Close can set m_quit meanwhile.
        wakeLock.unlock();
        Pump(m_chunkBytes);
        wakeLock.lock();
    }
}
