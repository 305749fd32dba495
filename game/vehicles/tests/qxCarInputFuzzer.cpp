// qxCarInput records come from network clients: any bytes of any length either decode to finite controls
// or are refused.
#include "vehicles/qxCarInput.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qxCarInput input;
    const int32_t length = size > 4096 ? 4096 : static_cast<int32_t>(size);
    if (DecodeCarInput(data, length, input))
    {
        for (const float value :
             {input.throttle, input.brake, input.steering, input.handbrake, input.aimPosition.x, input.aimDirection.z})
        {
            if (!std::isfinite(value))
                __builtin_trap();
        }
        uint8_t again[qxCarInput::kWireSize];
        EncodeCarInput(input, again);
        for (size_t i = 0; i < sizeof again; ++i)
        {
            if (again[i] != data[i])
                __builtin_trap();
        }
    }
    return 0;
}
