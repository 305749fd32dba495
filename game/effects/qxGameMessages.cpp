// Payload records of the game world root's messages.
#include "effects/qxGameMessages.h"

#include "core/qxMessageIds.h"

qxGameReset::qxGameReset(uint8_t reason_) : reason(reason_)
{
    RegisterMessageName(kMessageId, u"qxGameReset");
}
