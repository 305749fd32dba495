// Frame timer: which clock each Delta trusts, the millisecond wrap and the first Delta, on a hand-driven clock.
#include "base/qxTimer.h"

#include <gtest/gtest.h>

namespace
{
class FakeClock final : public qxClockSource
{
  public:
    FakeClock(double frequency, uint32_t ms, int64_t counter) : frequency(frequency), ms(ms), counter(counter) {}

    uint32_t Milliseconds() const override { return ms; }
    int64_t Counter() const override { return counter; }
    double CounterFrequency() const override { return frequency; }

    void Advance(uint32_t milliseconds, double counterSeconds)
    {
        ms += milliseconds;
        counter += static_cast<int64_t>(counterSeconds * frequency);
    }

    double frequency;
    uint32_t ms;
    int64_t counter;
};

constexpr double kFrequency = 10'000'000.0; // 100 ns ticks

struct DeltaCase
{
    const char* name;
    double frequency;
    uint32_t startMs; // at construction
    uint32_t stepMs;
    double stepCounterSeconds;
    float expected;
};

const DeltaCase kDeltaCases[] = {
    {"both clocks agree: the counter's finer value", kFrequency, 5000, 16, 0.0163, 0.0163f},
    {"counter jumps 0.2 s against 16 ms: the ms value", kFrequency, 5000, 16, 0.2, 0.016f},
    {"counter 49 ms ahead is still trusted", kFrequency, 5000, 16, 0.065, 0.065f},
    {"counter 51 ms ahead is not", kFrequency, 5000, 16, 0.067, 0.016f},
    {"counter behind by more than 50 ms", kFrequency, 5000, 100, 0.01, 0.1f},
    {"no counter: millisecond steps", 0.0, 5000, 16, 0.0, 0.016f},
    {"ms clock wraps, counter agrees", kFrequency, 0xFFFFFFF8u, 16, 0.0161, 0.0161f},
    {"ms clock wraps, no counter", 0.0, 0xFFFFFFF8u, 16, 0.0, 0.016f},
};

TEST(qxTimer, DeltaPicksTheClockToTrust)
{
    for (const DeltaCase& c : kDeltaCases)
    {
        SCOPED_TRACE(c.name);
        FakeClock clock(c.frequency, c.startMs, 123'456'789);
        qxTimer timer(clock);
        clock.Advance(c.stepMs, c.stepCounterSeconds);
        // The first Delta, measured from construction, then a second one from the first.
        EXPECT_NEAR(timer.Delta(), c.expected, 1e-6f);
        clock.Advance(c.stepMs, c.stepCounterSeconds);
        EXPECT_NEAR(timer.Delta(), c.expected, 1e-6f);
    }
}

TEST(qxTimer, ResetRestartsTheMeasurement)
{
    FakeClock clock(kFrequency, 1'000'000, 50'000'000'000);
    qxTimer timer(clock);
    clock.Advance(500, 0.5);
    timer.Reset();
    clock.Advance(20, 0.02);
    EXPECT_NEAR(timer.Delta(), 0.02f, 1e-6f);
}

TEST(qxTimer, SystemClocksGiveSmallNonNegativeSteps)
{
    qxTimer timer;
    const float delta = timer.Delta();
    EXPECT_GE(delta, 0.0f);
    // Generous: only a timer measuring from the clocks' origin would be this far off.
    EXPECT_LT(delta, 60.0f);
}
} // namespace
