// Flip-book textures: the frame for the clock's time at 30 frames per second, wrapping around.
#include "base/qxClockSource.h"
#include "core/qxNullVideoDevice.h"
#include "render/qxAnimatedTexture.h"

#include <gtest/gtest.h>

namespace
{

// Time is set by hand through ms, so a test can jump to any moment without waiting.
class StoppedClock final : public qxClockSource
{
  public:
    uint32_t Milliseconds() const override { return ms; }
    int64_t Counter() const override { return 0; }
    double CounterFrequency() const override { return 0.0; }
    uint32_t ms = 0;
};

} // namespace

TEST(qxAnimatedTextureTest, ShowsTheFrameForTheCurrentTime)
{
    qxNullVideoDevice device;
    qxTextureDesc desc;
    desc.imageWidth = desc.surfaceWidth = 8;
    desc.imageHeight = desc.surfaceHeight = 4;
    std::vector<std::unique_ptr<qxTexture>> frames;
    // The flip-book takes over the owning pointers below; moving them leaves the textures where
    // they are, so these raw pointers stay valid for comparing.
    std::vector<qxTexture*> order;
    for (int i = 0; i < 3; ++i)
    {
        frames.emplace_back(device.CreateTexture(desc));
        order.push_back(frames.back().get());
    }
    StoppedClock clock;
    qxAnimatedTexture flipBook(std::move(frames), clock);
    EXPECT_EQ(flipBook.GetRate(), 30.0f);
    EXPECT_EQ(flipBook.GetImageWidth(), 8);

    struct Case
    {
        uint32_t ms;
        size_t frame;
    };
    // The frame is ms * 30 / 1000 rounded down, modulo 3: 33 ms gives 0.99, so frame 0, and 34 ms
    // gives 1.02, so frame 1. The last case lies beyond the signed 32-bit range: 120,000,000
    // frames, a multiple of 3.
    for (const Case c : {Case{0, 0}, Case{33, 0}, Case{34, 1}, Case{67, 2}, Case{100, 0}, Case{4'000'000'000u, 0}})
    {
        clock.ms = c.ms;
        EXPECT_EQ(flipBook.GetCurrentFrame(), order[c.frame]) << c.ms;
    }
    // With no frames there is nothing to wrap around, so the answer is null.
    EXPECT_EQ(qxAnimatedTexture({}, clock).GetCurrentFrame(), nullptr);
}
