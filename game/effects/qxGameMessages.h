// Messages of the game world root that every floor of the game hears (the effects at the bottom answer them
// too).
#pragma once

#include "base/qxHash.h"

#include <cstdint>

// Broadcast before every game: 0 from the scene reset (the running session ends itself), 1 from a script
// reload.
struct qxGameReset
{
    static constexpr int32_t kMessageId = HashName("qxGameReset");

    explicit qxGameReset(uint8_t reason);

    uint8_t reason = 0;
};
static_assert(sizeof(qxGameReset) == 1);

// qxRespawnMessage: whatever touched water goes back to where it may respawn (the cars and the characters
// answer it). The byte carries no meaning; it is sent as 0.
struct qxRespawnMessage
{
    static constexpr int32_t kMessageId = HashName("qxRespawnMessage");
    uint8_t value = 0;
};
static_assert(sizeof(qxRespawnMessage) == 1);

// Broadcast on every machine when a player's connection has left a running game: the entities that player drove
// from there (its car, with the car's driver and player) leave the scene. Never sent over the network: each
// machine broadcasts it on hearing the host's notice.
struct qxPlayerLeft
{
    static constexpr int32_t kMessageId = HashName("qxPlayerLeft");
    int32_t clientId = 0;
};
static_assert(sizeof(qxPlayerLeft) == 4);
