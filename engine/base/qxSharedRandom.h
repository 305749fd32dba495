// The generator that every machine of a network game draws alike: state = state x 1664525 + 1013904223 in 32
// bits. It is separate from the engine's main-thread generator (qxRandom.h), whose draws differ per machine;
// what a network game chooses with this one (traffic cars, the mission's script variant, the computer
// drivers' cars) comes out the same everywhere because the seed travels with the game.
#pragma once

#include <cstdint>

class qxSharedRandom
{
  public:
    explicit qxSharedRandom(uint32_t seed = 0) : m_state(seed) {}

    // Steps the state and returns it.
    uint32_t Step() { return m_state = m_state * 1664525u + 1013904223u; }
    // Steps the state, then the index below count from |state as int32| (|INT_MIN| counts as 2^31); 0 for a
    // count of 0 or less, which never divides.
    int32_t Next(int32_t count);
    // Steps the state, then the index below count from the state as an unsigned number; 0 for a count of 0 or
    // less.
    int32_t NextUnsigned(int32_t count);
    uint32_t GetState() const { return m_state; }

    // The index below count of a state taken as an unsigned number (0 for a count of 0 or less).
    static int32_t UnsignedIndex(uint32_t state, int32_t count);
    // The index below count from |state as int32| (|INT_MIN| counts as 2^31); 0 for a count of 0 or less.
    static int32_t MagnitudeIndex(uint32_t state, int32_t count);

  private:
    uint32_t m_state;
};
