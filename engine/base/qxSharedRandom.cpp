// qxSharedRandom: the network games' common generator.
#include "base/qxSharedRandom.h"

int32_t qxSharedRandom::Next(int32_t count)
{
    return MagnitudeIndex(Step(), count);
}

int32_t qxSharedRandom::MagnitudeIndex(uint32_t state, int32_t count)
{
    if (count <= 0)
        return 0;
    // The magnitude is taken unsigned, so neither the negation nor |INT32_MIN| can overflow.
    const uint32_t magnitude = static_cast<int32_t>(state) < 0 ? 0u - state : state;
    return static_cast<int32_t>(magnitude % static_cast<uint32_t>(count));
}

int32_t qxSharedRandom::NextUnsigned(int32_t count)
{
    return UnsignedIndex(Step(), count);
}

int32_t qxSharedRandom::UnsignedIndex(uint32_t state, int32_t count)
{
    if (count <= 0)
        return 0;
    return static_cast<int32_t>(state % static_cast<uint32_t>(count));
}
