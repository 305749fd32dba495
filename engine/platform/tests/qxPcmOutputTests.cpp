// The PCM outputs: the silent one pulls by hand or at its own pace, the SDL one delivers every pulled byte
// to the device (checked through SDL's disk driver, which writes the stream to a file).
#include "platform/qxPcmOutput.h"
#include "platform/qxSilentPcmOutput.h"
#include "platform/tests/qxScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

namespace
{
constexpr auto kBound = std::chrono::seconds(30);

// Counts bytes and writes a running 16-bit counter, so the delivered stream can be checked sample by sample.
struct Counter
{
    std::mutex mutex;
    std::condition_variable changed;
    int64_t bytes = 0;
    uint16_t next = 0;

    static void Pull(void* user, uint8_t* out, int32_t count)
    {
        auto* const self = static_cast<Counter*>(user);
        std::lock_guard<std::mutex> guard(self->mutex);
        for (int32_t i = 0; i + 1 < count; i += 2)
        {
            out[i] = static_cast<uint8_t>(self->next & 0xFF);
            out[i + 1] = static_cast<uint8_t>(self->next >> 8);
            ++self->next;
        }
        self->bytes += count;
        self->changed.notify_all();
    }

    bool WaitFor(int64_t atLeast)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kBound, [&] { return bytes >= atLeast; });
    }
};

TEST(qxSilentPcmOutput, ManualPumpPullsOnlyWhileStarted)
{
    qxSilentPcmOutput output(false);
    Counter counter;
    ASSERT_TRUE(output.Init());
    ASSERT_TRUE(output.Open(qxPcmFormat{}, &Counter::Pull, &counter));
    EXPECT_EQ(output.ChunkBytes(), 2048);
    output.Pump(400);
    EXPECT_EQ(counter.bytes, 0);
    output.Start();
    std::vector<uint8_t> out(400);
    output.Pump(400, out.data());
    EXPECT_EQ(counter.bytes, 400);
    EXPECT_EQ(out[2], 1);
    output.Stop();
    output.Pump(400);
    EXPECT_EQ(counter.bytes, 400);
}

TEST(qxSilentPcmOutput, RealTimeOutputKeepsPullingUntilClosed)
{
    auto output = CreatePcmOutput(qxPcmOutputKind::Silent);
    Counter counter;
    ASSERT_TRUE(output->IsSilent());
    ASSERT_TRUE(output->Open(qxPcmFormat{}, &Counter::Pull, &counter));
    output->Start();
    EXPECT_TRUE(counter.WaitFor(3 * 2048));
    output->Close();
    const int64_t after = counter.bytes;
    output->Close();
    EXPECT_EQ(counter.bytes, after);
}

TEST(qxPcmOutput, EnvironmentChoosesTheSilentOutput)
{
    setenv("MORVANE_AUDIO", "none", 1);
    EXPECT_TRUE(CreatePcmOutput(qxPcmOutputKind::Automatic)->IsSilent());
    unsetenv("MORVANE_AUDIO");
    EXPECT_FALSE(CreatePcmOutput(qxPcmOutputKind::Automatic)->IsSilent());
}

TEST(qxSdlPcmOutput, DiskDriverWritesEveryPulledSample)
{
    // A folder of this test's own: two runs on one machine never write the same file.
    const qxScratchFolder scratch;
    ASSERT_FALSE(scratch.Path().empty());
    const std::filesystem::path file = scratch.Path() / "out.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    Counter counter;
    {
        auto output = CreatePcmOutput(qxPcmOutputKind::Sdl);
        ASSERT_TRUE(output->Init());
        ASSERT_TRUE(output->Open(qxPcmFormat{}, &Counter::Pull, &counter));
        EXPECT_EQ(output->ChunkBytes(), 2048);
        output->Start();
        EXPECT_TRUE(counter.WaitFor(8 * 2048));
        output->Close();
    }
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // SDL writes silence while the device is still paused; the counter starts after it.
    const uint8_t start[] = {0, 0, 1, 0, 2, 0, 3, 0};
    const auto first = std::search(bytes.begin(), bytes.end(), std::begin(start), std::end(start));
    ASSERT_NE(first, bytes.end());
    const size_t offset = static_cast<size_t>(first - bytes.begin());
    ASSERT_GE(bytes.size() - offset, 8u * 2048u);
    for (size_t i = 0; offset + i + 1 < bytes.size(); i += 2)
        ASSERT_EQ(bytes[offset + i] | bytes[offset + i + 1] << 8, static_cast<int>((i / 2) & 0xFFFF)) << i;
}

TEST(qxSdlPcmOutput, MissingDriverFailsInit)
{
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    auto output = CreatePcmOutput(qxPcmOutputKind::Sdl);
    EXPECT_FALSE(output->Init());
    Counter counter;
    EXPECT_FALSE(output->Open(qxPcmFormat{}, &Counter::Pull, &counter));
}
} // namespace
