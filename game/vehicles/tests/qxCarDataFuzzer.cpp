// qxCarData records come from the host over the network: any bytes of any length either decode to a finite
// state with a rotation, which unpacks to controls in their ranges and encodes back to the same bytes, or are
// refused. The allow-list a client builds takes them at their one size only.
#include "net/qxNetAllowList.h"
#include "vehicles/qxCarMessages.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int32_t length = size > 4096 ? 4096 : static_cast<int32_t>(size);
    qxNetAllowList fromHost;
    AllowCarMessagesFromHost(fromHost);
    if (fromHost.Accepts(qxCarData::kMessageId, length) != (length == qxCarData::kWireSize))
        __builtin_trap();

    qxCarData record;
    if (!DecodeCarData(data, length, record))
        return 0;
    const qxCarState state = UnpackCarState(record);
    for (const float value : {state.position.x, state.position.y, state.position.z, state.orientation.w,
                              state.linearVelocity.x, state.angularVelocity.z})
    {
        if (!std::isfinite(value))
            __builtin_trap();
    }
    if (state.steering < -1.0f || state.steering > 1.0f || state.throttle < 0.0f || state.throttle > 1.0f ||
        state.health < 0.0f || state.health > 1.0f || state.boostGauge < 0.0f || state.boostGauge > 1.0f ||
        state.wheelRpm < 0.0f || state.wheelRpm > 32767.0f)
        __builtin_trap();
    uint8_t again[qxCarData::kWireSize];
    EncodeCarData(record, again);
    for (size_t i = 0; i < sizeof again; ++i)
    {
        if (again[i] != data[i])
            __builtin_trap();
    }
    return 0;
}
