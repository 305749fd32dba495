// qxClockSource: the two clocks the frame timer compares, behind an interface so that tests can drive
// them by hand instead of sleeping.
#pragma once

#include <cstdint>

class qxClockSource
{
  public:
    virtual ~qxClockSource() = default;

    // Milliseconds from an arbitrary start; wraps every 2^32 ms (about 49.7 days).
    virtual uint32_t Milliseconds() const = 0;
    // High-resolution counter in ticks of CounterFrequency().
    virtual int64_t Counter() const = 0;
    // Ticks per second; 0 when the machine has no high-resolution counter.
    virtual double CounterFrequency() const = 0;

    // The machine's monotonic clocks. The object lives for the whole program.
    static const qxClockSource& System();
};
