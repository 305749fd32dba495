// Clients take qxSpecialMessage from the host: any bytes of any length switch a special on only when they are
// exactly the one byte 1, off when they are one other byte, and change nothing otherwise.
#include "vehicles/qxCar.h"
#include "vehicles/qxCarHorn.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int32_t length = size > 4096 ? 4096 : static_cast<int32_t>(size);
    std::vector<uint8_t> bytes(data, data + length);
    qxCarHorn horn(u"", {});
    for (const uint8_t before : {0, 1})
    {
        horn.on = before;
        horn.Handle(qxSpecialMessage::kMessageId, bytes.data(), length, 0);
        const uint8_t expected = length != 1 ? before : (bytes[0] == 1 ? 1 : 0);
        if (horn.on != expected)
            __builtin_trap();
    }
    return 0;
}
