// The device end to end through a real output: SDL's disk driver writes the mixed stream to a file at the
// real-time pace, and the file must hold what was played. Also the silent fallback when there is no device.
#include "audio/DS8Audio.h"
#include "audio/qxOggDecoder.h"
#include "audio/qxSoundHandle.h"
#include "audio/qxSoundInstance.h"
#include "audio/qxSoundRequest.h"
#include "audio/tests/qxFixtures.h"
#include "audio/tests/qxTestDecoder.h"
#include "base/qxThread.h"
#include "base/tests/qxLogCapture.h"
#include "platform/tests/qxScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace
{
class Handle : public qxSoundHandle
{
  public:
    void OnFinished() override { finished = true; }
    bool finished = false;
};

// Runs the device's frame until the condition holds; the output plays in real time, so this is bounded by
// a generous time rather than by a count of frames.
bool RunFrames(DS8Audio& device, const std::function<bool()>& done)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        device.Update(0.01f);
        SleepSeconds(0.005f);
    }
    return true;
}

std::vector<int16_t> ReadSamples(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return samples;
}

class DiskOutputTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // A folder of this test's own: two runs on one machine never write the same file.
        ASSERT_FALSE(scratch.Path().empty());
        file = scratch.Path() / "mix.raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
        // The card takes a 512-frame chunk every 25 ms instead of every 11.6: the mixer keeps its 40 ms lead in
        // data but gets twice the time, so a loaded machine does not make it miss a chunk.
        setenv("SDL_DISKAUDIODELAY", "25", 1);
    }

    // Bytes the card has written so far (up to the file's buffering).
    int64_t Written() const
    {
        std::error_code ignored;
        const auto size = std::filesystem::file_size(file, ignored);
        return ignored ? 0 : static_cast<int64_t>(size);
    }

    // Runs frames until the card has taken `bytes` more bytes of the mix.
    bool Play(DS8Audio& device, int64_t bytes)
    {
        const int64_t target = Written() + bytes;
        return RunFrames(device, [&] { return Written() >= target; });
    }
    const qxScratchFolder scratch;
    std::filesystem::path file;
};

TEST_F(DiskOutputTest, OneShotAppearsUnchangedInTheOutput)
{
    std::vector<int16_t> ramp;
    for (int32_t i = 0; i < 4410; ++i)
    {
        ramp.push_back(static_cast<int16_t>(i * 7 - 15000));
        ramp.push_back(static_cast<int16_t>(12000 - i * 5));
    }
    {
        DS8Audio device(qxPcmOutputKind::Sdl);
        qxLogCapture log;
        ASSERT_TRUE(device.Init(nullptr, nullptr));
        EXPECT_EQ(log.Count("DS8Audio: DirectSound inited"), 1);
        EXPECT_EQ(log.Count("DS8Audio: BufferSize = 2048"), 1);
        ASSERT_FALSE(device.Output()->IsSilent());

        Handle handle;
        qxSoundRequest request;
        request.name = "Ramp.WAV";
        request.decoder = std::make_unique<qxTestDecoder>("Ramp.WAV", ramp, 44100, 2);
        device.PlayOneShot(request, 1.0f, &handle);
        EXPECT_TRUE(RunFrames(device, [&] { return handle.finished; }));
        // The mix runs ahead of the card: let the last of it reach the file.
        EXPECT_TRUE(Play(device, 32768));
    }
    const std::vector<int16_t> out = ReadSamples(file);
    const auto found = std::search(out.begin(), out.end(), ramp.begin(), ramp.end());
    ASSERT_NE(found, out.end()) << "the sound is not in the " << out.size() << " samples written";
    // Silence before it, and nothing but silence after it.
    EXPECT_TRUE(
        std::all_of(found + static_cast<std::ptrdiff_t>(ramp.size()), out.end(), [](int16_t s) { return s == 0; }));
}

