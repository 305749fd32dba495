// The weapons' fire records. A weapon never spawns projectiles where it decides to fire: it sends one of these
// to its own handle (the host relays it to every peer first), and each machine's copy of the weapon spawns
// the same projectiles from the same record. So every record crosses the network: fixed little-endian fields,
// encoded into and decoded from bytes field by field, and decoded with checks on every machine, the one that
// sent it included.
#pragma once

#include "base/qxHash.h"
#include "base/qxMath.h"

#include <array>
#include <cstdint>

class qxNetAllowList;

// qxRocketFire and qxMissileFire share one layout: the launching car's state and its driver's aim.
struct qxLaunchFire
{
    static constexpr int32_t kWireSize = 60;
    using Bytes = std::array<uint8_t, kWireSize>;

    qxVector3 carPosition{0.0f, 0.0f, 0.0f};
    qxQuaternion carOrientation{0.0f, 0.0f, 0.0f, 1.0f};
    float carSpeed = 0.0f;
    qxVector3 aimPosition{0.0f, 0.0f, 0.0f};
    // Its y is never below kLowestAimY: a launch aimed at the ground would dig in at once.
    qxVector3 aimDirection{0.0f, 0.0f, 0.0f};
    int32_t target = 0; // 0: no target

    static constexpr float kLowestAimY = -0.01f;

    Bytes Encode() const;
    // False for a wrong size, a value that is not finite or an orientation that is no rotation.
    static bool Decode(const void* payload, int32_t size, qxLaunchFire& record);
};

struct qxRocketFire : qxLaunchFire
{
    static constexpr int32_t kMessageId = HashName("qxRocketFire");
    qxRocketFire();
};

struct qxMissileFire : qxLaunchFire
{
    static constexpr int32_t kMessageId = HashName("qxMissileFire");
    qxMissileFire();
};

// A dropped mine: where it leaves the car, its throw and its charge (its fuse, 1.0 to 1.25 s). The last 32
// bytes are not used and travel as zeroes.
struct qxMineFire
{
    static constexpr int32_t kMessageId = HashName("qxMineFire");
    static constexpr int32_t kWireSize = 60;
    using Bytes = std::array<uint8_t, kWireSize>;

    qxVector3 launchPoint{0.0f, 0.0f, 0.0f};
    qxVector3 launchVelocity{0.0f, 0.0f, 0.0f};
    float charge = 0.0f;

    qxMineFire();
    Bytes Encode() const;
    static bool Decode(const void* payload, int32_t size, qxMineFire& record);
};

// The chain gun's aim, sent to the peers now and then and delivered locally every step.
struct qxMiniGunData
{
    static constexpr int32_t kMessageId = HashName("qxMiniGunData");
    static constexpr int32_t kWireSize = 24;
    using Bytes = std::array<uint8_t, kWireSize>;

    qxVector3 aimPosition{0.0f, 0.0f, 0.0f};
    qxVector3 aimDirection{0.0f, 0.0f, 0.0f};

    qxMiniGunData();
    Bytes Encode() const;
    static bool Decode(const void* payload, int32_t size, qxMiniGunData& record);
};

// One byte: 1 spins the chain gun up, anything else stops it.
struct qxMiniGunFire
{
    static constexpr int32_t kMessageId = HashName("qxMiniGunFire");
    qxMiniGunFire();
    uint8_t fire = 0;
};
static_assert(sizeof(qxMiniGunFire) == 1);

// One byte: 1 starts the flame thrower, anything else stops it.
struct qxFlamerFire
{
    static constexpr int32_t kMessageId = HashName("qxFlamerFire");
    qxFlamerFire();
    uint8_t fire = 0;
};
static_assert(sizeof(qxFlamerFire) == 1);

// The handle the air strike is called on (little-endian int32).
struct qxAirStrikeFire
{
    static constexpr int32_t kMessageId = HashName("qxAirStrikeFire");
    static constexpr int32_t kWireSize = 4;
    qxAirStrikeFire();
    int32_t target = 0;
};

// The mission script's order to a car's weapon (little-endian int32): 1 fires or starts, anything else stops.
struct qxCarWeaponFire
{
    static constexpr int32_t kMessageId = HashName("qxCarWeaponFire");
    static constexpr int32_t kWireSize = 4;
    qxCarWeaponFire();
    int32_t command = 0;
};

// The 4-byte records' wire forms.
std::array<uint8_t, 4> EncodeInt32Record(int32_t value);
bool DecodeInt32Record(const void* payload, int32_t size, int32_t& value);

// A client's routers take the fire records from the host. The host takes none from its clients: they steer
// their cars with qxCarInput, and a client's fire record would fire a weapon it does not own.
void AllowCarWeaponMessagesFromHost(qxNetAllowList& clientList);
