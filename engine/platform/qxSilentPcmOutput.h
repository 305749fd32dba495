// qxSilentPcmOutput: the output for machines without a sound card. It pulls the data just as a card would,
// at the real-time pace on a thread of its own, and drops it; in manual mode its owner pulls by hand.
#pragma once

#include "platform/qxPcmOutput.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class qxSilentPcmOutput final : public qxPcmOutput
{
  public:
    explicit qxSilentPcmOutput(bool realTime);
    ~qxSilentPcmOutput() override;

    bool Init() override { return true; }
    bool Open(const qxPcmFormat& format, qxPcmPull pull, void* user) override;
    void Start() override;
    void Stop() override;
    void Close() override;
    void Lock() override { m_lock.lock(); }
    void Unlock() override { m_lock.unlock(); }
    int32_t ChunkBytes() const override { return m_chunkBytes; }
    bool IsLost() const override { return false; }
    bool Reopen() override { return true; }
    bool IsSilent() const override { return true; }

    // Pulls `bytes` bytes through the callback under the lock, as the device thread would; the data goes
    // to `out` when given. Does nothing while stopped.
    void Pump(int32_t bytes, uint8_t* out = nullptr);

  private:
    void Run();

    const bool m_realTime;
    qxPcmFormat m_format;
    qxPcmPull m_pull = nullptr;
    void* m_user = nullptr;
    int32_t m_chunkBytes = 0;
    std::recursive_mutex m_lock;
    std::atomic<bool> m_started{false};
    std::vector<uint8_t> m_scratch;

    // The pacing thread (real-time mode only) sleeps on this so Close need not wait a whole chunk.
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    bool m_quit = false;
    std::thread m_thread;
};
