// The messages by which an entity tells those who listen to it that it died: the listeners register with
// qxAddEntityListener and leave with qxDelEntityListener, and hear qxEntityKilled. Cars and characters keep
// listener lists; a player keeps one for whichever body it is using.
#pragma once

#include "base/qxHash.h"

#include <cstdint>

struct qxEntityKilled
{
    static constexpr int32_t kMessageId = HashName("qxEntityKilled");
    int32_t killer = 0;
    int32_t victim = 0;
};
static_assert(sizeof(qxEntityKilled) == 8);

struct qxAddEntityListener
{
    static constexpr int32_t kMessageId = HashName("qxAddEntityListener");
    int32_t handle = 0;
};
static_assert(sizeof(qxAddEntityListener) == 4);

struct qxDelEntityListener
{
    static constexpr int32_t kMessageId = HashName("qxDelEntityListener");
    int32_t handle = 0;
};
static_assert(sizeof(qxDelEntityListener) == 4);
