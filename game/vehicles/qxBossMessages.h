// The bosses' corrections from the host to its peers: the chopper's pose and target, each rocket it fires and
// its death; the rock's position and velocities. Every record crosses the network, so each is written and read
// field by field in fixed little-endian form, and a peer refuses any record whose size is wrong or whose
// numbers are not finite.
#pragma once

#include "base/qxHash.h"
#include "base/qxQuaternion.h"
#include "base/qxVector3.h"

#include <array>
#include <cstdint>

class qxNetAllowList;

// The chopper's pose and the target the host chose, once a second.
struct qxChopperData
{
    static constexpr int32_t kMessageId = HashName("qxChopperData");
    static constexpr int32_t kWireSize = 32;
    using Bytes = std::array<uint8_t, kWireSize>;

    qxChopperData();

    qxVector3 position{0.0f, 0.0f, 0.0f};
    qxQuaternion orientation{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t target = 0;

    Bytes Encode() const;
    // False for a wrong size, a value that is not finite or an orientation that is no rotation.
    static bool Decode(const void* payload, int32_t size, qxChopperData& record);
};

// One rocket the host's chopper launched. The last 4 bytes are not used and travel as zeroes.
struct qxChopperRocket
{
    static constexpr int32_t kMessageId = HashName("qxChopperRocket");
    static constexpr int32_t kWireSize = 28;
    using Bytes = std::array<uint8_t, kWireSize>;

    qxChopperRocket();

    qxVector3 position{0.0f, 0.0f, 0.0f};
    qxVector3 direction{0.0f, 0.0f, 0.0f};

    Bytes Encode() const;
    // False for a wrong size, a value that is not finite or a direction that is not about unit length.
    static bool Decode(const void* payload, int32_t size, qxChopperRocket& record);
};

// The host's chopper was shot down: the peers' copies fall too, whatever damage they saw themselves.
struct qxChopperKilled
{
    static constexpr int32_t kMessageId = HashName("qxChopperKilled");
    static constexpr int32_t kWireSize = 4;
    using Bytes = std::array<uint8_t, kWireSize>;

    qxChopperKilled();

    int32_t killer = 0; // the handle the host reported as killer

    Bytes Encode() const;
    static bool Decode(const void* payload, int32_t size, qxChopperKilled& record);
};

// The rock's state on the host, once a second. The orientation is not sent: peers keep their own.
struct qxRockData
{
    static constexpr int32_t kMessageId = HashName("qxRockData");
    static constexpr int32_t kWireSize = 36;
    using Bytes = std::array<uint8_t, kWireSize>;

    qxRockData();

    qxVector3 position{0.0f, 0.0f, 0.0f};
    qxVector3 linearVelocity{0.0f, 0.0f, 0.0f};
    qxVector3 angularVelocity{0.0f, 0.0f, 0.0f};

    Bytes Encode() const;
    static bool Decode(const void* payload, int32_t size, qxRockData& record);
};

// Adds the bosses' records, at their exact sizes, to a client router's list. The host takes none of them: the
// host alone decides what its bosses do.
void AllowBossMessagesFromHost(qxNetAllowList& clientList);
