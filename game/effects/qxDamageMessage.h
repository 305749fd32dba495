// Stand-in for the effects' damage messages, until damage is built: the two payload records everything that
// hurts something sends, with their ids and constructors. The senders and receivers of damage come with
// effects, vehicles and characters; the world's kill surface and its fire chance use these records.
#pragma once

#include "base/qxHash.h"
#include "base/qxVector3.h"

#include <cstdint>

class qxMessageReceiver;
class qxPhysicsObject;

struct qxDamageMessage
{
    static constexpr int32_t kMessageId = HashName("qxDamageMessage");

    // Registers the message name; attacker none, no direction, no geometry, hit zone 0, not forced. The
    // sender sets amount and kind.
    qxDamageMessage();

    qxMessageReceiver* attacker = nullptr;
    qxVector3 direction;
    qxPhysicsObject* hitGeometry = nullptr;
    float amount = 0.0f;
    int32_t kind = 0; // 0 burning, 1 blast, 2 bullets, 3 blows, 4 kill
    int32_t hitZone = 0;
    uint8_t forced = 0;
};

// The damage record followed by where the hit landed.
struct qxExtDamageMessage
{
    static constexpr int32_t kMessageId = HashName("qxExtDamageMessage");

    qxExtDamageMessage();

    qxDamageMessage damage;
    qxVector3 hitPoint;
    qxVector3 hitDirection;
    int32_t reserved = 0;
};
