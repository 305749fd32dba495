// qxCarInput: one record of a driver's controls for a car. The human driver sends it to its car, and a
// network client also posts it to the host for its car's handle, so it has a fixed little-endian layout of
// 56 bytes with no pointers. The host takes it only from the connection that owns the car, and the car
// takes only finite values and gears its type has.
#pragma once

#include "base/qxHash.h"
#include "base/qxVector3.h"

#include <cstdint>

struct qxCarInput
{
    static constexpr int32_t kMessageId = HashName("qxCarInput");
    static constexpr int32_t kWireSize = 56;

    static constexpr uint32_t kFireHeld = 1u << 0;
    static constexpr uint32_t kFireReleased = 1u << 1;
    static constexpr uint32_t kFirePressed = 1u << 2;
    static constexpr uint32_t kSpecialHeld = 1u << 3;
    static constexpr uint32_t kSpecialPressed = 1u << 4;
    static constexpr uint32_t kBoost = 1u << 5;
    static constexpr uint32_t kLightsToggle = 1u << 6;
    static constexpr uint32_t kInstantSteering = 1u << 7;

    // Every field 0 (the unused word too, so that two records compare byte for byte), instant steering set.
    qxCarInput();

    float throttle = 0.0f;
    float brake = 0.0f;
    float steering = 0.0f; // right minus left
    float handbrake = 0.0f;
    int32_t gear = 0; // -1 reverse, 0 neutral, 1 .. n
    uint32_t flags = kInstantSteering;
    qxVector3 aimPosition{0.0f, 0.0f, 0.0f};
    qxVector3 aimDirection{0.0f, 0.0f, 0.0f};
    int32_t target = 0;
    int32_t unused = 0;
};
static_assert(sizeof(qxCarInput) == qxCarInput::kWireSize);

// Byte for byte, as the driver's send-on-change rule compares them.
bool SameCarInput(const qxCarInput& a, const qxCarInput& b);
// The wire form, field by field.
void EncodeCarInput(const qxCarInput& input, uint8_t (&bytes)[qxCarInput::kWireSize]);
// False for a record of the wrong size or with a float that is not finite (NaN and infinities steer nothing).
bool DecodeCarInput(const void* bytes, int32_t size, qxCarInput& input);
