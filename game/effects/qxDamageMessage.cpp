// Stand-in for the effects' damage messages: the payload constructors.
#include "effects/qxDamageMessage.h"

#include "core/qxMessageIds.h"

qxDamageMessage::qxDamageMessage()
{
    RegisterMessageName(kMessageId, u"qxDamageMessage");
}

qxExtDamageMessage::qxExtDamageMessage()
{
    RegisterMessageName(kMessageId, u"qxExtDamageMessage");
}
