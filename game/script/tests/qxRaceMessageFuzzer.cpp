// A client's race takes the host's clock and eliminations over the network: any bytes of any length, as either
// record, reach a running race of two entries (whose cars this machine lacks) without harm; a clock is taken only
// when it is one whole record holding a number.
#include "script/race/qxFinish.h"
#include "script/race/qxRaceMessages.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int32_t length = size - 1 > 4096 ? 4096 : static_cast<int32_t>(size - 1);
    const int32_t id = (data[0] & 1) != 0 ? qxRaceOut::kMessageId : qxRaceClock::kMessageId;
    qxFinish finish;
    finish.running = 1;
    finish.raceTime = 1.0f;
    for (const int32_t car : {5, 6})
    {
        qxRaceEntry entry;
        entry.car = car;
        entry.player = 1;
        finish.entries.push_back(entry);
    }
    std::vector<uint8_t> bytes(data + 1, data + 1 + length);
    finish.Handle(id, bytes.empty() ? nullptr : bytes.data(), length, 0);
    if (id == qxRaceClock::kMessageId)
    {
        float sent = 0.0f;
        if (length == qxRaceClock::kWireSize)
            std::memcpy(&sent, bytes.data(), sizeof sent);
        const bool taken = length == qxRaceClock::kWireSize && std::isfinite(sent);
        if (finish.raceTime != (taken ? sent : 1.0f))
            __builtin_trap();
    }
    else if (length != qxRaceOut::kWireSize && !(finish.entries[0].IsRacing() && finish.entries[1].IsRacing()))
    {
        __builtin_trap();
    }
    return 0;
}
