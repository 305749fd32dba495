// The car's messages beyond its controls: the host's state of a car (qxCarData, a 64-byte wire record sent
// unreliably to every peer), the race bookkeeping (checkpoints, and the targets the car hands its driver) and
// the lists of what the host and the clients accept of the car's messages from the network.
#pragma once

#include "base/qxHash.h"
#include "base/qxQuaternion.h"
#include "base/qxVector3.h"

#include <cstdint>

class qxNetAllowList;

// The wire record: little-endian, no pointers, the controls packed into bytes.
struct qxCarData
{
    static constexpr int32_t kMessageId = HashName("qxCarData");
    static constexpr int32_t kWireSize = 64;

    static constexpr uint16_t kRpmMask = 0x7FFF;
    static constexpr uint16_t kInstantSteering = 0x8000;
    static constexpr uint8_t kHealthMask = 0x7F;
    static constexpr uint8_t kHeadlights = 0x80;
    static constexpr uint8_t kBoostActive = 0x01;
    static constexpr uint8_t kControl = 0x01;
    static constexpr uint8_t kTeleported = 0x02;

    // At the origin, not turned, not moving; registers the message name.
    qxCarData();

    qxVector3 position{0.0f, 0.0f, 0.0f};
    qxQuaternion orientation{0.0f, 0.0f, 0.0f, 1.0f};
    qxVector3 linearVelocity{0.0f, 0.0f, 0.0f};
    qxVector3 angularVelocity{0.0f, 0.0f, 0.0f};
    uint8_t throttle = 0;  // x 255
    uint8_t brake = 0;     // x 255
    uint8_t handbrake = 0; // x 255
    int8_t steering = 0;   // x 127
    int8_t gear = 0;
    uint8_t reserved0 = 0;
    uint16_t wheelRpm = 0;    // bits 0-14 the wheel RPM, bit 15 instant steering
    uint8_t healthLights = 0; // bits 0-6 health of 127, bit 7 headlights
    uint8_t boost = 0;        // bit 0 active, bits 1-7 the gauge of 127
    uint8_t flags = 0;        // bit 0 control, bit 1 teleported
    uint8_t reserved1 = 0;
};
static_assert(sizeof(qxCarData) == qxCarData::kWireSize);

// What a state message says, unpacked.
struct qxCarState
{
    qxVector3 position{0.0f, 0.0f, 0.0f};
    qxQuaternion orientation{0.0f, 0.0f, 0.0f, 1.0f};
    qxVector3 linearVelocity{0.0f, 0.0f, 0.0f};
    qxVector3 angularVelocity{0.0f, 0.0f, 0.0f};
    float throttle = 0.0f;
    float brake = 0.0f;
    float handbrake = 0.0f;
    float steering = 0.0f;
    int32_t gear = 0;
    float wheelRpm = 0.0f;
    bool instantSteering = false;
    // Of the maximum health: 0 only for a wreck.
    float health = 0.0f;
    bool headlights = false;
    bool boostActive = false;
    float boostGauge = 0.0f;
    bool control = true;
    bool teleported = false;
};

// Controls are held to their ranges before packing, and a living car never packs as health 0 (which every
// receiver takes for a wreck). maxHealth 0 packs any living car as health 1 of 127.
qxCarData PackCarState(const qxCarState& state, float health, float maxHealth);
qxCarState UnpackCarState(const qxCarData& data);

// The wire form, field by field.
void EncodeCarData(const qxCarData& data, uint8_t (&bytes)[qxCarData::kWireSize]);
// False for a record of the wrong size, a float that is not finite or an orientation that is no rotation.
bool DecodeCarData(const void* bytes, int32_t size, qxCarData& data);

// The host's checkpoint set-up of a race, to a car: the gate joins the pending ones and adds its time.
struct qxAddCheckpoint
{
    static constexpr int32_t kMessageId = HashName("qxAddCheckpoint");
    int32_t gate = 0;
    float time = 0.0f;
};
static_assert(sizeof(qxAddCheckpoint) == 8);

// The car passed the gate.
struct qxDelCheckpoint
{
    static constexpr int32_t kMessageId = HashName("qxDelCheckpoint");
    int32_t gate = 0;
};
static_assert(sizeof(qxDelCheckpoint) == 4);

// Answered by the car.
struct qxGetCheckpoint
{
    static constexpr int32_t kMessageId = HashName("qxGetCheckpoint");
    int32_t passed = 0;
    float time = 0.0f;
};
static_assert(sizeof(qxGetCheckpoint) == 8);

// To the owner player's driver: the gate it should head for next, or that it has passed.
struct qxAddTarget
{
    static constexpr int32_t kMessageId = HashName("qxAddTarget");
    int32_t gate = 0;
};
static_assert(sizeof(qxAddTarget) == 4);

struct qxDelTarget
{
    static constexpr int32_t kMessageId = HashName("qxDelTarget");
    int32_t gate = 0;
};
static_assert(sizeof(qxDelTarget) == 4);

// What the host takes from clients of the car's messages (their controls), with the wire sizes.
void AllowCarMessagesFromClients(qxNetAllowList& hostList);
// What a client takes from the host: the state, the special's handle and its switching, and the weapon.
void AllowCarMessagesFromHost(qxNetAllowList& clientList);
