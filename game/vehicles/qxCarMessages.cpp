// The car's state record: packing, the wire form, and the routers' allow-lists.
#include "vehicles/qxCarMessages.h"

#include "base/qxMath.h"
#include "core/qxMessageIds.h"
#include "net/qxNetAllowList.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxCarInput.h"
#include "vehicles/qxCarSpecial.h"
#include "vehicles/qxWireFields.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// trunc(value x scale) with the value held to [low, high] first: NaN packs as low.
int32_t Scaled(float value, float low, float high, float scale)
{
    // The negated test is what catches NaN: every comparison with NaN is false, so `value < low`
    // would let it through to the integer cast, which is undefined for it.
    if (!(value >= low))
        value = low;
    if (value > high)
        value = high;
    // The cast drops the fraction toward zero, so steering -0.5 x 127 = -63.5 packs as -63.
    return static_cast<int32_t>(value * scale);
}
} // namespace

qxCarData::qxCarData()
{
    RegisterMessageName(kMessageId, u"qxCarData");
}

// Health comes from the two arguments, and state.health is not read: the record carries their
// ratio, which UnpackCarState puts into state.health.
qxCarData PackCarState(const qxCarState& state, float health, float maxHealth)
{
    qxCarData data;
    data.position = state.position;
    data.orientation = state.orientation;
    data.linearVelocity = state.linearVelocity;
    data.angularVelocity = state.angularVelocity;
    data.throttle = static_cast<uint8_t>(Scaled(state.throttle, 0.0f, 1.0f, 255.0f));
    data.brake = static_cast<uint8_t>(Scaled(state.brake, 0.0f, 1.0f, 255.0f));
    data.handbrake = static_cast<uint8_t>(Scaled(state.handbrake, 0.0f, 1.0f, 255.0f));
    data.steering = static_cast<int8_t>(Scaled(state.steering, -1.0f, 1.0f, 127.0f));
    data.gear = static_cast<int8_t>(std::clamp(state.gear, -128, 127));
    // The wide limits only keep the cast inside int32_t; the mask then cuts the number to 15 bits,
    // leaving bit 15 free for the steering flag.
    const uint16_t rpm = static_cast<uint16_t>(Scaled(state.wheelRpm, -1.0e9f, 1.0e9f, 1.0f) & qxCarData::kRpmMask);
    data.wheelRpm = static_cast<uint16_t>(rpm | (state.instantSteering ? qxCarData::kInstantSteering : 0));
    // 0 means a wreck on every receiver: a car alive on the host is at least 1.
    int32_t healthBits = 0;
    // The floor of 1 is applied after truncation: 0.5 of 100 health gives 0.635, truncated to 0
    // and raised to 1. Zero, negative or NaN health stays 0.
    if (health > 0.0f)
        healthBits = std::max(maxHealth > 0.0f ? Scaled(health / maxHealth, 0.0f, 1.0f, 127.0f) : 0, 1);
    data.healthLights = static_cast<uint8_t>(healthBits | (state.headlights ? qxCarData::kHeadlights : 0));
    // The shift binds tighter than the |, so the gauge lands in bits 1-7: a gauge of 0.5 gives 63,
    // shifted to 126, and 127 with the boost active.
    data.boost = static_cast<uint8_t>((state.boostActive ? qxCarData::kBoostActive : 0) |
                                      Scaled(state.boostGauge, 0.0f, 1.0f, 127.0f) << 1);
    data.flags = static_cast<uint8_t>((state.control ? qxCarData::kControl : 0) |
                                      (state.teleported ? qxCarData::kTeleported : 0));
    return data;
}

