// A client takes the car action's message from the host over the network: any bytes of any length are read only
// when they are exactly one record, which then reads back alike from its own bytes.
#include "script/machinery/qxScriptMessages.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int32_t length = size > 4096 ? 4096 : static_cast<int32_t>(size);
    qxCreateCarMessage message;
    const bool read = qxCreateCarMessage::Decode(data, length, message);
    if (read != (length == qxCreateCarMessage::kWireSize))
        __builtin_trap();
    if (read)
    {
        qxCreateCarMessage again;
        if (!qxCreateCarMessage::Decode(&message, qxCreateCarMessage::kWireSize, again) ||
            again.sender != message.sender || again.carHandle != message.carHandle ||
            again.driverHandle != message.driverHandle || again.typeHash != message.typeHash)
            __builtin_trap();
    }
    return 0;
}
