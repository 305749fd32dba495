// qxMovieSound: the sound decoder a movie's voice streams from. The movie player pushes the sound it decodes
// on the main thread; the voice's streaming thread reads it, and hears silence while nothing is waiting.
#pragma once

#include "audio/qxSoundDecoder.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

// The samples between the player and the streaming thread; the player and the decoder share it, since the
// decoder goes away on the streaming thread.
class qxMovieSoundQueue
{
  public:
    // Interleaved stereo; samples beyond `limit` waiting ones are dropped, oldest first, so a voice that is
    // not being mixed cannot make the queue grow without end.
    void Push(const std::vector<int16_t>& samples, size_t limit);
    // Up to `count` samples; the number taken.
    size_t Pop(int16_t* out, size_t count);
    size_t Size() const;

  private:
    mutable std::mutex m_lock;
    std::deque<int16_t> m_samples;
};

class qxMovieSound final : public qxSoundDecoder
{
  public:
    // 16-bit stereo at `rate`.
    qxMovieSound(std::shared_ptr<qxMovieSoundQueue> queue, int32_t rate);

    int32_t Read(void* buffer, int32_t bytes) override;
    void SetLoop(int32_t) override {}
    void Seek(float) override {}
    float GetPosition() override;
    float GetLength() override { return 0.0f; }

  private:
    std::shared_ptr<qxMovieSoundQueue> m_queue;
    std::atomic<int64_t> m_samplesRead{0};
};
