// qxMovieSound: the movie's sound handed from the player to the voice's streaming thread.
#include "app/qxMovieSound.h"

#include <algorithm>
#include <cstring>

// Passes sound samples between two threads through a mutex-guarded deque and presents them to the
// voice as a 16-bit stereo decoder. Push appends at the back and Pop takes from the front, so
// order is kept, while Read fills whatever Pop could not supply with zeros. The decoder holds the
// queue by shared_ptr, so either side may go first.
void qxMovieSoundQueue::Push(const std::vector<int16_t>& samples, size_t limit)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_samples.insert(m_samples.end(), samples.begin(), samples.end());
    if (m_samples.size() > limit)
    {
        // Whole stereo pairs, so left and right never swap.
        const size_t excess = (m_samples.size() - limit + 1) & ~size_t{1};
        // With 10 samples waiting and a limit of 7, excess is (3 + 1) rounded down to even, 4,
        // which leaves 6: an odd limit ends one below itself.
        m_samples.erase(m_samples.begin(), m_samples.begin() + static_cast<std::ptrdiff_t>(excess));
    }
}

size_t qxMovieSoundQueue::Pop(int16_t* out, size_t count)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const size_t n = std::min(count, m_samples.size());
    std::copy_n(m_samples.begin(), n, out);
    m_samples.erase(m_samples.begin(), m_samples.begin() + static_cast<std::ptrdiff_t>(n));
    return n;
}

size_t qxMovieSoundQueue::Size() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_samples.size();
}

qxMovieSound::qxMovieSound(std::shared_ptr<qxMovieSoundQueue> queue, int32_t rate) : m_queue(std::move(queue))
{
    format.formatTag = 1;
    format.channels = 2;
    format.bitsPerSample = 16;
    format.blockAlign = 4;
    format.samplesPerSec = static_cast<uint32_t>(rate);
    format.avgBytesPerSec = static_cast<uint32_t>(rate) * 4u;
    loopCount = 0;
}

int32_t qxMovieSound::Read(void* buffer, int32_t bytes)
{
    if (bytes <= 0)
        return 0;
    const size_t wanted = static_cast<size_t>(bytes) / sizeof(int16_t);
    auto* const out = static_cast<int16_t*>(buffer);
    const size_t got = m_queue->Pop(out, wanted);
    // Clears everything after the samples taken, an odd last byte included. For 8 bytes with 2
    // samples waiting, 4 bytes are zeroed and 4 returned, so the silence is not counted.
    std::memset(out + got, 0, static_cast<size_t>(bytes) - got * sizeof(int16_t));
    m_samplesRead += static_cast<int64_t>(got);
    return static_cast<int32_t>(got * sizeof(int16_t));
}

float qxMovieSound::GetPosition()
{
    // Left and right are counted separately, hence the halving: 88200 samples at a rate of 44100
    // give 1.0 second.
    return format.samplesPerSec > 0
               ? static_cast<float>(m_samplesRead.load() / 2) / static_cast<float>(format.samplesPerSec)
               : 0.0f;
}
