// The fire records' wire forms and the client's allow-list for them.
#include "vehicles/qxCarWeaponMessages.h"

#include "core/qxMessageIds.h"
#include "net/qxNetAllowList.h"
#include "vehicles/qxWireFields.h"

#include <algorithm>

namespace
{
// A rotation is a unit quaternion; what packing drifts is normalised by whoever uses it.
bool IsRotation(const qxQuaternion& q)
{
    // The squared length saves a root; its limits accept lengths of about 0.71 to 1.41. An
    // all-zero quaternion gives 0 and fails.
    const float length = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    return length > 0.5f && length < 2.0f;
}
} // namespace

qxRocketFire::qxRocketFire()
{
    // kMessageId is the hash of this same name, so the two spellings must change together.
    RegisterMessageName(kMessageId, u"qxRocketFire");
}

qxMissileFire::qxMissileFire()
{
    RegisterMessageName(kMessageId, u"qxMissileFire");
}

// Writes the fields in the order Decode reads them, so the two must change together. The fields
// fill the record exactly: 12 + 16 + 4 + 12 + 12 + 4 = 60 bytes.
qxLaunchFire::Bytes qxLaunchFire::Encode() const
{
    Bytes bytes{};
    qxWireOut out(bytes.data());
    out.Vector(carPosition);
    out.Float(carOrientation.x);
    out.Float(carOrientation.y);
    out.Float(carOrientation.z);
    out.Float(carOrientation.w);
    out.Float(carSpeed);
    out.Vector(aimPosition);
    // Only the bytes sent are limited, not this record: a y of -0.5 goes out as -0.01, and the
    // direction is not normalised again.
    out.Vector({aimDirection.x, std::max(aimDirection.y, kLowestAimY), aimDirection.z});
    out.Int32(target);
    return bytes;
}

bool qxLaunchFire::Decode(const void* payload, int32_t size, qxLaunchFire& record)
{
    if (payload == nullptr || size != kWireSize)
        return false;
    qxWireIn in(static_cast<const uint8_t*>(payload));
    // Filled apart from the caller's record, which keeps its old values when a check fails.
    qxLaunchFire decoded;
    decoded.carPosition = in.Vector();
    decoded.carOrientation.x = in.Float();
    decoded.carOrientation.y = in.Float();
    decoded.carOrientation.z = in.Float();
    decoded.carOrientation.w = in.Float();
    decoded.carSpeed = in.Float();
    decoded.aimPosition = in.Vector();
    decoded.aimDirection = in.Vector();
    decoded.target = in.Int32();
    // Asked after the last read, so that the answer covers the whole record.
    if (!in.AllFinite() || !IsRotation(decoded.carOrientation))
        return false;
    // Another machine's record may carry any y: the rule holds on every receiver.
    decoded.aimDirection.y = std::max(decoded.aimDirection.y, kLowestAimY);
    record = decoded;
    return true;
}

qxMineFire::qxMineFire()
{
    RegisterMessageName(kMessageId, u"qxMineFire");
}

qxMineFire::Bytes qxMineFire::Encode() const
{
    // Zeroed first: the fields fill 12 + 12 + 4 = 28 bytes, and the remaining 32 go out as these
    // zeroes.
    Bytes bytes{};
    qxWireOut out(bytes.data());
    out.Vector(launchPoint);
    out.Vector(launchVelocity);
    out.Float(charge);
    return bytes;
}

bool qxMineFire::Decode(const void* payload, int32_t size, qxMineFire& record)
{
    // The full 60 bytes are required although only the first 28 are read.
    if (payload == nullptr || size != kWireSize)
        return false;
    qxWireIn in(static_cast<const uint8_t*>(payload));
    qxMineFire decoded;
    decoded.launchPoint = in.Vector();
    decoded.launchVelocity = in.Vector();
    decoded.charge = in.Float();
    if (!in.AllFinite())
        return false;
    record = decoded;
    return true;
}

qxMiniGunData::qxMiniGunData()
{
    RegisterMessageName(kMessageId, u"qxMiniGunData");
}

// Two vectors of 12 bytes fill the 24 exactly, the position first as Decode expects.
qxMiniGunData::Bytes qxMiniGunData::Encode() const
{
    Bytes bytes{};
    qxWireOut out(bytes.data());
    out.Vector(aimPosition);
    out.Vector(aimDirection);
    return bytes;
}

bool qxMiniGunData::Decode(const void* payload, int32_t size, qxMiniGunData& record)
{
    if (payload == nullptr || size != kWireSize)
        return false;
    qxWireIn in(static_cast<const uint8_t*>(payload));
    qxMiniGunData decoded;
    decoded.aimPosition = in.Vector();
    decoded.aimDirection = in.Vector();
    if (!in.AllFinite())
        return false;
    record = decoded;
    return true;
}

qxMiniGunFire::qxMiniGunFire()
{
    RegisterMessageName(kMessageId, u"qxMiniGunFire");
}

qxFlamerFire::qxFlamerFire()
{
    RegisterMessageName(kMessageId, u"qxFlamerFire");
}

qxAirStrikeFire::qxAirStrikeFire()
{
    RegisterMessageName(kMessageId, u"qxAirStrikeFire");
}

qxCarWeaponFire::qxCarWeaponFire()
{
    RegisterMessageName(kMessageId, u"qxCarWeaponFire");
}

std::array<uint8_t, 4> EncodeInt32Record(int32_t value)
{
    std::array<uint8_t, 4> bytes{};
    PutInt32(bytes.data(), value);
    return bytes;
}

// Four bytes in any pattern make an int32, so pointer and size are the only checks; judging the
// value is left to the caller. On failure the value is not touched.
bool DecodeInt32Record(const void* payload, int32_t size, int32_t& value)
{
    if (payload == nullptr || size != 4)
        return false;
    value = GetInt32(static_cast<const uint8_t*>(payload));
    return true;
}

void AllowCarWeaponMessagesFromHost(qxNetAllowList& clientList)
{
    // Rockets and missiles share one layout and size, but their ids differ, so each needs its own
    // entry.
    clientList.Allow(qxRocketFire::kMessageId, qxLaunchFire::kWireSize);
    clientList.Allow(qxMissileFire::kMessageId, qxLaunchFire::kWireSize);
    clientList.Allow(qxMineFire::kMessageId, qxMineFire::kWireSize);
    clientList.Allow(qxMiniGunData::kMessageId, qxMiniGunData::kWireSize);
    // A struct of a single uint8_t has neither padding nor byte order, so its own size serves as
    // the wire size.
    clientList.Allow(qxMiniGunFire::kMessageId, static_cast<int32_t>(sizeof(qxMiniGunFire)));
    clientList.Allow(qxFlamerFire::kMessageId, static_cast<int32_t>(sizeof(qxFlamerFire)));
    clientList.Allow(qxAirStrikeFire::kMessageId, qxAirStrikeFire::kWireSize);
    clientList.Allow(qxCarWeaponFire::kMessageId, qxCarWeaponFire::kWireSize);
}
