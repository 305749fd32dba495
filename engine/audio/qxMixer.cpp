// qxMixer: mixing, resampling, voice limiting and clipping.
#include "audio/qxMixer.h"

#include "audio/qxMixChannel.h"
#include "audio/qxSoundData.h"
#include "base/qxUtil.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Mixes the playing channels slice by slice. MixSlice settles which channels are heard, works out
// how each steps through its data, and either adds its samples to the accumulator or just moves it
// on in time. Position and loop count are loaded from the channel at the start of a slice and
// stored back at its end, so the next slice continues there. Clip then converts the sums that the
// last MixSlice left behind; it takes no lock, so no other MixSlice may run meanwhile.
int32_t TruncateToInt(float value)
{
    // The negated test also sends NaN to 0.
    if (!(value > 0.0f))
        return 0;
    // This is the largest float below 2^31; casting anything greater to int32_t would be
    // undefined.
    if (value >= 2147483520.0f)
        return 2147483520;
    return static_cast<int32_t>(value);
}

int16_t SampleAt(const uint8_t* bytes)
{
    return static_cast<int16_t>(bytes[0] | bytes[1] << 8);
}

// How a channel steps through its data for one slice.
struct Step
{
    bool oneToOne;
    float step;
};

Step ChannelStep(const qxMixChannel& channel, const qxSoundData& data, float timeScale)
{
    const float rate = static_cast<float>(data.sampleRate);
    const float pitch = channel.pitch.load(std::memory_order_relaxed);
    // The channel's rate in whole Hz: 22050 Hz data at pitch 1 and time scale 1 gives a step of
    // 0.5, so each source frame is used twice.
    const int32_t channelRate = channel.ignoreTimeScale.load(std::memory_order_relaxed)
                                    ? TruncateToInt(rate * pitch)
                                    : TruncateToInt(pitch * (rate * timeScale));
    if (channelRate == qxMixer::kSampleRate)
        return {true, 1.0f};
    return {false, static_cast<float>(channelRate) / static_cast<float>(qxMixer::kSampleRate)};
}

// Passing the end `wraps` times: false when the channel ends on the way (position back to 0), else the loop
// count is used up accordingly. A loop count below 1 loops forever.
bool Wrap(int32_t& position, int32_t& loops, int32_t frameCount)
{
    // With 100 frames, position 250 means 2 wraps: a loop count of 3 goes on at frame 50 with 1
    // left, a loop count of 2 ends. The frame count must not be 0, which MixSlice's IsEmpty check
    // is there for.
    const int32_t wraps = position / frameCount;
    if (loops >= 1 && wraps >= loops)
    {
        position = 0;
        return false;
    }
    position %= frameCount;
    // A count of 0 becomes -1, just as the decrement in Mix16 makes it, so heard and silent
    // channels loop alike.
    if (loops >= 1)
        loops -= wraps;
    else if (loops == 0)
        loops = -1;
    return true;
}

bool SilentAdvance(qxMixChannel& channel, const qxSoundData& data, int32_t frames, const Step& step)
{
    const int32_t advance = step.oneToOne ? frames : TruncateToInt(step.step * static_cast<float>(frames));
    int32_t position = std::max(channel.position.load(std::memory_order_relaxed), 0);
    int32_t loops = channel.loopCount.load(std::memory_order_relaxed);
    // The sum is formed in 64 bits and cut at INT32_MAX, because a large step could overflow the
    // position.
    position = static_cast<int32_t>(std::min<int64_t>(int64_t{position} + advance, INT32_MAX));
    const bool alive = position < data.frameCount || Wrap(position, loops, data.frameCount);
    channel.position.store(position, std::memory_order_release);
    channel.loopCount.store(loops, std::memory_order_relaxed);
    return alive;
}

