// The bosses' records in their wire forms, and the client's allow-list for them.
#include "vehicles/qxBossMessages.h"

#include "core/qxMessageIds.h"
#include "net/qxNetAllowList.h"
#include "vehicles/qxWireFields.h"

#include <cmath>

namespace
{
// Squared lengths a peer accepts: packing drifts a little, and the user normalises what it takes.
bool IsAboutUnit(float lengthSq)
{
    // As lengths, roughly 0.71 to 1.41. The lower bound also keeps a zero vector or quaternion
    // away from Normalize, and NaN fails both comparisons.
    return lengthSq > 0.5f && lengthSq < 2.0f;
}

// Units (or units per second): far beyond any city. A finite value past it would still throw a body out of
// the physics world's numeric range in one step.
constexpr float kReach = 1.0e6f;
bool InReach(const qxVector3& v)
{
    // Each component is tested by itself, so the vector's length may exceed kReach. The bound is
    // exclusive, and NaN or infinity fails it.
    return std::fabs(v.x) < kReach && std::fabs(v.y) < kReach && std::fabs(v.z) < kReach;
}
} // namespace

qxChopperData::qxChopperData()
{
    RegisterMessageName(kMessageId, u"qxChopperData");
}

// Decode reads the fields in this order: position, the quaternion as x, y, z, w, then the target.
// A change here needs the same change there.
qxChopperData::Bytes qxChopperData::Encode() const
{
    Bytes bytes{};
    qxWireOut out(bytes.data());
    out.Vector(position);
    out.Float(orientation.x);
    out.Float(orientation.y);
    out.Float(orientation.z);
    out.Float(orientation.w);
    out.Int32(target);
    return bytes;
}

bool qxChopperData::Decode(const void* payload, int32_t size, qxChopperData& record)
{
    if (payload == nullptr || size != kWireSize)
        return false;
    qxWireIn in(static_cast<const uint8_t*>(payload));
    qxChopperData decoded;
    decoded.position = in.Vector();
    decoded.orientation.x = in.Float();
    decoded.orientation.y = in.Float();
    decoded.orientation.z = in.Float();
    decoded.orientation.w = in.Float();
    decoded.target = in.Int32();
    const qxQuaternion& q = decoded.orientation;
    // Asked after the last read, so that AllFinite covers the whole record. A quaternion of four
    // zeros is refused; one with a squared length of 1.02 passes and is normalised below.
    if (!in.AllFinite() || !InReach(decoded.position) || !IsAboutUnit(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w))
        return false;
    decoded.orientation.Normalize();
    // The caller's record is written only here, after every test, so a refused message leaves its
    // previous values in place.
    record = decoded;
    return true;
}

qxChopperRocket::qxChopperRocket()
{
    RegisterMessageName(kMessageId, u"qxChopperRocket");
}

qxChopperRocket::Bytes qxChopperRocket::Encode() const
{
    Bytes bytes{};
    qxWireOut out(bytes.data());
    out.Vector(position);
    out.Vector(direction);
    return bytes;
}

bool qxChopperRocket::Decode(const void* payload, int32_t size, qxChopperRocket& record)
{
    if (payload == nullptr || size != kWireSize)
        return false;
    qxWireIn in(static_cast<const uint8_t*>(payload));
    qxChopperRocket decoded;
    decoded.position = in.Vector();
    decoded.direction = in.Vector();
    // The direction needs no InReach test: a squared length under 2 already holds each component
    // below about 1.42.
    if (!in.AllFinite() || !InReach(decoded.position) || !IsAboutUnit(decoded.direction.LengthSq()))
        return false;
    decoded.direction.Normalize();
    record = decoded;
    return true;
}

qxChopperKilled::qxChopperKilled()
{
    RegisterMessageName(kMessageId, u"qxChopperKilled");
}

qxChopperKilled::Bytes qxChopperKilled::Encode() const
{
    Bytes bytes{};
    qxWireOut(bytes.data()).Int32(killer);
    return bytes;
}

bool qxChopperKilled::Decode(const void* payload, int32_t size, qxChopperKilled& record)
{
    if (payload == nullptr || size != kWireSize)
        return false;
    // With the size right, any 32-bit value is accepted, so this goes straight into the record
    // without a local copy.
    record.killer = qxWireIn(static_cast<const uint8_t*>(payload)).Int32();
    return true;
}

qxRockData::qxRockData()
{
    RegisterMessageName(kMessageId, u"qxRockData");
}

// The three vectors look alike on the wire, so only their order tells them apart; swapping two
// here would still pass Decode's tests.
qxRockData::Bytes qxRockData::Encode() const
{
    Bytes bytes{};
    qxWireOut out(bytes.data());
    out.Vector(position);
    out.Vector(linearVelocity);
    out.Vector(angularVelocity);
    return bytes;
}

bool qxRockData::Decode(const void* payload, int32_t size, qxRockData& record)
{
    if (payload == nullptr || size != kWireSize)
        return false;
    qxWireIn in(static_cast<const uint8_t*>(payload));
    qxRockData decoded;
    decoded.position = in.Vector();
    decoded.linearVelocity = in.Vector();
    decoded.angularVelocity = in.Vector();
    // The velocities are held to the same limit as the position, per component. No minimum is
    // asked, so a rock at rest, with both at zero, is accepted.
    if (!in.AllFinite() || !InReach(decoded.position) || !InReach(decoded.linearVelocity) ||
        !InReach(decoded.angularVelocity))
        return false;
    record = decoded;
    return true;
}

void AllowBossMessagesFromHost(qxNetAllowList& clientList)
{
    // Each record is allowed at the exact size its Decode demands. A new boss record needs its own
    // entry here besides its Encode and Decode.
    clientList.Allow(qxChopperData::kMessageId, qxChopperData::kWireSize);
    clientList.Allow(qxChopperRocket::kMessageId, qxChopperRocket::kWireSize);
    clientList.Allow(qxChopperKilled::kMessageId, qxChopperKilled::kWireSize);
    clientList.Allow(qxRockData::kMessageId, qxRockData::kWireSize);
}
