// Frame timer. The high-resolution counter gives smooth steps, but on some machines it jumps (power-state
// changes, cores out of step); the coarse millisecond clock does not, so a counter step that disagrees with
// it by more than 50 ms is replaced by the millisecond step.
#include "base/qxTimer.h"

#include <cmath>

namespace
{
constexpr double kMaxClockDisagreement = 0.05; // seconds
}

qxTimer::qxTimer(const qxClockSource& clock) : m_clock(&clock), m_frequency(clock.CounterFrequency())
{
    // Without this the first Delta would measure from the clocks' origin.
    Reset();
}

void qxTimer::Reset()
{
    m_lastMs = m_clock->Milliseconds();
    if (m_frequency > 0)
        m_lastCounter = m_clock->Counter();
}

float qxTimer::Delta()
{
    const uint32_t nowMs = m_clock->Milliseconds();
    // Unsigned difference: correct across the wrap of the millisecond clock.
    const double msDelta = static_cast<double>(static_cast<uint32_t>(nowMs - m_lastMs)) * 0.001;
    m_lastMs = nowMs;
    if (!(m_frequency > 0))
        return static_cast<float>(msDelta);

    const int64_t counter = m_clock->Counter();
    // Subtract as unsigned so that even a wild counter cannot overflow.
    const auto ticks = static_cast<int64_t>(static_cast<uint64_t>(counter) - static_cast<uint64_t>(m_lastCounter));
    m_lastCounter = counter;
    const double counterDelta = static_cast<double>(ticks) / m_frequency;
    if (std::fabs(counterDelta - msDelta) > kMaxClockDisagreement)
        return static_cast<float>(msDelta);
    return static_cast<float>(counterDelta);
}
