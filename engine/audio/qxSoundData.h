// qxSoundData: one decoded sound in memory, shared by every instance that plays it (or, for a streamed
// sound, the one-second ring its streaming thread refills).
#pragma once

#include "base/qxArray.h"

#include <atomic>
#include <cstdint>

struct qxSoundData
{
    qxSoundData() = default;
    ~qxSoundData() { pcm.Free(); }
    qxSoundData(const qxSoundData&) = delete;
    qxSoundData& operator=(const qxSoundData&) = delete;

    qxArray<uint8_t> pcm;
    int32_t frameCount = 0;
    int32_t sampleRate = 0;
    // Instances attached; the device frees an entry of its cache only when this is 0.
    std::atomic<int32_t> useCount{0};
    bool stereo = false;
    bool bits16 = false;
    // A streaming thread bumps this (release) after refilling the ring and the mixer reads it (acquire)
    // before mixing, so the mixer sees the new bytes.
    std::atomic<uint32_t> published{0};

    // 4 for 16-bit stereo, 2 for 16-bit mono or 8-bit stereo, 1 for 8-bit mono.
    int32_t BytesPerFrame() const { return (stereo ? 2 : 1) * (bits16 ? 2 : 1); }
    const uint8_t* Frame(int32_t n) const { return pcm.data + static_cast<int64_t>(n) * BytesPerFrame(); }
    // Nothing the mixer can step through: no frames, or no rate to step at.
    bool IsEmpty() const { return frameCount <= 0 || sampleRate <= 0; }
    // 0 for a sound without a rate.
    float LengthSeconds() const
    {
        return sampleRate > 0 ? static_cast<float>(pcm.count) /
                                    (static_cast<float>(sampleRate) * static_cast<float>(BytesPerFrame()))
                              : 0.0f;
    }
};
