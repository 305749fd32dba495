// Damage payloads: their constructors and the send helpers.
#include "effects/qxDamageMessage.h"

#include "core/qxMessageIds.h"
#include "core/qxMessageReceiver.h"
#include "effects/qxSendToHandle.h"

#include <cstddef>

// Registers the names of the damage payloads as they are built, and delivers them by handle or
// straight to a receiver.
static_assert(offsetof(qxExtDamageMessage, damage) == 0, "receivers of the plain message read the first part");

qxDamageMessage::qxDamageMessage()
{
    RegisterMessageName(kMessageId, u"qxDamageMessage");
}

qxExtDamageMessage::qxExtDamageMessage()
{
    // The damage member's constructor ran first and registered the plain name, so only the
    // extended one is left.
    RegisterMessageName(kMessageId, u"qxExtDamageMessage");
}

int32_t SendDamageMessage(qxEntityManager* manager, int32_t handle, qxDamageMessage& payload, int32_t extra)
{
    return SendToHandle(manager, handle, qxDamageMessage::kMessageId, payload, extra);
}

int32_t SendExtDamageMessage(qxMessageReceiver* receiver, qxExtDamageMessage& payload, int32_t extra)
{
    if (receiver == nullptr)
        return 0;
    // A nonzero result counts as handled and ends the delivery, so a receiver that knows both
    // messages does not take one hit twice.
    if (receiver->Handle(qxExtDamageMessage::kMessageId, &payload, static_cast<int32_t>(sizeof payload), extra) != 0)
        return 1;
    return receiver->Handle(qxDamageMessage::kMessageId, &payload.damage, static_cast<int32_t>(sizeof payload.damage),
                            extra);
}
