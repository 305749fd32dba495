// The race messages' records: each names its message on construction, for diagnostics.
#include "script/race/qxRaceMessages.h"

#include "core/qxMessageIds.h"
#include "net/qxNetAllowList.h"

#include <cstring>

// Builds the race message records, enters them in a router's list and reads integers back out of a
// received payload. The constructors copy their arguments into the record and register the
// message's name under its id. AllowRaceMessages passes each id with its wire size, which a
// static_assert ties to the struct, so a record that gains a field needs its kWireSize raised with
// it.
qxTriggerAddCheckpoint::qxTriggerAddCheckpoint(int32_t car_) : car(car_)
{
    RegisterMessageName(kMessageId, u"qxTriggerAddCheckpoint");
}

qxTriggerDelCheckpoint::qxTriggerDelCheckpoint(int32_t car_) : car(car_)
{
    RegisterMessageName(kMessageId, u"qxTriggerDelCheckpoint");
}

qxTriggerFinish::qxTriggerFinish(int32_t car_, int32_t sender_) : car(car_), sender(sender_)
{
    RegisterMessageName(kMessageId, u"qxTriggerFinish");
}

qxEnterHighScores::qxEnterHighScores()
{
    RegisterMessageName(kMessageId, u"qxEnterHighScores");
}

qxRaceClock::qxRaceClock(float raceTime_) : raceTime(raceTime_)
{
    RegisterMessageName(kMessageId, u"qxRaceClock");
}

qxRaceOut::qxRaceOut(int32_t car_, int32_t reason_, int32_t checkpoints_, float distance_)
    : car(car_), reason(reason_), checkpoints(checkpoints_), distance(distance_)
{
    RegisterMessageName(kMessageId, u"qxRaceOut");
}

void AllowRaceMessages(qxNetAllowList& peerList)
{
    peerList.Allow(qxTriggerAddCheckpoint::kMessageId, qxTriggerAddCheckpoint::kWireSize);
    peerList.Allow(qxTriggerDelCheckpoint::kMessageId, qxTriggerDelCheckpoint::kWireSize);
    peerList.Allow(qxTriggerFinish::kMessageId, qxTriggerFinish::kWireSize);
    peerList.Allow(qxEnterHighScores::kMessageId, qxEnterHighScores::kWireSize);
    peerList.Allow(qxRaceClock::kMessageId, qxRaceClock::kWireSize);
    peerList.Allow(qxRaceOut::kMessageId, qxRaceOut::kWireSize);
}

int32_t PayloadInt(const void* payload, int32_t size, int32_t offset)
{
    int32_t value = 0;
    // The field must fit whole: at offset 4 a size of 8 is read, a size of 7 gives 0. The caller
    // cannot tell that 0 from a stored 0.
    if (payload == nullptr || offset < 0 || size < offset + static_cast<int32_t>(sizeof value))
        return 0;
    // Copied bytewise because payload plus offset need not be aligned for an int32_t.
    std::memcpy(&value, static_cast<const uint8_t*>(payload) + offset, sizeof value);
    return value;
}
