// qxTimer: the frame timer. It pairs the millisecond clock with the high-resolution counter and trusts the
// counter only while the two agree.
#pragma once

#include "base/qxClockSource.h"

#include <cstdint>

class qxTimer
{
  public:
    // The clock source must outlive the timer.
    explicit qxTimer(const qxClockSource& clock = qxClockSource::System());

    // Starts a new measurement: the next Delta counts from here.
    void Reset();
    // Seconds since the previous Delta or Reset.
    float Delta();

  private:
    const qxClockSource* m_clock;
    double m_frequency; // counter ticks per second; not above 0 means no counter
    uint32_t m_lastMs = 0;
    int64_t m_lastCounter = 0;
};
