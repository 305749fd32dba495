// qxMixChannel: one sound's place in the software mixer: its data, gains, pitch, loop count and position.
//
// The main thread writes gains, pitch and position without the mixer lock while the mixer thread reads them,
// so those fields are atomics; a change takes effect in the next slice.
#pragma once

#include <atomic>
#include <cstdint>

struct qxSoundData;

enum class qxMixFunction : uint8_t
{
    // No mixing routine (8-bit data): the channel only advances in time.
    None,
    Stereo16,
    Mono16,
    // Volume 0: the channel advances in time without being heard.
    Silent,
};

class qxMixChannel
{
  public:
    // Takes the data (use count + 1) and resets priority, volume, pan, pitch and position.
    void Attach(qxSoundData* data);
    // Gives the data back (use count - 1); the channel then has none.
    void Detach();

    // Volume is limited to 0..1 and pan to -1..1 (a NaN counts as 0): gains above full scale would
    // overflow the integer mix.
    void SetVolumePan(float volume, float pan);

    // Atomic: a loader thread attaches data to a voice the main thread may already hold.
    std::atomic<qxSoundData*> data{nullptr};
    std::atomic<float> volume{0.0f};
    std::atomic<float> pan{0.0f};
    std::atomic<float> priority{0.0f};
    std::atomic<int32_t> leftGain{0};
    std::atomic<int32_t> rightGain{0};
    std::atomic<float> pitch{1.0f};
    // 1 = play once, -1 = forever, n > 1 = n times.
    std::atomic<int32_t> loopCount{1};
    // The current frame of the data.
    std::atomic<int32_t> position{0};
    std::atomic<qxMixFunction> function{qxMixFunction::None};
    std::atomic<bool> playing{false};
    std::atomic<bool> ignoreTimeScale{false};
};
