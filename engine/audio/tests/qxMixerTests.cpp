// The software mixer, byte for byte: gains and pan, resampling, looping and ends, the voice limit, pausing,
// and data the mixer cannot step through.
#include "audio/qxMixChannel.h"
#include "audio/qxMixer.h"
#include "audio/qxSoundData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Samples = std::vector<int16_t>;

// Owns sound data and channels for one test.
class MixerTest : public ::testing::Test
{
  protected:
    // Interleaved samples; `channels` 1 or 2 (or more, which plays as mono).
    qxSoundData* MakeData(const Samples& samples, int32_t rate, int32_t channels = 2, int32_t bits = 16)
    {
        auto& data = m_data.emplace_back(std::make_unique<qxSoundData>());
        data->sampleRate = rate;
        data->stereo = channels == 2;
        data->bits16 = bits == 16;
        data->pcm.Resize(static_cast<int32_t>(samples.size() * 2));
        for (size_t i = 0; i < samples.size(); ++i)
        {
            data->pcm[static_cast<int32_t>(2 * i)] = static_cast<uint8_t>(samples[i] & 0xFF);
            data->pcm[static_cast<int32_t>(2 * i + 1)] = static_cast<uint8_t>((samples[i] >> 8) & 0xFF);
        }
        data->frameCount = data->pcm.count / data->BytesPerFrame();
        return data.get();
    }

    qxMixChannel* Play(qxSoundData* data, int32_t loops = 1, float volume = 1.0f, float pan = 0.0f)
    {
        qxMixChannel& channel = m_channels.emplace_back();
        channel.Attach(data);
        channel.SetVolumePan(volume, pan);
        channel.loopCount = loops;
        channel.playing = true;
        mixer.AddChannel(&channel);
        return &channel;
    }

    // Mixes `frames` frames and returns the clipped output as samples, left then right.
    Samples Mix(int32_t frames)
    {
        EXPECT_EQ(mixer.MixSlice(frames * 4), frames);
        std::vector<uint8_t> bytes(static_cast<size_t>(frames) * 4);
        mixer.Clip(bytes.data());
        Samples out(static_cast<size_t>(frames) * 2);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
        return out;
    }

    void TearDown() override
    {
        for (qxMixChannel& channel : m_channels)
            channel.Detach();
    }

    qxMixer mixer;

  private:
    std::deque<std::unique_ptr<qxSoundData>> m_data;
    std::deque<qxMixChannel> m_channels;
};

// A ramp of distinct stereo frames, left and right different.
Samples Ramp(int32_t frames)
{
    Samples samples;
    for (int32_t i = 0; i < frames; ++i)
    {
        samples.push_back(static_cast<int16_t>(i * 37 - 9000));
        samples.push_back(static_cast<int16_t>(5000 - i * 11));
    }
    return samples;
}

struct GainCase
{
    float volume;
    float pan;
    int32_t left;
    int32_t right;
};

TEST_F(MixerTest, GainsFromVolumeAndPan)
{
    const GainCase cases[] = {
        {1.0f, 0.0f, 65535, 65535}, {1.0f, 0.5f, 32767, 65535}, {1.0f, -1.0f, 65535, 0},
        {1.0f, 1.0f, 0, 65535},     {0.5f, 0.0f, 32767, 32767}, {1.0f, -0.25f, 65535, 49151},
        {2.0f, 0.0f, 65535, 65535}, {1.0f, 3.0f, 0, 65535}, // limited to full scale and full right
    };
    qxSoundData* const data = MakeData(Ramp(4), 44100);
    for (const GainCase& c : cases)
    {
        qxMixChannel channel;
        channel.Attach(data);
        channel.SetVolumePan(c.volume, c.pan);
        EXPECT_EQ(channel.leftGain, c.left) << c.volume << " " << c.pan;
        EXPECT_EQ(channel.rightGain, c.right) << c.volume << " " << c.pan;
        EXPECT_EQ(channel.function, qxMixFunction::Stereo16);
        channel.SetVolumePan(0.0f, c.pan);
        EXPECT_EQ(channel.function, qxMixFunction::Silent);
        channel.SetVolumePan(std::numeric_limits<float>::quiet_NaN(), 0.0f);
        EXPECT_EQ(channel.function, qxMixFunction::Silent);
        channel.Detach();
    }
    EXPECT_EQ(data->useCount, 0);
}