// One sample per frame for mono data, used for both sides.
template <bool Stereo>
bool Mix16(qxMixChannel& channel, const qxSoundData& data, int32_t* out, int32_t frames, const Step& step)
{
    const int32_t frameCount = data.frameCount;
    const int32_t leftGain = channel.leftGain.load(std::memory_order_relaxed);
    const int32_t rightGain = channel.rightGain.load(std::memory_order_relaxed);
    // The value is not needed; the acquire load keeps the reads of the samples below from moving
    // ahead of it.
    data.published.load(std::memory_order_acquire);
    const uint8_t* const pcm = data.pcm.data;
    constexpr int32_t kFrameBytes = Stereo ? 4 : 2;
    int32_t position = std::max(channel.position.load(std::memory_order_relaxed), 0);
    int32_t loops = channel.loopCount.load(std::memory_order_relaxed);
    const auto finish = [&](bool alive) {
        channel.position.store(position, std::memory_order_release);
        channel.loopCount.store(loops, std::memory_order_relaxed);
        return alive;
    };
    const auto add = [&](int32_t i, int32_t frame) {
        const uint8_t* const bytes = pcm + static_cast<int64_t>(frame) * kFrameBytes;
        const int32_t left = SampleAt(bytes);
        const int32_t right = Stereo ? SampleAt(bytes + 2) : left;
        // At full gain the product is at most 32768 * 65535 = 2147450880, which just fits an
        // int32_t.
        out[2 * i] += left * leftGain / 65535;
        out[2 * i + 1] += right * rightGain / 65535;
    };

    if (step.oneToOne)
    {
        for (int32_t i = 0; i < frames; ++i)
        {
            // Tested before the read, so a slice that stops exactly behind the last frame leaves
            // the wrap, or the end of the sound, to the next slice.
            if (position >= frameCount)
            {
                position = 0;
                if (loops == 1)
                    return finish(false);
                if (loops != -1)
                    --loops;
            }
            add(i, position);
            ++position;
        }
        return finish(true);
    }

    for (int32_t i = 0; i < frames; ++i)
    {
        // Computed from i instead of summed up, so rounding errors do not build up within a slice.
        // A step of 0.5 gives offsets 0, 0, 1, 1.
        const int32_t f = TruncateToInt(step.step * static_cast<float>(i));
        int32_t g = static_cast<int32_t>(std::min<int64_t>(int64_t{position} + f, INT32_MAX));
        if (g >= frameCount)
        {
            if (loops == 1)
            {
                position = 0;
                return finish(false);
            }
            // The following frames count again from the start of the data.
            position = -f;
            // A large step can land more than a whole length past the end; the remainder keeps the
            // read inside the data.
            g %= frameCount;
            if (loops != -1)
                --loops;
        }
        add(i, g);
    }
    // After a wrap the position is negative until this adds the whole slice's advance. With 100
    // frames, position 98, step 1.5 and 6 output frames, the wrap at offset 3 sets -3, and adding
    // 9 leaves 6 for the next slice.
    position = static_cast<int32_t>(
        std::min<int64_t>(int64_t{position} + TruncateToInt(step.step * static_cast<float>(frames)), INT32_MAX));
    return finish(true);
}
} // namespace

void qxMixer::AddChannel(qxMixChannel* channel)
{
    qxLockGuard guard(m_lock);
    // A second entry would be mixed twice and would advance the position twice per slice.
    if (std::find(m_channels.begin(), m_channels.end(), channel) == m_channels.end())
        m_channels.push_back(channel);
}

void qxMixer::RemoveChannel(qxMixChannel* channel)
{
    qxLockGuard guard(m_lock);
    RemoveFromVector(m_channels, channel);
}

