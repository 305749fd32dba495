// A client takes the team game's two posts from the host over the network: any bytes of any length are read only
// when they are exactly one record, which then reads back alike from its own bytes.
#include "script/multiplayer/qxMPMessages.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int32_t length = size > 4096 ? 4096 : static_cast<int32_t>(size);
    qxMPActionMessage event;
    const bool readEvent = qxMPActionMessage::Decode(data, length, event);
    if (readEvent != (length == qxMPActionMessage::kWireSize))
        __builtin_trap();
    if (readEvent)
    {
        qxMPActionMessage again;
        if (!qxMPActionMessage::Decode(&event, qxMPActionMessage::kWireSize, again) || again.action != event.action ||
            again.value != event.value || again.entity != event.entity)
            __builtin_trap();
    }
    qxMPCreateCarMessage post;
    const bool readPost = qxMPCreateCarMessage::Decode(data, length, post);
    if (readPost != (length == qxMPCreateCarMessage::kWireSize))
        __builtin_trap();
    if (readPost)
    {
        qxMPCreateCarMessage again;
        if (!qxMPCreateCarMessage::Decode(&post, qxMPCreateCarMessage::kWireSize, again) ||
            again.sender != post.sender || again.location != post.location || again.car != post.car)
            __builtin_trap();
    }
    return 0;
}
