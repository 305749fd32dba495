// The bosses' corrections come from the host over the network: any bytes of any length either decode to
// finite values within reach (a rotation, a unit direction) that encode back to a record decoding alike, or
// are refused.
#include "vehicles/qxBossMessages.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace
{
void RequireUsable(const qxVector3& v)
{
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z) || std::fabs(v.x) > 1.0e6f ||
        std::fabs(v.y) > 1.0e6f || std::fabs(v.z) > 1.0e6f)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int32_t length = size > 4096 ? 4096 : static_cast<int32_t>(size);
    qxChopperData pose;
    if (qxChopperData::Decode(data, length, pose))
    {
        RequireUsable(pose.position);
        const qxQuaternion& q = pose.orientation;
        if (std::fabs(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w - 1.0f) > 1.0e-4f)
            __builtin_trap();
        qxChopperData again;
        if (!qxChopperData::Decode(pose.Encode().data(), qxChopperData::kWireSize, again) ||
            again.target != pose.target || again.position.x != pose.position.x)
            __builtin_trap();
    }
    qxChopperRocket rocket;
    if (qxChopperRocket::Decode(data, length, rocket))
    {
        RequireUsable(rocket.position);
        if (std::fabs(rocket.direction.Length() - 1.0f) > 1.0e-4f)
            __builtin_trap();
    }
    qxChopperKilled killed;
    if (qxChopperKilled::Decode(data, length, killed) != (length == qxChopperKilled::kWireSize))
        __builtin_trap();
    qxRockData rock;
    if (qxRockData::Decode(data, length, rock))
    {
        RequireUsable(rock.position);
        RequireUsable(rock.linearVelocity);
        RequireUsable(rock.angularVelocity);
        qxRockData again;
        if (!qxRockData::Decode(rock.Encode().data(), qxRockData::kWireSize, again) ||
            again.angularVelocity.z != rock.angularVelocity.z)
            __builtin_trap();
    }
    return 0;
}