// Undoes PackCarState up to the rounding of the packed fields: a throttle of 0.5 travels as 127
// and returns as about 0.498.
qxCarState UnpackCarState(const qxCarData& data)
{
    qxCarState state;
    state.position = data.position;
    state.orientation = data.orientation;
    state.linearVelocity = data.linearVelocity;
    state.angularVelocity = data.angularVelocity;
    state.throttle = data.throttle / 255.0f;
    state.brake = data.brake / 255.0f;
    state.handbrake = data.handbrake / 255.0f;
    // PackCarState sends no less than -127, but a received byte can hold -128, which would come
    // out just below -1.
    state.steering = std::max(data.steering / 127.0f, -1.0f);
    state.gear = data.gear;
    state.wheelRpm = static_cast<float>(data.wheelRpm & qxCarData::kRpmMask);
    state.instantSteering = (data.wheelRpm & qxCarData::kInstantSteering) != 0;
    state.health = (data.healthLights & qxCarData::kHealthMask) / 127.0f;
    state.headlights = (data.healthLights & qxCarData::kHeadlights) != 0;
    state.boostActive = (data.boost & qxCarData::kBoostActive) != 0;
    state.boostGauge = (data.boost >> 1) / 127.0f;
    state.control = (data.flags & qxCarData::kControl) != 0;
    state.teleported = (data.flags & qxCarData::kTeleported) != 0;
    return state;
}

void EncodeCarData(const qxCarData& data, uint8_t (&bytes)[qxCarData::kWireSize])
{
    // The order and widths here must match the reads in DecodeCarData: 52 bytes of floats, then 12
    // bytes of packed fields, 64 in all.
    qxWireOut out(bytes);
    out.Vector(data.position);
    for (const float value : {data.orientation.x, data.orientation.y, data.orientation.z, data.orientation.w})
        out.Float(value);
    out.Vector(data.linearVelocity);
    out.Vector(data.angularVelocity);
    out.U8(data.throttle);
    out.U8(data.brake);
    out.U8(data.handbrake);
    out.U8(static_cast<uint8_t>(data.steering));
    out.U8(static_cast<uint8_t>(data.gear));
    out.U8(data.reserved0);
    out.U16(data.wheelRpm);
    out.U8(data.healthLights);
    out.U8(data.boost);
    out.U8(data.flags);
    out.U8(data.reserved1);
}

bool DecodeCarData(const void* bytes, int32_t size, qxCarData& data)
{
    // The size is checked before the first read, since the reader is given only the pointer.
    if (bytes == nullptr || size != qxCarData::kWireSize)
        return false;
    qxWireIn in(static_cast<const uint8_t*>(bytes));
    // Filled apart from the caller's record, so a refused message leaves `data` as it was.
    qxCarData decoded;
    decoded.position = in.Vector();
    decoded.orientation.x = in.Float();
    decoded.orientation.y = in.Float();
    decoded.orientation.z = in.Float();
    decoded.orientation.w = in.Float();
    decoded.linearVelocity = in.Vector();
    decoded.angularVelocity = in.Vector();
    decoded.throttle = in.U8();
    decoded.brake = in.U8();
    decoded.handbrake = in.U8();
    // The cast back to int8_t restores the sign: byte 0x81 is steering -127.
    decoded.steering = static_cast<int8_t>(in.U8());
    decoded.gear = static_cast<int8_t>(in.U8());
    decoded.reserved0 = in.U8();
    decoded.wheelRpm = in.U16();
    decoded.healthLights = in.U8();
    decoded.boost = in.U8();
    decoded.flags = in.U8();
    decoded.reserved1 = in.U8();
    if (!in.AllFinite())
        return false;
    // A rotation is a unit quaternion; a little drift from packing is normalised away by the receiver.
    const qxQuaternion& q = decoded.orientation;
    // This is the squared length, so the limits accept real lengths from about 0.71 to 1.41. An
    // all-zero quaternion fails, as does one whose squares overflow to infinity.
    const float length = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (!(length > 0.5f && length < 2.0f))
        return false;
    data = decoded;
    return true;
}

void AllowCarMessagesFromClients(qxNetAllowList& hostList)
{
    // Only the controls are listed; qxCarData goes the other way, from host to clients.
    hostList.Allow(qxCarInput::kMessageId, qxCarInput::kWireSize);
}

void AllowCarMessagesFromHost(qxNetAllowList& clientList)
{
    clientList.Allow(qxCarData::kMessageId, qxCarData::kWireSize);
    // This message and qxCarSetWeapon are listed at their size in memory, so a change to either
    // struct's layout also changes the size a client accepts.
    clientList.Allow(qxCarInit::kMessageId, static_cast<int32_t>(sizeof(qxCarInit)));
    clientList.Allow(qxCarSetWeapon::kMessageId, static_cast<int32_t>(sizeof(qxCarSetWeapon)));
    AllowCarSpecialMessagesFromHost(clientList);
}
