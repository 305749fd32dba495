// The machine's clocks: both come from the monotonic clock, so neither jumps when the wall clock is set.
#include "base/qxClockSource.h"

#include <chrono>

namespace
{
class qxSystemClock final : public qxClockSource
{
  public:
    uint32_t Milliseconds() const override
    {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch());
        // The conversion to unsigned keeps the low 32 bits, which gives the wrapping millisecond clock.
        return static_cast<uint32_t>(ms.count());
    }

    int64_t Counter() const override { return static_cast<int64_t>(Clock::now().time_since_epoch().count()); }

    double CounterFrequency() const override
    {
        return static_cast<double>(Clock::period::den) / static_cast<double>(Clock::period::num);
    }

  private:
    using Clock = std::chrono::steady_clock;
};
} // namespace

const qxClockSource& qxClockSource::System()
{
    static const qxSystemClock clock;
    return clock;
}
