// qxMixer: the software mixer. Every playing channel is added into a 32-bit stereo accumulation buffer at
// 44100 Hz, resampled by taking the nearest lower sample, and the sum is clipped to 16 bits. When more
// channels play than may be mixed, the most important are heard and the rest advance silently in time.
#pragma once

#include "base/qxLock.h"

#include <atomic>
#include <cstdint>
#include <vector>

class qxMixChannel;

class qxMixer
{
  public:
    static constexpr int32_t kSampleRate = 44100;
    static constexpr int32_t kBytesPerSecond = kSampleRate * 4;

    // Guards the channel list, the channel states the mix reads, and the settings.
    qxLock& Lock() { return m_lock; }

    // Mixes bytes / 4 frames of every playing channel into the accumulation buffer, under the mixer lock;
    // channels that end leave the list with their playing flag cleared. Returns the frame count.
    int32_t MixSlice(int32_t bytes);
    // Writes the last slice as clipped 16-bit little-endian frames, left then right (4 bytes a frame).
    void Clip(uint8_t* out) const;

    // Under the mixer lock. Adding a channel already in the list does nothing.
    void AddChannel(qxMixChannel* channel);
    void RemoveChannel(qxMixChannel* channel);
    const std::vector<qxMixChannel*>& Channels() const { return m_channels; }

    std::atomic<int32_t> maxChannels{64};
    std::atomic<float> timeScale{1.0f};
    std::atomic<bool> paused{false};

  private:
    // Moves the `heard` most important channels (priority, then volume, highest first; a NaN counts as 0)
    // to the front of the list in that order, the earlier in the list first among equals: the same channels
    // in the same order as a stable sort of the whole list would put there. The others keep their order
    // behind them. Linear in the channels, apart from ordering the chosen ones.
    void ChooseHeard(size_t heard);

    struct Ranked
    {
        float priority;
        float volume;
        uint32_t index; // in the list
    };

    qxLock m_lock;
    std::vector<int32_t> m_accumulator; // left, right per frame
    int32_t m_frames = 0;
    std::vector<qxMixChannel*> m_finished;
    std::vector<qxMixChannel*> m_channels;
    // Kept between slices so that choosing allocates nothing once the list stops growing.
    std::vector<Ranked> m_ranked;
    std::vector<uint8_t> m_chosen;
    std::vector<qxMixChannel*> m_reordered;
};
