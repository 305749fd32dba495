// The two damage payloads everything that hurts something sends, and the helpers that deliver them.
//
// The attacker travels as its handle, looked up by whoever needs it when the message arrives: a shooter that
// was destroyed while its bullet flew then simply resolves to nothing, where a pointer would dangle. The hit
// geometry stays a pointer: it lives on the sender's stack for the length of the call.
#pragma once

#include "base/qxHash.h"
#include "base/qxVector3.h"

#include <cstdint>

class qxEntityManager;
class qxMessageReceiver;
class qxPhysicsObject;

// Damage kinds: burning (fire, flame thrower), blast and impact, bullets, blows (fight moves), kill surface.
enum : int32_t
{
    qxDamageBurning = 0,
    qxDamageBlast = 1,
    qxDamageBullet = 2,
    qxDamageBlow = 3,
    qxDamageKill = 4,
};

struct qxDamageMessage
{
    static constexpr int32_t kMessageId = HashName("qxDamageMessage");

    // Registers the message name; every field zero: no attacker, no direction, no geometry, amount 0, kind 0,
    // hit zone 0, not forced. Senders set amount and kind.
    qxDamageMessage();

    int32_t attacker = 0; // handle; 0 for none
    qxVector3 direction;  // unit push direction, or zero
    qxPhysicsObject* hitGeometry = nullptr;
    float amount = 0.0f;
    int32_t kind = qxDamageBurning;
    int32_t hitZone = 0; // 0 none, 1 or 2: the victim's first or second hit reaction
    uint8_t forced = 0;  // 1: receivers skip their own filters
};

// The damage record followed by where the hit landed. Receivers that only know the plain message read the
// first part, so it must stay the first member.
struct qxExtDamageMessage
{
    static constexpr int32_t kMessageId = HashName("qxExtDamageMessage");

    // Registers both message names; the damage part as above, hit point and direction zero.
    qxExtDamageMessage();

    qxDamageMessage damage;
    qxVector3 hitPoint;
    qxVector3 hitDirection;
    int32_t reserved = 0;
};

// qxDamageMessage to the object under the handle: 0 for a null manager, handle 0, an unknown handle or an
// object without a handler, else 1.
int32_t SendDamageMessage(qxEntityManager* manager, int32_t handle, qxDamageMessage& payload, int32_t extra);

// The ext message first; when the receiver has no handler for it, the same bytes again as the plain message
// (its first part, with the plain size). 0 when neither was handled or the receiver is null.
int32_t SendExtDamageMessage(qxMessageReceiver* receiver, qxExtDamageMessage& payload, int32_t extra);
