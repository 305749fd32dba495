// The messages of races: a host's gates and race finish tell the same objects on the peers which cars were
// armed, which passed and which crossed the line, and when the high-score screen opens. Each is a wire record
// of little-endian fields, accepted by a peer from its host only (AllowRaceMessages); the host never takes them
// from a client, so a client cannot count its own laps.
#pragma once

#include "base/qxHash.h"

#include <cstdint>

class qxNetAllowList;

// Host gate -> the same gate on the peers: the car was armed at the gate.
struct qxTriggerAddCheckpoint
{
    static constexpr int32_t kMessageId = HashName("qxTriggerAddCheckpoint");
    static constexpr int32_t kWireSize = 4;

    explicit qxTriggerAddCheckpoint(int32_t car_ = 0);

    int32_t car = 0;
};
static_assert(sizeof(qxTriggerAddCheckpoint) == qxTriggerAddCheckpoint::kWireSize);

// Host gate -> the same gate on the peers: the car passed the gate.
struct qxTriggerDelCheckpoint
{
    static constexpr int32_t kMessageId = HashName("qxTriggerDelCheckpoint");
    static constexpr int32_t kWireSize = 4;

    explicit qxTriggerDelCheckpoint(int32_t car_ = 0);

    int32_t car = 0;
};
static_assert(sizeof(qxTriggerDelCheckpoint) == qxTriggerDelCheckpoint::kWireSize);

// A crossing of the race finish's line: the car, and the object that fired the finish (its gate).
struct qxTriggerFinish
{
    static constexpr int32_t kMessageId = HashName("qxTriggerFinish");
    static constexpr int32_t kWireSize = 8;

    qxTriggerFinish(int32_t car_ = 0, int32_t sender_ = 0);

    int32_t car = 0;
    int32_t sender = 0;
};
static_assert(sizeof(qxTriggerFinish) == qxTriggerFinish::kWireSize);

// Host finish -> the same finish on the peers: open the high-score screen. The byte is not read.
struct qxEnterHighScores
{
    static constexpr int32_t kMessageId = HashName("qxEnterHighScores");
    static constexpr int32_t kWireSize = 1;

    qxEnterHighScores();

    uint8_t value = 0;
};
static_assert(sizeof(qxEnterHighScores) == qxEnterHighScores::kWireSize);

// Host finish -> the same finish on the peers: the host's race time, once a second and before each crossing it
// relays, so that every machine times the laps by the host's clock and shows the host's times.
struct qxRaceClock
{
    static constexpr int32_t kMessageId = HashName("qxRaceClock");
    static constexpr int32_t kWireSize = 4;

    explicit qxRaceClock(float raceTime_ = 0.0f);

    float raceTime = 0.0f;
};
static_assert(sizeof(qxRaceClock) == qxRaceClock::kWireSize);

// Host finish -> the same finish on the peers: the host took a car out of the race. A client takes no car out of
// its own accord, so that every machine's results are the host's.
struct qxRaceOut
{
    static constexpr int32_t kMessageId = HashName("qxRaceOut");
    static constexpr int32_t kWireSize = 16;
    enum Reason : int32_t
    {
        kOutOfTime = 1,
        kWrecked = 2,
        // The car's player left the game.
        kLeft = 3,
    };

    explicit qxRaceOut(int32_t car_ = 0, int32_t reason_ = 0, int32_t checkpoints_ = 0, float distance_ = 0.0f);

    int32_t car = 0;
    int32_t reason = 0;
    // The progress the car was taken out with: it keeps its standing by it on every machine.
    int32_t checkpoints = 0;
    float distance = 0.0f;
};
static_assert(sizeof(qxRaceOut) == qxRaceOut::kWireSize);

// Adds the race messages, with their wire sizes, to a client router's list.
void AllowRaceMessages(qxNetAllowList& peerList);

// The int32 at the start of a payload of at least that size; 0 otherwise.
int32_t PayloadInt(const void* payload, int32_t size, int32_t offset = 0);
