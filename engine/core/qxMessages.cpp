// Payload constructors: each names its message once, on the first construction.
#include "core/qxMessages.h"

#include "core/qxMessageIds.h"

qxOrientation::qxOrientation()
{
    static const bool named = (RegisterMessageName(kMessageId, u"qxOrientation"), true);
    (void)named;
}

qxGetGeometry::qxGetGeometry()
{
    static const bool named = (RegisterMessageName(kMessageId, u"qxGetGeometry"), true);
    (void)named;
}

qxGetTriggerTarget::qxGetTriggerTarget()
{
    static const bool named = (RegisterMessageName(kMessageId, u"qxGetTriggerTarget"), true);
    (void)named;
}
