// The Rush message's record: it names its message on construction, for diagnostics.
#include "script/rush/qxRushMessages.h"

#include "core/qxMessageIds.h"
#include "net/qxNetAllowList.h"

#include <cstring>

qxDeadSequence::qxDeadSequence(int32_t nextHandle_, int32_t sender_) : nextHandle(nextHandle_), sender(sender_)
{
    RegisterMessageName(kMessageId, u"qxDeadSequence");
}

bool qxDeadSequence::Decode(const void* data, int32_t size, qxDeadSequence& out)
{
    if (data == nullptr || size != kWireSize)
        return false;
    // Two little-endian int32, as this machine holds them (the trigger base asserts the byte order).
    std::memcpy(&out.nextHandle, static_cast<const uint8_t*>(data), 4);
    std::memcpy(&out.sender, static_cast<const uint8_t*>(data) + 4, 4);
    return true;
}

void AllowRushMessages(qxNetAllowList& peerList)
{
    peerList.Allow(qxDeadSequence::kMessageId, qxDeadSequence::kWireSize);
}