TEST_F(MixerTest, FullVolumeCentredPassesSamplesUnchangedAndSumsClip)
{
    Samples samples = Ramp(441);
    samples[0] = 32767;
    samples[1] = -32768;
    qxSoundData* const data = MakeData(samples, 44100);
    Play(data);
    EXPECT_EQ(Mix(441), samples);

    // Two full-scale channels clip instead of wrapping; volume 2 mixes as full scale without overflow.
    qxSoundData* const loud = MakeData(Samples(20, 32767), 44100);
    qxSoundData* const low = MakeData(Samples(20, -32768), 44100);
    Play(loud, 1, 2.0f);
    Play(loud);
    Play(low, 1, 2.0f);
    Play(low);
    const Samples out = Mix(10);
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i], 32767 - 32768 + 32767 - 32768) << i;
}

TEST_F(MixerTest, PanAndMonoData)
{
    const Samples stereo = Ramp(100);
    Play(MakeData(stereo, 44100), 1, 1.0f, 0.5f);
    Samples out = Mix(100);
    for (size_t i = 0; i < 100; ++i)
    {
        EXPECT_EQ(out[2 * i], stereo[2 * i] * 32767 / 65535);
        EXPECT_EQ(out[2 * i + 1], stereo[2 * i + 1]);
    }

    // Mono data, and data of more than two channels, use one sample for both sides.
    for (const int32_t channels : {1, 6})
    {
        const Samples mono = {100, -200, 300, -400};
        Play(MakeData(mono, 44100, channels), 1, 1.0f, -1.0f);
        out = Mix(4);
        EXPECT_EQ(out, (Samples{100, 0, -200, 0, 300, 0, -400, 0})) << channels;
    }
}

TEST_F(MixerTest, ResamplingTakesTheNearestLowerSample)
{
    const Samples mono = {10, 20, 30, 40, 50};
    qxMixChannel* const half = Play(MakeData(mono, 22050, 1));
    Samples out = Mix(6);
    EXPECT_EQ(out, (Samples{10, 10, 10, 10, 20, 20, 20, 20, 30, 30, 30, 30}));
    EXPECT_EQ(half->position, 3);
    mixer.RemoveChannel(half);

    // Pitch 2 plays a 22050 Hz sound 1:1; a time scale of 0.5 halves a 44100 Hz sound unless it ignores it.
    qxMixChannel* const doubled = Play(MakeData(mono, 22050, 1));
    doubled->pitch = 2.0f;
    EXPECT_EQ(Mix(3), (Samples{10, 10, 20, 20, 30, 30}));
    mixer.RemoveChannel(doubled);

    mixer.timeScale = 0.5f;
    qxMixChannel* const slow = Play(MakeData(mono, 44100, 1));
    EXPECT_EQ(Mix(4), (Samples{10, 10, 10, 10, 20, 20, 20, 20}));
    slow->ignoreTimeScale = true;
    EXPECT_EQ(Mix(2), (Samples{30, 30, 40, 40}));
}

TEST_F(MixerTest, SoundsEndMidSliceOrLoop)
{
    const Samples ramp = Ramp(100);
    qxMixChannel* const once = Play(MakeData(ramp, 44100));
    Samples out = Mix(441);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], i < ramp.size() ? ramp[i] : 0) << i;
    EXPECT_FALSE(once->playing);
    EXPECT_EQ(once->position, 0);
    EXPECT_TRUE(mixer.Channels().empty());

    qxMixChannel* const forever = Play(MakeData(ramp, 44100), -1);
    out = Mix(441);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], ramp[i % ramp.size()]) << i;
    EXPECT_EQ(forever->position, 41);
    mixer.RemoveChannel(forever);

    // Three times through, resampled: the channel ends after the third pass.
    qxMixChannel* const thrice = Play(MakeData({1, 2, 3, 4}, 22050, 1), 3);
    out = Mix(30);
    const Samples expected = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4};
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], i < 3 * expected.size() ? expected[i % expected.size()] : 0) << i;
    EXPECT_FALSE(thrice->playing);
}

