// A client takes the Rush end's game over from the host over the network: any bytes of any length are read only
// when they are exactly one record, which then reads back alike from its own bytes.
#include "script/rush/qxRushMessages.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int32_t length = size > 4096 ? 4096 : static_cast<int32_t>(size);
    qxDeadSequence message;
    const bool read = qxDeadSequence::Decode(data, length, message);
    if (read != (length == qxDeadSequence::kWireSize))
        __builtin_trap();
    if (read)
    {
        qxDeadSequence again;
        if (!qxDeadSequence::Decode(&message, qxDeadSequence::kWireSize, again) ||
            again.nextHandle != message.nextHandle || again.sender != message.sender)
            __builtin_trap();
    }
    return 0;
}
