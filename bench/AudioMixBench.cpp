// The software mixer's cost: one 10 ms slice (441 frames) with 64 voices playing, mixed and clipped, as the
// mixer thread does it; and with more voices than the limit of 64, whose loudness changes every slice as
// sounds move, so the mixer must choose the 64 heard anew each time. "realtime_fraction" is the time per
// slice over the 10 ms it plays for: the share of one core the mix takes.
#include "audio/qxMixChannel.h"
#include "audio/qxMixer.h"
#include "audio/qxSoundData.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <vector>

namespace
{
constexpr int32_t kSliceBytes = qxMixer::kBytesPerSecond / 100;

std::unique_ptr<qxSoundData> MakeSound(int32_t rate, bool stereo, int32_t seconds)
{
    auto data = std::make_unique<qxSoundData>();
    data->sampleRate = rate;
    data->stereo = stereo;
    data->bits16 = true;
    data->pcm.Resize(rate * seconds * data->BytesPerFrame());
    for (int32_t i = 0; i < data->pcm.count; ++i)
        data->pcm[i] = static_cast<uint8_t>(i * 31);
    data->frameCount = data->pcm.count / data->BytesPerFrame();
    return data;
}

// Mixes and clips slices as the mixer thread does, running `beforeSlice` first each time, then detaches the
// channels.
template <typename BeforeSlice>
void MixSlices(benchmark::State& state, qxMixer& mixer, std::deque<qxMixChannel>& channels, BeforeSlice beforeSlice)
{
    std::vector<uint8_t> out(kSliceBytes);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        beforeSlice();
        mixer.MixSlice(kSliceBytes);
        mixer.Clip(out.data());
        benchmark::DoNotOptimize(out.data());
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const double perSlice = elapsed.count() / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["realtime_fraction"] = perSlice / 0.010;
    for (qxMixChannel& channel : channels)
        channel.Detach();
}

// kind 0: all 44100 Hz stereo (mixed 1:1); kind 1: a game's mix of 1:1 stereo, 22050 Hz mono and pitched
// voices, all resampled but the first third.
void MixSixtyFourVoices(benchmark::State& state)
{
    const int64_t kind = state.range(0);
    std::deque<std::unique_ptr<qxSoundData>> sounds;
    sounds.push_back(MakeSound(44100, true, 2));
    sounds.push_back(MakeSound(22050, false, 2));
    std::deque<qxMixChannel> channels;
    qxMixer mixer;
    for (int32_t i = 0; i < 64; ++i)
    {
        qxMixChannel& channel = channels.emplace_back();
        const bool resampled = kind == 1 && i % 3 != 0;
        channel.Attach(sounds[resampled && i % 3 == 1 ? 1 : 0].get());
        channel.SetVolumePan(0.5f + 0.005f * static_cast<float>(i), -1.0f + 0.03f * static_cast<float>(i));
        channel.loopCount = -1;
        if (resampled && i % 3 == 2)
            channel.pitch = 0.8f + 0.01f * static_cast<float>(i);
        channel.playing = true;
        mixer.AddChannel(&channel);
    }
    MixSlices(state, mixer, channels, [] {});
}
BENCHMARK(MixSixtyFourVoices)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// range(0) voices of 44100 Hz stereo over the limit of 64; before every slice each voice gets a new volume
// (as 3-D voices do when the listener moves); the voices are split evenly among four priorities.
void MixOverTheVoiceLimit(benchmark::State& state)
{
    const int32_t voices = static_cast<int32_t>(state.range(0));
    const std::unique_ptr<qxSoundData> sound = MakeSound(44100, true, 2);
    std::deque<qxMixChannel> channels;
    qxMixer mixer;
    for (int32_t i = 0; i < voices; ++i)
    {
        qxMixChannel& channel = channels.emplace_back();
        channel.Attach(sound.get());
        channel.loopCount = -1;
        channel.priority = static_cast<float>(i % 4);
        channel.playing = true;
        mixer.AddChannel(&channel);
    }
    uint32_t seed = 1;
    MixSlices(state, mixer, channels, [&] {
        for (qxMixChannel& channel : channels)
        {
            seed = seed * 1664525u + 1013904223u;
            channel.SetVolumePan(0.05f + 0.9f * static_cast<float>(seed >> 8) / 16777216.0f, 0.0f);
        }
    });
}
BENCHMARK(MixOverTheVoiceLimit)->Arg(128)->Arg(512)->Unit(benchmark::kMicrosecond);
} // namespace
