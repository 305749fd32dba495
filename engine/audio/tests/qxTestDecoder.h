// A decoder over samples held in memory, for tests that need sounds without files. It counts the live
// decoders (to show none leak) and can hold its reads at a gate the test opens.
#pragma once

#include "audio/qxSoundDecoder.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

// Lets a test hold reads and learn when one has begun.
struct qxReadGate
{
    std::mutex mutex;
    std::condition_variable changed;
    int32_t allowed = 0; // reads that may pass; -1 for all
    int32_t started = 0;
    int32_t finished = 0;

    // Permits add up: Allow(2) then Allow(1) lets three reads pass. Any negative count opens the
    // gate for good, as later calls keep the -1.
    void Allow(int32_t reads)
    {
        std::lock_guard<std::mutex> guard(mutex);
        allowed = reads < 0 || allowed < 0 ? -1 : allowed + reads;
        changed.notify_all();
    }
    // Counts from the gate's creation, not from this call. Gives false after 30 seconds, so a
    // stuck read cannot hang the test.
    bool WaitStarted(int32_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return started >= count; });
    }
    bool WaitFinished(int32_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return finished >= count; });
    }
    void Leave()
    {
        std::lock_guard<std::mutex> guard(mutex);
        ++finished;
        changed.notify_all();
    }
    void Enter()
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Counted before the wait, so WaitStarted can see a read that is still held.
        ++started;
        changed.notify_all();
        // Waiting releases the mutex, which lets Allow in to change the count.
        changed.wait(lock, [&] { return allowed != 0; });
        // One permit is used up per read; -1 is left alone and so stays open.
        if (allowed > 0)
            --allowed;
    }
};

class qxTestDecoder final : public qxSoundDecoder
{
  public:
    static inline std::atomic<int32_t> live{0};

    // The gate is borrowed and must outlive every read; null means reads never wait.
    qxTestDecoder(const char* soundName, std::vector<int16_t> samples, int32_t rate, int32_t channels,
                  qxReadGate* gate = nullptr)
        : m_samples(std::move(samples)), m_gate(gate)
    {
        ++live;
        name = soundName;
        format.formatTag = 1;
        format.channels = static_cast<uint16_t>(channels);
        format.samplesPerSec = static_cast<uint32_t>(rate);
        format.blockAlign = static_cast<uint16_t>(channels * 2);
        format.avgBytesPerSec = static_cast<uint32_t>(rate * channels * 2);
        format.bitsPerSample = 16;
        dataLength = static_cast<int32_t>(m_samples.size() * 2);
    }
    ~qxTestDecoder() override { --live; }

    // Whole samples only; loops as the file readers do.
    int32_t Read(void* buffer, int32_t bytes) override
    {
        if (m_gate != nullptr)
            m_gate->Enter();
        auto* out = static_cast<uint8_t*>(buffer);
        // Silence first, so whatever the loop leaves unfilled is already zero.
        std::memset(out, 0, static_cast<size_t>(std::max(bytes, 0)));
        int32_t delivered = 0;
        // Needs room for a whole sample: a request for 5 bytes delivers 4 and leaves the last one
        // zero.
        while (delivered + 1 < bytes)
        {
            // Checked only when another sample is wanted, so a read that stops exactly at the end
            // uses up no loop yet.
            if (m_next >= m_samples.size())
            {
                // Without the empty check, endless looping over no samples would index past the
                // vector.
                if (loopCount == 0 || m_samples.empty())
                    break;
                if (loopCount > 0)
                    --loopCount;
                m_next = 0;
            }
            const int16_t sample = m_samples[m_next++];
            out[delivered] = static_cast<uint8_t>(sample & 0xFF);
            out[delivered + 1] = static_cast<uint8_t>((sample >> 8) & 0xFF);
            delivered += 2;
        }
        if (m_gate != nullptr)
            m_gate->Leave();
        return delivered;
    }
    void SetLoop(int32_t count) override { loopCount = count; }
    void Seek(float seconds) override
    {
        // Records the requested time for the test, then rewinds to the first sample whatever that
        // time was; loopCount stays as it is.
        seeks.push_back(seconds);
        m_next = 0;
    }
    // Fixed values that do not follow reads or seeks.
    float GetPosition() override { return 0.25f; }
    float GetLength() override { return 7.5f; }

    std::vector<float> seeks;

  private:
    std::vector<int16_t> m_samples;
    size_t m_next = 0;
    qxReadGate* m_gate;
};
