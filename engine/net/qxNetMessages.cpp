// Message-name registration of the LAN messages.
#include "net/qxNetMessages.h"

#include "core/qxMessageIds.h"

// Each constructor holds a function-local static whose initializer runs once, so later messages
// skip the registration; the comma operator supplies the bool it needs.
qxServerMessage::qxServerMessage()
{
    static const bool named = (RegisterMessageName(kMessageId, u"qxServerMessage"), true);
    (void)named;
}

qxConnectMessage::qxConnectMessage()
{
    static const bool named = (RegisterMessageName(kMessageId, u"qxConnectMessage"), true);
    (void)named;
}

// Delegates, so default construction registers the name too.
qxDisconnectMessage::qxDisconnectMessage() : qxDisconnectMessage(0)
{
}

qxDisconnectMessage::qxDisconnectMessage(int32_t client) : clientId(client)
{
    static const bool named = (RegisterMessageName(kMessageId, u"qxDisconnectMessage"), true);
    (void)named;
}