// Works on the list itself, so the caller must hold the mixer lock. With priorities 1, 5, 5,
// volumes 1.0, 0.2, 0.8 and two heard, the list order becomes third, second, first.
void qxMixer::ChooseHeard(size_t heard)
{
    const size_t count = m_channels.size();
    heard = std::min(heard, count);
    // One snapshot of the keys: the main thread may change them while this runs.
    m_ranked.resize(count);
    for (size_t i = 0; i < count; ++i)
    {
        const float priority = m_channels[i]->priority.load(std::memory_order_relaxed);
        const float volume = m_channels[i]->volume.load(std::memory_order_relaxed);
        // NaN is replaced because it compares false with everything, which would break the strict
        // ordering the sort relies on.
        m_ranked[i] = {std::isnan(priority) ? 0.0f : priority, std::isnan(volume) ? 0.0f : volume,
                       static_cast<uint32_t>(i)};
    }
    // The list position breaks ties, which makes the order total and the choice that of a stable sort.
    const auto before = [](const Ranked& a, const Ranked& b) {
        if (a.priority != b.priority)
            return a.priority > b.priority;
        if (a.volume != b.volume)
            return a.volume > b.volume;
        return a.index < b.index;
    };
    const auto chosenEnd = m_ranked.begin() + static_cast<std::ptrdiff_t>(heard);
    // Brings the chosen entries to the front without ordering the rest, so the sort below handles
    // the heard ones alone.
    if (heard < count)
        std::nth_element(m_ranked.begin(), chosenEnd, m_ranked.end(), before);
    std::sort(m_ranked.begin(), chosenEnd, before);

    // The unchosen part of m_ranked is in no useful order now, so marks by list index let the
    // second pass keep those channels in their old order.
    m_chosen.assign(count, 0);
    m_reordered.clear();
    for (auto ranked = m_ranked.begin(); ranked != chosenEnd; ++ranked)
    {
        m_chosen[ranked->index] = 1;
        m_reordered.push_back(m_channels[ranked->index]);
    }
    for (size_t i = 0; i < count; ++i)
    {
        if (m_chosen[i] == 0)
            m_reordered.push_back(m_channels[i]);
    }
    // Swapping keeps both buffers' memory for the next slice.
    m_channels.swap(m_reordered);
}

int32_t qxMixer::MixSlice(int32_t bytes)
{
    qxLockGuard guard(m_lock);
    // A negative limit counts as 0, which leaves all channels silent.
    const int32_t maximum = std::max(maxChannels.load(), 0);
    if (m_channels.size() > static_cast<size_t>(maximum))
        ChooseHeard(static_cast<size_t>(maximum));

    m_frames = std::max(bytes / 4, 0);
    m_accumulator.assign(static_cast<size_t>(m_frames) * 2, 0);
    // While paused no channel is heard, yet the loop below still moves them on in time, and they
    // can end.
    const size_t mixed = paused ? 0 : std::min(m_channels.size(), static_cast<size_t>(maximum));
    const float scale = timeScale.load();

    m_finished.clear();
    for (size_t i = 0; i < m_channels.size(); ++i)
    {
        qxMixChannel& channel = *m_channels[i];
        // Loaded once, so the whole slice works on the same data even if the channel's pointer
        // changes meanwhile.
        const qxSoundData* const data = channel.data.load(std::memory_order_acquire);
        bool alive = false;
        // Data with nothing to step through ends at once, whatever its loop count: stepping through it
        // would never reach its end.
        if (data != nullptr && !data->IsEmpty())
        {
            const Step step = ChannelStep(channel, *data, scale);
            const qxMixFunction function = i < mixed ? channel.function.load() : qxMixFunction::Silent;
            if (function == qxMixFunction::Stereo16)
                alive = Mix16<true>(channel, *data, m_accumulator.data(), m_frames, step);
            else if (function == qxMixFunction::Mono16)
                alive = Mix16<false>(channel, *data, m_accumulator.data(), m_frames, step);
            else
                alive = SilentAdvance(channel, *data, m_frames, step);
        }
        else
            channel.position = 0;
        // Collected first and removed after the loop, since erasing here would shift the list
        // under the index.
        if (!alive)
            m_finished.push_back(&channel);
    }
    for (qxMixChannel* const channel : m_finished)
    {
        channel->playing = false;
        RemoveFromVector(m_channels, channel);
    }
    return m_frames;
}

void qxMixer::Clip(uint8_t* out) const
{
    for (int32_t i = 0; i < m_frames * 2; ++i)
    {
        // Limited after all channels are summed, so loud and opposite samples can cancel out
        // first. A sum of 40000 becomes 32767, written as the bytes FF 7F.
        const int32_t value = std::clamp(m_accumulator[static_cast<size_t>(i)], -32768, 32767);
        out[2 * i] = static_cast<uint8_t>(value & 0xFF);
        out[2 * i + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
    }
}
