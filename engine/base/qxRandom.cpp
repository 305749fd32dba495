// The per-thread 15-bit linear congruential generator.
#include "base/qxRandom.h"

namespace
{

thread_local uint32_t randomState = 1;

} // namespace

int32_t RandomInt15()
{
    randomState = randomState * 214013u + 2531011u; // unsigned: wraps modulo 2^32 by definition
    return static_cast<int32_t>((randomState >> 16) & 0x7FFFu);
}

float RandomFloat(float min, float max)
{
    const auto r = static_cast<float>(RandomInt15());
    return min + r * ((max - min) * (1.0f / 32767.0f));
}
