// Messages of the game world root.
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
