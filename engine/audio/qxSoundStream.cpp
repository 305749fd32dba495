// qxSoundStream: the streaming thread that keeps a ring of PCM filled behind the play position.
#include "audio/qxSoundStream.h"

#include "audio/qxSoundData.h"
#include "audio/qxSoundDecoder.h"
#include "audio/qxSoundInstance.h"

namespace
{
// A refill waits until at least this many frames were played, so reads stay large.
constexpr int32_t kMinimumRefill = 2049;
} // namespace

qxSoundStream::qxSoundStream(qxSoundInstance* instance, std::unique_ptr<qxSoundDecoder> decoder)
    : m_instance(instance), m_decoder(std::move(decoder))
{
    const qxSoundData* const ring = m_instance->Channel().data;
    fillPosition = ring != nullptr ? ring->frameCount / 4 : 0;
    m_thread = std::make_unique<qxThread>(&qxSoundStream::Run, this, 0.75f);
}

qxSoundStream::~qxSoundStream()
{
    m_running = false;
    m_wake.Set();
    m_thread->Join();
}

void qxSoundStream::Refill()
{
    qxSoundData* const ring = m_instance->Channel().data;
    if (ring == nullptr || ring->frameCount <= 0)
        return;
    const int32_t frames = ring->frameCount;
    const int32_t frameBytes = ring->BytesPerFrame();
    for (int32_t pass = 0; pass < 4; ++pass)
    {
        const int32_t play = m_instance->Channel().position;
        const int32_t fill = fillPosition;
        int32_t count;
        if (play < fill)
            count = frames - fill;
        else
        {
            count = play - fill;
            if (count < kMinimumRefill)
                break;
        }
        // The region from the fill position up to the play position (or the ring's end) is already played.
        uint8_t* const target = ring->pcm.data + static_cast<int64_t>(fill) * frameBytes;
        int32_t delivered = m_decoder->Read(target, count * frameBytes) / frameBytes;
        // A read that failed on damaged data delivers nothing; the next goes on behind the damage into the
        // same place.
        if (delivered <= 0 && !m_decoder->IsAtEnd())
            continue;
        // A decoder at its end delivers nothing but has filled the region with silence. That silence is the
        // ring's data from now on: without moving past it, the part of the ring behind the fill position
        // would keep its last second of sound and play it again on every turn.
        if (delivered <= 0)
            delivered = count;
        fillPosition = (fill + delivered) % frames;
        ring->published.fetch_add(1, std::memory_order_release);
    }
}

int32_t qxSoundStream::Run(qxThreadHandle*, void* param)
{
    auto* const self = static_cast<qxSoundStream*>(param);
    while (self->m_running)
    {
        self->Refill();
        self->m_wake.Wait(self->m_instance->IsPlaying() ? 1u : 100u);
    }
    self->m_decoder.reset();
    return 0;
}