TEST_F(MixerTest, VoiceLimitMixesTheMostImportantAndKeepsTheRestInTime)
{
    // 65 equal sounds of 600 frames: the quietest is not heard, yet ends on the same slice as the rest.
    qxSoundData* const silent = MakeData(Samples(1200, 0), 44100);
    qxSoundData* const marked = MakeData(Samples(1200, 1000), 44100);
    qxMixChannel* const quiet = Play(marked, 1, 0.5f);
    std::vector<qxMixChannel*> loud;
    for (int32_t i = 0; i < 64; ++i)
        loud.push_back(Play(silent));
    EXPECT_EQ(Mix(441), Samples(882, 0));
    EXPECT_EQ(mixer.Channels().back(), quiet);
    EXPECT_EQ(quiet->position, 441);
    EXPECT_TRUE(quiet->playing);
    Mix(441);
    EXPECT_TRUE(mixer.Channels().empty());
    EXPECT_FALSE(quiet->playing);

    // Priority wins over volume.
    mixer.maxChannels = 1;
    qxMixChannel* const important = Play(marked, -1, 0.5f);
    important->priority = 1.0f;
    Play(silent, -1);
    EXPECT_EQ(Mix(2), (Samples{499, 499, 499, 499})); // 1000 x 32767 / 65535, truncated

    // Paused: nothing is heard, everything advances.
    mixer.paused = true;
    const int32_t before = important->position;
    EXPECT_EQ(Mix(10), Samples(20, 0));
    EXPECT_EQ(important->position, before + 10);
}

struct Voice
{
    float priority;
    float volume;
};

struct ChoiceCase
{
    const char* what;
    std::vector<Voice> voices; // in list order
    int32_t limit;
};

// The list order a stable sort by priority, then volume, highest first, gives (a NaN priority counting as
// 0): its first `limit` are the voices heard.
std::vector<size_t> ImportanceOrder(const std::vector<Voice>& voices)
{
    std::vector<size_t> order(voices.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    const auto priority = [&](size_t i) { return std::isnan(voices[i].priority) ? 0.0f : voices[i].priority; };
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return priority(a) != priority(b) ? priority(a) > priority(b) : voices[a].volume > voices[b].volume;
    });
    return order;
}

// Many voices on few priority and volume levels, so that ties cross the limit.
std::vector<Voice> Crowd(int32_t count)
{
    std::vector<Voice> voices;
    uint32_t seed = 7;
    for (int32_t i = 0; i < count; ++i)
    {
        seed = seed * 1103515245u + 12345u;
        voices.push_back({static_cast<float>((seed >> 16) % 3), 0.25f * static_cast<float>(1 + (seed >> 20) % 4)});
    }
    return voices;
}

class VoiceChoiceTest : public MixerTest
{
  protected:
    // Voice i plays a constant sample of 10 x (i + 1), looping, centred.
    void PlayVoices(const std::vector<Voice>& voices)
    {
        for (size_t i = 0; i < voices.size(); ++i)
        {
            const int16_t level = static_cast<int16_t>(10 * (i + 1));
            Play(MakeData(Samples(8, level), 44100), -1, voices[i].volume)->priority = voices[i].priority;
        }
    }

    // Mixes one slice under `limit` and checks that the voices heard, and the list order after it, follow
    // the importance order of the list as it stood: the heard ones first in that order, the rest as they were.
    void ExpectChoice(int32_t limit, const std::string& what)
    {
        const std::vector<qxMixChannel*> listed = mixer.Channels();
        std::vector<Voice> voices;
        for (const qxMixChannel* channel : listed)
            voices.push_back({channel->priority, channel->volume});
        std::vector<qxMixChannel*> expected;
        if (listed.size() <= static_cast<size_t>(std::max(limit, 0)))
            expected = listed;
        else
            for (const size_t i : ImportanceOrder(voices))
                if (expected.size() < static_cast<size_t>(std::max(limit, 0)))
                    expected.push_back(listed[i]);
        int32_t sum = 0;
        for (const qxMixChannel* channel : expected)
        {
            if (channel->function == qxMixFunction::Silent)
                continue;
            const qxSoundData* const data = channel->data;
            const int32_t level = static_cast<int16_t>(data->pcm.data[0] | data->pcm.data[1] << 8);
            sum += level * channel->leftGain / 65535;
        }
        for (qxMixChannel* const channel : listed)
            if (std::find(expected.begin(), expected.end(), channel) == expected.end())
                expected.push_back(channel);

        mixer.maxChannels = limit;
        EXPECT_EQ(Mix(2), Samples(4, static_cast<int16_t>(sum))) << what;
        EXPECT_EQ(mixer.Channels(), expected) << what;
    }
};

