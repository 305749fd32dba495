// A client takes the pedestrian action's post from the host over the network: any bytes of any length are read
// only when they are exactly one record, which then reads back alike from its own bytes.
#include "script/machinery/qxScriptMessages.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int32_t length = size > 4096 ? 4096 : static_cast<int32_t>(size);
    qxCreatePedMessage message;
    const bool read = qxCreatePedMessage::Decode(data, length, message);
    if (read != (length == qxCreatePedMessage::kWireSize))
        __builtin_trap();
    if (read)
    {
        qxCreatePedMessage again;
        if (!qxCreatePedMessage::Decode(&message, qxCreatePedMessage::kWireSize, again) ||
            again.sender != message.sender || again.handle != message.handle)
            __builtin_trap();
    }
    return 0;
}
