// Stand-in for mission scripting: the one script message the game world sends before it exists. The script
// objects that answer it come with the mission scripting.
#pragma once

#include "core/qxHash.h"

#include <cstdint>

// Broadcast right after qxGameReset when a scene is reset; its byte is not read.
struct qxTriggerDestroy
{
    static constexpr int32_t kMessageId = HashName("qxTriggerDestroy");

    qxTriggerDestroy();

    uint8_t unused = 0;
};
static_assert(sizeof(qxTriggerDestroy) == 1);
