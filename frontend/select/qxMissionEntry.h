// qxMissionEntry: the profile's copy of one mission of a contact, as the mission list records it when it reads
// the contacts' scripts: what unlocks it and whether it is a race that is played once.
#pragma once

#include "base/qxString.h"

#include <cstdint>

struct qxMissionEntry
{
    qxString scriptPath;
    uint8_t race = 0;
    int32_t requiredMoney = 0;
    int32_t requiredRespect = 0;
};