TEST_F(DiskOutputTest, LoopingVoicePassingTheListenerMovesFromLeftToRight)
{
    {
        DS8Audio device(qxPcmOutputKind::Sdl);
        ASSERT_TRUE(device.Init(nullptr, nullptr));
        qxSoundRequest request;
        request.name = "Hum.WAV";
        request.is3D = true;
        request.decoder = std::make_unique<qxTestDecoder>("Hum.WAV", std::vector<int16_t>(441, 10000), 44100, 1);
        qxSoundInstance* const voice = device.CreateVoice(request);
        voice->Set3DDistances(1.0f, 50.0f);
        voice->Set3DPosition({-10, 0, 5});
        voice->Play(true);
        // The source drives past the listener, from its left to its right, over 0.3 s of output.
        const int64_t start = Written();
        const double span = qxMixer::kBytesPerSecond * 0.3;
        EXPECT_TRUE(RunFrames(device, [&] {
            const float x = -10.0f + 20.0f * static_cast<float>((Written() - start) / span);
            voice->Set3DPosition({x, 0, 5});
            return x > 10.0f;
        }));
        EXPECT_TRUE(Play(device, 32768));
        device.ReleaseVoice(voice);
    }
    const std::vector<int16_t> out = ReadSamples(file);
    // Frames where one side dominates: first only left, then only right.
    std::vector<int32_t> sides;
    for (size_t i = 0; i + 1 < out.size(); i += 2)
    {
        const int32_t side = out[i] > out[i + 1] + 1000 ? -1 : (out[i + 1] > out[i] + 1000 ? 1 : 0);
        if (side != 0 && (sides.empty() || sides.back() != side))
            sides.push_back(side);
    }
    EXPECT_EQ(sides, (std::vector<int32_t>{-1, 1}));
}

// Zero crossings of one side over `frames` frames from `start`.
int32_t Crossings(const std::vector<int16_t>& out, size_t start, size_t frames, size_t side)
{
    int32_t count = 0;
    for (size_t i = start + 1; i < start + frames && 2 * i + side < out.size(); ++i)
        count += (out[2 * (i - 1) + side] < 0) != (out[2 * i + side] < 0) ? 1 : 0;
    return count;
}

TEST_F(DiskOutputTest, StreamedOggPlaysOncePastTheRingsSilentQuarter)
{
    // Half a second of 440 Hz on the left and 660 Hz on the right.
    {
        DS8Audio device(qxPcmOutputKind::Sdl);
        ASSERT_TRUE(device.Init(nullptr, nullptr));
        qxSoundRequest request;
        request.name = "Stereo.ogg";
        request.streamed = true;
        request.decoder = std::make_unique<qxOggDecoder>("Stereo.ogg", FixtureStream("ogg/Stereo.ogg"));
        qxSoundInstance* const music = device.CreateVoice(request);
        music->Play(false);
        // The silent quarter, the half second and as much silence again.
        EXPECT_TRUE(Play(device, qxMixer::kBytesPerSecond * 5 / 4));
        device.ReleaseVoice(music);
    }
    const std::vector<int16_t> out = ReadSamples(file);
    size_t first = 0;
    while (2 * first < out.size() && out[2 * first] == 0 && out[2 * first + 1] == 0)
        ++first;
    ASSERT_LT(2 * first, out.size());
    // 0.4 s of the tone: 2 x 440 x 0.4 and 2 x 660 x 0.4 crossings, within a few percent.
    EXPECT_NEAR(Crossings(out, first, 17640, 0), 352, 12);
    EXPECT_NEAR(Crossings(out, first, 17640, 1), 528, 16);
    // Played once: after the half second, silence.
    size_t last = out.size() / 2;
    while (last > first && out[2 * (last - 1)] == 0 && out[2 * (last - 1) + 1] == 0)
        --last;
    EXPECT_NEAR(static_cast<double>(last - first), 22050.0, 2205.0);
}

TEST(DS8AudioOutput, WithoutAnAudioDeviceSoundsStillPlayAndEnd)
{
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    DS8Audio device(qxPcmOutputKind::Sdl);
    qxLogCapture log;
    EXPECT_FALSE(device.Init(nullptr, nullptr));
    EXPECT_EQ(log.Count("DS8Audio: Failed initing DirectSound"), 1);
    ASSERT_TRUE(device.Output()->IsSilent());

    Handle handle;
    qxSoundRequest request;
    request.name = "Beep.WAV";
    request.decoder = std::make_unique<qxTestDecoder>("Beep.WAV", std::vector<int16_t>(2205, 100), 44100, 1);
    device.PlayOneShot(request, 1.0f, &handle);
    EXPECT_TRUE(RunFrames(device, [&] { return handle.finished; }));
}
} // namespace