TEST_F(VoiceChoiceTest, TheMostImportantVoicesAreHeard)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const ChoiceCase cases[] = {
        {"all equal: the first in the list", {{0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}}, 2},
        {"volume within a priority", {{0, 0.2f}, {0, 0.9f}, {0, 0.5f}, {0, 0.9f}, {0, 0.1f}}, 3},
        {"priority over volume", {{0, 1}, {1, 0.1f}, {0, 0.9f}, {2, 0.05f}}, 2},
        {"a tie at the limit goes to the earlier", {{1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {2, 0.5f}}, 3},
        {"negative priorities", {{-1, 1}, {-2, 1}, {0, 0.1f}}, 1},
        {"silent voices rank by volume 0", {{0, 0}, {0, 0.3f}, {1, 0}, {0, 0}}, 2},
        {"a NaN priority counts as 0", {{nan, 1}, {1, 0.1f}, {0, 0.5f}, {nan, 0.2f}}, 2},
        {"one over the limit", {{0, 0.5f}, {0, 0.6f}, {0, 0.7f}, {0, 0.8f}, {0, 0.9f}, {0, 0.4f}}, 5},
        {"limit 0: none", {{0, 1}, {1, 1}}, 0},
        {"within the limit: all, in list order", {{0, 0.1f}, {3, 0.2f}, {1, 1}}, 3},
        {"a crowd with ties across the limit", Crowd(40), 16},
        {"a crowd under a limit of 1", Crowd(25), 1},
    };
    for (const ChoiceCase& c : cases)
    {
        PlayVoices(c.voices);
        ExpectChoice(c.limit, c.what);
        for (qxMixChannel* const channel : std::vector<qxMixChannel*>(mixer.Channels()))
            mixer.RemoveChannel(channel);
    }
}

TEST_F(VoiceChoiceTest, EachSliceChoosesFromTheListAsItStands)
{
    // Volumes change between slices as sounds move; ties then fall to the order the last slice left.
    PlayVoices(Crowd(12));
    const std::vector<qxMixChannel*> created = mixer.Channels();
    for (int32_t slice = 0; slice < 6; ++slice)
    {
        for (size_t i = 0; i < created.size(); ++i)
            if ((i + static_cast<size_t>(slice)) % 3 == 0)
                created[i]->SetVolumePan(0.25f * static_cast<float>((i + static_cast<size_t>(slice)) % 4), 0.0f);
        ExpectChoice(slice == 4 ? 12 : 5, "slice " + std::to_string(slice));
    }
}

struct EdgeCase
{
    const char* what;
    Samples samples;
    int32_t rate;
    int32_t bits;
    int32_t loops;
};

TEST_F(MixerTest, DataTheMixerCannotStepThroughEndsAtOnce)
{
    const EdgeCase cases[] = {
        {"no frames", {}, 44100, 16, 1},
        {"no frames, looping", {}, 44100, 16, -1},
        {"rate 0", {5, 5, 5, 5}, 0, 16, 1},
        {"rate 0, looping", {5, 5, 5, 5}, 0, 16, -1},
    };
    for (const EdgeCase& c : cases)
    {
        qxMixChannel* const channel = Play(MakeData(c.samples, c.rate, 2, c.bits), c.loops);
        EXPECT_EQ(Mix(441), Samples(882, 0)) << c.what;
        EXPECT_FALSE(channel->playing) << c.what;
        EXPECT_TRUE(mixer.Channels().empty()) << c.what;
    }

    // 8-bit data is not mixed, but advances and ends on time: 400 bytes of 8-bit stereo are 200 frames.
    qxMixChannel* const eightBit = Play(MakeData(Samples(200, 0x7F7F), 44100, 2, 8));
    EXPECT_EQ(eightBit->function, qxMixFunction::None);
    EXPECT_EQ(Mix(199), Samples(398, 0));
    EXPECT_TRUE(eightBit->playing);
    Mix(2);
    EXPECT_FALSE(eightBit->playing);
}
} // namespace
